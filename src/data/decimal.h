#pragma once
// An exact decimal number for money and quantities: a whole number of units of 10^-scale, never
// a binary fraction, so that 8.1375 stays 8.1375 and 0.1 + 0.2 is 0.3. Sums, differences and
// products are exact; one that would not fit (more than 18 digits) is invalid rather than
// rounded.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kovrano {

class Decimal
{
public:
    Decimal() = default; // 0
    static Decimal fromInt(qint64 value) { return Decimal(value, 0); }
    // "12", "-0.5", "+3.25", ".5", "1e3": blanks around it allowed; nothing for anything else.
    static std::optional<Decimal> parse(const QString &text);

    bool isValid() const { return m_valid; }
    bool isZero() const { return m_units == 0; }
    int sign() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }

    // The shortest text: no trailing zeros, no point for a whole number, "-" for a negative.
    QString toString() const;
    // With exactly this many decimals, rounded half away from zero ("1,234.50" with grouping).
    QString toFixed(int decimals, bool grouping = false) const;

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator*(const Decimal &o) const;
    Decimal operator-() const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }

    int compare(const Decimal &o) const; // -1, 0, 1
    bool operator==(const Decimal &o) const { return compare(o) == 0; }
    bool operator!=(const Decimal &o) const { return compare(o) != 0; }
    bool operator<(const Decimal &o) const { return compare(o) < 0; }
    bool operator>(const Decimal &o) const { return compare(o) > 0; }
    bool operator<=(const Decimal &o) const { return compare(o) <= 0; }
    bool operator>=(const Decimal &o) const { return compare(o) >= 0; }

private:
    Decimal(qint64 units, int scale) : m_units(units), m_scale(scale) {}
    static Decimal invalid();
    Decimal normalized() const;
    // Both at the larger scale; false when that does not fit.
    static bool aligned(const Decimal &a, const Decimal &b, qint64 *x, qint64 *y, int *scale);

    qint64 m_units = 0;
    int m_scale = 0;
    bool m_valid = true;
};

} // namespace kovrano
