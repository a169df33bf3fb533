#pragma once
// The restaurant's header on the bill screen and on every printed bill: its name, street address,
// city line, telephone numbers and, for a restaurant registered for GST, its GSTIN. It is kept in
// the store's Settings table so that every terminal of one store shows and prints the same header.

#include "store.h"

#include <QString>

namespace kovrano {

struct RestaurantHeader
{
    QString name;
    QString address;
    QString city;
    QString mobile;
    QString landline;
    QString gstin; // empty when the restaurant has none

    bool operator==(const RestaurantHeader &other) const;
    bool operator!=(const RestaurantHeader &other) const { return !(*this == other); }
};

// The header a new store starts with.
RestaurantHeader defaultRestaurantHeader();

// Each check gives an empty text for a value of the right form, else a sentence saying the
// expected form.
QString checkMobile(const QString &mobile);     // 10 digits
QString checkLandline(const QString &landline); // 2-4 digits, a hyphen, 6-8 digits
QString checkGstin(const QString &gstin);       // 15 characters ending in a valid check character

// The header's parts as they are typed in, one at a time.
enum class HeaderField { Name, Address, City, Mobile, Landline, Gstin };
QList<HeaderField> headerFields();
QString RestaurantHeader::*headerMember(HeaderField field);
// The value as it is stored: blanks collapsed in the texts, the numbers trimmed, the GSTIN in
// capitals.
QString headerFieldValue(HeaderField field, const QString &typed);
// Why a stored value (as headerFieldValue gives it) cannot be taken; empty when it can. The texts
// cannot be empty; an empty GSTIN takes it off the bill.
QString checkHeaderField(HeaderField field, const QString &value);

// The check character of a GSTIN's first 14 characters (digits and capital letters); a null
// character when one of them is neither.
QChar gstinCheckCharacter(const QString &first14);

// Reads the header from the store. A store that has none yet takes the given header (the values
// this machine used so far), so that it is stored once and shared from then on.
bool readRestaurantHeader(Store &store, const RestaurantHeader &firstUse, RestaurantHeader *header,
                          QString *error);

// Whether the store holds a header of its own.
bool hasRestaurantHeader(Store &store, bool *has, QString *error);

// Stores the whole header in one transaction: all of it or nothing.
bool writeRestaurantHeader(Store &store, const RestaurantHeader &header, QString *error);

} // namespace kovrano
