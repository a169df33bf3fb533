// "Calculate GST" and "Calculate Net Amt" on the texts of the bill's controls.

#include "billing/billtotals.h"

#include <QTest>

using namespace kovrano;

namespace {

using Lines = std::array<ItemLineTexts, ItemLineCount>;

// A fresh bill: no price, quantity "1", amount "0" on every line.
Lines freshLines()
{
    // Every line of the array is overwritten below, so the default state of ItemLineTexts does not
    // matter.
    Lines lines;
    for (ItemLineTexts &line : lines)
        line = {QString(), QStringLiteral("1"), QStringLiteral("0")};
    // The price is a null QString rather than text, so calculateGst treats the line as unused and
    // leaves its "0" amount alone.
    return lines;
}

// Lines from "price x quantity" pairs, line 1 first; further lines stay as on a fresh bill.
Lines linesOf(std::initializer_list<std::pair<const char *, const char *>> used)
{
    // At most ItemLineCount pairs may be given, because each pair takes the next index with no
    // bound check.
    Lines lines = freshLines();
    int i = 0;
    for (const auto &[price, quantity] : used) {
        lines[i].price = QString::fromUtf8(price);
        lines[i].quantity = QString::fromUtf8(quantity);
        ++i;
    }
    return lines;
}

QStringList amountsOf(const GstResult &result)
{
    // The fixed array is turned into a QStringList so that QCOMPARE can compare it as one value
    // and print both lists when they differ.
    return QStringList(result.amounts.begin(), result.amounts.end());
}

} // namespace

// Each test slot below is paired with a slot of the same name plus "_data", and QtTest runs it
// once for each row that the "_data" slot adds.
class TestBillTotals : public QObject
{
    Q_OBJECT
private slots:
    void gst_data();
    void gst();
    void gstRefusesLine_data();
    void gstRefusesLine();
    void gstRefusesOverflowingGross_data();
    void gstRefusesOverflowingGross();
    void net_data();
    void net();
    void workedExampleEndToEnd();
    void schemes_data();
    void schemes();
};

void TestBillTotals::gst_data()
{
    // The expected amounts, gross and tax are the exact texts the screen would show, so both the
    // value and its format are checked.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("tax");

    // 120 x 2 = 240, plus 85.5 x 1 gives a gross of 325.5, and 2.5% of that is 8.1375, which is
    // the tax asked of each half.
    QTest::newRow("worked example") << linesOf({{"120", "2"}, {"85.5", "1"}})
                                    << QStringList{"240", "85.5", "0", "0", "0", "0"} << "325.5"
                                    << "8.1375";
    QTest::newRow("no line used") << freshLines() << QStringList{"0", "0", "0", "0", "0", "0"}
                                  << "0"
                                  << "0";
    // 2.5% of 333 is 8.325, kept with three decimals here; the paise scheme below turns the same
    // value into 8.33.
    QTest::newRow("gross 333") << linesOf({{"333", "1"}})
                               << QStringList{"333", "0", "0", "0", "0", "0"} << "333"
                               << "8.325";
    QTest::newRow("gross 99.99") << linesOf({{"99.99", "1"}})
                                 << QStringList{"99.99", "0", "0", "0", "0", "0"} << "99.99"
                                 << "2.49975";
    QTest::newRow("no rounding to two decimals")
        << linesOf({{"12.345", "3"}}) << QStringList{"37.035", "0", "0", "0", "0", "0"} << "37.035"
        << "0.925875";
    // 0.1 + 0.2 + 30 + 3 + 7 + 60 = 100.3, and 2.5% of it is 2.5075; the row expects the exact
    // decimal text even though 0.1 + 0.2 is not exact in binary.
    QTest::newRow("all six lines, summed in order")
        << linesOf({{"0.1", "1"}, {"0.2", "1"}, {"10", "3"}, {"1.5", "2"}, {"7", "1"}, {"60", "1"}})
        << QStringList{"0.1", "0.2", "30", "3", "7", "60"} << "100.3"
        << "2.5075";
    // Blanks around the quantity are accepted: " 2 " counts as 2, giving 50 x 2 = 100 and a tax of
    // 2.5.
    QTest::newRow("quantity with blanks around")
        << linesOf({{"50", " 2 "}}) << QStringList{"100", "0", "0", "0", "0", "0"} << "100"
        << "2.5";
    QTest::newRow("fraction of a portion")
        << linesOf({{"120", "0.5"}}) << QStringList{"60", "0", "0", "0", "0", "0"} << "60"
        << "1.5";
    // Once a value reaches 1E+15, it is expected to be written in exponent form with a capital E,
    // in both the line amount and the gross.
    QTest::newRow("gross read back from exponent form")
        << linesOf({{"1000000000000000", "1"}}) << QStringList{"1E+15", "0", "0", "0", "0", "0"}
        << "1E+15"
        << "2.5E+13";
    // 2.5% of 1.36E+40 is 3.4E+38, just inside the single precision limit of about 3.40282E+38, so
    // this row passes while the 1.37e40 row below is refused.
    QTest::newRow("largest taxes single precision holds")
        << linesOf({{"1.36E+40", "1"}}) << QStringList{"1.36E+40", "0", "0", "0", "0", "0"}
        << "1.36E+40"
        << "3.4E+38";

    // A line without a price keeps whatever its amount box holds, and the gross still adds it.
    Lines kept = linesOf({{"20", "1"}});
    kept[3].amount = QStringLiteral("7.5");
    // The text "abc" on an unused line is passed through unchanged and adds nothing to the gross,
    // as 27.5 shows.
    kept[4].amount = QStringLiteral("abc");
    QTest::newRow("unused lines keep their amounts")
        << kept << QStringList{"20", "0", "0", "7.5", "abc", "0"} << "27.5"
        << "0.6875";
}

