/*
 * Maps each bill paper to its settings key, caption and page size in one table. The machine's
 * printer choice is read and written through that table's keys. applyBillPrinter sets a printer up
 * from a choice, and chooseBillPrinter runs that set-up before the printer dialog and sets the
 * paper again after it.
 */
#include "billprinter.h"

#include "dialogs.h"
#include "machinesettings.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace kovrano {

namespace {

const QString kPrinterKey = QStringLiteral("print/printer");
const QString kPaperKey = QStringLiteral("print/paper");

struct Paper
{
    BillPaper paper;
    const char *key; // as kept in the settings; it never changes with the caption
    const char *name;
    QPageSize size;
};

// A roll is cut where the bill ends; a strip of A4's length holds any bill.
const QList<Paper> &papers()
{
    static const QList<Paper> all = {
        {BillPaper::A4, "a4", "A4", QPageSize(QPageSize::A4)},
        {BillPaper::Letter, "letter", "Letter", QPageSize(QPageSize::Letter)},
        {BillPaper::Roll80, "roll80", "80 mm roll",
         QPageSize(QSizeF(80, 297), QPageSize::Millimeter, QStringLiteral("80 mm roll"))},
        {BillPaper::Roll58, "roll58", "58 mm roll",
         QPageSize(QSizeF(58, 297), QPageSize::Millimeter, QStringLiteral("58 mm roll"))}};
    return all;
}

// A value that is not in the table falls back to the first entry, A4.
const Paper &paper(BillPaper which)
{
    for (const Paper &p : papers())
        if (p.paper == which)
            return p;
    return papers().first();
}

} // namespace

QList<BillPaper> billPapers()
{
    QList<BillPaper> all;
    for (const Paper &p : papers())
        all << p.paper;
    return all;
}

QString billPaperName(BillPaper which)
{
    return QString::fromLatin1(paper(which).name);
}

QPageSize billPageSize(BillPaper which)
{
    return paper(which).size;
}

BillPrinterChoice readBillPrinter(const MachineSettings &settings)
{
    BillPrinterChoice choice;
    // A missing setting reads as an empty name, which applyBillPrinter leaves unapplied.
    choice.printer = settings.text(kPrinterKey).value_or(QString());
    const QString kept = settings.text(kPaperKey).value_or(QString());
    // A stored key that matches no paper leaves the choice on its A4 default.
    for (const Paper &p : papers())
        if (kept == QLatin1String(p.key))
            choice.paper = p.paper;
    return choice;
}

void writeBillPrinter(MachineSettings &settings, const BillPrinterChoice &choice)
{
    settings.setText(kPrinterKey, choice.printer);
    settings.setText(kPaperKey, QString::fromLatin1(paper(choice.paper).key));
}

void applyBillPrinter(QPrinter &printer, const BillPrinterChoice &choice)
{
    if (!choice.printer.isEmpty() && !QPrinterInfo::printerInfo(choice.printer).isNull())
        printer.setPrinterName(choice.printer);
    printer.setPageSize(billPageSize(choice.paper));
}

bool chooseBillPrinter(Dialogs &dialogs, QWidget *parent, QPrinter &printer,
                       const BillPrinterChoice &choice)
{
    applyBillPrinter(printer, choice);
    if (!dialogs.choosePrinter(parent, &printer))
        return false;
    // Orientation and paper are set only after the dialog returns, because the dialog may have
    // changed them. If they were set only before it, a printer the operator switched to would
    // print on its own paper.
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(billPageSize(choice.paper));
    return true;
}

} // namespace kovrano
