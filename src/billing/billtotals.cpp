#include "billtotals.h"

#include "data/numberconversions.h"

#include <cmath>

namespace kovrano {

namespace {

bool isBlankOnly(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

GstResult lineFailure(int line, const QString &reason)
{
    GstResult result;
    result.failedLine = line;
    result.error = QStringLiteral("Line %1: %2").arg(QString::number(line), reason);
    return result;
}

// Rounded half up to the paisa. The paise are first taken to four decimals, so that a half
// written in decimals (8.325) counts as a half whatever its nearest binary value.
double toPaisa(double rupees)
{
    const double paise = std::round(rupees * 100 * 1e4) / 1e4;
    return std::floor(paise + 0.5) / 100 + 0.0; // + 0.0: never a negative zero
}

QString twoDecimals(double value)
{
    return QString::number(value + 0.0, 'f', 2);
}

// One tax, CGST or SGST, on a taxable value given as text: 2.5 per cent of it, none on nothing
// or less, and none under the composition scheme; at single precision, or rounded to the paisa.
// Nothing when it is beyond single precision's range.
std::optional<QString> taxOn(const QString &taxable, const TaxScheme &scheme)
{
    const double value = LeadingNumber(taxable);
    const bool charged = scheme.kind == TaxScheme::Kind::Regular && value > 0;
    const double tax = charged ? (value * 2.5) / 100 : 0.0;
    if (!std::isfinite(float(tax)))
        return std::nullopt;
    if (scheme.round == TaxScheme::Round::Paise)
        return twoDecimals(toPaisa(tax));
    return SingleText(tax);
}

} // namespace

GstResult calculateGst(const std::array<ItemLineTexts, ItemLineCount> &lines,
                       const TaxScheme &scheme)
{
    GstResult result;
    for (int i = 0; i < ItemLineCount; ++i) {
        const ItemLineTexts &line = lines[i];
        if (line.price.isEmpty()) {
            result.amounts[i] = line.amount;
            continue;
        }
        bool tooLarge = false;
        const std::optional<double> price = StrictNumber(line.price, &tooLarge);
        if (!price && tooLarge)
            return lineFailure(i + 1, QStringLiteral("the price \"%1\" is too large. Please "
                                                     "check the item's price in the food list.")
                                          .arg(line.price));
        if (!price)
            return lineFailure(i + 1, QStringLiteral("the price \"%1\" is not a number. Please "
                                                     "check the item's price in the food list.")
                                          .arg(line.price));
        const std::optional<double> quantity = StrictNumber(line.quantity, &tooLarge);
        if (!quantity && tooLarge)
            return lineFailure(i + 1, QStringLiteral("the quantity \"%1\" is too large. Please "
                                                     "check the quantity.")
                                          .arg(line.quantity));
        if (!quantity && isBlankOnly(line.quantity))
            return lineFailure(i + 1, QStringLiteral("the quantity is empty. Please enter the "
                                                     "quantity in digits."));
        if (!quantity)
            return lineFailure(i + 1, QStringLiteral("the quantity \"%1\" is not a number. "
                                                     "Please enter the quantity in digits.")
                                          .arg(line.quantity));
        // "-4" naans would take money off the bill, and none is not a line of it.
        if (!(*quantity > 0))
            return lineFailure(i + 1, QStringLiteral("the quantity \"%1\" is not above 0. "
                                                     "Please enter how many, such as 1 or 0.5.")
                                          .arg(line.quantity));
        const double amount = *price * *quantity;
        if (!std::isfinite(amount))
            return lineFailure(i + 1, QStringLiteral("the amount is too large to work out. "
                                                     "Please check the price and the quantity."));
        result.amounts[i] = NumberText(amount);
    }

    // The gross always sums all six boxes, in line order; a line not used adds what its box
    // holds, which is "0" on a fresh bill.
    auto tooLargeGross = [] {
        GstResult failure;
        failure.error = QStringLiteral("The gross total is too large to work out. Please check "
                                       "the quantities.");
        return failure;
    };
    double gross = 0;
    for (const QString &amount : result.amounts)
        gross += LeadingNumber(amount);
    if (!std::isfinite(gross))
        return tooLargeGross();
    result.gross = NumberText(gross);

    // The tax is worked out from the gross as written, not from the sum itself, and kept at
    // single precision: a gross whose tax is beyond that range is refused like one beyond
    // double's, rather than shown as "inf" and read back as 0.
    const std::optional<QString> tax = taxOn(result.gross, scheme);
    if (!tax)
        return tooLargeGross();
    result.tax = *tax;
    return result;
}

NetResult calculateNet(const QString &gross, const QString &cgst, const QString &sgst,
                       const QString &discount, const TaxScheme &scheme)
{
    const double beforeDiscount =
        (LeadingNumber(gross) + LeadingNumber(cgst)) + LeadingNumber(sgst);

    NetResult result;
    if (LeadingNumber(discount) < 0) {
        result.outcome = NetOutcome::NegativeDiscount;
        result.message = NegativeDiscountMessage;
        return result;
    }
    const bool beforeTax = scheme.discount == TaxScheme::Discount::BeforeTax;
    if (LeadingNumber(discount) > beforeDiscount ||
        (beforeTax && LeadingNumber(discount) > LeadingNumber(gross))) {
        result.outcome = NetOutcome::DiscountAboveTotal;
        result.message = DiscountAboveTotalMessage;
        return result;
    }
    // The checks above read an emptied box as 0 and "1 2" as 12; neither is a discount.
    const std::optional<double> amount = StrictNumber(discount);
    if (!amount) {
        result.outcome = NetOutcome::DiscountNotNumber;
        result.message = isBlankOnly(discount)
                             ? QStringLiteral("The discount box is empty. Please enter the "
                                              "discount in digits, 0 for none.")
                             : QStringLiteral("The discount \"%1\" is not a number. Please enter "
                                              "the discount in digits.")
                                   .arg(discount);
        return result;
    }
    double net = beforeDiscount - *amount;
    result.cgst = cgst;
    result.sgst = sgst;
    if (beforeTax) {
        // The taxes on what the customer pays for, read back from its text as the gross is.
        const QString taxable = NumberText(LeadingNumber(gross) - *amount);
        // Never beyond the tax on the whole gross, which was worked out.
        const QString tax = taxOn(taxable, scheme).value_or(cgst);
        result.cgst = result.sgst = tax;
        net = (LeadingNumber(taxable) + LeadingNumber(tax)) + LeadingNumber(tax);
    }
    result.net =
        scheme.round == TaxScheme::Round::Paise ? twoDecimals(toPaisa(net)) : NumberText(net);
    return result;
}

} // namespace kovrano
