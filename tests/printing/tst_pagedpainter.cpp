// The paged painter: where rows of fixed height fall on pages, and bands flowing onto a PDF file
// with the page header repeated on every page.

#include "pdftext.h"
#include "printing/pagedpainter.h"
#include "printing/pagination.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

class TestPagedPainter : public QObject
{
    Q_OBJECT
private slots:
    void pagination_data();
    void pagination();
    void reportFooterThatDoesNotFitTakesANewPage();
    void flowingBandsRepeatThePageHeader();
    void unwritableFileIsRefused();
};

void TestPagedPainter::pagination_data()
{
    QTest::addColumn<int>("reportHeader");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<qint64>("firstPageRows");
    QTest::addColumn<qint64>("lastPageFirstRow");
    QTest::addColumn<qint64>("lastPageRows");

    // Body 10000 twips, page header 1000, footer 500, rows 1000: 8 rows on a later page, and
    // on the first 8 less what the report header takes.
    QTest::newRow("no rows") << 2000 << qint64(0) << 1 << qint64(6) << qint64(0) << qint64(0);
    QTest::newRow("one row") << 2000 << qint64(1) << 1 << qint64(6) << qint64(0) << qint64(1);
    QTest::newRow("first page full")
        << 2000 << qint64(6) << 1 << qint64(6) << qint64(0) << qint64(6);
    QTest::newRow("one more") << 2000 << qint64(7) << 2 << qint64(6) << qint64(6) << qint64(1);
    QTest::newRow("later page full")
        << 2000 << qint64(14) << 2 << qint64(6) << qint64(6) << qint64(8);
    // The first page takes 6 rows and the other 99994 need 12500 later pages of up to 8, the last
    // starting at 6 + 12499 * 8 = 99998 and holding 2.
    QTest::newRow("many") << 2000 << qint64(100000) << 12501 << qint64(6) << qint64(99998)
                          << qint64(2);
    // With no report header every page takes 8 rows: 8, 8 and then 1, starting at row 16.
    QTest::newRow("no report header")
        << 0 << qint64(17) << 3 << qint64(8) << qint64(16) << qint64(1);
    // A report header that fills the first page leaves its rows to the second.
    QTest::newRow("header fills page")
        << 8500 << qint64(3) << 2 << qint64(0) << qint64(0) << qint64(3);
}

void TestPagedPainter::pagination()
{
    QFETCH(int, reportHeader);
    QFETCH(qint64, rows);
    QFETCH(int, pages);
    QFETCH(qint64, firstPageRows);
    QFETCH(qint64, lastPageFirstRow);
    QFETCH(qint64, lastPageRows);

    BandHeights h;
    h.reportHeader = reportHeader;
    h.pageHeader = 1000;
    h.detail = 1000;
    h.pageFooter = 500;
    // The body is 10000 twips tall; the row counts and page splits in the data table all follow
    // from these band heights.
    const Pagination p(h, 10000, rows);
    QCOMPARE(p.pageCount(), pages);
    QCOMPARE(p.rowsOnFirstPage(), firstPageRows);
    QCOMPARE(p.firstRow(pages - 1), lastPageFirstRow);
    QCOMPARE(p.rowsOn(pages - 1), lastPageRows);
    // Asking for one page past the last must give no rows rather than fail.
    QCOMPARE(p.rowsOn(pages), qint64(0));
    // The page footer sits at the bottom of the body, so its top is 10000 - 500.
    QCOMPARE(p.pageFooterTop(), 9500);
    // Rows on the first page start below the report header and the page header, so with no report
    // header they start at 1000.
    QCOMPARE(p.detailTop(0), reportHeader + 1000);
    // Every row is on exactly one page, in order.
    qint64 next = 0;
    // Only the first five pages are walked, which keeps the "many" case with 12501 pages short
    // while still checking that each page starts where the one before ended.
    for (int page = 0; page < std::min(pages, 5); ++page) {
        QCOMPARE(p.firstRow(page), next);
        next += p.rowsOn(page);
    }
}

