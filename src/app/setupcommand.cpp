#include "setupcommand.h"

#include "screenflow.h"

#include "billing/billprint.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "printing/pagedpainter.h"
#include "setup/autobackup.h"
#include "setup/setupwindow.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

namespace kovrano {

namespace {

PrintedBill sample(const RestaurantHeader &header, const Clock &clock)
{
    PrintedBill bill;
    bill.header = header;
    bill.billNumber = QStringLiteral("1");
    bill.table = QStringLiteral("1");
    bill.date = clock.today().toString(QStringLiteral("dd/MM/yyyy"));
    bill.lines = {{QStringLiteral("1"), QStringLiteral("Paneer Butter Masala"),
                   QStringLiteral("180"), QStringLiteral("2"), QStringLiteral("360")},
                  {QStringLiteral("2"), QStringLiteral("Masala Dosa"), QStringLiteral("90"),
                   QStringLiteral("1"), QStringLiteral("90")}};
    bill.gross = QStringLiteral("450");
    bill.cgst = QStringLiteral("11.25");
    bill.sgst = QStringLiteral("11.25");
    bill.discount = QStringLiteral("0");
    bill.net = QStringLiteral("472.5");
    bill.settled = true;
    return bill;
}

} // namespace

SampleBill billingSampleBill(const Clock &clock)
{
    SampleBill bill;
    bill.paint = [&clock](QPainter &painter, const QSize &page, const RestaurantHeader &header) {
        PagedPainter pages(painter, billFrame(page));
        paintBill(pages, sample(header, clock));
        pages.finish();
    };
    bill.print = [&clock](QPrinter &printer, const RestaurantHeader &header, QString *error) {
        return printBill(printer, sample(header, clock), error);
    };
    return bill;
}

int runSetupWindow(Store &store)
{
    QtDialogs dialogs;
    SystemClock clock;
    QtMachineSettings settings;
    SetupContext context{dialogs,
                         clock,
                         store,
                         settings,
                         machineHeader(settings, defaultRestaurantHeader()),
                         billingSampleBill(clock)};
    std::unique_ptr<SetupWindow> window = SetupWindow::open(context);
    if (!window)
        return 1;
    window->show();
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

void tellBackupFailuresOnMainMenu(ScreenFlow &flow, AutoBackup &backup, Dialogs &dialogs)
{
    const auto tell = [&flow, &backup, &dialogs] {
        if (flow.front() == ScreenId::Form5)
            backup.tellFailure(dialogs, flow.screen(ScreenId::Form5));
    };
    // After the step that showed the menu, so that the box comes up over it.
    QObject::connect(&flow, &ScreenFlow::shown, &backup, [tell, &backup](ScreenId id) {
        if (id == ScreenId::Form5)
            QTimer::singleShot(0, &backup, tell);
    });
    QObject::connect(&backup, &AutoBackup::finished, &flow, tell);
}

} // namespace kovrano
