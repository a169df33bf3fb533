#include "numberconversions.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kovrano {

namespace {

// An exponent this large already overflows or underflows any double; counting further would only
// risk integer overflow on absurd input.
constexpr int ExponentCap = 100000;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(char16_t c, int base)
{
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
    return d < base ? d : -1;
}

// A decimal number as read from a text, handed to the C++ library for a correctly rounded,
// locale-free conversion.
class DecimalNumber
{
public:
    void setNegative(bool negative) { m_negative = negative; }
    void addDigit(char16_t c)
    {
        m_text.append(char(c));
        ++m_digits;
    }
    void addPoint() { m_text.append('.'); }
    bool hasDigits() const { return m_digits > 0; }
    void addExponentDigit(char16_t c)
    {
        if (m_exponent < ExponentCap)
            m_exponent = m_exponent * 10 + (c - u'0');
    }
    void setExponentNegative(bool negative) { m_exponentNegative = negative; }

    struct Value
    {
        double value;
        bool overflow;
    };

    Value value()
    {
        const int exponent = m_exponentNegative ? -m_exponent : m_exponent;
        const int mantissaSize = int(m_text.size());
        char exponentText[16] = {'e'};
        const auto written =
            std::to_chars(exponentText + 1, exponentText + sizeof exponentText, exponent);
        m_text.append(exponentText, int(written.ptr - exponentText));

        double magnitude = 0;
        const auto read = std::from_chars(m_text.data(), m_text.data() + m_text.size(), magnitude);
        bool overflow = false;
        if (read.ec == std::errc::result_out_of_range) {
            overflow = decimalExponent(mantissaSize) + exponent > 0;
            magnitude = overflow ? HUGE_VAL : 0.0;
        }
        return {m_negative ? -magnitude : magnitude, overflow};
    }

private:
    // The power of ten of the first non-zero mantissa digit, before the exponent is applied.
    int decimalExponent(int mantissaSize) const
    {
        const char *const begin = m_text.data();
        const char *const end = begin + mantissaSize;
        const char *const point = std::find(begin, end, '.');
        const char *const first =
            std::find_if(begin, end, [](char c) { return c >= '1' && c <= '9'; });
        if (first == end)
            return 0;
        return first < point ? int(point - first) - 1 : -int(first - point);
    }

    QVarLengthArray<char, 64> m_text;
    int m_digits = 0;
    int m_exponent = 0;
    bool m_negative = false;
    bool m_exponentNegative = false;
};

bool isStrictBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// n significant digits of a positive finite value and the power of ten of the first one.
struct SignificantDigits
{
    char digits[17];
    int exponent;
};

// Rounds half away from zero on the exact binary value. The library prints correctly rounded
// digits, so the value is first printed with Guard more digits than wanted: the digit after the
// wanted ones decides the rounding, unless the guard digits read exactly "5000...", where the
// printed digits may stem from rounding up a tail just below one half. Only then is the exact
// expansion (never longer than 767 significant digits) printed and consulted.
SignificantDigits roundSignificant(double magnitude, int n)
{
    constexpr int Guard = 20;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, n + Guard - 1)
                         .ptr;
    // text: d.ddd...de±x
    SignificantDigits out;
    out.digits[0] = text[0];
    std::memcpy(out.digits + 1, text + 2, size_t(n - 1));
    const char *const exponentMark =
        static_cast<const char *>(std::memchr(text, 'e', size_t(end - text)));
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), end, out.exponent);

    const char *const guard = text + 1 + n;
    bool up = guard[0] >= '5';
    if (guard[0] == '5' && std::all_of(guard + 1, guard + Guard, [](char c) { return c == '0'; })) {
        char exact[800];
        std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 780);
        up = exact[1 + n] >= '5';
    }
    if (up) {
        int i = n - 1;
        while (i >= 0 && out.digits[i] == '9')
            out.digits[i--] = '0';
        if (i >= 0) {
            ++out.digits[i];
        } else {
            out.digits[0] = '1';
            ++out.exponent;
        }
    }
    return out;
}

