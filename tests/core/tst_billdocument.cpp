// The printed bill on receipt rolls and sheets: on 80 mm and 58 mm rolls one column at the roll's
// width with every text and figure whole and inside the page; on A4 the sheet's layout; the
// headings that say what the paper is (tax invoice, bill of supply, provisional, duplicate), and
// a duplicate of a bill whose items were not kept. Checked on PDF files with pdftotext.

#include "core/billdocument.h"
#include "core/billprint.h"
#include "core/billreceipt.h"
#include "pdftext.h"
#include "printing/band.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

// Registers BillDocument as a metatype so it can be a column of headingsSayWhatThePaperIs_data and
// be read back there with QFETCH.
Q_DECLARE_METATYPE(kovrano::BillDocument)

namespace {

// One word as pdftotext -bbox reports it, with its entities undone; left and right are its xMin
// and xMax in PDF points, measured from the page's left edge.
struct Word
{
    QString text;
    double left, right;
};

// pageWidth stays 0 when nothing could be read, and the tests check it is above 0 to tell a
// printed page from a failed print or a failed pdftotext run.
struct PdfWords
{
    double pageWidth = 0;
    QList<Word> words;
};

// Every word of the first page with its place, as pdftotext -bbox gives it.
PdfWords pdfWords(const QString &path)
{
    QProcess run;
    // The "-" makes pdftotext write its HTML to standard output instead of to a file.
    run.start("pdftotext", {"-bbox", path, "-"});
    // A run that has not finished within 30 seconds gives an empty PdfWords, so its pageWidth is
    // 0.
    if (!run.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    PdfWords out;
    const QRegularExpressionMatch page =
        QRegularExpression("<page width=\"([0-9.]+)\"").match(html);
    out.pageWidth = page.captured(1).toDouble();
    // The y coordinates must be there but are not captured; capture 1 is xMin, capture 2 is xMax
    // and capture 3 the word's text. It is static, so the pattern is built once for all calls.
    static const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                         "xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(3);
        // pdftotext writes each word HTML-escaped, so the entities are turned back into characters
        // before a word is compared with the bill's own strings.
        text.replace("&amp;", "&")
            .replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">");
        out.words << Word{text, m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return out;
}

// A bill that stretches the layout: a seven-digit bill number, a long item name of many words, a
// long name with no blank to break at, and a quantity of 100000 whose amount, 8975000, is the
// widest figure.
BillDocument sampleBill(const QString &gstin)
{
    BillDocument bill;
    bill.header.name = "Hotel Velmora";
    bill.header.address = "12 Lake Road";
    bill.header.city = "Udaipur, Rajasthan 313001, India";
    bill.header.mobile = "9876543210";
    bill.header.landline = "029-41234567";
    // An empty gstin gives a bill without a GSTIN; the tests then expect neither "Tax Invoice" nor
    // a "GSTIN: " line.
    bill.header.gstin = gstin;
    bill.billNumber = "1048576";
    bill.table = "21";
    bill.date = "12/12/2026";
    bill.lines = {
        {"1", "Masala Dosa", "90", "2", "180"},
        {"2", "Paneer Butter Masala with Garlic Naan and Jeera Rice", "240", "12", "2880"},
        {"3", "Rajasthanithalispecialwithdalbaatichurmaandgatte", "299.5", "3", "898.5"},
        {"4", "Rasmalai", "89.75", "100000", "8975000"}};
    // The figures add up: 180 + 2880 + 898.5 + 8975000 = 8978958.5, each of CGST and SGST is 2.5%
    // of that, 224473.9625, and net = 8978958.5 + 2 × 224473.9625 − 15 = 9427891.425.
    bill.gross = "8978958.5";
    bill.cgst = "224473.9625";
    bill.sgst = "224473.9625";
    bill.discount = "15";
    bill.net = "9427891.425";
    return bill;
}

// The bill printed on a page widthMm wide into a PDF file, read back; no words when it was not
// printed.
PdfWords printedWords(const BillDocument &bill, double widthMm)
{
    // The folder and the PDF inside it are deleted when dir goes out of scope, which is after
    // pdftotext has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("bill.pdf");
    {
        // The printer lives in its own block, so it is destroyed before pdftotext opens the file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The height is always 297 mm: 210 mm gives an A4 sheet, and 58 or 80 mm gives a roll page
        // of that length.
        printer.setPageSize(QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter));
        QString error;
        // On failure printBill's message is logged and empty PdfWords returned; callers see this
        // as a pageWidth of 0.
        if (!printBill(printer, bill, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
    }
    return pdfWords(path);
}

// The words are joined with single blanks, so a phrase that pdftotext splits into several words is
// still found with contains.
QString textOf(const PdfWords &pdf)
{
    QStringList words;
    for (const Word &w : pdf.words)
        words << w.text;
    return words.join(' ');
}

// Every figure the printed bill must show: the two phone numbers, the bill number, the table, the
// date, the totals, and each line's price, quantity and amount.
QStringList figures(const BillDocument &bill)
{
    QStringList all{bill.billNumber,    bill.table,          bill.date,     bill.gross,
                    bill.cgst,          bill.sgst,           bill.discount, bill.net,
                    bill.header.mobile, bill.header.landline};
    for (const BillDocumentLine &line : bill.lines)
        all << line.price << line.quantity << line.amount;
    return all;
}

} // namespace

class TestBillDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linesFitTheirWidth_data();
    void linesFitTheirWidth();
    void printsOnRollsAndSheets_data();
    void printsOnRollsAndSheets();
    void headingsSayWhatThePaperIs_data();
    void headingsSayWhatThePaperIs();
};

void TestBillDocument::initTestCase()
{
    // Every test here reads its PDF back through pdftotext, so without it the whole test is
    // skipped rather than failed.
    if (!test::canReadPdf())
        QSKIP("pdftotext is not installed");
}

void TestBillDocument::linesFitTheirWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // The "narrow" row gives the GSTIN line so little width that it must be broken, and "one long
    // word" can only be broken inside the word.
    QTest::newRow("short") << "Hotel Velmora" << 4000;
    QTest::newRow("words") << "Paneer Butter Masala with Garlic Naan and Jeera Rice" << 2000;
    QTest::newRow("one long word") << "Rajasthanithalispecialwithdalbaatichurma" << 1500;
    QTest::newRow("narrow") << "GSTIN: 08ABCDE1234F1Z0" << 600;
}