void TestPagedPainter::reportFooterThatDoesNotFitTakesANewPage()
{
    BandHeights h;
    h.pageHeader = 1000;
    h.detail = 1000;
    h.pageFooter = 500;
    h.reportFooter = 700;
    // The footer needs to end at or above the page footer top of 9500 to stay on the page.
    const Pagination fits(h, 10000, 7); // 7 rows end at 8000, the footer reaches 8700
    QCOMPARE(fits.pageCount(), 1);
    QCOMPARE(fits.reportFooterTop(), 8000);
    // 9000 + 700 = 9700 passes 9500, so the report footer goes alone to a second page with no rows
    // on it.
    const Pagination full(h, 10000, 8); // 8 rows end at 9000: no room above 9500
    QCOMPARE(full.pageCount(), 2);
    QCOMPARE(full.rowsOn(1), qint64(0));
    QCOMPARE(full.reportFooterPage(), 1);
    // On the new page the report footer starts right under the 1000-twip page header.
    QCOMPARE(full.reportFooterTop(), 1000);
}

void TestPagedPainter::flowingBandsRepeatThePageHeader()
{
    // Page text is read back through the pdftotext tool, so without it there is nothing to check.
    if (!test::canReadPdf())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath("flow.pdf");
    QPdfWriter writer(file);
    writer.setResolution(300);
    QPainter painter;
    PageFrame frame;
    QString error;
    QVERIFY2(beginSheets(painter, writer, 1440, &frame, &error), qPrintable(error));

    const QFont font = printFont(QStringLiteral("DejaVu Sans"), 12);
    // Each band carries its text 100 twips from the top and a rule along its bottom edge, so the
    // label and rule stay inside the band's height.
    auto band = [&](const QString &text, int height) {
        Band b;
        b.height = height;
        b.items << BandItem::label(QRect(0, 100, frame.bodyWidth(), 400), text, font);
        b.items << BandItem::rule(QPoint(0, height), QPoint(frame.bodyWidth(), height));
        return b;
    };
    // The paged painter calls this function when the next band does not fit, and it opens a new
    // sheet on the writer.
    PagedPainter out(painter, frame, [&] { return writer.newPage(); });
    out.setPageHeader(band(QStringLiteral("Heading of the list"), 1000));
    out.setPageFooter(band(QStringLiteral("Foot of the page"), 600));
    // A4 less two inches is 13958 twips: 1000 + 12 * 1000 + 600 fills a page.
    const int perPage = 12;
    const int rows = 30;
    for (int i = 1; i <= rows; ++i)
        QVERIFY(out.add(band(QStringLiteral("Row number %1").arg(i), 1000)));
    out.finish();
    // Pages are counted from zero: 30 rows at 12 a page fill pages 0 and 1, and the last 6 go on
    // page 2.
    QCOMPARE(out.page(), 2);
    QVERIFY(painter.end());

    const QStringList pages = test::pdfPages(file);
    QCOMPARE(pages.size(), 3);
    int expected = 1;
    for (int page = 0; page < pages.size(); ++page) {
        const QString &text = pages[page];
        // The header text first and the footer text last on every page show both bands were
        // repeated.
        QVERIFY2(text.trimmed().startsWith("Heading of the list"), qPrintable(text));
        QVERIFY2(text.trimmed().endsWith("Foot of the page"), qPrintable(text));
        const QRegularExpression row(QStringLiteral("Row number (\\d+)"));
        auto it = row.globalMatch(text);
        int onPage = 0;
        while (it.hasNext()) {
            // Row numbers must keep rising across page breaks, so none is lost, doubled or
            // reordered.
            QCOMPARE(it.next().captured(1).toInt(), expected++);
            ++onPage;
        }
        QCOMPARE(onPage, page < 2 ? perPage : rows - 2 * perPage);
    }
}

void TestPagedPainter::unwritableFileIsRefused()
{
    // The folder does not exist, so the writer cannot open its file.
    QPdfWriter writer(QStringLiteral("/nonexistent-folder/report.pdf"));
    QPainter painter;
    PageFrame frame;
    QString error;
    // The failure has to come back as false with a message, not as an empty PDF.
    QVERIFY(!beginSheets(painter, writer, 1440, &frame, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestPagedPainter)
#include "tst_pagedpainter.moc"
