/*
 * Reads, checks and writes the restaurant details printed at the head of each bill, kept as one
 * row per field in the login database's settings table. The fields() table pairs each setting's
 * name with a member of RestaurantHeader, so the write, the first-use check and the read all walk
 * the same list in the same order. The checks normalise typed text with headerFieldValue, then
 * checkHeaderField applies a length limit and a rule per field, ending in the GSTIN form and check
 * character. Reading first writes the first-use header when no header is stored, so later reads
 * always find rows.
 */
#include "restaurantheader.h"

#include "storefailure.h"
#include "storesettings.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace kovrano {

namespace {

const QString kSettings = QStringLiteral("Settings");

// The settings that hold the header, in the order they are written.
QList<std::pair<QString, QString RestaurantHeader::*>> fields()
{
    return {{QStringLiteral("header/name"), &RestaurantHeader::name},
            {QStringLiteral("header/address"), &RestaurantHeader::address},
            {QStringLiteral("header/city"), &RestaurantHeader::city},
            {QStringLiteral("header/mobile"), &RestaurantHeader::mobile},
            {QStringLiteral("header/landline"), &RestaurantHeader::landline},
            {QStringLiteral("header/gstin"), &RestaurantHeader::gstin}};
}

QString quoted(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}

// A character's position in this string is its value in the check sum: digits 0 to 9, then A to Z
// as 10 to 35.
const QString kGstinCharacters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

QString failure(Store &store, const QString &what, const QSqlError &why)
{
    return storeFailureMessage(what, why, store.location(Database::Login));
}

// The header as settings, in the order they are written.
SettingValues headerSettings(const RestaurantHeader &header)
{
    SettingValues values;
    for (const auto &[key, member] : fields())
        values.append({key, header.*member});
    return values;
}

const QString kHeaderNotStored = QStringLiteral("The bill's header could not be stored.");

// Writes every field of the header: replacing stored values, or only where none is stored.
bool writeFields(Store &store, const RestaurantHeader &header, bool onlyMissing, QString *error)
{
    // The field writes run as one transaction, so a refused write stores none of them.
    return writeInTransaction(
        store, Database::Login, kHeaderNotStored,
        [&](QSqlQuery &query) {
            return putSettings(store, query, headerSettings(header), onlyMissing);
        },
        error);
}

} // namespace

bool RestaurantHeader::operator==(const RestaurantHeader &other) const
{
    // All six fields count, GSTIN included.
    return name == other.name && address == other.address && city == other.city &&
           mobile == other.mobile && landline == other.landline && gstin == other.gstin;
}

RestaurantHeader defaultRestaurantHeader()
{
    // The GSTIN stays empty, which checkHeaderField accepts.
    RestaurantHeader header;
    header.name = QStringLiteral("Hotel Velmora");
    header.address = QStringLiteral("12 Lake Road");
    header.city = QStringLiteral("Udaipur, Rajasthan 313001, India");
    header.mobile = QStringLiteral("9876543210");
    header.landline = QStringLiteral("029-41234567");
    return header;
}

QString checkMobile(const QString &mobile)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{10}$"));
    // Exactly ten digits with nothing around them; blanks must already be trimmed, as
    // headerFieldValue does for this field.
    if (form.match(mobile).hasMatch())
        return QString();
    return QStringLiteral("The mobile number \"%1\" is not 10 digits (for example 9876543210).")
        .arg(mobile);
}

QString checkLandline(const QString &landline)
{
    // For example "029-41234567" matches: three digits of the area code, a hyphen, then eight
    // digits.
    static const QRegularExpression form(QStringLiteral("^[0-9]{2,4}-[0-9]{6,8}$"));
    if (form.match(landline).hasMatch())
        return QString();
    return QStringLiteral("The landline number \"%1\" is not 2 to 4 digits of the area code, a "
                          "hyphen and 6 to 8 digits (for example 029-41234567).")
        .arg(landline);
}

QList<HeaderField> headerFields()
{
    return {HeaderField::Name,   HeaderField::Address,  HeaderField::City,
            HeaderField::Mobile, HeaderField::Landline, HeaderField::Gstin};
}