void TestBillTotals::gst()
{
    QFETCH(Lines, lines);
    QFETCH(QStringList, amounts);
    QFETCH(QString, gross);
    QFETCH(QString, tax);

    // This is the overload without a scheme, so the rows above set the default expectations: exact
    // decimals and 2.5% per half.
    const GstResult result = calculateGst(lines);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // A failedLine of 0 means no line is blamed; the refusal tests use it for errors that belong
    // to the whole bill.
    QCOMPARE(result.failedLine, 0);
    QCOMPARE(amountsOf(result), amounts);
    QCOMPARE(result.gross, gross);
    QCOMPARE(result.tax, tax);
}

void TestBillTotals::gstRefusesLine_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("failedLine");
    QTest::addColumn<QString>("error");

    // Only the first of the line errors below is reported, and line numbers count from 1 as the
    // operator sees them.
    QTest::newRow("emptied quantity")
        << linesOf({{"120", "2"}, {"85.5", ""}}) << 2
        << "Line 2: the quantity is empty. Please enter the quantity in digits.";
    QTest::newRow("two numbers in the quantity")
        << linesOf({{"120", "1 2"}}) << 1
        << "Line 1: the quantity \"1 2\" is not a number. Please enter the quantity in digits.";
    QTest::newRow("letters in the quantity")
        << linesOf({{"120", "2"}, {"85.5", "1"}, {"40", "two"}}) << 3
        << "Line 3: the quantity \"two\" is not a number. Please enter the quantity in digits.";
    // A price made only of blanks is not null, so the line counts as used and fails as a bad price
    // instead of being skipped.
    QTest::newRow("price of blanks counts as used")
        << linesOf({{"120", "2"}, {"  ", "1"}}) << 2
        << "Line 2: the price \"  \" is not a number. Please check the item's price in the "
           "food list.";
    // Both fields are bad here, yet only the price is named, which shows that the price is checked
    // first.
    QTest::newRow("price checked before quantity")
        << linesOf({{"12a", "x"}}) << 1
        << "Line 1: the price \"12a\" is not a number. Please check the item's price in the "
           "food list.";
    QTest::newRow("first faulty line is named")
        << linesOf({{"10", "1"}, {"10", "1"}, {"10", "1"}, {"10", "1"}, {"10", "q"}, {"10", "r"}})
        << 5 << "Line 5: the quantity \"q\" is not a number. Please enter the quantity in digits.";
    // 1e400 is beyond the range of a double, so it is reported as too large rather than as not a
    // number.
    QTest::newRow("quantity beyond any number")
        << linesOf({{"120", "2"}, {"85.5", "1e400"}}) << 2
        << "Line 2: the quantity \"1e400\" is too large. Please check the quantity.";
    QTest::newRow("negative quantity")
        << linesOf({{"120", "2"}, {"60", "-4"}}) << 2
        << "Line 2: the quantity \"-4\" is not above 0. Please enter how many, such as 1 or 0.5.";
    QTest::newRow("zero quantity")
        << linesOf({{"120", "0"}}) << 1
        << "Line 1: the quantity \"0\" is not above 0. Please enter how many, such as 1 or 0.5.";
    // Negative zero compares equal to 0, so it fails the same "above 0" rule as "0".
    QTest::newRow("negative zero quantity")
        << linesOf({{"120", "-0.0"}}) << 1
        << "Line 1: the quantity \"-0.0\" is not above 0. Please enter how many, such as 1 or "
           "0.5.";
    QTest::newRow("price beyond any number")
        << linesOf({{"-1E+999", "1"}}) << 1
        << "Line 1: the price \"-1E+999\" is too large. Please check the item's price in the "
           "food list.";
    // Each factor fits in a double, but 1e200 x 1e200 = 1e400 does not, so the product is refused
    // for that line.
    QTest::newRow("amount too large")
        << linesOf({{"1e200", "1e200"}}) << 1
        << "Line 1: the amount is too large to work out. Please check the price and the quantity.";
}

