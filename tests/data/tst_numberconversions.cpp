// The four bill conversions, run once under the C locale and once more under a locale whose
// decimal separator is a comma, to show that neither the reading nor the writing follows it.

#include "data/numberconversions.h"

#include <QLocale>
#include <QTest>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>

using namespace kovrano;

namespace {

// NaN never equals itself under ==, so two NaNs are matched here explicitly; 0.0 and -0.0 count as
// the same.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Seventeen significant digits tell any two doubles apart, so a failure message shows exactly
// which values differ.
QByteArray describe(double value)
{
    return QByteArray::number(value, 'g', 17);
}

const double Infinity = std::numeric_limits<double>::infinity();

} // namespace

// Each instance runs every test under one locale setup, chosen by the constructor; main runs one
// instance of each kind.
class TestNumberConversions : public QObject
{
    Q_OBJECT
public:
    explicit TestNumberConversions(bool commaLocale) : m_commaLocale(commaLocale) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    void leadingNumber_data();
    void leadingNumber();
    void strictNumber_data();
    void strictNumber();
    void numberText_data();
    void numberText();
    void singleText_data();
    void singleText();
    void writtenTextsReadBack_data();
    void writtenTextsReadBack();

private:
    bool m_commaLocale;
    // Holds the C library locale name from before initTestCase, so cleanup can restore it; it
    // stays empty under the C locale.
    QByteArray m_previousCLocale;
};

// The QLocale default is switched to German and checked for a comma. The C library locale names
// differ between systems, so several are tried; the first one accepted is checked for a comma, and
// if none is installed, only the QLocale change applies.
void TestNumberConversions::initTestCase()
{
    if (!m_commaLocale)
        return;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

    // setlocale with a null name only returns the current name, and the text is copied because the
    // next setlocale call may overwrite the returned string.
    m_previousCLocale = std::setlocale(LC_ALL, nullptr);
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
        if (std::setlocale(LC_ALL, name)) {
            QCOMPARE(std::localeconv()->decimal_point[0], ',');
            qInfo("Running under QLocale German and the C library locale %s", name);
            return;
        }
    }
    qInfo("Running under QLocale German; no German C library locale is installed here");
}

// Both locales are put back, so that code running after this run is not left under German
// separators.
void TestNumberConversions::cleanupTestCase()
{
    if (!m_commaLocale)
        return;
    QLocale::setDefault(QLocale::c());
    if (!m_previousCLocale.isEmpty())
        std::setlocale(LC_ALL, m_previousCLocale.constData());
}

// LeadingNumber reads as much of a number as the text begins with and gives 0 when there is none.
// Space, tab and LF are skipped anywhere, but CR is not: " 12 5abc" reads 125 and "1\r2" reads 1.
// E or D marks the exponent, and &H or &O marks a hexadecimal or octal number.
void TestNumberConversions::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("whole") << "240" << 240.0;
    QTest::newRow("decimal") << "85.5" << 85.5;
    QTest::newRow("blanks anywhere, then letters") << " 12 5abc" << 125.0;
    QTest::newRow("tab and line feed are blanks") << "\t1\n2" << 12.0;
    QTest::newRow("carriage return is no blank") << "1\r2" << 1.0;
    QTest::newRow("second point stops") << "7.5.1" << 7.5;
    QTest::newRow("comma stops") << "1,5" << 1.0;
    QTest::newRow("starts with a letter") << "a1" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "  \t" << 0.0;
    QTest::newRow("point only") << "." << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("leading point") << ".25" << 0.25;
    QTest::newRow("trailing point") << "3." << 3.0;
    QTest::newRow("minus") << "-41" << -41.0;
    QTest::newRow("minus apart from digits") << "- 4 1" << -41.0;
    QTest::newRow("plus") << "+41" << 41.0;
    QTest::newRow("two signs") << "--4" << 0.0;
    QTest::newRow("exponent E") << "1.5E3" << 1500.0;
    QTest::newRow("exponent e negative") << "25e-1" << 2.5;
    QTest::newRow("exponent D") << "2D2" << 200.0;
    QTest::newRow("exponent d with plus") << "2d+2x" << 200.0;
    QTest::newRow("exponent with blanks") << "1 E 2" << 100.0;
    // An exponent letter or sign without digits is ignored, and the mantissa read so far is kept:
    // "5e" gives 5.
    QTest::newRow("exponent letter without digits") << "5e" << 5.0;
    QTest::newRow("exponent sign without digits") << "5e-x" << 5.0;
    QTest::newRow("exponent form written by NumberText") << "1E+15" << 1e15;
    QTest::newRow("hexadecimal") << "&H1F" << 31.0;
    QTest::newRow("hexadecimal lower case, stops") << "&hffz" << 255.0;
    QTest::newRow("hexadecimal with blanks") << " & H 1 0" << 16.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&o178" << 15.0;
    // A sign before & or an & without H or O reads 0, as does &H with no digits.
    QTest::newRow("ampersand without base") << "&12" << 0.0;
    QTest::newRow("hexadecimal without digits") << "&H" << 0.0;
    QTest::newRow("sign before ampersand") << "-&H10" << 0.0;
    // Correct rounding needs every digit: exactly halfway between 1 and the next double (ties to
    // even give 1), and a hair above it.
    QTest::newRow("halfway, many digits")
        << "1.00000000000000011102230246251565404236316680908203125" << 1.0;
    QTest::newRow("above halfway, many digits")
        << "1.00000000000000011102230246251565404236316680908203126" << 1.0000000000000002;
    QTest::newRow("one tenth") << "0.1" << 0.1;
    // Overflow gives an infinity with the text's sign, and underflow gives 0. In "0.0000001e310"
    // the mantissa and exponent combine before the range check, so 1e-7 times 1e310 is the finite
    // 1e303.
    QTest::newRow("overflow") << "1e400" << Infinity;
    QTest::newRow("negative overflow") << "-1e400" << -Infinity;
    QTest::newRow("many digits overflow") << "99999999999999999999e300" << Infinity;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("large exponent, tiny mantissa") << "0.0000001e310" << 1e303;
    QTest::newRow("smallest subnormal") << "4.9406564584124654e-324" << 4.9406564584124654e-324;
    // An exponent too long for any integer type still gives infinity.
    QTest::newRow("huge exponent") << "1e99999999999999999999" << Infinity;
}