QString RestaurantHeader::*headerMember(HeaderField field)
{
    switch (field) {
    case HeaderField::Address:
        return &RestaurantHeader::address;
    case HeaderField::City:
        return &RestaurantHeader::city;
    case HeaderField::Mobile:
        return &RestaurantHeader::mobile;
    case HeaderField::Landline:
        return &RestaurantHeader::landline;
    case HeaderField::Gstin:
        return &RestaurantHeader::gstin;
    case HeaderField::Name:
        break;
    }
    // Name shares the fallback, so every field, and any other value, yields a member.
    return &RestaurantHeader::name;
}

QString headerFieldValue(HeaderField field, const QString &typed)
{
    // Phone numbers and the GSTIN lose only blanks at their ends; the GSTIN is also upper-cased,
    // because checkGstin's form accepts capitals only.
    switch (field) {
    case HeaderField::Mobile:
    case HeaderField::Landline:
        return typed.trimmed();
    case HeaderField::Gstin:
        return typed.trimmed().toUpper();
    case HeaderField::Name:
    case HeaderField::Address:
    case HeaderField::City:
        break;
    }
    // simplified() also folds runs of blanks inside, so "  12   Lake Road " becomes "12 Lake
    // Road".
    return typed.simplified();
}

QString checkHeaderField(HeaderField field, const QString &value)
{
    const auto notEmpty = [&](const char *caption) {
        return value.isEmpty()
                   ? QStringLiteral("The %1 cannot be empty.").arg(QLatin1String(caption))
                   : QString();
    };
    // Each line of the header is kept as a setting of its own, as long as a name.
    static const ColumnDef line{QStringLiteral("header line"), ColumnType::Text, 100};
    const QString captions[] = {
        QStringLiteral("The restaurant's name"), QStringLiteral("The address"),
        QStringLiteral("The city line"),         QStringLiteral("The mobile number"),
        QStringLiteral("The landline number"),   QStringLiteral("The GSTIN")};
    // The captions are indexed by the field's integer value, so their order must follow
    // HeaderField's. The length limit is checked before the rule of each field, so a value that is
    // too long reports that first.
    const QString unfit = catalogue::textProblem(captions[int(field)], line, value);
    if (!unfit.isEmpty())
        return unfit;
    switch (field) {
    case HeaderField::Name:
        return notEmpty("restaurant's name");
    case HeaderField::Address:
        return notEmpty("address");
    case HeaderField::City:
        return notEmpty("city line");
    case HeaderField::Mobile:
        return checkMobile(value);
    case HeaderField::Landline:
        return checkLandline(value);
    case HeaderField::Gstin:
        break;
    }
    // An empty GSTIN is allowed; any other text must pass the full check.
    return value.isEmpty() ? QString() : checkGstin(value);
}

QChar gstinCheckCharacter(const QString &first14)
{
    // Any other length, or a character outside kGstinCharacters, gives a null QChar.
    if (first14.size() != 14)
        return QChar();
    // Each character's value (0-9, A-Z as 10-35) is weighted 1 and 2 in turn; the quotient and
    // remainder of each product by 36 are added; the check character brings the sum to a
    // multiple of 36.
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int value = int(kGstinCharacters.indexOf(first14.at(i)));
        if (value < 0)
            return QChar();
        const int product = value * (i % 2 == 0 ? 1 : 2);
        // For example "Z" (35) at an odd index is weighted 2, giving 70; 70 / 36 is 1 and 70 % 36
        // is 34, so 35 is added.
        sum += product / 36 + product % 36;
    }
    // The outer % 36 keeps the index within 0 to 35: a sum of 72 gives (36 - 0) % 36, that is 0,
    // and so the character "0".
    return kGstinCharacters.at((36 - sum % 36) % 36);
}

