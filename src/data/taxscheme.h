#pragma once
// The restaurant's tax scheme, kept in the store's Settings table beside the bill's header so that
// every terminal bills alike: regular GST or the composition scheme (no tax collected), whether a
// discount comes off before the taxes are worked out or after, and whether each tax is kept exact
// or rounded to the paisa. The defaults (regular, after-tax, exact) are the bill's original
// arithmetic.

#include "store.h"

#include <QString>
#include <optional>

namespace kovrano {

struct TaxScheme
{
    enum class Kind { Regular, Composition } kind = Kind::Regular;
    enum class Discount { AfterTax, BeforeTax } discount = Discount::AfterTax;
    enum class Round { Exact, Paise } round = Round::Exact;

    bool operator==(const TaxScheme &other) const
    {
        return kind == other.kind && discount == other.discount && round == other.round;
    }
    bool operator!=(const TaxScheme &other) const { return !(*this == other); }
};

// The names the settings, the command line and the stored bills use: "regular", "composition";
// "after-tax", "before-tax"; "exact", "paise".
QString schemeName(TaxScheme::Kind kind);
QString discountName(TaxScheme::Discount discount);
QString roundingName(TaxScheme::Round round);
std::optional<TaxScheme::Kind> schemeFromName(const QString &name);
std::optional<TaxScheme::Discount> discountFromName(const QString &name);
std::optional<TaxScheme::Round> roundingFromName(const QString &name);

// The store's scheme; the default for a setting not stored. Nothing, with the reason, when the
// store cannot answer or holds a value this program does not know.
std::optional<TaxScheme> readTaxScheme(Store &store, QString *error);

// Stores the whole scheme in one transaction.
bool writeTaxScheme(Store &store, const TaxScheme &scheme, QString *error);

} // namespace kovrano
