// The printed bill on receipt rolls and sheets: on 80 mm and 58 mm rolls one column at the roll's
// width with every text and figure whole and inside the page; on A4 the sheet's layout; with a
// GSTIN a "Tax Invoice" with a "GSTIN:" line. Checked on PDF files with pdftotext.

#include "billing/billprint.h"
#include "billing/billreceipt.h"
#include "data/restaurantheader.h"
#include "fixtures.h"
#include "pdftext.h"
#include "printing/band.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

namespace {

// One word as pdftotext -bbox reports it, with its left and right edges in PDF points, the same
// unit as the page width it is checked against.
struct Word
{
    QString text;
    double left, right;
};

struct PdfWords
{
    // Stays 0 when pdftotext cannot run or times out, because pdfWords then returns an empty
    // value, so the test's pageWidth > 0 check fails instead of passing on no words at all.
    double pageWidth = 0;
    QList<Word> words;
};

// Every word of the first page with its place, as pdftotext -bbox gives it.
PdfWords pdfWords(const QString &path)
{
    QProcess run;
    run.start("pdftotext", {"-bbox", path, "-"});
    // Waiting is capped at 30 seconds, so a hung pdftotext ends in an empty result rather than a
    // stalled test.
    if (!run.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    PdfWords out;
    // The width comes from the first page element only, while the word loop below collects words
    // from every page of the output.
    const QRegularExpressionMatch page =
        QRegularExpression("<page width=\"([0-9.]+)\"").match(html);
    out.pageWidth = page.captured(1).toDouble();
    // Group 1 is xMin, group 2 is xMax and group 3 the word's text; the y coordinates are matched
    // but not captured, since only the horizontal edges are checked.
    static const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                         "xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(3);
        // pdftotext writes the word text as escaped HTML, so these entities are turned back into
        // characters before the words are compared with the bill's own strings.
        text.replace("&amp;", "&")
            .replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">");
        out.words << Word{text, m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return out;
}

// Widths are chosen to stress the layout: a long name with blanks, one long word with no blanks,
// and a quantity of 100000. Gross is 180 + 2880 + 898.5 + 8975000 = 8978958.5; each tax is 2.5% of
// that, 224473.9625; net is 8978958.5 + 2 x 224473.9625 - 15 = 9427891.425.
PrintedBill sampleBill(const QString &gstin)
{
    PrintedBill bill;
    bill.header.name = "Hotel Velmora";
    bill.header.address = "12 Lake Road";
    bill.header.city = "Udaipur, Rajasthan 313001, India";
    bill.header.mobile = "9876543210";
    bill.header.landline = "029-41234567";
    bill.header.gstin = gstin;
    bill.billNumber = "1048576";
    bill.table = "21";
    bill.date = "12/12/2026";
    bill.lines = {
        {"1", "Masala Dosa", "90", "2", "180"},
        {"2", "Paneer Butter Masala with Garlic Naan and Jeera Rice", "240", "12", "2880"},
        {"3", "Rajasthanithalispecialwithdalbaatichurmaandgatte", "299.5", "3", "898.5"},
        {"4", "Rasmalai", "89.75", "100000", "8975000"}};
    bill.gross = "8978958.5";
    bill.cgst = "224473.9625";
    bill.sgst = "224473.9625";
    bill.discount = "15";
    bill.net = "9427891.425";
    bill.settled = true;
    return bill;
}

// Every figure the printout must carry, including each line's price, quantity and amount, so none
// can be cut off or dropped at a narrow width.
QStringList figures(const PrintedBill &bill)
{
    QStringList all{bill.billNumber,    bill.table,          bill.date,     bill.gross,
                    bill.cgst,          bill.sgst,           bill.discount, bill.net,
                    bill.header.mobile, bill.header.landline};
    for (const PrintedLine &line : bill.lines)
        all << line.price << line.quantity << line.amount;
    return all;
}

} // namespace

class TestBillReceipt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linesFitTheirWidth_data();
    void linesFitTheirWidth();
    void printsOnRollsAndSheets_data();
    void printsOnRollsAndSheets();
    void billScreenShowsTheStoresHeader();
};

void TestBillReceipt::initTestCase()
{
    // A skip in initTestCase skips every test of this class, including those that do not read a
    // PDF.
    if (!test::canReadPdf())
        QSKIP("pdftotext is not installed");
}

void TestBillReceipt::linesFitTheirWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("short") << "Hotel Velmora" << 4000;
    QTest::newRow("words") << "Paneer Butter Masala with Garlic Naan and Jeera Rice" << 2000;
    QTest::newRow("one long word") << "Rajasthanithalispecialwithdalbaatichurma" << 1500;
    // At 600 units the GSTIN line cannot stay on one line, so linesToFit has to break it.
    QTest::newRow("narrow") << "GSTIN: 08ABCDE1234F1Z0" << 600;
}

void TestBillReceipt::linesFitTheirWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QFont font = printFont("Lucida Sans", 9);
    const QStringList lines = linesToFit(text, font, width);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(line) <= width, qPrintable(line));
    // Nothing is lost: the same characters, blanks apart.
    QCOMPARE(lines.join("").remove(' '), QString(text).remove(' '));
}