// Nothing is produced for any line, not even for the lines before the faulty one, so the screen
// writes nothing and the operator can mend the line and press again.
void TestBillTotals::gstRefusesLine()
{
    QFETCH(Lines, lines);
    QFETCH(int, failedLine);
    QFETCH(QString, error);

    const GstResult result = calculateGst(lines);
    QVERIFY(!result.ok());
    QCOMPARE(result.failedLine, failedLine);
    QCOMPARE(result.error, error);
    // QStringList(ItemLineCount) holds ItemLineCount empty strings, so every amount must come back
    // blank, not only the faulty line's amount.
    QCOMPARE(amountsOf(result), QStringList(ItemLineCount));
    QVERIFY(result.gross.isEmpty());
    QVERIFY(result.tax.isEmpty());
}

void TestBillTotals::gstRefusesOverflowingGross_data()
{
    QTest::addColumn<Lines>("lines");
    // Each 1.5e308 fits in a double, but their sum of 3e308 passes the double maximum of about
    // 1.8e308, so only the gross fails.
    QTest::newRow("gross beyond double") << linesOf({{"1.5e308", "1"}, {"1.5e308", "1"}});
    // The taxes are kept at single precision, whose range ends near 3.4E+38.
    QTest::newRow("taxes beyond single") << linesOf({{"1.4e40", "1"}});
    // 2.5% of 1.37e40 is 3.425e38, just past the single precision limit, while 1.36e40 in gst_data
    // still fits.
    QTest::newRow("taxes just beyond single") << linesOf({{"1.37e40", "1"}});
}

void TestBillTotals::gstRefusesOverflowingGross()
{
    QFETCH(Lines, lines);
    const GstResult result = calculateGst(lines);
    QVERIFY(!result.ok());
    // This error concerns the total rather than any one line, so failedLine stays 0.
    QCOMPARE(result.failedLine, 0);
    QCOMPARE(result.error,
             QStringLiteral("The gross total is too large to work out. Please check the "
                            "quantities."));
    QVERIFY(result.gross.isEmpty());
}

