/*
 * Converts the tax scheme's three enums to and from the words stored in the Settings table, and
 * reads or writes the whole scheme there. Each enum's words sit in one list in the enum's order,
 * so a value's name is the word at its index and a word maps back through its position. Reading
 * asks for all three keys in one query and starts from a default TaxScheme, so a key with no row
 * keeps its default. Writing replaces the three rows through writeInTransaction on the login
 * database.
 */
#include "taxscheme.h"

#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {

// The rows the scheme is kept under; the read query asks only for these three, which the key
// dispatch in readTaxScheme depends on.
const QString kSchemeKey = QStringLiteral("tax/scheme");
const QString kDiscountKey = QStringLiteral("tax/discount");
const QString kRoundKey = QStringLiteral("tax/round");

// The names of an enum's values, in the enum's order.
template <class E> const QStringList &names();
// Each list must follow its enum's declaration order, because nameOf indexes by the enum's int and
// fromName casts the index back: Kind::Composition is 1, so "composition" must sit at index 1.
template <> const QStringList &names<TaxScheme::Kind>()
{
    static const QStringList n{QStringLiteral("regular"), QStringLiteral("composition")};
    return n;
}
template <> const QStringList &names<TaxScheme::Discount>()
{
    static const QStringList n{QStringLiteral("after-tax"), QStringLiteral("before-tax")};
    return n;
}
template <> const QStringList &names<TaxScheme::Round>()
{
    static const QStringList n{QStringLiteral("exact"), QStringLiteral("paise")};
    return n;
}

// QStringList::value gives an empty string for an index outside the list.
template <class E> QString nameOf(E value)
{
    return names<E>().value(int(value));
}

// The match is exact and case-sensitive: "paise" finds index 1 and gives Round::Paise, while
// "Paise" gives nothing.
template <class E> std::optional<E> fromName(const QString &name)
{
    const qsizetype i = names<E>().indexOf(name);
    if (i < 0)
        return std::nullopt;
    return E(i);
}

// Sets *member to a value read from its name; false for a name not known.
template <class E> bool take(const std::optional<E> &value, E *member)
{
    // On an unknown name the member is left as it was, so the caller keeps its default.
    if (value)
        *member = *value;
    return bool(value);
}

// Identifiers go through Dialect::quote before they enter the SQL text, as they do in the store's
// other statements.
QString quoted(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}

} // namespace

QString schemeName(TaxScheme::Kind kind)
{
    return nameOf(kind);
}
QString discountName(TaxScheme::Discount discount)
{
    return nameOf(discount);
}
QString roundingName(TaxScheme::Round round)
{
    return nameOf(round);
}
std::optional<TaxScheme::Kind> schemeFromName(const QString &name)
{
    return fromName<TaxScheme::Kind>(name);
}
std::optional<TaxScheme::Discount> discountFromName(const QString &name)
{
    return fromName<TaxScheme::Discount>(name);
}
std::optional<TaxScheme::Round> roundingFromName(const QString &name)
{
    return fromName<TaxScheme::Round>(name);
}

std::optional<TaxScheme> readTaxScheme(Store &store, QString *error)
{
    Connection connection = store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return std::nullopt;
    }
    QSqlQuery query(connection.database());
    const bool prepared =
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (?, ?, ?)")
                          .arg(quoted("Name"), quoted("Value"), quoted("Settings")));
    // The keys are bound in placeholder order; the rows may come back in any order, since each
    // carries its own key.
    for (const QString &key : {kSchemeKey, kDiscountKey, kRoundKey})
        query.addBindValue(key);
    if (!prepared || !query.exec()) {
        *error = storeFailureMessage(QStringLiteral("The tax scheme cannot be read."),
                                     query.lastError(), store.location(Database::Login));
        return std::nullopt;
    }
    // Starts from the defaults (regular, after-tax, exact): a setting never stored leaves its
    // field untouched, and a store with none of the rows reads as the default scheme.
    TaxScheme scheme;
    while (query.next()) {
        const QString key = query.value(0).toString();
        const QString value = query.value(1).toString();
        // The WHERE clause returns only the three keys, so a row that is neither the scheme key
        // nor the discount key is the rounding key.
        const bool known = key == kSchemeKey     ? take(schemeFromName(value), &scheme.kind)
                           : key == kDiscountKey ? take(discountFromName(value), &scheme.discount)
                                                 : take(roundingFromName(value), &scheme.round);
        // One unknown word fails the whole read; the fields already taken are dropped with the
        // partly filled scheme.
        if (!known) {
            *error = QStringLiteral("The tax scheme setting %1 holds \"%2\", which this version "
                                    "of Kovrano does not know. Set it again with \"kovrano tax "
                                    "set\".")
                         .arg(key, value);
            return std::nullopt;
        }
    }
    return scheme;
}

bool writeTaxScheme(Store &store, const TaxScheme &scheme, QString *error)
{
    // The names are worked out before the transaction starts, so the lambda only binds and runs
    // statements.
    const std::pair<QString, QString> values[] = {{kSchemeKey, schemeName(scheme.kind)},
                                                  {kDiscountKey, discountName(scheme.discount)},
                                                  {kRoundKey, roundingName(scheme.round)}};
    return writeInTransaction(
        store, Database::Login, QStringLiteral("The tax scheme could not be stored."),
        [&](QSqlQuery &query) {
            for (const auto &[key, value] : values) {
                // Each setting is prepared and run on its own, replacing any stored value; the
                // first statement that fails stops the loop and returns false, leaving later
                // settings unwritten by it.
                if (!query.prepare(store.dialect().setSetting()))
                    return false;
                query.addBindValue(key);
                query.addBindValue(value);
                if (!query.exec())
                    return false;
            }
            return true;
        },
        error);
}

} // namespace kovrano
