#pragma once
// The catalogue of the store: the five databases, their tables and columns with the design's
// names, and the type each column's use requires. Every table also carries a hidden
// insertion-order key, so that "the table's own order" and "the last row" are exact.

#include <QList>
#include <QString>

namespace kovrano {

enum class Database { Login, Employee, Customer, Table, BillS };

enum class ColumnType { Integer, Decimal, Text, Date };

struct ColumnDef
{
    QString name;
    ColumnType type;
    int length = 0;     // the most characters a text keeps; 0 for the usual length
    bool lines = false; // whether a text keeps line breaks and tabs
};

struct TableDef
{
    QString name;
    Database database;
    QList<ColumnDef> columns; // in the design's order
    int since = 1;            // the schema version that added it

    const ColumnDef *column(const QString &name) const; // letter case ignored
};

namespace catalogue {

// The hidden key column of every table: rises with every row added, never reused.
inline const QString &keyColumn()
{
    static const QString key = QStringLiteral("_key");
    return key;
}

// The schema version that this program writes and understands. Version 2 added the indexes,
// version 3 made the settings unique by name, version 4 the bill numbers (a store that already
// held a number twice keeps a plain index on it instead, losing no row), version 5 added the
// settled bill's details and item lines, version 6 the tables' open orders, their rounds and
// voids, the kitchen tickets and the food items' stations.
constexpr int kSchemaVersion = 6;

// An index on one column, for today's bills, a bill by its number and the master screens'
// searches by number.
struct IndexDef
{
    QString name;
    QString table;
    QString column;
    bool unique = false;
    QString second; // a second column, for an index on two
};
QList<IndexDef> indexes(Database db);

// The most characters a text column keeps.
int textLength(const ColumnDef &column);
// Empty where the text can be stored in the column; otherwise why not, naming the field: a
// control character (NUL and the like; a line break or tab where the column keeps none) or a text
// longer than the column keeps.
QString textProblem(const QString &field, const ColumnDef &column, const QString &text);

const QList<Database> &databases();
QString databaseName(Database db); // "Login", "Employee", ...
QList<const TableDef *> tables(Database db);
// The table with this name (letter case ignored), or nullptr.
const TableDef *table(const QString &name);

} // namespace catalogue
} // namespace kovrano
