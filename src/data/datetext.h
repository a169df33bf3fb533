#pragma once
// The one written form of a date on screens and bills: day/month/year, as the restaurant's
// staff read it. The bill screen's clock writes it and the store reads it back.

#include <QDate>
#include <QString>

namespace kovrano {

inline QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Reads day/month/year or an ISO date (year-month-day); an invalid date when neither fits.
inline QDate dateFromText(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

} // namespace kovrano