void TestNumberConversions::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double actual = LeadingNumber(text);
    QVERIFY2(sameValue(actual, expected), describe(actual) + " != " + describe(expected));
}

// StrictNumber accepts a text only when all of it is one number, with blanks including CR LF
// allowed only around it. Where LeadingNumber would read a prefix, it gives no value: inner
// blanks, a D exponent, &H, a comma or overflow. Underflow still reads as 0, and a no-break space
// is not a blank.
void TestNumberConversions::strictNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("expected");

    QTest::newRow("blanks around") << " 12.5 " << true << 12.5;
    QTest::newRow("tabs and line ends around") << "\t7\r\n" << true << 7.0;
    QTest::newRow("whole") << "2" << true << 2.0;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("minus") << "-1" << true << -1.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1.5E3" << true << 1500.0;
    QTest::newRow("exponent lower case, signed") << "-3e-2" << true << -0.03;
    QTest::newRow("exponent form written by NumberText")
        << "1.23456789012346E+17" << true << 1.23456789012346e17;
    QTest::newRow("halfway, many digits")
        << "1.00000000000000011102230246251565404236316680908203125" << true << 1.0;
    QTest::newRow("underflow reads as 0") << "1e-400" << true << 0.0;

    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "   " << false << 0.0;
    QTest::newRow("blank inside") << "1 2" << false << 0.0;
    QTest::newRow("letter after digits") << "12a" << false << 0.0;
    QTest::newRow("letter first") << "a12" << false << 0.0;
    QTest::newRow("second point") << "1.2.3" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("blank after sign") << "- 1" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent sign without digits") << "1e+" << false << 0.0;
    QTest::newRow("exponent without mantissa") << "e5" << false << 0.0;
    QTest::newRow("D exponent") << "1D5" << false << 0.0;
    QTest::newRow("hexadecimal") << "&H10" << false << 0.0;
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("no-break space around") << QString(QChar(0xA0)) + "1" << false << 0.0;
}

void TestNumberConversions::strictNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, expected);
    // An empty optional means "not a number"; the value is only compared when one is expected.
    const std::optional<double> actual = StrictNumber(text);
    QCOMPARE(actual.has_value(), isNumber);
    if (isNumber)
        QVERIFY2(sameValue(*actual, expected), describe(*actual) + " != " + describe(expected));
}

