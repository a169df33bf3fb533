/*
 * Fills a store that has no records with a sample restaurant: dishes, employees, customers, table
 * numbers, and a header carrying a sample GSTIN. fillSampleData first counts the rows of Emp,
 * Cust, Food and Billl and refuses if any of them has rows. It then inserts each sample table in
 * its own transaction and keeps the keys that each insert returns. If a later table, the table
 * numbers or the header step fails, takeBack deletes, by those keys, every row this run has
 * already stored.
 */
#include "sampledata.h"

#include "restauranttables.h"
#include "storefailure.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace kovrano {

namespace {

// One table's sample data: the catalogue name of the table, the database that holds it, and rows
// whose values bind to the catalogue's columns by position.
struct SampleTable
{
    const char *table;
    Database database;
    QList<QVariantList> rows; // in the design's column order
};

// The tables are inserted in this order: Food, then Emp, then Cust. The closing message's counts
// of 20 dishes, 4 employees and 3 customers match these rows. Each value is converted through the
// dialect for its column's type, so 55.5 goes in as the Food price column's stored form.
QList<SampleTable> sampleRows()
{
    return {
        {"Food", Database::Table, {{1, "Masala Dosa", 90.0},     {2, "Idli Sambar", 60.0},
                                   {3, "Medu Vada", 55.5},       {4, "Paneer Butter Masala", 240.0},
                                   {5, "Dal Makhani", 180.0},    {6, "Dal Baati Churma", 210.0},
                                   {7, "Gatte ki Sabzi", 165.0}, {8, "Veg Biryani", 199.5},
                                   {9, "Jeera Rice", 120.0},     {10, "Butter Naan", 45.0},
                                   {11, "Tandoori Roti", 22.5},  {12, "Missi Roti", 35.0},
                                   {13, "Palak Paneer", 225.0},  {14, "Chole Bhature", 140.0},
                                   {15, "Pav Bhaji", 130.0},     {16, "Veg Thali", 299.0},
                                   {17, "Masala Chai", 25.0},    {18, "Sweet Lassi", 70.0},
                                   {19, "Gulab Jamun", 60.0},    {20, "Rasmalai", 89.75}}},
        {"Emp",
         Database::Employee,
         {{1, "Ravi Kumar", "Manager", "9828012345", 32000, QString()},
          {2, "Sunita Sharma", "Cashier", "9414023456", 18000, QString()},
          {3, "Mohan Lal", "Cook", "9636034567", 22000, QString()},
          {4, "Anil Meena", "Waiter", "9001045678", 12500, QString()}}},
        {"Cust",
         Database::Customer,
         {{1, "Priya Mehta", "Hiran Magri Sector 4", "9829056789"},
          {2, "Arjun Singh", "Fateh Sagar Road", "9413067890"},
          {3, "Kavita Joshi", "Shobhagpura", "9784078901"}}},
    };
}

} // namespace

RestaurantHeader sampleRestaurantHeader()
{
    RestaurantHeader header = defaultRestaurantHeader();
    // Only the GSTIN differs from the default header; every other field is whatever
    // defaultRestaurantHeader gives.
    header.gstin = QStringLiteral("08ABCDE1234F1Z0");
    return header;
}