void TestBillReceipt::printsOnRollsAndSheets_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<QString>("gstin");
    QTest::newRow("80 mm roll, GSTIN") << 80.0 << "08ABCDE1234F1Z0";
    QTest::newRow("58 mm roll, GSTIN") << 58.0 << "08ABCDE1234F1Z0";
    QTest::newRow("58 mm roll, no GSTIN") << 58.0 << "";
    QTest::newRow("A4, GSTIN") << 210.0 << "08ABCDE1234F1Z0";
    QTest::newRow("A4, no GSTIN") << 210.0 << "";
}

void TestBillReceipt::printsOnRollsAndSheets()
{
    QFETCH(double, widthMm);
    QFETCH(QString, gstin);
    QTemporaryDir dir;
    const QString path = dir.filePath("bill.pdf");
    const PrintedBill bill = sampleBill(gstin);
    {
        // The printer lives only in this block, so it is destroyed and the PDF is finished before
        // pdftotext reads the file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The height is fixed at 297 mm; only the width changes between rolls and A4.
        printer.setPageSize(QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter));
        QString error;
        QVERIFY2(printBill(printer, bill, &error), qPrintable(error));
    }
    const PdfWords pdf = pdfWords(path);
    // Both roll widths, 80 and 58, fall under 100 mm, while A4 at 210 does not.
    const bool isReceiptWidth = widthMm < 100;
    QVERIFY(pdf.pageWidth > 0);
    // Points are turned into millimetres: an 80 mm page is about 226.77 pt wide, and 226.77 / 72 x
    // 25.4 rounds back to 80.
    QCOMPARE(qRound(pdf.pageWidth / 72 * 25.4), qRound(widthMm));
    QStringList words;
    for (const Word &w : pdf.words) {
        words << w.text;
        // No text runs past the page's edges.
        QVERIFY2(w.left >= 0 && w.right <= pdf.pageWidth,
                 qPrintable(QString("%1 from %2 to %3 on a page %4 wide")
                                .arg(w.text)
                                .arg(w.left)
                                .arg(w.right)
                                .arg(pdf.pageWidth)));
    }
    const QString text = words.join(' ');
    // A figure that pdftotext does not report as a word of its own, such as one joined to a label,
    // is still found in the blank-joined text.
    for (const QString &figure : figures(bill))
        QVERIFY2(words.contains(figure) || text.contains(figure),
                 qPrintable(figure + " is missing from: " + text));
    QVERIFY2(text.contains("Hotel Velmora"), qPrintable(text));
    QVERIFY2(text.contains("Thank You Visit Again"), qPrintable(text));
    // With an empty GSTIN, the heading and the "GSTIN: " line must both be absent, not just left
    // empty.
    QCOMPARE(text.contains("Tax Invoice"), !gstin.isEmpty());
    QCOMPARE(text.contains("GSTIN: " + gstin), !gstin.isEmpty());
    // On a roll the long names are all there, broken into lines where they must be.
    const QString joined = words.join("");
    for (const PrintedLine &line : bill.lines)
        if (isReceiptWidth)
            QVERIFY2(joined.contains(QString(line.item).remove(' ')), qPrintable(line.item));
}

void TestBillReceipt::billScreenShowsTheStoresHeader()
{
    // A store without a header takes this machine's own values the first time...
    test::FlowFixture first;
    // These are the terminal's own settings; the store has no header yet, so the first show of the
    // bill screen takes them.
    first.settings.setText("bill/address1", "4 Fateh Sagar Road");
    first.settings.setText("bill/mobile", "9123456780");
    QVERIFY(first.flow->show(ScreenId::Form4));
    QCOMPARE(first.find<QLabel>(ScreenId::Form4, "Label2")->text(), QString("4 Fateh Sagar Road"));
    QCOMPARE(first.find<QLabel>(ScreenId::Form4, "Label5")->text(), QString("9123456780"));
    RestaurantHeader stored;
    QString error;
    // Reading the header back from the store shows that the first show also wrote this machine's
    // values into the store.
    QVERIFY2(readRestaurantHeader(first.data.store(), defaultRestaurantHeader(), &stored, &error),
             qPrintable(error));
    QCOMPARE(stored.address, QString("4 Fateh Sagar Road"));

    // ...and once the store has one, every terminal shows it, whatever its own settings say.
    test::FlowFixture other;
    other.settings.setText("bill/address1", "somewhere else");
    RestaurantHeader header = defaultRestaurantHeader();
    header.name = "Velmora Lakeside";
    header.city = "Udaipur 313001";
    header.landline = "0294-123456";
    header.gstin = "08ABCDE1234F1Z0";
    QVERIFY2(writeRestaurantHeader(other.data.store(), header, &error), qPrintable(error));
    QVERIFY(other.flow->show(ScreenId::Form4));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label1")->text(), QString("Velmora Lakeside"));
    // The address is left as defaultRestaurantHeader gives it, so this label must not show this
    // terminal's "somewhere else".
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label2")->text(), QString("12 Lake Road"));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label3")->text(), QString("Udaipur 313001"));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label7")->text(), QString("0294-123456"));
}

QTEST_MAIN(TestBillReceipt)
#include "tst_billreceipt.moc"
