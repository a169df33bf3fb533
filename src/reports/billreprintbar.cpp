/*
 * Runs the reprint tools of the bills report: a number box that accepts only digits not starting
 * with 0, and two buttons. Enter in the box and the Reprint button both run reprint(), and the PDF
 * button runs reprintPdf(). Both first call duplicate(), which parses the box and reads the stored
 * bill as its duplicate. They go on only when a bill comes back. Every failure reaches the
 * operator through fail() as a critical message from the screen context's dialogs.
 */
#include "billreprintbar.h"

#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/billreprint.h"
#include "core/dialogs.h"
#include "core/screen.h"
#include "core/waitcursor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kovrano {

BillReprintBar::BillReprintBar(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("reprintBar"));
    auto *caption = new QLabel(QStringLiteral("Reprint bill &No:"), this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("reprintNumber"));
    m_number->setAccessibleName(QStringLiteral("Number of the bill to reprint"));
    m_number->setToolTip(QStringLiteral("Type a bill number, or click the bill's row in the "
                                        "report, then press Enter to print it again"));
    // Bill numbers are whole numbers from 1 up.
    m_number->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[1-9][0-9]{0,17}")), m_number));
    // The box is sized to about fourteen digits, while the validator allows up to eighteen, so
    // longer numbers scroll inside it.
    m_number->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    caption->setBuddy(m_number);
    // Each button is parented to the bar and built with auto-default off. When the bar sits in a
    // dialog, Enter then stays with the number box's returnPressed rather than pressing a button.
    auto button = [this](const char *name, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *print = button("reprint", QStringLiteral("Reprint..."),
                                QStringLiteral("Print the bill again, headed \"DUPLICATE\""));
    QPushButton *pdf = button("reprintPdf", QStringLiteral("Reprint to PDF..."),
                              QStringLiteral("Save the bill again as a PDF file, headed "
                                             "\"DUPLICATE\""));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_number);
    layout->addWidget(print);
    layout->addWidget(pdf);
    layout->addStretch();

    // Enter always prints to a printer; only the PDF button writes a file.
    connect(m_number, &QLineEdit::returnPressed, this, &BillReprintBar::reprint);
    connect(print, &QPushButton::clicked, this, &BillReprintBar::reprint);
    connect(pdf, &QPushButton::clicked, this, &BillReprintBar::reprintPdf);
}

void BillReprintBar::setNumber(const QString &number)
{
    // The text is set as given, and duplicate() parses it again, so anything set here is checked
    // only when a reprint is asked for.
    m_number->setText(number);
}

std::optional<BillDocument> BillReprintBar::duplicate()
{
    bool ok = false;
    // toLongLong fails on an empty box or a number too large for 64 bits. The check below also
    // refuses "0", which parses but is below 1.
    const qint64 number = m_number->text().toLongLong(&ok);
    if (!ok || number < 1) {
        fail(QStringLiteral("Type the number of the bill to reprint, or click its row in the "
                            "report."));
        m_number->setFocus();
        return std::nullopt;
    }
    QString error;
    std::optional<BillDocument> bill;
    bool notSettled = false;
    {
        // The wait cursor is scoped to the store read, so it is gone before any message box opens.
        WaitCursor busy;
        bill = storedDuplicate(m_context.store, m_context.settings, number, &error, &notSettled);
    }
    if (!bill) {
        // An empty error means the store has no such bill. A bill left unsettled shows its error
        // text unchanged. Any other error is prefixed with the read failure, for example "...was
        // not reprinted." followed by a blank line and the store's reason.
        fail(error.isEmpty()
                 ? QStringLiteral("There is no bill number %1 in the store.").arg(number)
             : notSettled ? error
                          : QStringLiteral("The bill could not be read from the store, so it "
                                           "was not reprinted.\n\n%1")
                                .arg(error));
        // Focus and selection come back to the box, so the next number typed replaces the one that
        // failed.
        m_number->setFocus();
        m_number->selectAll();
    }
    return bill;
}

void BillReprintBar::reprint()
{
    const std::optional<BillDocument> bill = duplicate();
    if (!bill)
        return;
    // High resolution gives the printer the device's full resolution for the bill's text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Bill %1 (duplicate)").arg(bill->billNumber));
    // On this PC's bill printer and paper, as the bill was printed first.
    if (!chooseBillPrinter(m_context.dialogs, window(), printer,
                           readBillPrinter(m_context.settings)))
        return;
    QString error;
    bool ok;
    {
        // Only the printing itself runs under the wait cursor; the printer dialog before it does
        // not.
        WaitCursor busy;
        ok = printBill(printer, *bill, &error);
    }
    // Success is silent here, since the printout shows it; only a failure is reported.
    if (!ok)
        fail(QStringLiteral("The bill could not be printed: %1").arg(error));
}

void BillReprintBar::reprintPdf()
{
    const std::optional<BillDocument> bill = duplicate();
    if (!bill)
        return;
    QString path =
        m_context.dialogs.saveFile(window(), QStringLiteral("Reprint to PDF"),
                                   QStringLiteral("Bill %1 duplicate.pdf").arg(bill->billNumber),
                                   QStringLiteral("PDF files (*.pdf)"));
    // An empty path means the save dialog was cancelled, so nothing is written or reported.
    if (path.isEmpty())
        return;
    // The suffix is added only when the name has none. For example, "Bill 12 duplicate" becomes
    // "Bill 12 duplicate.pdf", while a name already ending in ".pdf" is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    bool ok;
    {
        WaitCursor busy;
        // The PDF takes its page size from the paper set for the bill printer, so it matches the
        // printed bill.
        ok = writeBillPdf(path, *bill, billPageSize(readBillPrinter(m_context.settings).paper),
                          &error);
    }
    if (!ok) {
        fail(QStringLiteral("The bill could not be saved as a PDF file: %1").arg(error));
        return;
    }
    // The confirmation gives the absolute path with the platform's separators, so the operator can
    // find the file.
    m_context.dialogs.message(
        window(),
        QStringLiteral("Bill %1, headed \"DUPLICATE\", was written to \"%2\".")
            .arg(bill->billNumber, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        QString(), MessageIcon::Information);
}

// Messages are parented to the bar's top-level window, not to the bar itself.
void BillReprintBar::fail(const QString &message)
{
    m_context.dialogs.message(window(), message, QString(), MessageIcon::Critical);
}

} // namespace kovrano