void TestBillDocument::linesFitTheirWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    // One font is used both to break the text and to measure the lines, so width is in that font's
    // metric units.
    const QFont font = printFont("Lucida Sans", 9);
    const QStringList lines = linesToFit(text, font, width);
    // An empty result would also pass the width check, so it is rejected first.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(line) <= width, qPrintable(line));
    // Nothing is lost: the same characters, blanks apart.
    QCOMPARE(lines.join("").remove(' '), QString(text).remove(' '));
}

void TestBillDocument::printsOnRollsAndSheets_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<QString>("gstin");
    QTest::newRow("80 mm roll, GSTIN") << 80.0 << "08ABCDE1234F1Z0";
    QTest::newRow("58 mm roll, GSTIN") << 58.0 << "08ABCDE1234F1Z0";
    QTest::newRow("58 mm roll, no GSTIN") << 58.0 << "";
    QTest::newRow("A4, GSTIN") << 210.0 << "08ABCDE1234F1Z0";
    QTest::newRow("A4, no GSTIN") << 210.0 << "";
}

void TestBillDocument::printsOnRollsAndSheets()
{
    QFETCH(double, widthMm);
    QFETCH(QString, gstin);
    const BillDocument bill = sampleBill(gstin);
    const PdfWords pdf = printedWords(bill, widthMm);
    // Pages narrower than 100 mm count as rolls; only on rolls must every long item name be found
    // whole once the words are joined.
    const bool isReceiptWidth = widthMm < 100;
    QVERIFY(pdf.pageWidth > 0);
    // pdftotext gives the width in points, 72 to the inch: 80 mm is 226.77 pt, and 226.77 / 72 ×
    // 25.4 rounds back to 80, which shows the page came out at the width that was asked for.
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
    // A figure may be a single word, or it may only show up in the joined text if pdftotext splits
    // it; either way it counts as printed.
    for (const QString &figure : figures(bill))
        QVERIFY2(words.contains(figure) || text.contains(figure),
                 qPrintable(figure + " is missing from: " + text));
    QVERIFY2(text.contains("Hotel Velmora"), qPrintable(text));
    QVERIFY2(text.contains("Thank You Visit Again"), qPrintable(text));
    // "Tax Invoice" and the "GSTIN: " line appear exactly when the bill has a GSTIN; with an empty
    // gstin even the bare "GSTIN: " must be absent.
    QCOMPARE(text.contains("Tax Invoice"), !gstin.isEmpty());
    QCOMPARE(text.contains("GSTIN: " + gstin), !gstin.isEmpty());
    // On a roll the long names are all there, broken into lines where they must be.
    const QString joined = words.join("");
    for (const BillDocumentLine &line : bill.lines)
        if (isReceiptWidth)
            QVERIFY2(joined.contains(QString(line.item).remove(' ')), qPrintable(line.item));
}

