/*
 * Reads food items and their kitchen stations from the Table database, and stores a new station
 * for an item. An item's name and price come from the Food table, taking the first row by key for
 * that number. Stations come from FoodStations, where both readers let an item's latest row count.
 * writeFoodStation keeps at most one row per item and none for the kitchen, so readFoodStations
 * lists only the items sent elsewhere.
 */
#include "fooditems.h"

#include "data/dialect.h"
#include "data/recordsource.h"
#include "data/storefailure.h"

#include <QSqlQuery>

namespace kovrano {

namespace {
// Quotes a fixed Latin-1 identifier for the store's SQL dialect.
QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}
} // namespace

std::optional<FoodItem> readFoodItem(Store &store, qint64 id, QString *error)
{
    // Cleared first, so std::nullopt with an empty error means there is no such item, and
    // std::nullopt with a text means a failure.
    error->clear();
    Connection c = store.connect(Database::Table);
    if (!c.isOpen()) {
        *error = c.errorText();
        return std::nullopt;
    }
    QSqlQuery query(c.database());
    auto failed = [&] {
        *error = storeFailureMessage(QStringLiteral("The food items cannot be read."),
                                     query.lastError(), store.location(Database::Table));
        return std::nullopt;
    };
    if (!query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %5 LIMIT 1")
                           .arg(q("Items"), q("Price"), q("Food"), q("ID"),
                                Dialect::quote(catalogue::keyColumn()))))
        return failed();
    query.addBindValue(id);
    if (!query.exec())
        return failed();
    if (!query.next())
        return std::nullopt;
    FoodItem item;
    item.id = id;
    item.name = query.value(0).toString();
    // The stored decimal is first turned back from the store's form, then into the text the food
    // list shows, and is kept as a string in FoodItem.
    item.price = RecordSource::displayText(
        ColumnType::Decimal, store.dialect().fromStore(ColumnType::Decimal, query.value(1)));
    // Ends the first result so the same query object can be prepared again.
    query.finish();
    // Sorting DESC by key takes the newest station row, the same row that readFoodStations keeps.
    if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 DESC LIMIT 1")
                           .arg(q("Station"), q("FoodStations"), q("ID"),
                                Dialect::quote(catalogue::keyColumn()))))
        return failed();
    query.addBindValue(id);
    if (!query.exec())
        return failed();
    // A missing or blank station row leaves the kitchen default from FoodItem.
    if (query.next() && !query.value(0).toString().trimmed().isEmpty())
        item.station = query.value(0).toString().trimmed();
    return item;
}

bool readFoodStations(Store &store, QHash<qint64, QString> *stations, QString *error)
{
    stations->clear();
    Connection c = store.connect(Database::Table);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlQuery query(c.database());
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                        .arg(q("ID"), q("Station"), q("FoodStations"),
                             Dialect::quote(catalogue::keyColumn())))) {
        *error = storeFailureMessage(QStringLiteral("The food items' stations cannot be read."),
                                     query.lastError(), store.location(Database::Table));
        return false;
    }
    // The latest row of an item counts.
    while (query.next()) {
        const QString station = query.value(1).toString().trimmed();
        // An empty or "kitchen" row removes an earlier entry: rows (5, "bar") then (5, "") leave 5
        // out, and the reverse order maps 5 to "bar".
        if (station.isEmpty() || station == DefaultStation)
            stations->remove(query.value(0).toLongLong());
        else
            stations->insert(query.value(0).toLongLong(), station);
    }
    return true;
}

bool writeFoodStation(Store &store, qint64 id, const QString &station, QString *error)
{
    return writeInTransaction(
        store, Database::Table, QStringLiteral("The item's station could not be stored."),
        [&](QSqlQuery &query) {
            // Every row of the item is deleted first, so the item ends with one row or none.
            if (!query.prepare(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q("FoodStations"), q("ID"))))
                return false;
            query.addBindValue(id);
            if (!query.exec())
                return false;
            const QString s = station.trimmed();
            // The comparison is exact after trimming: " kitchen " matches and stores nothing,
            // while "Kitchen" is stored as a station row.
            if (s.isEmpty() || s == DefaultStation)
                return true;
            if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                   .arg(q("FoodStations"), q("ID"), q("Station"))))
                return false;
            query.addBindValue(id);
            query.addBindValue(s);
            return query.exec();
        },
        error);
}

} // namespace kovrano