SampleDataResult fillSampleData(Store &store, const RestaurantHeader &header, QString *message)
{
    // Refused while any record is there.
    for (const char *name : {"Emp", "Cust", "Food", "Billl"}) {
        const TableDef *table = catalogue::table(QString::fromLatin1(name));
        Connection c = store.connect(table->database);
        if (!c.isOpen()) {
            *message = c.errorText();
            return SampleDataResult::Failed;
        }
        QSqlQuery q(c.database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::quote(table->name))) ||
            !q.next()) {
            *message = QStringLiteral("The table %1 cannot be read: %2")
                           .arg(table->name, q.lastError().text());
            return SampleDataResult::Failed;
        }
        // Any positive count refuses the whole run. For example, a store with a single row in
        // Billl is refused, even though Billl itself gets no sample rows.
        if (q.value(0).toLongLong() > 0) {
            *message = QStringLiteral("The store in \"%1\" already holds records (%2 rows in %3). "
                                      "Sample data goes only into a store without records, so "
                                      "that it never mixes with real ones.")
                           .arg(store.place())
                           .arg(q.value(0).toLongLong())
                           .arg(table->name);
            return SampleDataResult::Refused;
        }
    }

    // Should a later step fail, the rows already added go again: all or nothing. Only the rows
    // this run added, by their keys: another terminal may have added its own meanwhile.
    QList<std::pair<const TableDef *, QList<qint64>>> added;
    // Runs one delete transaction per table already in added. A table whose delete fails does not
    // stop the others; its reason is added after a space to *message, which already holds the
    // failure that started the take-back.
    auto takeBack = [&](QString *message) {
        const QString key = Dialect::quote(catalogue::keyColumn());
        for (const auto &[table, keys] : added) {
            QString why;
            const bool ok = writeInTransaction(
                store, table->database,
                QStringLiteral("The sample %1 rows already stored could not be taken back.")
                    .arg(table->name),
                [&](QSqlQuery &q) {
                    // One prepared statement is reused for every key, with one bind value per
                    // execution.
                    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                       .arg(Dialect::quote(table->name), key)))
                        return false;
                    for (qint64 k : keys) {
                        q.addBindValue(k);
                        if (!q.exec())
                            return false;
                    }
                    return true;
                },
                &why);
            if (!ok)
                *message += QLatin1Char(' ') + why;
        }
    };
    for (const SampleTable &sample : sampleRows()) {
        const TableDef *table = catalogue::table(QString::fromLatin1(sample.table));
        QStringList columns, marks;
        for (const ColumnDef &column : table->columns) {
            columns << Dialect::quote(column.name);
            marks << QStringLiteral("?");
        }
        QList<qint64> keys;
        QString why;
        const bool ok = writeInTransaction(
            store, sample.database,
            QStringLiteral("The sample %1 rows could not be stored.").arg(table->name),
            [&](QSqlQuery &q) {
                // RETURNING gives back each new row's key. It is read with next() after each exec,
                // and those keys are exactly what takeBack later deletes, so rows added meanwhile
                // by other terminals are left alone.
                if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                   .arg(Dialect::quote(table->name),
                                        columns.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")),
                                        Dialect::quote(catalogue::keyColumn()))))
                    return false;
                for (const QVariantList &row : sample.rows) {
                    for (int i = 0; i < row.size(); ++i)
                        q.addBindValue(store.dialect().toStore(table->columns[i].type, row[i]));
                    if (!q.exec() || !q.next())
                        return false;
                    keys << q.value(0).toLongLong();
                }
                // Ends the result of the last RETURNING statement before writeInTransaction
                // continues with the transaction.
                q.finish();
                return true;
            },
            &why);
        // Only the tables in added, whose own transactions succeeded, are taken back; added is
        // extended below only after a table stores every row.
        if (!ok) {
            *message = why;
            takeBack(message);
            return SampleDataResult::Failed;
        }
        added.append({table, keys});
    }

    QString error;
    QList<qint64> tables;
    RestaurantHeader stored;
    // The conditions short-circuit. Table numbers 1 to 10 are written only when none are stored.
    // tables stays empty in that case, so the message reports 10; otherwise it reports the count
    // already there. A failure at any of the three steps takes back the sample rows.
    if (!readTableNumbers(store, &tables, &error) ||
        (tables.isEmpty() &&
         !replaceTableNumbers(store, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, &error)) ||
        !readRestaurantHeader(store, header, &stored, &error)) {
        *message = error;
        takeBack(message);
        return SampleDataResult::Failed;
    }
    *message = QStringLiteral("The sample restaurant is in the store in \"%1\": 20 dishes, %2 "
                              "tables, 4 employees, 3 customers.")
                   .arg(store.place())
                   .arg(tables.isEmpty() ? 10 : tables.size());
    return SampleDataResult::Filled;
}

} // namespace kovrano
