#pragma once
// The printer and paper that this PC's bill printing starts with, kept in the machine's own
// settings ("print/printer", "print/paper"): the set-up window chooses them, the bill screen's
// Print and the set-up window's sample bill start from them.

#include <QList>
#include <QString>

class QPageSize;
class QPrinter;
class QWidget;

namespace kovrano {

class Dialogs;
class MachineSettings;

enum class BillPaper { A4, Letter, Roll80, Roll58 };

struct BillPrinterChoice
{
    QString printer; // empty: the system's default printer
    BillPaper paper = BillPaper::A4;
};

// Every paper, in the order the set-up window offers them.
QList<BillPaper> billPapers();
// "A4", "Letter", "80 mm roll", "58 mm roll".
QString billPaperName(BillPaper paper);

// The paper's size (a roll as a strip of A4's length).
QPageSize billPageSize(BillPaper paper);

BillPrinterChoice readBillPrinter(const MachineSettings &settings);
void writeBillPrinter(MachineSettings &settings, const BillPrinterChoice &choice);

// Sets the printer up with the choice: the named printer where it is installed (otherwise the
// printer stays as it is), and the paper.
void applyBillPrinter(QPrinter &printer, const BillPrinterChoice &choice);

// Offers the printer dialog on the printer set up with the choice, and prints on the choice's
// paper whichever printer is taken there: the dialog puts a printer it switches to, the file
// printer above all, on that printer's own default paper. False when the operator cancelled.
bool chooseBillPrinter(Dialogs &dialogs, QWidget *parent, QPrinter &printer,
                       const BillPrinterChoice &choice);

} // namespace kovrano
