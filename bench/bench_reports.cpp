// The bills report: a button press on its window (refreshing it and painting its first preview
// page) with 100,000 stored bills against 100, painting its last page against its first, and
// exporting all of it to PDF.

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "filledstore.h"
#include "quietseams.h"
#include "ratios.h"
#include "reports/reportdata.h"
#include "reports/reportrenderer.h"
#include "reports/reportwindow.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace kovrano;

namespace {

constexpr double PreviewDpi = 96;

struct BillsReport
{
    explicit BillsReport(int bills)
        : data(createReportData(reportDefinition(4), bench::storeWithBills(bills).store.operator*(),
                                clock)),
          renderer(reportDefinition(4), *data)
    {
    }
    bool refresh()
    {
        QString error;
        if (!data->refresh(&error))
            qFatal("%s", qPrintable(error));
        return true;
    }
    FixedClock clock;
    std::unique_ptr<ReportData> data;
    ReportRenderer renderer;
};

QImage page(BillsReport &report, int number)
{
    QString error;
    QImage image = report.renderer.pageImage(number, PreviewDpi, &error);
    if (image.isNull())
        qFatal("%s", qPrintable(error));
    return image;
}

// A button press on the bills report's open window: its rows read afresh and its first page
// painted at the width the window shows it.
void BM_ReportFirstPage(benchmark::State &state)
{
    bench::QuietContext quiet(*bench::storeWithBills(int(state.range(0))).store);
    ReportWindow window(ScreenId::DataReport4, 4, quiet.context);
    window.load();
    window.show();
    window.resize(1024, 384);
    QApplication::processEvents();
    for (auto _ : state) {
        window.refreshData();
        if (window.pageCount() < 1 || !window.failureText().isEmpty())
            qFatal("the report did not refresh");
    }
}
BENCHMARK(BM_ReportFirstPage)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// Paging through 100,000 bills: the last page against the first (0 first, 1 last).
void BM_ReportPage(benchmark::State &state)
{
    BillsReport report(100000);
    report.refresh();
    const int pages = report.renderer.pagination(report.renderer.previewFrame()).pageCount();
    const int number = state.range(0) == 0 ? 0 : pages - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(page(report, number));
}
BENCHMARK(BM_ReportPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every page of 100,000 bills into a PDF file, once.
void BM_ReportExportPdf(benchmark::State &state)
{
    const int bills = int(state.range(0));
    BillsReport report(bills);
    QTemporaryDir dir;
    double seconds = 0;
    for (auto _ : state) {
        report.refresh();
        QPdfWriter writer(dir.filePath(QStringLiteral("bills.pdf")));
        writer.setResolution(600);
        QString error;
        const auto start = std::chrono::steady_clock::now();
        if (!report.renderer.print(writer, &error))
            qFatal("%s", qPrintable(error));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(bills) * double(state.iterations()) / seconds);
    std::printf("rows per second %.0f (PDF export of %d bills)\n",
                double(bills) * double(state.iterations()) / seconds, bills);
}
BENCHMARK(BM_ReportExportPdf)->Arg(100000)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

// The same export as the window's "Export PDF..." does it: into a file that takes its name at
// the end, with the real progress dialog told of every page.
class ExportDialogs : public bench::NoDialogs
{
public:
    QString path;
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return path;
    }
    std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int steps) override
    {
        return QtDialogs().progress(parent, title, steps);
    }
};

void BM_ReportWindowExportPdf(benchmark::State &state)
{
    const int bills = int(state.range(0));
    bench::QuietContext c(*bench::storeWithBills(bills).store);
    ExportDialogs dialogs;
    ScreenContext context{dialogs, c.clock, c.context.store, c.navigator, c.settings};
    ReportWindow window(ScreenId::DataReport4, 4, context);
    window.load();
    QTemporaryDir dir;
    double seconds = 0;
    for (auto _ : state) {
        dialogs.path = dir.filePath(QStringLiteral("bills.pdf"));
        QFile::remove(dialogs.path);
        const auto start = std::chrono::steady_clock::now();
        window.exportPdf();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!QFile::exists(dialogs.path))
            state.SkipWithError("no file was written");
    }
    std::printf("rows per second %.0f (the window's PDF export of %d bills, with its progress)\n",
                double(bills) * double(state.iterations()) / seconds, bills);
}
BENCHMARK(BM_ReportWindowExportPdf)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv,
        {{"report_first_page_100k_vs_100", "BM_ReportFirstPage/100000", "BM_ReportFirstPage/100",
          2.0},
         {"report_page_last_100k_vs_first", "BM_ReportPage/1", "BM_ReportPage/0", 2.0}});
}