// Each case is printed on a 58 mm roll, an 80 mm roll and an A4 sheet, so every heading is checked
// at all three widths.
void TestBillDocument::headingsSayWhatThePaperIs_data()
{
    QTest::addColumn<BillDocument>("bill");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    QTest::addColumn<double>("widthMm");
    const QString gstin = "08ABCDE1234F1Z0";
    const QString composition =
        "Composition taxable person, not eligible to collect tax on supplies";
    const QString provisional = "Provisional bill - not a tax invoice";

    struct Case
    {
        const char *name;
        BillDocument bill;
        QStringList printed, notPrinted;
    };
    // The sample bill with a marking and a scheme; a Composition bill also gets its CGST and SGST
    // set to "0".
    auto with = [&](BillMarking marking, BillScheme scheme, const QString &id) {
        BillDocument bill = sampleBill(id);
        bill.marking = marking;
        bill.scheme = scheme;
        if (scheme == BillScheme::Composition)
            bill.cgst = bill.sgst = "0";
        return bill;
    };
    // A bill from before its items were kept: its number, date and net total only.
    BillDocument withoutItems;
    // Only the header, marking, number, date and net are set; lines, table, gross and taxes keep
    // their defaults, and the case expects none of their labels to be printed.
    withoutItems.header = sampleBill(gstin).header;
    withoutItems.marking = BillMarking::Duplicate;
    withoutItems.itemsRecorded = false;
    withoutItems.billNumber = "7";
    withoutItems.date = "03/02/2025";
    withoutItems.net = "661.5";
    using M = BillMarking;
    using S = BillScheme;
    // Taxed after a discount of 75 off the gross of 2035.
    auto discountedBeforeTax = [&](BillMarking marking) {
        BillDocument bill = with(marking, S::Regular, gstin);
        bill.gross = "2035";
        bill.discount = "75";
        bill.taxable = taxableValue(bill.gross, bill.discount);
        bill.cgst = bill.sgst = "49";
        bill.net = "2058";
        return bill;
    };
    // Every string in printed must appear in the joined text and none in notPrinted; an empty
    // notPrinted checks nothing. The first case leaves taxable unset and expects no "Taxable
    // Value" line.
    const QList<Case> cases = {
        {"settled, GSTIN",
         with(M::Original, S::Regular, gstin),
         {"Tax Invoice", "GSTIN: " + gstin, "CGST 2.5%", "Thank You Visit Again"},
         {"DUPLICATE", provisional, "Bill of Supply", composition, "Taxable Value", "SAMPLE"}},
        {"discount before tax",
         discountedBeforeTax(M::Original),
         {"Tax Invoice", "Gross Total-:", "2035", "Taxable Value-:", "1960", "CGST 2.5% -:", "49",
          "Discount-:", "75"},
         {}},
        {"discount before tax, duplicate",
         discountedBeforeTax(M::Duplicate),
         {"DUPLICATE", "Taxable Value-:", "1960"},
         {}},
        {"sample",
         with(M::Sample, S::Regular, gstin),
         {"SAMPLE - not a bill", "Tax Invoice", "Hotel Velmora"},
         {"DUPLICATE", provisional}},
        {"settled, no GSTIN",
         with(M::Original, S::Regular, ""),
         {"CGST 2.5%", "Thank You Visit Again"},
         {"Tax Invoice", "GSTIN", provisional}},
        {"not settled",
         with(M::Provisional, S::Regular, gstin),
         {provisional, "GSTIN: " + gstin, "Bill No:- 1048576", "9427891.425"},
         {"Tax Invoice", "Thank You Visit Again", "DUPLICATE"}},
        {"composition, no GSTIN",
         with(M::Original, S::Composition, ""),
         {"Bill of Supply", composition, "Gross Total-:", "Net Total-:", "Thank You Visit Again"},
         {"Tax Invoice", "GSTIN", "CGST", "SGST", provisional}},
        {"composition, GSTIN",
         with(M::Original, S::Composition, gstin),
         {"Bill of Supply", composition, "GSTIN: " + gstin},
         {"Tax Invoice", "CGST", "SGST"}},
        {"composition, not settled",
         with(M::Provisional, S::Composition, ""),
         {provisional, composition},
         {"Bill of Supply", "Thank You Visit Again"}},
        {"duplicate",
         with(M::Duplicate, S::Regular, gstin),
         {"DUPLICATE", "Tax Invoice", "Bill No:- 1048576", "Table No:- 21", "Date:- 12/12/2026",
          "Masala Dosa", "Rasmalai", "8975000", "224473.9625", "9427891.425",
          "Thank You Visit Again"},
         {provisional, "Bill of Supply", "Items not recorded"}},
        {"duplicate, composition",
         with(M::Duplicate, S::Composition, ""),
         {"DUPLICATE", "Bill of Supply", composition, "Masala Dosa"},
         {"Tax Invoice", "CGST"}},
        {"duplicate without items",
         withoutItems,
         {"DUPLICATE", "Bill No:- 7", "Date:- 03/02/2025", "Net Total-:", "661.5",
          "Items not recorded for this bill", "GSTIN: " + gstin},
         {"Item No", "Table No", "Gross Total", "CGST", "Tax Invoice", provisional}},
    };
    // Row names join a case's name and its width, for example "duplicate, 58 mm", since arg gives
    // 58.0 as "58".
    for (const Case &c : cases)
        for (double width : {58.0, 80.0, 210.0})
            QTest::newRow(qPrintable(QString("%1, %2 mm").arg(c.name).arg(width)))
                << c.bill << c.printed << c.notPrinted << width;
}

void TestBillDocument::headingsSayWhatThePaperIs()
{
    QFETCH(BillDocument, bill);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    QFETCH(double, widthMm);
    const PdfWords pdf = printedWords(bill, widthMm);
    QVERIFY(pdf.pageWidth > 0);
    // The words are joined with blanks, so labelled figures such as "Bill No:- 1048576" match even
    // when pdftotext splits them into several words.
    const QString text = textOf(pdf);
    for (const QString &expected : printed)
        QVERIFY2(text.contains(expected), qPrintable(expected + " is missing from: " + text));
    for (const QString &unexpected : notPrinted)
        QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + " is printed in: " + text));
}

QTEST_MAIN(TestBillDocument)
#include "tst_billdocument.moc"
