#pragma once
// The bill's arithmetic on control texts: "Calculate GST" (line amounts, gross total, CGST and
// SGST) and "Calculate Net Amt" (discount checks and net total). Every operand is read from a
// text and every result written as text through the number conversions.
//
// The restaurant's tax scheme shapes it. The default (regular, discount after tax, exact) is the
// bill's original arithmetic to the last digit. Under the composition scheme no tax is charged:
// both taxes are 0. With the discount before tax, "Calculate Net Amt" works both taxes out again
// on the gross less the discount, and the net is that plus the taxes. Rounded to the paisa, each
// tax is rounded half up to two decimals and the net is worked out from the rounded taxes, both
// written with two decimals.

#include "data/taxscheme.h"
#include "itemlines.h"

#include <QString>
#include <array>

namespace kovrano {

inline const QString NegativeDiscountMessage = QStringLiteral("Discount Should Greater Than ZERO ");
inline const QString DiscountAboveTotalMessage =
    QStringLiteral("Discount Should Less Than Gross Amount");

// The texts of one item line as "Calculate GST" reads them.
struct ItemLineTexts
{
    QString price;    // empty while the line is not used
    QString quantity; // the quantity box
    QString amount;   // the amount box, kept as it is for a line not used
};

struct GstResult
{
    // Empty when the computation went through; otherwise the reason, naming the line, and none
    // of the texts below is meant to be written.
    QString error;
    int failedLine = 0; // 1 to 6 when a line stopped the computation
    // For the amount boxes, line 1 first; a line not used keeps the text its box had.
    std::array<QString, ItemLineCount> amounts;
    QString gross; // for Label38
    QString tax;   // for both Label40 (CGST) and Label41 (SGST)

    bool ok() const { return error.isEmpty(); }
};

// Amounts of the used lines (price text not empty) as price x quantity, the gross total as the
// sum of all six amount texts, and one tax of 2.5 per cent of the gross at single precision.
// All or nothing: a used line whose price or quantity is not a number, whose quantity is not
// above 0, or an amount or gross total too large to write, stops it before any text is produced.
GstResult calculateGst(const std::array<ItemLineTexts, ItemLineCount> &lines,
                       const TaxScheme &scheme = TaxScheme());

enum class NetOutcome {
    Settled,            // net is the net total
    NegativeDiscount,   // message is NegativeDiscountMessage
    DiscountAboveTotal, // message is DiscountAboveTotalMessage
    DiscountNotNumber,  // the discount passed both checks but is not one number
};

struct NetResult
{
    NetOutcome outcome = NetOutcome::Settled;
    QString message; // empty when settled
    QString net;     // for Label42, only when settled
    // For Label40 and Label41 when settled: the taxes given, or worked out again on the gross
    // less the discount when it comes off before tax.
    QString cgst, sgst;
};

// The discount checks against the gross plus both taxes, each read back from its text, and the
// net total when the discount passes them. With the discount before tax, a discount above the
// gross is refused too: the taxable value cannot go below nothing.
NetResult calculateNet(const QString &gross, const QString &cgst, const QString &sgst,
                       const QString &discount, const TaxScheme &scheme = TaxScheme());

} // namespace kovrano
