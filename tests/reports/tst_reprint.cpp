// Reprinting a stored bill from the bills report: a clicked row or a typed number, through the
// printer dialog or into a PDF file, headed "DUPLICATE"; a bill from before the items were kept
// prints its number, date and net total; what cannot be reprinted is told and nothing printed.

#include "core/billprinter.h"
#include "data/taxscheme.h"
#include "fixtures.h"
#include "pdftext.h"
#include "reports/reportwindow.h"
#include "salesbills.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// Bills 1 to 3, stored before the items of a bill were kept.
void addOldBills(TempStore &data)
{
    // Each row binds number, date and amount in that order, with no item lines. The reprint tests
    // expect these amounts (525 for bill 2, 99.5 for bill 3) to come back as the net total under
    // the "Items not recorded" wording.
    const QString bill = "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, ?)";
    data.exec(Database::BillS, bill, {1, "2026-12-11", 300.75});
    data.exec(Database::BillS, bill, {2, "2026-12-12", 525});
    data.exec(Database::BillS, bill, {3, "2026-12-12", 99.5});
    // Bill 4 was numbered and left before it was settled.
    data.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (4)");
}

// Fires the report transition for the bills report, then fetches that screen as a ReportWindow.
// qobject_cast gives null if the screen is absent or of another type, so callers check the pointer
// before using it.
ReportWindow *openBills(FlowFixture &f)
{
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    return qobject_cast<ReportWindow *>(f.flow->screen(ScreenId::DataReport4));
}

// Joins the pages with a form feed and collapses every whitespace run into one space. Checks then
// match phrases such as "Bill No:- 2" however the PDF laid out or broke its text.
QString pdfText(const QString &path)
{
    return pdfPages(path).join('\f').simplified();
}

} // namespace

// Each slot builds its own FlowFixture, so stored bills, settings and queued dialog answers never
// carry over from one test to the next.
class TestReprint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clickedRowIsPrintedAgain();
    void typedNumberIsSavedAsPdf();
    void aBillIsReprintedWithItsItemsUnderItsOwnScheme_data();
    void aBillIsReprintedWithItsItemsUnderItsOwnScheme();
    void whatCannotBeReprintedIsTold_data();
    void whatCannotBeReprintedIsTold();
    void aTakenNameIsNeverWrittenThrough();
};

void TestReprint::initTestCase()
{
    // Every check reads a written PDF back as text, so without a reader the whole class is skipped
    // instead of failing.
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
}

