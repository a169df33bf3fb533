/*
 * Builds this PC's bill printer page: which printer and paper the bill screen's Print starts with,
 * kept in settings through readBillPrinter and writeBillPrinter. Both combos carry their values as
 * item data: the printer's name, empty for the system default, and the paper as an int. unsaved
 * reads the settings afresh each time, and printSample uses the shown choice whether saved or not.
 */
#include "setuppages.h"

#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

PrintingPage::PrintingPage(SetupContext &context, QWidget *parent)
    : SetupPage(context, parent), m_printer(new QComboBox(this)), m_paper(new QComboBox(this))
{
    m_printer->setObjectName(QStringLiteral("printer"));
    m_paper->setObjectName(QStringLiteral("paper"));
    // Each paper item carries its int value so reload can find it with findData.
    for (BillPaper paper : billPapers())
        m_paper->addItem(billPaperName(paper), int(paper));

    auto *note = new QLabel(QStringLiteral("This PC's bill printer: the bill screen's Print "
                                           "starts with this printer and paper."),
                            this);
    note->setWordWrap(true);
    auto *grid = new QGridLayout;
    addRow(grid, QStringLiteral("Print&er:"), m_printer);
    addRow(grid, QStringLiteral("P&aper:"), m_paper);
    grid->setColumnStretch(2, 1);

    QPushButton *save = addButton("savePrinting", QStringLiteral("&Save"));
    QPushButton *sample = addButton("printSample", QStringLiteral("Print a sa&mple bill"));
    connect(save, &QPushButton::clicked, this, &PrintingPage::save);
    for (QComboBox *box : {m_printer, m_paper})
        connect(box, &QComboBox::currentIndexChanged, this, &PrintingPage::showChanged);
    connect(sample, &QPushButton::clicked, this, &PrintingPage::printSample);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(sample);
    buttons->addWidget(m_said, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();
    reload();
}

void PrintingPage::reload()
{
    const BillPrinterChoice choice = readBillPrinter(context().settings);
    m_printer->clear();
    // Empty data stands for the system default, matching an empty stored printer name.
    m_printer->addItem(QStringLiteral("The system's default printer"), QString());
    QStringList names = QPrinterInfo::availablePrinterNames();
    // Keeps a saved printer that is no longer installed at the top of the list, so reload does not
    // quietly switch to the default.
    if (!choice.printer.isEmpty() && !names.contains(choice.printer))
        names.prepend(choice.printer); // chosen once, not installed now
    for (const QString &name : names)
        m_printer->addItem(name, name);
    // findData gives -1 when nothing matches; qMax turns that into 0, the default printer entry,
    // and the first paper.
    m_printer->setCurrentIndex(qMax(0, m_printer->findData(choice.printer)));
    m_paper->setCurrentIndex(qMax(0, m_paper->findData(int(choice.paper))));
    say(QString());
}

BillPrinterChoice PrintingPage::chosen() const
{
    BillPrinterChoice choice;
    choice.printer = m_printer->currentData().toString();
    choice.paper = BillPaper(m_paper->currentData().toInt());
    return choice;
}

bool PrintingPage::unsaved() const
{
    // Nothing is cached: the comparison is always against what settings hold now.
    const BillPrinterChoice stored = readBillPrinter(context().settings);
    const BillPrinterChoice shown = chosen();
    return shown.printer != stored.printer || shown.paper != stored.paper;
}

void PrintingPage::save()
{
    writeBillPrinter(context().settings, chosen());
    // Saved as chosen; there is no check on the printer or paper.
    say(QStringLiteral("Saved for this PC."));
}

void PrintingPage::printSample()
{
    const BillPrinterChoice choice = chosen();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Sample bill"));
    // What an earlier print said is not true of this one.
    showChanged();
    // A false return from the printer choice ends the sample with no message here.
    if (!chooseBillPrinter(context().dialogs, this, printer, choice))
        return;
    RestaurantHeader header;
    TaxScheme scheme;
    // If the stored header or scheme cannot be read, the sample stops without printing.
    if (!storedHeader(&header) || !storedScheme(&scheme))
        return;
    QString error;
    if (!printBill(printer, sampleBill(header, scheme), &error)) {
        fail(QStringLiteral("The sample bill could not be printed."), error);
        return;
    }
    say(QStringLiteral("The sample bill was sent to the printer."));
}

} // namespace kovrano