void TestBillTotals::net_data()
{
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<NetOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("net");

    // The message texts are compared exactly, trailing blank included.
    const QString negative = QStringLiteral("Discount Should Greater Than ZERO ");
    const QString above = QStringLiteral("Discount Should Less Than Gross Amount");
    // Settled rows expect this empty message, and refused rows expect an empty net.
    const QString none;

    // 325.5 + 8.1375 + 8.1375 - 41 = 300.775: the discount comes off the gross plus both tax
    // halves.
    QTest::newRow("worked example") << "325.5"
                                    << "8.1375"
                                    << "41" << NetOutcome::Settled << none << "300.775";
    QTest::newRow("nothing on the bill") << "0"
                                         << "0"
                                         << "0" << NetOutcome::Settled << none << "0";
    QTest::newRow("no discount") << "100"
                                 << "2.5"
                                 << "0" << NetOutcome::Settled << none << "105";
    QTest::newRow("discount equal to gross and taxes")
        << "100"
        << "2.5"
        << "105" << NetOutcome::Settled << none << "0";
    // The discount is checked against gross plus both taxes, 105, not against the gross alone, so
    // 104 is allowed and leaves 1.
    QTest::newRow("compared with the taxes included")
        << "100"
        << "2.5"
        << "104" << NetOutcome::Settled << none << "1";
    QTest::newRow("blanks around the discount") << "100"
                                                << "2.5"
                                                << " 5 " << NetOutcome::Settled << none << "100";
    QTest::newRow("worked example, discount equal to b")
        << "325.5"
        << "8.1375"
        << "341.775" << NetOutcome::Settled << none << "0";

    QTest::newRow("negative discount") << "100"
                                       << "2.5"
                                       << "-5" << NetOutcome::NegativeDiscount << negative << none;
    // With a gross of -120, a discount of -5 would also fail the total check, so this row shows
    // the sign is tested before the total.
    QTest::newRow("negative discount checked first")
        << "-120"
        << "0"
        << "-5" << NetOutcome::NegativeDiscount << negative << none;
    QTest::newRow("discount above by a little")
        << "100"
        << "2.5"
        << "105.0000001" << NetOutcome::DiscountAboveTotal << above << none;
    // The total here is -120, so even a discount of 0 exceeds it.
    QTest::newRow("negative gross refuses every discount")
        << "-120"
        << "0"
        << "0" << NetOutcome::DiscountAboveTotal << above << none;
    // "1 2" is compared as 12, and since 12 exceeds the total of 10.5 the above-total refusal is
    // reported instead of "not a number".
    QTest::newRow("two numbers read as one, above")
        << "10"
        << "0.25"
        << "1 2" << NetOutcome::DiscountAboveTotal << above << none;

    QTest::newRow("emptied discount box")
        << "100"
        << "2.5"
        << "" << NetOutcome::DiscountNotNumber
        << "The discount box is empty. Please enter the discount in digits, 0 for none." << none;
    // Here 12 is within the total of 105, so the text itself is then refused as not a number.
    QTest::newRow("two numbers read as one, within")
        << "100"
        << "2.5"
        << "1 2" << NetOutcome::DiscountNotNumber
        << "The discount \"1 2\" is not a number. Please enter the discount in digits." << none;
    QTest::newRow("trailing letter")
        << "100"
        << "2.5"
        << "4a" << NetOutcome::DiscountNotNumber
        << "The discount \"4a\" is not a number. Please enter the discount in digits." << none;
}

void TestBillTotals::net()
{
    QFETCH(QString, gross);
    QFETCH(QString, tax);
    QFETCH(QString, discount);
    QFETCH(NetOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, net);

    // The same tax text fills both halves, since calculateGst yields a single tax value for each
    // half.
    const NetResult result = calculateNet(gross, tax, tax, discount);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.message, message);
    QCOMPARE(result.net, net);
}

// The net works on the texts that "Calculate GST" wrote, as the screen hands them over.
void TestBillTotals::workedExampleEndToEnd()
{
    const GstResult taxed = calculateGst(linesOf({{"120", "2"}, {"85.5", "1"}}));
    QVERIFY(taxed.ok());
    // The tax text from calculateGst goes in twice, once for each half, just as the screen passes
    // its two boxes.
    const NetResult settled = calculateNet(taxed.gross, taxed.tax, taxed.tax, QStringLiteral("41"));
    QCOMPARE(settled.outcome, NetOutcome::Settled);
    QCOMPARE(settled.net, QStringLiteral("300.775"));
}

