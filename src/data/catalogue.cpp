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
         {{"Name", T::Text, 100},
          {"Username", T::Text, 50},
          {"Password", T::Text, 255},
          {"Hint", T::Text, 200}}},
        // Settings shared by every terminal of one store (the administrator password's hash).
        {"Settings", Database::Login, {{"Name", T::Text, 100}, {"Value", T::Text, 4000, true}}},
        {"Emp",
         Database::Employee,
         {{"Id", T::Integer},
          {"Name", T::Text, 100},
          {"Desig", T::Text, 100},
          {"Phno", T::Text, 30},
          {"Sal", T::Integer},
          {"Photo", T::Text, 1024}}},
        {"Cust",
         Database::Customer,
         {{"Cust_ID", T::Integer},
          {"Cust Name", T::Text, 100},
          {"Cust Add", T::Text, 400, true},
          {"Phone", T::Text, 30}}},
        {"Food",
         Database::Table,
         {{"ID", T::Integer}, {"Items", T::Text, 100}, {"Price", T::Decimal}}},
        {"REST_TABLE", Database::Table, {{"Tableno", T::Integer}}},
        {"Billl", Database::BillS, {{"Bno", T::Integer}, {"bdate", T::Date}, {"amt", T::Decimal}}},
        // One row per bill settled since version 5: its totals, table, operator, the tax scheme
        // it was settled under and the moment (UTC, ISO 8601 with milliseconds).
        {"BillDetails",
         Database::BillS,
         {{"Bno", T::Integer},
          {"Gross", T::Decimal},
          {"CGST", T::Decimal},
          {"SGST", T::Decimal},
          {"Discount", T::Decimal},
          {"Net", T::Decimal},
          {"Tableno", T::Integer},
          {"Username", T::Text, 50},
          {"Scheme", T::Text, 40},
          {"DiscountMode", T::Text, 40},
          {"Rounding", T::Text, 40},
          {"SettledAt", T::Text, 40}},
         5},
        // One row per item line of such a bill, as the bill screen showed it. The quantity box
        // takes any number, so a quantity is a decimal number.
        {"BillLines",
         Database::BillS,
         {{"Bno", T::Integer},
          {"LineNo", T::Integer},
          {"Item", T::Text, 100},
          {"Qty", T::Decimal},
          {"Price", T::Decimal},
          {"Amount", T::Decimal}},
         5},
        // The kitchen station of a food item (kitchen when it has none here); its printer is
        // set per PC.
        {"FoodStations", Database::Table, {{"ID", T::Integer}, {"Station", T::Text}}, 6},
        // A table's order kept open over the meal, on any terminal. Figures of orders are kept
        // as the exact decimal texts typed, never as binary fractions. An order is closed by its
        // bill (Bno), by being merged into another (MergedInto) or by a cancellation with its
        // reason; Changes counts what changed the whole order (moved, merged into, split), so
        // that a terminal showing an older state is refused.
        {"Orders",
         Database::BillS,
         {{"OrderNo", T::Integer},
          {"Tableno", T::Integer},
          {"Status", T::Text},
          {"OpenedAt", T::Text},
          {"OpenedBy", T::Text},
          {"Terminal", T::Text},
          {"Changes", T::Integer},
          {"ChangedAt", T::Text},
          {"ChangedBy", T::Text},
          {"ChangeNote", T::Text},
          {"Bno", T::Integer},
          {"MergedInto", T::Integer},
          {"ClosedAt", T::Text},
          {"ClosedBy", T::Text},
          {"Reason", T::Text}},
         6},
        // An order's item lines, only ever inserted: Round is empty until the line is sent to
        // the kitchen, and then the round it went with. A line is never deleted; a quantity
        // taken back after sending is a row of OrderVoids.
        {"OrderLines",
         Database::BillS,
         {{"OrderNo", T::Integer},
          {"Round", T::Integer},
          {"FoodId", T::Integer},
          {"Item", T::Text},
          {"Qty", T::Text},
          {"Price", T::Text},
          {"Station", T::Text},
          {"Note", T::Text},
          {"AddedBy", T::Text},
          {"AddedAt", T::Text},
          {"Terminal", T::Text}},
         6},
        // Each round sent to the kitchen.
        {"OrderRounds",
         Database::BillS,
         {{"OrderNo", T::Integer},
          {"Round", T::Integer},
          {"Tableno", T::Integer},
          {"SentAt", T::Text},
          {"SentBy", T::Text},
          {"Terminal", T::Text}},
         6},
        // A quantity taken off a sent line (LineKey: the line's hidden key), with its reason.
        {"OrderVoids",
         Database::BillS,
         {{"OrderNo", T::Integer},
          {"LineKey", T::Integer},
          {"Qty", T::Text},
          {"Reason", T::Text},
          {"VoidedBy", T::Text},
          {"VoidedAt", T::Text},
          {"Terminal", T::Text},
          {"Ticket", T::Integer}},
         6},
        // Kitchen order tickets, numbered from 1 each business day, written as they print and
        // kept as the print queue: State is queued until printed or handed over by hand.
        {"Tickets",
         Database::BillS,
         {{"Ticket", T::Integer},
          {"Day", T::Text},
          {"Kind", T::Text},
          {"OrderNo", T::Integer},
          {"Tableno", T::Integer},
          {"Round", T::Integer},
          {"Station", T::Text},
          {"Waiter", T::Text},
          {"CreatedAt", T::Text},
          {"Body", T::Text},
          {"State", T::Text},
          {"Attempts", T::Integer},
          {"LastError", T::Text},
          {"DoneAt", T::Text},
          {"DoneBy", T::Text}},
         6},
    };
    return tables;
}
} // namespace

