#include "catalogue.h"

namespace kovrano {

const ColumnDef *TableDef::column(const QString &name) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace catalogue {

namespace {
using T = ColumnType;

const QList<TableDef> &allTables()
{
    static const QList<TableDef> tables = {
        {"Log",
         Database::Login,
         {{"Name", T::Text}, {"Username", T::Text}, {"Password", T::Text}, {"Hint", T::Text}}},
        // Settings shared by every terminal of one store (the administrator password's hash).
        {"Settings", Database::Login, {{"Name", T::Text}, {"Value", T::Text}}},
        {"Emp",
         Database::Employee,
         {{"Id", T::Integer},
          {"Name", T::Text},
          {"Desig", T::Text},
          {"Phno", T::Text},
          {"Sal", T::Integer},
          {"Photo", T::Text}}},
        {"Cust",
         Database::Customer,
         {{"Cust_ID", T::Integer},
          {"Cust Name", T::Text},
          {"Cust Add", T::Text},
          {"Phone", T::Text}}},
        {"Food", Database::Table, {{"ID", T::Integer}, {"Items", T::Text}, {"Price", T::Decimal}}},
        {"REST_TABLE", Database::Table, {{"Tableno", T::Integer}}},
        {"Billl", Database::BillS, {{"Bno", T::Integer}, {"bdate", T::Date}, {"amt", T::Decimal}}},
    };
    return tables;
}
} // namespace

const QList<Database> &databases()
{
    static const QList<Database> all = {Database::Login, Database::Employee, Database::Customer,
                                        Database::Table, Database::BillS};
    return all;
}

QString databaseName(Database db)
{
    switch (db) {
    case Database::Login:
        return QStringLiteral("Login");
    case Database::Employee:
        return QStringLiteral("Employee");
    case Database::Customer:
        return QStringLiteral("Customer");
    case Database::Table:
        return QStringLiteral("Table");
    case Database::BillS:
        return QStringLiteral("BillS");
    }
    return QString();
}

QList<const TableDef *> tables(Database db)
{
    QList<const TableDef *> out;
    for (const TableDef &t : allTables())
        if (t.database == db)
            out.append(&t);
    return out;
}

QList<IndexDef> indexes(Database db)
{
    static const QList<std::pair<Database, IndexDef>> all = {
        {Database::BillS, {"Billl_bdate", "Billl", "bdate"}},
        // No two bills share a number, whatever reaches the store.
        {Database::BillS, {"Billl_Bno", "Billl", "Bno", true}},
        {Database::Employee, {"Emp_Id", "Emp", "Id"}},
        {Database::Table, {"Food_ID", "Food", "ID"}},
        {Database::Customer, {"Cust_Cust_ID", "Cust", "Cust_ID"}},
        // One row per setting, so that adding a missing one is a single atomic statement.
        {Database::Login, {"Settings_Name", "Settings", "Name", true}},
    };
    QList<IndexDef> out;
    for (const auto &[database, index] : all)
        if (database == db)
            out.append(index);
    return out;
}

const TableDef *table(const QString &name)
{
    for (const TableDef &t : allTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace catalogue
} // namespace kovrano