// NumberText writes up to 15 significant digits, in fixed form from 0.0001 up to below 1e15 and in
// E form otherwise, with a sign and at least two exponent digits. For example, 0.1 + 0.2 is
// 0.30000000000000004, which rounds to "0.3" at 15 digits, and 999999999999999.5 rounds up to
// 1E+15.
void TestNumberConversions::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 240.0 << "240";
    QTest::newRow("trailing zeros of a whole value stay") << 100.0 << "100";
    QTest::newRow("decimal") << 85.5 << "85.5";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("12.345 x 3") << 12.345 * 3 << "37.035";
    QTest::newRow("all digits kept") << 8.1234567 << "8.1234567";
    QTest::newRow("negative") << -85.5 << "-85.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("below one") << 0.75 << "0.75";
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("two thirds") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("largest in full") << 999999999999999.0 << "999999999999999";
    QTest::newRow("10 to the 15th") << 1e15 << "1E+15";
    QTest::newRow("rounds up into exponent form") << 999999999999999.5 << "1E+15";
    QTest::newRow("large") << 123456789012345678.0 << "1.23456789012346E+17";
    QTest::newRow("three exponent digits") << 1e100 << "1E+100";
    QTest::newRow("negative large") << -2.5e20 << "-2.5E+20";
    QTest::newRow("largest double") << DBL_MAX << "1.79769313486232E+308";
    // Ties go away from zero, decided on the exact value of the double.
    QTest::newRow("exact tie") << 123456789012344.5 << "123456789012345";
    QTest::newRow("exact tie, negative") << -123456789012344.5 << "-123456789012345";
    QTest::newRow("exact tie in exponent form") << 1000000000000005.0 << "1.00000000000001E+15";
    // Both literals look like ties written in decimal; the result follows the double's exact
    // binary value, which lies above the tie for the first and below it for the second.
    QTest::newRow("written as a tie, exactly above") << 1.000000000000005 << "1.00000000000001";
    QTest::newRow("written as a tie, exactly below") << 2.000000000000005 << "2";
    QTest::newRow("smallest in fixed form") << 0.0001 << "0.0001";
    QTest::newRow("small in fixed form") << 0.00012345 << "0.00012345";
    QTest::newRow("small in exponent form") << 0.00001 << "1E-05";
    QTest::newRow("small with mantissa") << -1.5e-5 << "-1.5E-05";
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << "4.94065645841247E-324";
    // Infinities and NaN are written in lower case, with a sign only for negative infinity.
    QTest::newRow("infinity") << Infinity << "inf";
    QTest::newRow("negative infinity") << -Infinity << "-inf";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

void TestNumberConversions::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberText(value), expected);
}

// SingleText rounds the value to single precision, then writes up to 7 significant digits, in
// fixed form below 1e7. For example, 8.1234567 becomes 8.123457 and 16777215 becomes 1.677722E+07.
// Beyond the single range it gives inf, and below it 0.
void TestNumberConversions::singleText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("8.325") << 8.325 << "8.325";
    QTest::newRow("2.49975") << 2.49975 << "2.49975";
    QTest::newRow("8.1375") << 8.1375 << "8.1375";
    QTest::newRow("seven digits") << 8.1234567 << "8.123457";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("whole") << 240.0 << "240";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("largest in full") << 9999999.0 << "9999999";
    QTest::newRow("10 to the 7th") << 1e7 << "1E+07";
    QTest::newRow("float rounding reaches 10 to the 7th") << 9999999.5 << "1E+07";
    QTest::newRow("exponent form") << 16777215.0 << "1.677722E+07";
    QTest::newRow("exact tie") << 12345.125 << "12345.13";
    QTest::newRow("exact tie, negative") << -12345.125 << "-12345.13";
    QTest::newRow("written as a tie, exactly below") << 1.0000005 << "1";
    QTest::newRow("written as a tie, exactly above") << 1.0000015 << "1.000002";
    QTest::newRow("small in exponent form") << 0.00001 << "1E-05";
    QTest::newRow("beyond the single range") << 3.5e38 << "inf";
    QTest::newRow("largest single") << double(FLT_MAX) << "3.402823E+38";
    QTest::newRow("below the single range") << 1e-46 << "0";
}

void TestNumberConversions::singleText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(SingleText(value), expected);
}

// What the bill writes, it reads back: the texts of both writers are numbers for both readers,
// within the precision written.
void TestNumberConversions::writtenTextsReadBack_data()
{
    QTest::addColumn<double>("value");
    for (double v : {0.0, 1.0, 85.5, 37.035, 300.775, -120.0, 1.0 / 3, 1e15, 2.5e-7, 1e30})
        QTest::newRow(describe(v).constData()) << v;
}

// Each text from both writers must be accepted by StrictNumber, give the same value from
// LeadingNumber, and lie within a relative tolerance matching the digits written: 5e-15 for 15
// digits and 5e-7 for 7. For 0 the tolerance is 0, so it must read back exactly.
void TestNumberConversions::writtenTextsReadBack()
{
    QFETCH(double, value);
    const struct
    {
        QString text;
        double tolerance;
    } written[] = {{NumberText(value), 5e-15}, {SingleText(value), 5e-7}};
    for (const auto &w : written) {
        const std::optional<double> strict = StrictNumber(w.text);
        QVERIFY2(strict.has_value(), qPrintable(w.text));
        QVERIFY2(sameValue(LeadingNumber(w.text), *strict), qPrintable(w.text));
        QVERIFY2(std::fabs(*strict - value) <= w.tolerance * std::fabs(value), qPrintable(w.text));
    }
}

// Each instance lives in its own scope, so it is destroyed before the next run starts. The exit
// codes are OR-ed together, so a failure in either locale gives a non-zero status.
int main(int argc, char **argv)
{
    int status = 0;
    {
        TestNumberConversions underC(false);
        status |= QTest::qExec(&underC, argc, argv);
    }
    {
        TestNumberConversions underComma(true);
        status |= QTest::qExec(&underComma, argc, argv);
    }
    return status;
}

#include "tst_numberconversions.moc"