int textLength(const ColumnDef &column)
{
    return column.length > 0 ? column.length : 255;
}

QString textProblem(const QString &field, const ColumnDef &column, const QString &text)
{
    for (const QChar c : text) {
        const bool lineBreak =
            c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
        if (c.category() == QChar::Other_Control && !(column.lines && lineBreak))
            return QStringLiteral("%1 holds a control character (U+%2), which cannot be stored.")
                .arg(field,
                     QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    }
    if (text.size() > textLength(column))
        return QStringLiteral("%1 is too long: it has %2 characters, and at most %3 can be stored.")
            .arg(field)
            .arg(text.size())
            .arg(textLength(column));
    return QString();
}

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
        {Database::BillS, {"Billl_bdate", "Billl", "bdate", false, {}}},
        // No two bills share a number, whatever reaches the store.
        {Database::BillS, {"Billl_Bno", "Billl", "Bno", true, {}}},
        {Database::BillS, {"BillDetails_Bno", "BillDetails", "Bno", true, {}}},
        {Database::BillS, {"BillLines_Bno", "BillLines", "Bno", false, {}}},
        {Database::BillS, {"Orders_OrderNo", "Orders", "OrderNo", true, {}}},
        // A table's open order, found without reading the table's closed ones.
        {Database::BillS, {"Orders_Tableno", "Orders", "Tableno", false, "Status"}},
        {Database::BillS, {"Orders_Status", "Orders", "Status", false, {}}},
        {Database::BillS, {"OrderLines_OrderNo", "OrderLines", "OrderNo", false, {}}},
        {Database::BillS, {"OrderRounds_OrderNo", "OrderRounds", "OrderNo", false, {}}},
        {Database::BillS, {"OrderVoids_OrderNo", "OrderVoids", "OrderNo", false, {}}},
        {Database::BillS, {"Tickets_Day", "Tickets", "Day", false, "Ticket"}},
        {Database::BillS, {"Tickets_OrderNo", "Tickets", "OrderNo", false, {}}},
        {Database::BillS, {"Tickets_State", "Tickets", "State", false, {}}},
        {Database::Table, {"FoodStations_ID", "FoodStations", "ID", false, {}}},
        {Database::Employee, {"Emp_Id", "Emp", "Id", false, {}}},
        {Database::Table, {"Food_ID", "Food", "ID", false, {}}},
        {Database::Customer, {"Cust_Cust_ID", "Cust", "Cust_ID", false, {}}},
        // One row per setting, so that adding a missing one is a single atomic statement.
        {Database::Login, {"Settings_Name", "Settings", "Name", true, {}}},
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