// The shortest text of a value at n significant digits; exponent form from 1E+n up and below
// 1E-04.
QString significantText(double value, int n)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0)
        return QStringLiteral("0"); // also for -0

    const SignificantDigits rounded = roundSignificant(std::fabs(value), n);
    int count = n;
    while (count > 1 && rounded.digits[count - 1] == '0')
        --count;
    const char *const digits = rounded.digits;
    const int exponent = rounded.exponent;

    char text[48];
    int size = 0;
    auto put = [&](char c) { text[size++] = c; };
    if (value < 0)
        put('-');
    if (exponent >= n || exponent < -4) {
        put(digits[0]);
        if (count > 1) {
            put('.');
            for (int i = 1; i < count; ++i)
                put(digits[i]);
        }
        put('E');
        put(exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            put('0');
        size = int(std::to_chars(text + size, text + sizeof text, magnitude).ptr - text);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            put(i < count ? digits[i] : '0');
        if (count > exponent + 1) {
            put('.');
            for (int i = exponent + 1; i < count; ++i)
                put(digits[i]);
        }
    } else {
        put('0');
        put('.');
        for (int i = -1; i > exponent; --i)
            put('0');
        for (int i = 0; i < count; ++i)
            put(digits[i]);
    }
    return QString::fromLatin1(text, size);
}

// The nearest single-precision value, ties to even, with the overflow to infinity spelled out.
float toSingle(double value)
{
    // Half a unit in the last place above the largest float: from here on the nearest is infinity.
    static const double infinityFrom = double(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= infinityFrom)
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}

} // namespace

double LeadingNumber(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    // Spaces, tabs and line feeds count for nothing anywhere in the text.
    auto peek = [&]() -> char16_t {
        while (p != end && (*p == u' ' || *p == u'\t' || *p == u'\n'))
            ++p;
        return p == end ? u'\0' : *p;
    };

    char16_t c = peek();
    if (c == u'&') {
        ++p;
        c = peek();
        const int base = (c == u'H' || c == u'h') ? 16 : (c == u'O' || c == u'o') ? 8 : 0;
        if (base == 0)
            return 0;
        ++p;
        double value = 0;
        for (int d; (d = digitValue(peek(), base)) >= 0; ++p)
            value = value * base + d;
        return value;
    }

    DecimalNumber number;
    if (c == u'+' || c == u'-') {
        number.setNegative(c == u'-');
        ++p;
        c = peek();
    }
    for (; isDigit(c); ++p, c = peek())
        number.addDigit(c);
    if (c == u'.') {
        number.addPoint();
        ++p;
        for (c = peek(); isDigit(c); ++p, c = peek())
            number.addDigit(c);
    }
    if (!number.hasDigits())
        return 0;
    if (c == u'E' || c == u'e' || c == u'D' || c == u'd') {
        ++p;
        c = peek();
        if (c == u'+' || c == u'-') {
            number.setExponentNegative(c == u'-');
            ++p;
            c = peek();
        }
        // Without a digit there is no exponent, and the sign read above counts for nothing.
        if (!isDigit(c))
            number.setExponentNegative(false);
        for (; isDigit(c); ++p, c = peek())
            number.addExponentDigit(c);
    }
    return number.value().value;
}

std::optional<double> StrictNumber(const QString &text)
{
    bool tooLarge = false;
    return StrictNumber(text, &tooLarge);
}

std::optional<double> StrictNumber(const QString &text, bool *tooLarge)
{
    *tooLarge = false;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = p + text.size();
    while (p != end && isStrictBlank(*p))
        ++p;
    while (end != p && isStrictBlank(end[-1]))
        --end;

    DecimalNumber number;
    if (p != end && (*p == u'+' || *p == u'-')) {
        number.setNegative(*p == u'-');
        ++p;
    }
    for (; p != end && isDigit(*p); ++p)
        number.addDigit(*p);
    if (p != end && *p == u'.') {
        number.addPoint();
        for (++p; p != end && isDigit(*p); ++p)
            number.addDigit(*p);
    }
    if (!number.hasDigits())
        return std::nullopt;
    if (p != end && (*p == u'E' || *p == u'e')) {
        ++p;
        if (p != end && (*p == u'+' || *p == u'-')) {
            number.setExponentNegative(*p == u'-');
            ++p;
        }
        if (p == end || !isDigit(*p))
            return std::nullopt;
        for (; p != end && isDigit(*p); ++p)
            number.addExponentDigit(*p);
    }
    if (p != end)
        return std::nullopt;
    const DecimalNumber::Value value = number.value();
    if (value.overflow) {
        *tooLarge = true;
        return std::nullopt;
    }
    return value.value;
}

QString NumberText(double value)
{
    return significantText(value, 15);
}

QString SingleText(double value)
{
    return significantText(double(toSingle(value)), 7);
}

} // namespace kovrano
