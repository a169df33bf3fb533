/*
 * Implements Decimal as a qint64 count of units of 10^-scale plus a validity flag. Parsing,
 * alignment and arithmetic check every multiply and add for overflow, and give no value or an
 * invalid Decimal rather than a wrapped one. Results go through normalized(), which strips
 * trailing fraction zeros. compare() aligns both values to the larger scale and falls back to long
 * double only when that alignment overflows.
 */
#include "decimal.h"

#include <cmath>
#include <limits>

namespace kovrano {

namespace {
// The most decimals a value may carry: parse rejects more fraction digits or an exponent beyond
// ±18, and a product whose scales add past it is invalid.
constexpr int kMostScale = 18;

// Multiplies by ten, times over, and writes out only when no step overflowed; with times zero the
// value passes through unchanged.
bool timesTen(qint64 value, int times, qint64 *out)
{
    for (int i = 0; i < times; ++i)
        if (__builtin_mul_overflow(value, qint64(10), &value))
            return false;
    *out = value;
    return true;
}
} // namespace

Decimal Decimal::invalid()
{
    Decimal d;
    d.m_valid = false;
    return d;
}

Decimal Decimal::normalized() const
{
    if (!m_valid)
        return *this;
    Decimal d = *this;
    // For example, 1500 at scale 3 (1.500) becomes 150 at scale 2 and then 15 at scale 1, which is
    // 1.5.
    while (d.m_scale > 0 && d.m_units % 10 == 0) {
        d.m_units /= 10;
        --d.m_scale;
    }
    if (d.m_units == 0)
        d.m_scale = 0;
    return d;
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    qint64 units = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // A second point is not a digit, so the loop stops there; the check that the whole text
        // was read then rejects it.
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        // Digits on either side count, so ".5" parses but "." or "-" alone does not.
        ++digits;
        if (__builtin_mul_overflow(units, qint64(10), &units) ||
            __builtin_add_overflow(units, qint64(c.unicode() - u'0'), &units))
            return std::nullopt;
        if (point && ++scale > kMostScale)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // The exponent shifts the scale. For "1e3", units 1 at scale -3 are scaled up to 1000 at scale
    // 0. For "1.5e-2", 15 at scale 1 becomes scale 3, which is 0.015.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        bool ok = false;
        const int exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent > kMostScale || exponent < -kMostScale)
            return std::nullopt;
        scale -= exponent;
        i = t.size();
    }
    if (i != t.size())
        return std::nullopt;
    if (scale < 0) {
        if (!timesTen(units, -scale, &units))
            return std::nullopt;
        scale = 0;
    }
    if (scale > kMostScale)
        return std::nullopt;
    // The magnitude is built as a positive value and negated last, so the text of the smallest
    // qint64 overflows and is rejected.
    return Decimal(negative ? -units : units, scale).normalized();
}

QString Decimal::toString() const
{
    if (!m_valid)
        return QString();
    const Decimal d = normalized();
    const bool negative = d.m_units < 0;
    // The magnitude as digits; the smallest qint64 has no positive twin, so work per digit.
    QString digits = QString::number(d.m_units);
    if (negative)
        digits.remove(0, 1);
    if (d.m_scale > 0) {
        // For example, -0.05 is units -5 at scale 2: "5" is padded to "005", and inserting the
        // point gives "-0.05".
        if (digits.size() <= d.m_scale)
            digits.prepend(QString(d.m_scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - d.m_scale, u'.');
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString Decimal::toFixed(int decimals, bool grouping) const
{
    if (!m_valid)
        return QString();
    qint64 units = m_units;
    int scale = m_scale;
    if (scale > decimals) {
        // Half away from zero, one digit at a time down to the last one dropped.
        qint64 divisor = 1;
        for (int i = decimals; i < scale; ++i)
            divisor *= 10;
        const qint64 whole = units / divisor;
        const qint64 rest = units % divisor;
        // For 1.235 to two decimals: the divisor is 10, whole is 123 and rest is 5, and 2·5 ≥ 10
        // gives 124 ("1.24"). For -1.235 the result is -124.
        units = whole + (2 * (rest < 0 ? -rest : rest) >= divisor ? (units < 0 ? -1 : 1) : 0);
        scale = decimals;
    }
    if (scale < decimals && !timesTen(units, decimals - scale, &units))
        return QString();
    const bool negative = units < 0;
    QString digits = QString::number(units);
    if (negative)
        digits.remove(0, 1);
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals - digits.size() + 1, u'0'));
    QString whole = digits.left(digits.size() - decimals);
    if (grouping)
        for (int at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, u',');
    QString out = decimals > 0 ? whole + u'.' + digits.right(decimals) : whole;
    const bool zero = units == 0;
    // A value that rounds to zero carries no sign: -0.004 to two decimals gives "0.00".
    return negative && !zero ? QLatin1Char('-') + out : out;
}

bool Decimal::aligned(const Decimal &a, const Decimal &b, qint64 *x, qint64 *y, int *scale)
{
    *scale = qMax(a.m_scale, b.m_scale);
    // 1.5 (15, scale 1) and 2.25 (225, scale 2) align at scale 2 as 150 and 225.
    return timesTen(a.m_units, *scale - a.m_scale, x) && timesTen(b.m_units, *scale - b.m_scale, y);
}

Decimal Decimal::operator+(const Decimal &o) const
{
    qint64 x, y, sum;
    int scale;
    if (!m_valid || !o.m_valid || !aligned(*this, o, &x, &y, &scale) ||
        __builtin_add_overflow(x, y, &sum))
        return invalid();
    return Decimal(sum, scale).normalized();
}

Decimal Decimal::operator-(const Decimal &o) const
{
    return *this + (-o);
}

Decimal Decimal::operator-() const
{
    if (!m_valid || m_units == std::numeric_limits<qint64>::min())
        return invalid();
    return Decimal(-m_units, m_scale);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    qint64 product;
    if (!m_valid || !o.m_valid || __builtin_mul_overflow(m_units, o.m_units, &product) ||
        m_scale + o.m_scale > kMostScale)
        return invalid();
    // Units multiply and scales add: 1.5 × 1.5 is 15 × 15 = 225 at scale 2, which is 2.25.
    return Decimal(product, m_scale + o.m_scale).normalized();
}

int Decimal::compare(const Decimal &o) const
{
    qint64 x, y;
    int scale;
    if (aligned(*this, o, &x, &y, &scale))
        return x < y ? -1 : (x > y ? 1 : 0);
    // Too far apart to align: the signs and the whole parts decide.
    if (sign() != o.sign())
        return sign() < o.sign() ? -1 : 1;
    // Only values whose scales are too far apart to align reach here, and they are compared
    // approximately.
    const long double a = static_cast<long double>(m_units) / std::pow(10.0L, m_scale);
    const long double b = static_cast<long double>(o.m_units) / std::pow(10.0L, o.m_scale);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace kovrano