void TestBillTotals::schemes_data()
{
    // The scheme text holds three words separated by single spaces, read below in the order kind,
    // discount, rounding.
    QTest::addColumn<QString>("scheme"); // kind, discount and rounding as the settings name them
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("tax");      // CGST and SGST at "Calculate GST"
    QTest::addColumn<QString>("taxAfter"); // CGST and SGST at "Calculate Net Amt"
    QTest::addColumn<QString>("net");      // empty when the discount is refused

    const Lines example = linesOf({{"120", "2"}, {"85.5", "1"}});                  // gross 325.5
    // 250 x 3 + 120 x 2 + 85.5 = 1075.5; 2.5% gives 26.8875, and the net is 1075.5 + 53.775 - 50 =
    // 1079.275.
    const Lines fiveDishes = linesOf({{"250", "3"}, {"120", "2"}, {"85.5", "1"}}); // 1075.5
    QTest::newRow("default: the worked example") << "regular after-tax exact" << example << "41"
                                                 << "8.1375"
                                                 << "8.1375"
                                                 << "300.775";
    QTest::newRow("default: five dishes") << "regular after-tax exact" << fiveDishes << "50"
                                          << "26.8875"
                                          << "26.8875"
                                          << "1079.275";
    // Rounding to paise is applied to each tax half before the net is summed: 8.1375 becomes 8.14,
    // and 325.5 + 16.28 - 41 = 300.78.
    QTest::newRow("paise: the worked example") << "regular after-tax paise" << example << "41"
                                               << "8.14"
                                               << "8.14"
                                               << "300.78";
    QTest::newRow("paise: five dishes") << "regular after-tax paise" << fiveDishes << "50"
                                        << "26.89"
                                        << "26.89"
                                        << "1079.28";
    QTest::newRow("paise: half a paisa goes up")
        << "regular after-tax paise" << linesOf({{"333", "1"}}) << "0"
        << "8.33"
        << "8.33"
        << "349.66";
    // 2.49975 rounds to 2.50, and the paise scheme keeps the trailing zero in the text.
    QTest::newRow("paise: 99.99") << "regular after-tax paise" << linesOf({{"99.99", "1"}}) << "0"
                                  << "2.50"
                                  << "2.50"
                                  << "104.99";
    // Under composition no tax is added, so the net is simply 325.5 - 41 = 284.5.
    QTest::newRow("composition") << "composition after-tax exact" << example << "41"
                                 << "0"
                                 << "0"
                                 << "284.5";
    QTest::newRow("composition, paise") << "composition after-tax paise" << example << "41"
                                        << "0.00"
                                        << "0.00"
                                        << "284.50";
    // Before tax, the taxes are worked out again at "Calculate Net Amt" on the discounted gross:
    // 2.5% of 284.5 is 7.1125, and 284.5 + 14.225 = 298.725.
    QTest::newRow("before tax") << "regular before-tax exact" << example << "41"
                                << "8.1375"
                                << "7.1125"
                                << "298.725";
    QTest::newRow("before tax, no discount") << "regular before-tax exact" << example << "0"
                                             << "8.1375"
                                             << "8.1375"
                                             << "341.775";
    // 7.1125 rounds to 7.11 per half, so the net is 284.5 + 14.22 = 298.72.
    QTest::newRow("before tax, paise") << "regular before-tax paise" << example << "41"
                                       << "8.14"
                                       << "7.11"
                                       << "298.72";
    QTest::newRow("before tax, composition") << "composition before-tax exact" << example << "41"
                                             << "0"
                                             << "0"
                                             << "284.5";
    // Within the gross and taxes, but more than the gross: nothing would be left to tax.
    QTest::newRow("before tax, discount above the gross")
        << "regular before-tax exact" << linesOf({{"100", "1"}}) << "102"
        << "2.5"
        << ""
        << "";
    // After tax, the same 102 is within 105 and leaves 100 + 5 - 102 = 3.
    QTest::newRow("after tax, the same discount")
        << "regular after-tax exact" << linesOf({{"100", "1"}}) << "102"
        << "2.5"
        << "2.5"
        << "3";
}

void TestBillTotals::schemes()
{
    QFETCH(QString, scheme);
    QFETCH(Lines, lines);
    QFETCH(QString, discount);
    QFETCH(QString, tax);
    QFETCH(QString, taxAfter);
    QFETCH(QString, net);
    const QStringList names = scheme.split(' ');
    TaxScheme taxes;
    // The from-name results are dereferenced without a check, so each row must use names these
    // functions accept.
    taxes.kind = *schemeFromName(names[0]);
    taxes.discount = *discountFromName(names[1]);
    taxes.round = *roundingFromName(names[2]);

    // The first tax step already depends on the scheme, as the composition and paise rows show.
    const GstResult taxed = calculateGst(lines, taxes);
    QVERIFY(taxed.ok());
    QCOMPARE(taxed.tax, tax);
    const NetResult settled = calculateNet(taxed.gross, taxed.tax, taxed.tax, discount, taxes);
    // An empty expected net marks a row where the discount is refused, and then only the outcome
    // and the shared message are checked.
    if (net.isEmpty()) {
        QCOMPARE(settled.outcome, NetOutcome::DiscountAboveTotal);
        QCOMPARE(settled.message, DiscountAboveTotalMessage);
        return;
    }
    QCOMPARE(settled.outcome, NetOutcome::Settled);
    // In these rows the two halves are expected to be equal after the net step.
    QCOMPARE(settled.cgst, taxAfter);
    QCOMPARE(settled.sgst, taxAfter);
    QCOMPARE(settled.net, net);
}

// The tests use no widgets or event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestBillTotals)
#include "tst_billtotals.moc"
