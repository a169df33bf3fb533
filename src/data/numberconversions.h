#pragma once
// The four conversions between bill texts and numbers. Every figure of a bill lives in the text of
// a control, so the bill arithmetic reads numbers out of texts and writes them back only through
// these. The decimal point is "." under every locale.

#include <QString>
#include <optional>

namespace kovrano {

// The number at the start of a text; never fails. Spaces, tabs and line feeds are ignored
// wherever they stand. Reads an optional sign, digits with at most one ".", and an exponent
// (E or D, either case, optional sign, at least one digit); "&H" and "&O" start a hexadecimal or
// octal whole number. Reading stops at the first character that cannot continue the number;
// no digit at all gives 0. A value beyond the double range gives an infinity of its sign.
double LeadingNumber(const QString &text);

// The text, less blanks (space, tab, line feed, carriage return) before and after it, read as
// exactly one number: an optional sign, digits with at most one "." (digits after the point
// alone will do), an optional exponent with E or e. Anything else, and a value beyond the double
// range, gives no value.
std::optional<double> StrictNumber(const QString &text);
// The same, telling apart a text that is one number but beyond the double range ("1e400"):
// tooLarge is set for it, cleared otherwise.
std::optional<double> StrictNumber(const QString &text, bool *tooLarge);

// The value rounded to 15 significant digits, written shortest: "-" for negatives, no trailing
// zeros, no point for whole values, exponent form ("1E+15", "1.5E-05") from 1E+15 up and below
// 1E-04. Ties round away from zero, decided on the exact binary value.
QString NumberText(double value);

// The value rounded to the nearest single-precision value, then written as NumberText writes it
// but with 7 significant digits (exponent form from 1E+07 up).
QString SingleText(double value);

} // namespace kovrano
