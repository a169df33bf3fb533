#include "billprinter.h"

#include "machinesettings.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace kovrano {

namespace {

const QString kPrinterKey = QStringLiteral("print/printer");
const QString kPaperKey = QStringLiteral("print/paper");

// The names kept in the settings; they never change with the captions.
QString paperKey(BillPaper paper)
{
    switch (paper) {
    case BillPaper::Letter:
        return QStringLiteral("letter");
    case BillPaper::Roll80:
        return QStringLiteral("roll80");
    case BillPaper::Roll58:
        return QStringLiteral("roll58");
    case BillPaper::A4:
        break;
    }
    return QStringLiteral("a4");
}

} // namespace

QPageSize billPageSize(BillPaper paper)
{
    // A roll is cut where the bill ends; a sheet of A4's length holds any bill.
    switch (paper) {
    case BillPaper::Letter:
        return QPageSize(QPageSize::Letter);
    case BillPaper::Roll80:
        return QPageSize(QSizeF(80, 297), QPageSize::Millimeter, QStringLiteral("80 mm roll"));
    case BillPaper::Roll58:
        return QPageSize(QSizeF(58, 297), QPageSize::Millimeter, QStringLiteral("58 mm roll"));
    case BillPaper::A4:
        break;
    }
    return QPageSize(QPageSize::A4);
}

QList<BillPaper> billPapers()
{
    return {BillPaper::A4, BillPaper::Letter, BillPaper::Roll80, BillPaper::Roll58};
}

QString billPaperName(BillPaper paper)
{
    switch (paper) {
    case BillPaper::Letter:
        return QStringLiteral("Letter");
    case BillPaper::Roll80:
        return QStringLiteral("80 mm roll");
    case BillPaper::Roll58:
        return QStringLiteral("58 mm roll");
    case BillPaper::A4:
        break;
    }
    return QStringLiteral("A4");
}

BillPrinterChoice readBillPrinter(const MachineSettings &settings)
{
    BillPrinterChoice choice;
    choice.printer = settings.text(kPrinterKey).value_or(QString());
    const QString paper = settings.text(kPaperKey).value_or(QString());
    for (BillPaper p : billPapers())
        if (paperKey(p) == paper)
            choice.paper = p;
    return choice;
}

void writeBillPrinter(MachineSettings &settings, const BillPrinterChoice &choice)
{
    settings.setText(kPrinterKey, choice.printer);
    settings.setText(kPaperKey, paperKey(choice.paper));
}

void applyBillPrinter(QPrinter &printer, const BillPrinterChoice &choice)
{
    if (!choice.printer.isEmpty() && !QPrinterInfo::printerInfo(choice.printer).isNull())
        printer.setPrinterName(choice.printer);
    printer.setPageSize(billPageSize(choice.paper));
}

} // namespace kovrano