QString checkGstin(const QString &gstin)
{
    // Two digits of the state, the holder's PAN (five letters, four digits, a letter), the
    // registration's number within the PAN, "Z", and the check character.
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]Z[0-9A-Z]$"));
    const QString expected =
        QStringLiteral("a GSTIN is 15 characters: 2 digits of the state, the 10 characters of the "
                       "PAN, 1 character, Z and a check character (for example 27AAPFU0939F1ZV)");
    if (!form.match(gstin).hasMatch())
        return QStringLiteral("The GSTIN \"%1\" is not of the right form: %2.")
            .arg(gstin, expected);
    // After the form matched, all fifteen characters are in kGstinCharacters, so the computed
    // character is never null here.
    if (gstinCheckCharacter(gstin.left(14)) != gstin.at(14))
        return QStringLiteral("The GSTIN \"%1\" has a wrong check character (the last one); "
                              "look for a mistyped character.")
            .arg(gstin);
    return QString();
}

namespace {

// Whether the header's first setting is there, on an open connection to the login database.
bool headerStored(Store &store, const QSqlDatabase &db, bool *has, QString *error)
{
    QSqlQuery query(db);
    // Only the name setting is counted; a header whose other settings are absent still counts as
    // stored.
    const bool prepared = query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                            .arg(Dialect::quote(kSettings), quoted("Name")));
    query.addBindValue(fields().first().first);
    // A failed prepare, execution or missing count row each give the same read error.
    if (!prepared || !query.exec() || !query.next()) {
        *error =
            failure(store, QStringLiteral("The bill's header cannot be read."), query.lastError());
        return false;
    }
    *has = query.value(0).toLongLong() > 0;
    return true;
}

} // namespace

bool hasRestaurantHeader(Store &store, bool *has, QString *error)
{
    Connection connection = store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    // The connection stays open until the count has been read, and is let go on return.
    return headerStored(store, connection.database(), has, error);
}

bool readRestaurantHeader(Store &store, const RestaurantHeader &firstUse, RestaurantHeader *header,
                          QString *error)
{
    // One connection for the look and the reading: the bill screen reads the header each time
    // it opens.
    Connection connection = store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    bool has = false;
    if (!headerStored(store, connection.database(), &has, error))
        return false;
    // Writing with onlyMissing set fills in the first-use header without replacing a value that
    // another terminal stored meanwhile.
    if (!has && !writeFields(store, firstUse, true, error))
        return false;

    // One placeholder per field, bound below in the same order as fields().
    QStringList placeholders;
    for (int i = 0; i < fields().size(); ++i)
        placeholders << QStringLiteral("?");
    QSqlQuery query(connection.database());
    // Should a setting ever be there twice, the newest value counts: rows come oldest first.
    const bool prepared = query.prepare(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4) ORDER BY %5")
            .arg(quoted("Name"), quoted("Value"), Dialect::quote(kSettings),
                 placeholders.join(QStringLiteral(", ")), Dialect::quote(catalogue::keyColumn())));
    for (const auto &field : fields())
        query.addBindValue(field.first);
    if (!prepared || !query.exec()) {
        *error =
            failure(store, QStringLiteral("The bill's header cannot be read."), query.lastError());
        return false;
    }
    *header = firstUse;
    // Each row overwrites the member whose setting name it carries, so with rows ordered by key
    // the last assignment, from the newest row, is the one kept.
    while (query.next())
        for (const auto &[key, member] : fields())
            if (key == query.value(0).toString())
                (*header).*member = query.value(1).toString();
    return true;
}

bool writeRestaurantHeader(Store &store, const RestaurantHeader &header, QString *error)
{
    // Every field replaces what is stored, an empty one included.
    return writeFields(store, header, false, error);
}

bool writeRestaurantSettings(Store &store, const RestaurantHeader &header, const TaxScheme &scheme,
                             QString *error)
{
    return writeInTransaction(
        store, Database::Login, QStringLiteral("The restaurant's details could not be stored."),
        [&](QSqlQuery &query) {
            // The header and the tax scheme are stored in one transaction, so either both are
            // replaced or neither is.
            return putSettings(store, query, headerSettings(header) + taxSchemeSettings(scheme),
                               false);
        },
        error);
}

} // namespace kovrano