void TestReprint::clickedRowIsPrintedAgain()
{
    FlowFixture f;
    addOldBills(f.data);
    ReportWindow *window = openBills(f);
    QVERIFY(window);
    auto *number = window->findChild<QLineEdit *>("reprintNumber");
    QVERIFY(number);

    // The second row of the report is bill 2.
    const QRect place = window->rowPlace(1);
    QVERIFY(!place.isEmpty());
    // The click goes to the "page" child at the row's centre, so rowPlace must be in that widget's
    // coordinates. Selecting the row is also what fills the number box with "2".
    QTest::mouseClick(window->findChild<QWidget *>("page"), Qt::LeftButton, {}, place.center());
    QCOMPARE(window->selectedRow(), 1);
    QCOMPARE(number->text(), QString("2"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("again.pdf");
    // Queues an accepted printer dialog and points its output at a PDF file, so the print path can
    // be read back without a real printer.
    f.dialogs.answerPrinter(true, [pdf](QPrinter *p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
    });
    // Snapshot of the bills table, compared after printing to show that a reprint writes nothing
    // back to the store.
    const QList<QVariantList> before =
        f.data.rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl");
    QTest::mouseClick(window->findChild<QPushButton *>("reprint"), Qt::LeftButton);
    // No queued answer is left, so the printer dialog was shown and answered, and no message box
    // was raised along the way.
    QCOMPARE(f.dialogs.unusedAnswers(), 0);
    QVERIFY(f.dialogs.messages().isEmpty());
    const QString text = pdfText(pdf);
    for (const char *expected : {"DUPLICATE", "Hotel Velmora", "Bill No:- 2", "Date:- 12/12/2026",
                                 "Items not recorded for this bill", "Net Total-:", "525"})
        QVERIFY2(text.contains(expected), qPrintable(QString(expected) + " is missing: " + text));
    // A bill stored without its items has no item table, so no column header appears.
    QVERIFY(!text.contains("Item No"));
    QCOMPARE(f.data.rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl"), before);
}

void TestReprint::typedNumberIsSavedAsPdf()
{
    FlowFixture f;
    addOldBills(f.data);
    // Both go on this PC's bill paper, whatever the printer dialog did to it.
    writeBillPrinter(f.settings, {QString(), BillPaper::Roll80});
    ReportWindow *window = openBills(f);
    auto *number = window->findChild<QLineEdit *>("reprintNumber");
    // The stray "x" is typed first so the next line can show that only digits reach the box.
    QTest::keyClicks(number, "x3");
    QCOMPARE(number->text(), QString("3")); // only a bill number is taken
    QTemporaryDir dir;
    // The chosen name has no extension, yet the message and the file read afterwards end in
    // ".pdf", so the suffix is added before writing.
    f.dialogs.answerSaveFile(dir.filePath("bill three"));
    QTest::mouseClick(window->findChild<QPushButton *>("reprintPdf"), Qt::LeftButton);
    // Said where it went, once it is there.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].icon, MessageIcon::Information);
    QCOMPARE(f.dialogs.messages()[0].text,
             QString("Bill 3, headed \"DUPLICATE\", was written to \"%1\".")
                 .arg(QDir::toNativeSeparators(dir.filePath("bill three.pdf"))));
    // Forgets the recorded messages before the second reprint, which goes through the printer path
    // instead.
    f.dialogs.clear();
    const QString text = pdfText(dir.filePath("bill three.pdf"));
    for (const char *expected : {"DUPLICATE", "Bill No:- 3", "99.5"})
        QVERIFY2(text.contains(expected), qPrintable(QString(expected) + " is missing: " + text));
    // 80 by 297 millimetres is the roll paper written to settings above, not a default page of the
    // PDF path.
    QCOMPARE(pdfPageMillimetres(dir.filePath("bill three.pdf")), QSize(80, 297));

    // Enter in the box prints the bill it names.
    number->setText("1");
    const QString pdf = dir.filePath("one.pdf");
    f.dialogs.answerPrinter(true, [pdf](QPrinter *p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        // Letter is forced on the printer, yet the page still comes out 80 mm wide, so the stored
        // bill paper overrides what the dialog chose.
        p->setPageSize(QPageSize(QPageSize::Letter));
    });
    // Return in the number box takes the same printer path as the reprint button and consumes the
    // queued printer answer.
    QTest::keyClick(number, Qt::Key_Return);
    QVERIFY(pdfText(pdf).contains("Bill No:- 1"));
    QCOMPARE(pdfPageMillimetres(pdf), QSize(80, 297));
}

void TestReprint::aBillIsReprintedWithItsItemsUnderItsOwnScheme_data()
{
    QTest::addColumn<bool>("composition"); // the bill's scheme; the store has the other one now
    QTest::addColumn<bool>("beforeTax");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    // Gross is 2 × 120 + 85.5 = 325.5. Tax after discount: 2.5% of 325.5 is 8.1375 for each half,
    // and 325.5 + 16.275 − 29.5 gives a net of 312.275.
    QTest::newRow("regular") << false << false
                             << QStringList{"CGST 2.5% -: 8.1375", "SGST 2.5% -: 8.1375", "312.275"}
                             << QStringList{"Bill of Supply", "Composition taxable person",
                                            "Taxable Value"};
    // A composition bill carries no tax: 325.5 − 29.5 gives 296, printed as a bill of supply.
    QTest::newRow("composition")
        << true << false
        << QStringList{"Bill of Supply",
                       "Composition taxable person, not eligible to collect tax on supplies", "296"}
        << QStringList{"CGST", "SGST"};
    // With the discount taken before tax, the taxable value is 325.5 − 29.5 = 296, and 2.5% of it
    // is 7.4 for each half.
    QTest::newRow("regular, discount before tax")
        << false << true
        << QStringList{"Gross Total-: 325.5", "Taxable Value-: 296", "CGST 2.5% -: 7.4"}
        << QStringList{"Bill of Supply"};
}

// A bill kept with its details is printed again with its lines, totals and the scheme it was
// settled under, whatever the store's scheme has become since.
void TestReprint::aBillIsReprintedWithItsItemsUnderItsOwnScheme()
{
    QFETCH(bool, composition);
    QFETCH(bool, beforeTax);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    FlowFixture f;
    // Bill 7 with two lines: 2 × 120 = 240 and 1 × 85.5, so the gross is 325.5 before the discount
    // of 29.5.
    TestBill bill{7, QDate(2026, 12, 12), {{"Paneer Tikka", 2, 120}, {"Dal Makhani", 1, 85.5}}};
    bill.discount = 29.5;
    bill.composition = composition;
    bill.beforeTax = beforeTax;
    storeBills(f.data, {bill});
    TaxScheme now;
    // The store's current scheme is set to the opposite of the bill's, so the printout can only
    // match if the bill's own scheme flag is used.
    now.kind = composition ? TaxScheme::Kind::Regular : TaxScheme::Kind::Composition;
    QString error;
    QVERIFY2(writeTaxScheme(f.data.store(), now, &error), qPrintable(error));

    ReportWindow *window = openBills(f);
    window->findChild<QLineEdit *>("reprintNumber")->setText("7");
    QTemporaryDir dir;
    f.dialogs.answerSaveFile(dir.filePath("seven.pdf"));
    QTest::mouseClick(window->findChild<QPushButton *>("reprintPdf"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages().size(), 1);
    // Only "written to" is matched here; the full wording of that message is checked in the
    // typed-number test.
    QVERIFY(f.dialogs.messages()[0].text.contains("written to"));
    const QString text = pdfText(dir.filePath("seven.pdf"));
    for (const QString &expected :
         QStringList{"DUPLICATE", "Bill No:- 7", "Date:- 12/12/2026", "Table No:- 3",
                     "Paneer Tikka", "Dal Makhani", "240", "85.5", "325.5", "29.5"} +
             printed)
        QVERIFY2(text.contains(expected), qPrintable(expected + " is missing: " + text));
    // Neither the fallback line for bills without items nor any wording of the other scheme may
    // appear.
    for (const QString &absent : QStringList{"Items not recorded"} + notPrinted)
        QVERIFY2(!text.contains(absent), qPrintable(absent + " is printed: " + text));
}

void TestReprint::whatCannotBeReprintedIsTold_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("dropBills");
    QTest::addColumn<QString>("told");
    QTest::newRow("no number") << "" << false << "Type the number of the bill to reprint";
    QTest::newRow("no such bill") << "99" << false << "There is no bill number 99 in the store.";
    // The store fault is set only after the window opened, so the report loaded and the failure
    // comes from looking up the bill to reprint.
    QTest::newRow("store fails") << "2" << true << "could not be read from the store";
    // Bill 4 exists with a number only, as inserted by addOldBills, which is told apart from a
    // number that was never stored.
    QTest::newRow("not settled")
        << "4" << false
        << "Bill 4 is not settled: it was numbered, then left before it was settled, so there "
           "is no bill to print.";
}

void TestReprint::whatCannotBeReprintedIsTold()
{
    QFETCH(QString, number);
    QFETCH(bool, dropBills);
    QFETCH(QString, told);
    FlowFixture f;
    addOldBills(f.data);
    ReportWindow *window = openBills(f);
    if (dropBills)
        setBillNumberFault(f.data, "table gone", true);
    window->findChild<QLineEdit *>("reprintNumber")->setText(number);
    // Both buttons must refuse the same way, each with a fresh dialog record.
    for (const char *button : {"reprint", "reprintPdf"}) {
        f.dialogs.clear();
        QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
        // Told before any dialog is offered.
        QCOMPARE(f.dialogs.shown().size(), 1);
        const ShownBox box = f.dialogs.shown().first();
        // Exactly one box, and it is a message, so neither the printer dialog nor the save dialog
        // opened.
        QCOMPARE(box.kind, ShownBox::Message);
        QCOMPARE(box.icon, MessageIcon::Critical);
        QVERIFY2(box.text.contains(told), qPrintable(box.text));
    }
}

// A link at the chosen name, dangling or not, is refused and never followed.
void TestReprint::aTakenNameIsNeverWrittenThrough()
{
    FlowFixture f;
    storeBills(f.data, {TestBill{7, QDate(2026, 12, 12), {{"Paneer Tikka", 2, 120}}}});
    ReportWindow *window = openBills(f);
    window->findChild<QLineEdit *>("reprintNumber")->setText("7");
    QTemporaryDir dir, elsewhere;
    // The link points into another folder where no file exists yet, so it dangles. The save dialog
    // then returns the link's own name.
    QVERIFY(QFile::link(elsewhere.filePath("seven.pdf"), dir.filePath("seven.pdf")));
    f.dialogs.answerSaveFile(dir.filePath("seven.pdf"));
    QTest::mouseClick(window->findChild<QPushButton *>("reprintPdf"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].icon, MessageIcon::Critical);
    QVERIFY2(f.dialogs.messages()[0].text.contains("already exists"),
             qPrintable(f.dialogs.messages()[0].text));
    // Nothing appeared in the other folder, so the write did not go through the link.
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("seven.pdf")));
    // The folder holds only the link itself: no temporary or renamed file was left beside it.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"seven.pdf"});
}

QTEST_MAIN(TestReprint)
#include "tst_reprint.moc"
