/*
 * Stores table orders, their lines, voids, rounds and kitchen tickets in the BillS database
 * through SQL whose identifiers are quoted by the dialect. Reads go through readOrderWhere and
 * readLines, which fill an OrderRow with its lines, each line's voids, and a version made of the
 * order's change count and its highest line and void keys. Each order change runs inside
 * changeOrders: the dialect begins a transaction over the named tables, a body returns Done,
 * Refused or Failed, and only Done is committed. Changes that depend on what a terminal showed
 * compare the stored version with the seen OrderVersion and refuse with orderChangeText when they
 * differ. Kitchen tickets are numbered per business day under a dialect lock, queued inside the
 * order change, then updated by one-row writes as printed, failed or handed over.
 */
#include "orderbook.h"

#include "data/decimal.h"
#include "data/dialect.h"
#include "data/storefailure.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

namespace kovrano {

namespace {

// Every table and column name in the SQL below passes through here, so it is written in the
// dialect's quoting.
QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}

// The quoted key column, built on the first call and kept in a function-local static for later
// calls.
const QString &key()
{
    static const QString k = Dialect::quote(catalogue::keyColumn());
    return k;
}

// Timestamps are stored as UTC ISO text with milliseconds. An invalid moment, such as an actor
// with no time set, is written as the current time.
QString at(const QDateTime &moment)
{
    return (moment.isValid() ? moment : QDateTime::currentDateTimeUtc())
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

QDateTime moment(const QVariant &text)
{
    // Text written by at() carries milliseconds. Plain ISO is tried next for values without them,
    // and text that fits neither stays an invalid QDateTime.
    QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text.toString(), Qt::ISODate);
    // This relabels the parsed clock reading as UTC without shifting it, matching the UTC text
    // that at() writes.
    t.setTimeSpec(Qt::UTC);
    return t;
}

QVariant textOrNull(const QString &text)
{
    // Empty text becomes a typed null string, so the column gets NULL rather than an empty string.
    // insertLines uses this for notes.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A statement with its values bound in order, run; false with the store's reason.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QSqlError *error)
{
    if (!query.prepare(sql)) {
        *error = query.lastError();
        return false;
    }
    // Values are bound positionally, so each caller's list must follow the order of the ?
    // placeholders in its statement.
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        *error = query.lastError();
        return false;
    }
    return true;
}

// The position of each name here is the index orderFrom reads: 0 is the order number and 7 is the
// bill number.
const char *const kOrderColumns = "\"OrderNo\", \"Tableno\", \"Status\", \"OpenedBy\", "
                                  "\"Terminal\", \"OpenedAt\", \"Changes\", \"Bno\"";

// Reads the current row of a query that selected kOrderColumns. lastLine and lastVoid are left at
// their defaults because readLines sets them.
OrderRow orderFrom(const QSqlQuery &query)
{
    OrderRow order;
    order.number = query.value(0).toLongLong();
    order.table = query.value(1).toLongLong();
    order.status = query.value(2).toString();
    order.openedBy = query.value(3).toString();
    order.terminal = query.value(4).toString();
    order.openedAt = moment(query.value(5));
    order.version.changes = query.value(6).toInt();
    order.billNumber = query.value(7).toLongLong();
    return order;
}

// The order's lines and their voids, and its version.
bool readLines(QSqlDatabase &db, OrderRow *order, QSqlError *error)
{
    QSqlQuery query(db);
    // Lines come sorted by key. The first %1 is reused in ORDER BY, so the two arg() calls must
    // keep the key first.
    if (!run(query,
             QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11 FROM %12 "
                            "WHERE %13 = ? ORDER BY %1")
                 .arg(key(), q("Round"), q("FoodId"), q("Item"), q("Qty"), q("Price"), q("Station"),
                      q("Note"), q("AddedBy"), q("AddedAt"), q("Terminal"))
                 .arg(q("OrderLines"), q("OrderNo")),
             {order->number}, error))
        return false;
    // Clearing here lets an OrderRow that already holds lines be refilled without duplicating
    // them.
    order->lines.clear();
    // lastLine ends as the highest line key read, or 0 for an order with no lines. For example,
    // keys 4 and 9 give 9.
    order->version.lastLine = 0;
    while (query.next()) {
        OrderLineRow line;
        line.key = query.value(0).toLongLong();
        line.round = query.value(1).toInt();
        line.foodId = query.value(2).toLongLong();
        line.item = query.value(3).toString();
        line.quantity = query.value(4).toString();
        line.price = query.value(5).toString();
        line.station = query.value(6).toString();
        line.note = query.value(7).toString();
        line.addedBy = query.value(8).toString();
        line.addedAt = moment(query.value(9));
        line.terminal = query.value(10).toString();
        order->version.lastLine = qMax(order->version.lastLine, line.key);
        order->lines.append(line);
    }
    // The line results are released before the same query object is reused for the voids.
    query.finish();
    if (!run(query,
             QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 WHERE %10 = ? ORDER "
                            "BY %1")
                 .arg(key(), q("LineKey"), q("Qty"), q("Reason"), q("VoidedBy"), q("VoidedAt"),
                      q("Terminal"), q("Ticket"), q("OrderVoids"))
                 .arg(q("OrderNo")),
             {order->number}, error))
        return false;
    // lastVoid counts every void row of the order, even one whose line key matches none of the
    // lines read above.
    order->version.lastVoid = 0;
    while (query.next()) {
        OrderVoidRow v;
        v.key = query.value(0).toLongLong();
        v.lineKey = query.value(1).toLongLong();
        v.quantity = query.value(2).toString();
        v.reason = query.value(3).toString();
        v.by = query.value(4).toString();
        v.at = moment(query.value(5));
        v.terminal = query.value(6).toString();
        v.ticket = query.value(7).toLongLong();
        order->version.lastVoid = qMax(order->version.lastVoid, v.key);
        // Each void is attached to every line with its key. A void with no matching line is
        // counted in the version but shows on no line.
        for (OrderLineRow &line : order->lines)
            if (line.key == v.lineKey)
                line.voids.append(v);
    }
    return true;
}

// The first order the condition finds, with its lines.
std::optional<OrderRow> readOrderWhere(QSqlDatabase &db, const QString &where,
                                       const QVariantList &values, QSqlError *error)
{
    QSqlQuery query(db);
    // Both a store failure and a missing row give nullopt. Callers tell them apart by checking
    // whether *error was set. If several rows match, the lowest key wins.
    if (!run(query,
             QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                 .arg(QLatin1String(kOrderColumns), q("Orders"), where, key()),
             values, error) ||
        !query.next())
        return std::nullopt;
    OrderRow order = orderFrom(query);
    query.finish();
    // The order's row is finished before its lines are read on the same connection.
    if (!readLines(db, &order, error))
        return std::nullopt;
    return order;
}

// Whether an order is open depends only on its Status text being "open".
std::optional<OrderRow> readOpen(QSqlDatabase &db, qint64 table, QSqlError *error)
{
    return readOrderWhere(db, QStringLiteral("%1 = ? AND %2 = ?").arg(q("Tableno"), q("Status")),
                          {table, QStringLiteral("open")}, error);
}

// Finds the order by number whatever its status, so settled or merged orders are found too.
std::optional<OrderRow> readOrder(QSqlDatabase &db, qint64 number, QSqlError *error)
{
    return readOrderWhere(db, QStringLiteral("%1 = ?").arg(q("OrderNo")), {number}, error);
}

// A new open order on the table; its number is its row's key.
std::optional<qint64> newOrder(QSqlDatabase &db, qint64 table, const OrderActor &who,
                               QSqlError *error)
{
    QSqlQuery query(db);
    // Inserts an open order with a change count of 0 and takes its key through RETURNING.
    if (!run(query,
             QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, 0) "
                            "RETURNING %8")
                 .arg(q("Orders"), q("Tableno"), q("Status"), q("OpenedAt"), q("OpenedBy"),
                      q("Terminal"), q("Changes"), key()),
             {table, QStringLiteral("open"), at(who.at), who.user, who.terminal}, error) ||
        !query.next())
        return std::nullopt;
    const qint64 number = query.value(0).toLongLong();
    query.finish();
    // The order number is then set equal to the row's key. Both statements run in the caller's
    // transaction, so a later failure removes the order as well.
    if (!run(query,
             QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                 .arg(q("Orders"), q("OrderNo"), key()),
             {number, number}, error))
        return std::nullopt;
    return number;
}

// A single prepared statement is run once per line with fresh bindings. An empty list inserts
// nothing and returns true.
bool insertLines(QSqlDatabase &db, qint64 order, const QList<NewOrderLine> &lines,
                 const OrderActor &who, QSqlError *error)
{
    QSqlQuery query(db);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11) VALUES (?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(q("OrderLines"), q("OrderNo"), q("FoodId"), q("Item"), q("Qty"), q("Price"),
                 q("Station"), q("Note"), q("AddedBy"), q("AddedAt"))
            .arg(q("Terminal"));
    if (!query.prepare(sql)) {
        *error = query.lastError();
        return false;
    }
    // All lines of one call share one timestamp.
    const QString when = at(who.at);
    for (const NewOrderLine &line : lines) {
        // Round is not written here, so new lines keep the column's default. sendRound treats a
        // null round as unsent: it reads as 0 and is claimed by "IS NULL".
        for (const QVariant &v :
             QVariantList{order, line.foodId, line.item, line.quantity, line.price,
                          line.station.isEmpty() ? QStringLiteral("kitchen") : line.station,
                          textOrNull(line.note), who.user, when, who.terminal})
            query.addBindValue(v);
        // The first failing line stops the loop. Lines already inserted are undone only when the
        // caller rolls back, as changeOrders does.
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
    }
    return true;
}

// What is left of a line: its quantity less every quantity taken off it.
Decimal remaining(const OrderLineRow &line)
{
    // Text that does not parse counts as a default-constructed Decimal, on the line and on each
    // void. For example, a line of 3 with voids of 1 and 0.5 leaves 1.5.
    Decimal left = Decimal::parse(line.quantity).value_or(Decimal());
    for (const OrderVoidRow &v : line.voids)
        left -= Decimal::parse(v.quantity).value_or(Decimal());
    return left;
}

// The next kitchen ticket's number of the business day, queued with its lines.
bool queueTicket(Store &store, QSqlDatabase &db, TicketRow *ticket, QSqlError *error)
{
    // Numbers are locked first so that two terminals sending at once do not both read the same
    // maximum.
    if (!store.dialect().lockTicketNumbers(db, error))
        return false;
    QSqlQuery query(db);
    // The next number is the day's highest plus one, or 1 on a day with no tickets yet. For
    // example, tickets 1 to 4 give 5.
    if (!run(query,
             QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3 = ?")
                 .arg(q("Ticket"), q("Tickets"), q("Day")),
             {ticket->day}, error) ||
        !query.next())
        return false;
    // The number and the "queued" state are written into *ticket before the insert, so a failed
    // insert leaves them set in the caller's copy.
    ticket->number = query.value(0).toInt();
    query.finish();
    ticket->state = QStringLiteral("queued");
    if (!run(query,
             QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING %14")
                 .arg(q("Tickets"), q("Ticket"), q("Day"), q("Kind"), q("OrderNo"), q("Tableno"),
                      q("Round"), q("Station"), q("Waiter"), q("CreatedAt"))
                 .arg(q("Body"), q("State"), q("Attempts"), key()),
             {ticket->number, ticket->day, ticket->kind, ticket->order, ticket->table,
              ticket->round, ticket->station, ticket->waiter, at(ticket->createdAt), ticket->body,
              ticket->state},
             error) ||
        !query.next())
        return false;
    // The caller keeps the new row's key; the mark* methods address the ticket by this key.
    ticket->key = query.value(0).toLongLong();
    return true;
}

// Formats a ticket line as quantity, then item, for example "2 x Soup".
QString lineText(const QString &quantity, const OrderLineRow &line)
{
    return QStringLiteral("%1 x %2").arg(quantity, line.item);
}

// As with kOrderColumns, the position of each name is the index that ticketFrom reads.
const char *const kTicketColumns =
    "\"_key\", \"Ticket\", \"Day\", \"Kind\", \"OrderNo\", \"Tableno\", \"Round\", \"Station\", "
    "\"Waiter\", \"CreatedAt\", \"Body\", \"State\", \"Attempts\", \"LastError\", \"DoneBy\", "
    "\"DoneAt\"";

TicketRow ticketFrom(const QSqlQuery &query)
{
    TicketRow t;
    t.key = query.value(0).toLongLong();
    t.number = query.value(1).toInt();
    t.day = query.value(2).toString();
    t.kind = query.value(3).toString();
    t.order = query.value(4).toLongLong();
    t.table = query.value(5).toLongLong();
    t.round = query.value(6).toInt();
    t.station = query.value(7).toString();
    t.waiter = query.value(8).toString();
    t.createdAt = moment(query.value(9));
    t.body = query.value(10).toString();
    t.state = query.value(11).toString();
    t.attempts = query.value(12).toInt();
    t.lastError = query.value(13).toString();
    t.doneBy = query.value(14).toString();
    // A ticket that is not done yet has a null DoneAt, which leaves doneAt invalid.
    if (!query.value(15).isNull())
        t.doneAt = moment(query.value(15));
    return t;
}

} // namespace

QString OrderVersion::text() const
{
    // The version as text is the change count, highest line key and highest void key, for example
    // 2, 15 and 7 give "2.15.7".
    return QStringLiteral("%1.%2.%3").arg(changes).arg(lastLine).arg(lastVoid);
}

std::optional<OrderVersion> OrderVersion::fromText(const QString &text)
{
    // Exactly three dot-separated integers are accepted. "2.15" or "2.x.7" gives nullopt.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    OrderVersion v;
    v.changes = parts[0].toInt(&ok1);
    v.lastLine = parts[1].toLongLong(&ok2);
    v.lastVoid = parts[2].toLongLong(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    return v;
}

QString orderChangeText(const OrderRow &now, const OrderVersion &seen)
{
    // Empty text means the terminal's view is current and the order is still open.
    if (now.version == seen && now.status == QLatin1String("open"))
        return QString();
    QStringList what;
    QString by;
    QDateTime when;
    // Keeps the latest valid moment seen and who acted then. Earlier moments are ignored, and an
    // equal one replaces the earlier one in loop order.
    auto note = [&](const QString &who, const QDateTime &moment) {
        if (!moment.isValid() || (when.isValid() && moment < when))
            return;
        when = moment;
        by = who;
    };
    for (const OrderLineRow &line : now.lines) {
        // A line whose key is above the seen lastLine was not on the terminal's view, so it is
        // reported with its full quantity as added.
        if (line.key > seen.lastLine) {
            what << QStringLiteral("%1 x %2 added").arg(line.quantity, line.item);
            note(line.addedBy, line.addedAt);
        }
        // A void whose key is above the seen lastVoid is reported as taken off, for the line it is
        // attached to.
        for (const OrderVoidRow &v : line.voids)
            if (v.key > seen.lastVoid) {
                what << QStringLiteral("%1 x %2 taken off").arg(v.quantity, line.item);
                note(v.by, v.at);
            }
    }
    // Move, merge and split raise the change count through changed(), so this one message covers
    // all three.
    if (now.version.changes != seen.changes)
        what << QStringLiteral("the order was moved, merged or split");
    if (now.status != QLatin1String("open"))
        what << QStringLiteral("the order is %1").arg(now.status);
    // This is reached when the version differs with no newer line or void and the same change
    // count. For example, the terminal saw lastLine 9 but the highest key now is 7, so lines it
    // showed are gone.
    if (what.isEmpty())
        what << QStringLiteral("lines were taken away");
    // The latest change time is shown in local time as hours and minutes. It is left out when no
    // line or void carried a valid time.
    const QString local =
        when.isValid() ? when.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
    // The result reads like "Table 4 was changed on another terminal by <user> at 19:05: 2 x Soup
    // added".
    QString head = QStringLiteral("Table %1 was changed on another terminal").arg(now.table);
    if (!by.isEmpty())
        head += QStringLiteral(" by %1").arg(by);
    if (!local.isEmpty())
        head += QStringLiteral(" at %1").arg(local);
    return head + QStringLiteral(": ") + what.join(QStringLiteral(", "));
}

OrderBook::OrderBook(Store &store) : m_store(store) {}

// The connection opens on first use and opens again whenever it is not open, for example after
// changeOrders dropped a failed one.
Connection &OrderBook::connection() const
{
    if (!m_connection.isOpen())
        m_connection = m_store.connect(Database::BillS);
    return m_connection;
}

namespace {

// Runs body in a transaction that keeps the tables' other changes out; committed when it says
// Done, rolled back otherwise. A store failure is worded for the operator in *message.
OrderBook::Outcome
changeOrders(Store &store, Connection &c, const QList<qint64> &tables, const QString &what,
             const std::function<OrderBook::Outcome(QSqlDatabase &, QSqlError *, QString *)> &body,
             QString *message)
{
    // Turns a store error into the operator message for what was being done.
    auto failed = [&](const QSqlError &why) {
        *message = storeFailureMessage(what, why, store.location(Database::BillS));
        // A connection that failed is let go; the next change connects afresh.
        c = Connection();
        return OrderBook::Outcome::Failed;
    };
    // If the connection cannot be opened, its own error text is reported and no transaction is
    // begun.
    if (!c.isOpen()) {
        *message = c.errorText();
        return OrderBook::Outcome::Failed;
    }
    QSqlDatabase db = c.database();
    QSqlError error;
    // The dialect begins the transaction over every table the change touches. Move, merge and
    // split pass both tables.
    if (!store.dialect().beginOrderChange(db, tables, &error))
        return failed(error);
    QString refusal;
    const OrderBook::Outcome outcome = body(db, &error, &refusal);
    // Refused and Failed are both rolled back. Only Refused passes the body's refusal on. Failed
    // words *error, so a body must set it before returning Failed.
    if (outcome != OrderBook::Outcome::Done) {
        db.rollback();
        if (outcome == OrderBook::Outcome::Refused) {
            *message = refusal;
            return outcome;
        }
        return failed(error);
    }
    // A failed commit is rolled back and reported with the commit's own error.
    if (!db.commit()) {
        const QSqlError why = db.lastError();
        db.rollback();
        return failed(why);
    }
    return OrderBook::Outcome::Done;
}

using Outcome = OrderBook::Outcome;

QString noOrder(qint64 table)
{
    return QStringLiteral("Table %1 has no open order.").arg(table);
}

} // namespace

std::optional<OrderRow> OrderBook::openOrder(qint64 table, QString *error) const
{
    // nullopt with an empty *error means the table has no open order. nullopt with text in *error
    // means the read failed.
    error->clear();
    Connection &c = connection();
    if (!c.isOpen()) {
        *error = c.errorText();
        return std::nullopt;
    }
    QSqlDatabase db = c.database();
    QSqlError why;
    std::optional<OrderRow> order = readOpen(db, table, &why);
    // Runs outside any transaction, so it shows the order as last committed.
    if (!order && why.isValid())
        *error = storeFailureMessage(QStringLiteral("The table's order cannot be read."), why,
                                     m_store.location(Database::BillS));
    return order;
}

bool OrderBook::openOrders(QList<OrderRow> *orders, QString *error) const
{
    // Orders come sorted by table, then by key. Their lines are read one order at a time after the
    // list query is finished.
    orders->clear();
    Connection &c = connection();
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlDatabase db = c.database();
    QSqlQuery query(db);
    QSqlError why;
    if (run(query,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, %5")
                .arg(QLatin1String(kOrderColumns), q("Orders"), q("Status"), q("Tableno"), key()),
            {QStringLiteral("open")}, &why)) {
        while (query.next())
            orders->append(orderFrom(query));
        query.finish();
        bool read = true;
        // The first failure stops reading. *orders then keeps the rows already read, some of them
        // without lines.
        for (OrderRow &order : *orders)
            if (!(read = readLines(db, &order, &why)))
                break;
        if (read)
            return true;
    }
    *error = storeFailureMessage(QStringLiteral("The open orders cannot be read."), why,
                                 m_store.location(Database::BillS));
    return false;
}

OrderBook::Outcome OrderBook::addLines(qint64 table, const QList<NewOrderLine> &lines,
                                       const OrderActor &who, qint64 *order, QString *message)
{
    // The order is locked only for its own table. The lines join the open order, or a new order is
    // opened for them.
    return changeOrders(
        m_store, connection(), {table},
        QStringLiteral("The items could not be added to the order."),
        [&](QSqlDatabase &db, QSqlError *error, QString *) {
            std::optional<OrderRow> open = readOpen(db, table, error);
            // With no open order and no error, a new order is opened on the table for these lines.
            if (!open && error->isValid())
                return Outcome::Failed;
            std::optional<qint64> number =
                open ? std::optional<qint64>(open->number) : newOrder(db, table, who, error);
            if (!number || !insertLines(db, *number, lines, who, error))
                return Outcome::Failed;
            *order = *number;
            return Outcome::Done;
        },
        message);
}

OrderBook::Outcome OrderBook::sendRound(qint64 table, const QList<NewOrderLine> &lines,
                                        const OrderActor &who, const QString &businessDay,
                                        SentRound *sent, QString *message)
{
    *sent = SentRound();
    // Results are collected locally and copied out only on Done, so a rolled-back send leaves
    // *sent empty.
    SentRound result;
    const Outcome outcome = changeOrders(
        m_store, connection(), {table},
        QStringLiteral("The round could not be sent to the kitchen."),
        [&](QSqlDatabase &db, QSqlError *error, QString *refusal) {
            std::optional<OrderRow> open = readOpen(db, table, error);
            if (!open && error->isValid())
                return Outcome::Failed;
            // An empty send to a table with no order is refused rather than opening an empty
            // order.
            if (!open && lines.isEmpty()) {
                *refusal = noOrder(table);
                return Outcome::Refused;
            }
            const std::optional<qint64> number =
                open ? std::optional<qint64>(open->number) : newOrder(db, table, who, error);
            // With an empty list, insertLines adds nothing and the lines already on the order are
            // sent.
            if (!number || !insertLines(db, *number, lines, who, error))
                return Outcome::Failed;
            result.order = *number;
            // The order is read again so the lines just inserted in this transaction are included.
            std::optional<OrderRow> order = readOrder(db, *number, error);
            if (!order)
                return Outcome::Failed;
            // The lines not yet sent, in stored order, and what is left of each.
            QList<std::pair<const OrderLineRow *, Decimal>> unsent;
            // Round 0 marks an unsent line. A line already fully taken off is still claimed, but
            // no ticket prints it.
            for (const OrderLineRow &line : order->lines)
                if (line.round == 0)
                    unsent.append({&line, remaining(line)});
            // On this path result.order is set but there is no round and there are no tickets.
            if (unsent.isEmpty())
                return Outcome::Done; // nothing to send: no round, no ticket
            QSqlQuery query(db);
            // Rounds are numbered per order from 1, for example rounds 1 and 2 give 3.
            if (!run(query,
                     QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3 = ?")
                         .arg(q("Round"), q("OrderRounds"), q("OrderNo")),
                     {*number}, error) ||
                !query.next())
                return Outcome::Failed;
            const int round = query.value(0).toInt();
            query.finish();
            // The round is recorded with the table it was sent from and who sent it.
            if (!run(query,
                     QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, "
                                    "?, ?)")
                         .arg(q("OrderRounds"), q("OrderNo"), q("Round"), q("Tableno"), q("SentAt"),
                              q("SentBy"), q("Terminal")),
                     {*number, round, table, at(who.at), who.user, who.terminal}, error))
                return Outcome::Failed;
            // Every line not yet sent is claimed by this round, in one statement: a line is
            // claimed once, whoever else sends.
            if (!run(query,
                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 IS NULL")
                         .arg(q("OrderLines"), q("Round"), q("OrderNo")),
                     {round, *number}, error))
                return Outcome::Failed;
            // If the claim touched a different number of rows than were read as unsent, the whole
            // send is rolled back. For example, 3 lines were read but 4 were claimed.
            if (query.numRowsAffected() != unsent.size()) {
                *error = QSqlError(QStringLiteral("the order's lines changed while the round was "
                                                  "sent"),
                                   QString(), QSqlError::TransactionError);
                return Outcome::Failed;
            }
            // One ticket per station, stations in the order their first line came.
            QStringList stations;
            // Only stations with something left to cook get a ticket.
            for (const auto &[line, left] : unsent)
                if (left.sign() > 0 && !stations.contains(line->station))
                    stations << line->station;
            for (const QString &station : stations) {
                QStringList body;
                for (const auto &[line, left] : unsent) {
                    if (line->station != station || left.sign() <= 0)
                        continue;
                    // The ticket shows what is left on the line, not the quantity first ordered. A
                    // line of 3 with 1 taken off prints "2 x ...".
                    body << lineText(left.toString(), *line);
                    if (!line->note.isEmpty())
                        body << QStringLiteral("  * %1").arg(line->note);
                }
                TicketRow ticket;
                ticket.day = businessDay;
                ticket.kind = QStringLiteral("KOT");
                ticket.order = *number;
                ticket.table = table;
                ticket.round = round;
                ticket.station = station;
                ticket.waiter = who.user;
                // The ticket takes the actor's time, or the current time if none is set.
                ticket.createdAt = who.at.isValid() ? who.at : QDateTime::currentDateTimeUtc();
                ticket.body = body.join(QLatin1Char('\n'));
                // Each ticket is numbered and queued inside this transaction, so a later failure
                // also removes the tickets.
                if (!queueTicket(m_store, db, &ticket, error))
                    return Outcome::Failed;
                result.tickets.append(ticket);
            }
            result.round = round;
            // The count includes claimed lines that had nothing left and were printed on no
            // ticket.
            result.lines = unsent.size();
            return Outcome::Done;
        },
        message);
    if (outcome == Outcome::Done)
        *sent = result;
    return outcome;
}

OrderBook::Outcome OrderBook::voidLine(qint64 table, qint64 lineKey, const QString &quantity,
                                       const QString &reason, const OrderActor &who,
                                       const QString &businessDay, TicketRow *cancelled,
                                       QString *message)
{
    *cancelled = TicketRow();
    // The ticket stays default unless a sent line is taken off. It is copied out only on Done.
    TicketRow ticket;
    const Outcome outcome = changeOrders(
        m_store, connection(), {table}, QStringLiteral("The line could not be taken off."),
        [&](QSqlDatabase &db, QSqlError *error, QString *refusal) {
            std::optional<OrderRow> open = readOpen(db, table, error);
            if (!open) {
                if (error->isValid())
                    return Outcome::Failed;
                *refusal = noOrder(table);
                return Outcome::Refused;
            }
            const OrderLineRow *line = nullptr;
            // If two lines share the key, the last one found is used.
            for (const OrderLineRow &l : open->lines)
                if (l.key == lineKey)
                    line = &l;
            if (!line) {
                *refusal = QStringLiteral("That line is not on table %1's order.").arg(table);
                return Outcome::Refused;
            }
            const std::optional<Decimal> taken = Decimal::parse(quantity);
            const Decimal left = remaining(*line);
            // The quantity must parse and be above zero. "0", "-1" or "abc" are refused.
            if (!taken || taken->sign() <= 0) {
                *refusal = QStringLiteral("\"%1\" is not a quantity to take off: give a number "
                                          "above 0.")
                               .arg(quantity);
                return Outcome::Refused;
            }
            // Taking more than is left is refused. For example, with 2 left, taking 3 gives "Only
            // 2 x Soup is left on that line".
            if (*taken > left) {
                *refusal = QStringLiteral("Only %1 x %2 is left on that line.")
                               .arg(left.toString(), line->item);
                return Outcome::Refused;
            }
            // Only lines already sent to the kitchen need a reason.
            if (line->round > 0 && reason.trimmed().isEmpty()) {
                *refusal = QStringLiteral("The line was sent to the kitchen: say why it is "
                                          "taken off.");
                return Outcome::Refused;
            }
            // A sent line gets a CANCELLED ticket for its station and round. It is queued before
            // the void so the void can store the ticket's number.
            if (line->round > 0) {
                ticket.day = businessDay;
                ticket.kind = QStringLiteral("CANCELLED");
                ticket.order = open->number;
                ticket.table = table;
                ticket.round = line->round;
                ticket.station = line->station;
                ticket.waiter = who.user;
                ticket.createdAt = who.at.isValid() ? who.at : QDateTime::currentDateTimeUtc();
                ticket.body = lineText(taken->toString(), *line) +
                              QStringLiteral("\n  Reason: %1").arg(reason.trimmed());
                if (!queueTicket(m_store, db, &ticket, error))
                    return Outcome::Failed;
            }
            QSqlQuery query(db);
            // For a line that was never sent, ticket.number is still 0, so Ticket is stored as
            // NULL. The void raises lastVoid but not the change count.
            if (!run(query,
                     QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) VALUES (?, "
                                    "?, ?, ?, ?, ?, ?, ?)")
                         .arg(q("OrderVoids"), q("OrderNo"), q("LineKey"), q("Qty"), q("Reason"),
                              q("VoidedBy"), q("VoidedAt"), q("Terminal"), q("Ticket")),
                     {open->number, lineKey, taken->toString(), reason.trimmed(), who.user,
                      at(who.at), who.terminal,
                      ticket.number ? QVariant(ticket.number)
                                    : QVariant(QMetaType::fromType<qlonglong>())},
                     error))
                return Outcome::Failed;
            return Outcome::Done;
        },
        message);
    if (outcome == Outcome::Done)
        *cancelled = ticket;
    return outcome;
}

namespace {

// The table's open order as the terminal saw it, or the refusal that says what changed.
std::optional<OrderRow> seenOrder(QSqlDatabase &db, qint64 table, const OrderVersion &seen,
                                  QSqlError *error, QString *refusal)
{
    std::optional<OrderRow> open = readOpen(db, table, error);
    if (!open) {
        if (!error->isValid())
            *refusal = noOrder(table);
        return std::nullopt;
    }
    if (open->version != seen) {
        *refusal = orderChangeText(*open, seen);
        return std::nullopt;
    }
    return open;
}

// Raising Changes makes any terminal holding the earlier version see a mismatch in seenOrder or
// closeBySettle.
bool changed(QSqlDatabase &db, qint64 order, const OrderActor &who, const QString &note,
             QSqlError *error)
{
    QSqlQuery query(db);
    return run(query,
               QStringLiteral("UPDATE %1 SET %2 = %2 + 1, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                   .arg(q("Orders"), q("Changes"), q("ChangedAt"), q("ChangedBy"), q("ChangeNote"),
                        q("OrderNo")),
               {at(who.at), who.user, note, order}, error);
}

// Turns nullopt from seenOrder or readOrder into the right outcome: Failed when the store erred,
// Refused otherwise.
Outcome refuseOrFail(const QSqlError &error)
{
    return error.isValid() ? Outcome::Failed : Outcome::Refused;
}

} // namespace

OrderBook::Outcome OrderBook::move(qint64 table, const OrderVersion &seen, qint64 to,
                                   const OrderActor &who, QString *message)
{
    // Both the source table and the destination table are locked for the change.
    return changeOrders(
        m_store, connection(), {table, to}, QStringLiteral("The order could not be moved."),
        [&](QSqlDatabase &db, QSqlError *error, QString *refusal) {
            const std::optional<OrderRow> order = seenOrder(db, table, seen, error, refusal);
            if (!order)
                return refuseOrFail(*error);
            if (to == table) {
                *refusal = QStringLiteral("The order is on table %1 already.").arg(to);
                return Outcome::Refused;
            }
            // An open order on the destination is refused. If the read failed instead, the error
            // is checked on the next line.
            if (readOpen(db, to, error)) {
                *refusal = QStringLiteral("Table %1 has an open order of its own: merge into it "
                                          "instead.")
                               .arg(to);
                return Outcome::Refused;
            }
            if (error->isValid())
                return Outcome::Failed;
            QSqlQuery query(db);
            // Only the order's table changes. Lines and voids are tied to the order number, so
            // they move with it.
            if (!run(query,
                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                         .arg(q("Orders"), q("Tableno"), q("OrderNo")),
                     {to, order->number}, error))
                return Outcome::Failed;
            return changed(db, order->number, who,
                           QStringLiteral("moved from table %1 to table %2").arg(table).arg(to),
                           error)
                       ? Outcome::Done
                       : Outcome::Failed;
        },
        message);
}

OrderBook::Outcome OrderBook::merge(qint64 table, const OrderVersion &seen, qint64 into,
                                    const OrderActor &who, QString *message)
{
    return changeOrders(
        m_store, connection(), {table, into}, QStringLiteral("The orders could not be merged."),
        [&](QSqlDatabase &db, QSqlError *error, QString *refusal) {
            const std::optional<OrderRow> order = seenOrder(db, table, seen, error, refusal);
            if (!order)
                return refuseOrFail(*error);
            if (into == table) {
                *refusal = QStringLiteral("An order cannot be merged into itself.");
                return Outcome::Refused;
            }
            const std::optional<OrderRow> target = readOpen(db, into, error);
            if (!target) {
                if (error->isValid())
                    return Outcome::Failed;
                *refusal = QStringLiteral("Table %1 has no open order: move the order there "
                                          "instead.")
                               .arg(into);
                return Outcome::Refused;
            }
            QSqlQuery query(db);
            // Lines and voids are moved to the target order number with their keys kept, so the
            // target's lastLine and lastVoid can rise.
            for (const char *t : {"OrderLines", "OrderVoids"})
                if (!run(
                        query,
                        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(q(t), q("OrderNo")),
                        {target->number, order->number}, error))
                    return Outcome::Failed;
            // The source order is closed as merged and points at the order it went into.
            if (!run(
                    query,
                    QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                        .arg(q("Orders"), q("Status"), q("MergedInto"), q("ClosedAt"),
                             q("ClosedBy"), q("OrderNo")),
                    {QStringLiteral("merged"), target->number, at(who.at), who.user, order->number},
                    error))
                return Outcome::Failed;
            // Both orders' change counts are raised, so terminals that saw either order are
            // refused on their next change.
            return changed(db, order->number, who, QStringLiteral("merged into table %1").arg(into),
                           error) &&
                           changed(db, target->number, who,
                                   QStringLiteral("table %1 merged in").arg(table), error)
                       ? Outcome::Done
                       : Outcome::Failed;
        },
        message);
}

OrderBook::Outcome OrderBook::split(qint64 table, const OrderVersion &seen,
                                    const QList<qint64> &lineKeys, qint64 to, const OrderActor &who,
                                    QString *message)
{
    return changeOrders(
        m_store, connection(), {table, to}, QStringLiteral("The order could not be split."),
        [&](QSqlDatabase &db, QSqlError *error, QString *refusal) {
            const std::optional<OrderRow> order = seenOrder(db, table, seen, error, refusal);
            if (!order)
                return refuseOrFail(*error);
            // Splitting onto the same table is refused.
            if (to == table) {
                *refusal = QStringLiteral("Split the lines onto another table: table %1 keeps "
                                          "one open order.")
                               .arg(to);
                return Outcome::Refused;
            }
            if (lineKeys.isEmpty()) {
                *refusal = QStringLiteral("No lines were chosen to split off.");
                return Outcome::Refused;
            }
            // Each chosen key must be on the source order. A key chosen twice passes this check,
            // but it is moved only once.
            for (qint64 k : lineKeys) {
                bool found = false;
                for (const OrderLineRow &line : order->lines)
                    found = found || line.key == k;
                if (!found) {
                    *refusal =
                        QStringLiteral("A chosen line is not on table %1's order.").arg(table);
                    return Outcome::Refused;
                }
            }
            if (readOpen(db, to, error)) {
                *refusal = QStringLiteral("Table %1 has an open order of its own: split onto a "
                                          "free table.")
                               .arg(to);
                return Outcome::Refused;
            }
            if (error->isValid())
                return Outcome::Failed;
            // The split-off lines go to a new open order on the destination table. Its change
            // count starts at 0.
            const std::optional<qint64> second = newOrder(db, to, who, error);
            if (!second)
                return Outcome::Failed;
            QSqlQuery query(db);
            for (qint64 k : lineKeys) {
                // A line moves only while it is still on the source order. Its voids follow it
                // through LineKey.
                if (!run(query,
                         QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?")
                             .arg(q("OrderLines"), q("OrderNo"), key()),
                         {*second, k, order->number}, error) ||
                    !run(query,
                         QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?")
                             .arg(q("OrderVoids"), q("OrderNo"), q("LineKey")),
                         {*second, k, order->number}, error))
                    return Outcome::Failed;
            }
            // Only the source order's change count is raised. The note counts the chosen keys,
            // duplicates included.
            return changed(
                       db, order->number, who,
                       QStringLiteral("%1 lines split onto table %2").arg(lineKeys.size()).arg(to),
                       error)
                       ? Outcome::Done
                       : Outcome::Failed;
        },
        message);
}

OrderBook::Outcome OrderBook::closeBySettle(Store &store, QSqlDatabase &db, qint64 order,
                                            const OrderVersion &seen, const QVariant &billNumber,
                                            const OrderActor &who, QString *message,
                                            QSqlError *error)
{
    // Runs in the caller's transaction. This first read only finds the order's table so that it
    // can be locked.
    std::optional<OrderRow> now = readOrder(db, order, error);
    if (!now) {
        if (!error->isValid())
            *message = QStringLiteral("The order is no longer in the store.");
        return refuseOrFail(*error);
    }
    // Rounds of the table wait until the bill is stored or refused.
    if (!store.dialect().lockOrderTables(db, {now->table}, error))
        return Outcome::Failed;
    now = readOrder(db, order, error);
    if (!now)
        return Outcome::Failed;
    // A closed order or a changed version is refused with the same change text the terminal would
    // get elsewhere.
    if (now->status != QLatin1String("open") || now->version != seen) {
        *message = orderChangeText(*now, seen);
        return Outcome::Refused;
    }
    QSqlQuery query(db);
    // The update applies only while the order is still open, which guards against another terminal
    // closing it at the same moment.
    if (!run(query,
             QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ? AND %2 = ?")
                 .arg(q("Orders"), q("Status"), q("Bno"), q("ClosedAt"), q("ClosedBy"),
                      q("OrderNo")),
             {QStringLiteral("settled"), billNumber, at(who.at), who.user, order,
              QStringLiteral("open")},
             error))
        return Outcome::Failed;
    // If no row changed, another terminal closed the order first.
    if (query.numRowsAffected() != 1) {
        *message = QStringLiteral("The order was closed on another terminal.");
        return Outcome::Refused;
    }
    return Outcome::Done;
}

// --- kitchen tickets ----------------------------------------------------------------------

namespace {
// The list is cleared before the read, so a failure leaves it empty. Tickets come sorted by key.
bool readTickets(Store &store, Connection &c, const QString &where, const QVariantList &values,
                 QList<TicketRow> *tickets, QString *error)
{
    tickets->clear();
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlDatabase db = c.database();
    QSqlQuery query(db);
    QSqlError why;
    if (!run(query,
             QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                 .arg(QLatin1String(kTicketColumns), q("Tickets"), where, key()),
             values, &why)) {
        *error = storeFailureMessage(QStringLiteral("The kitchen tickets cannot be read."), why,
                                     store.location(Database::BillS));
        return false;
    }
    while (query.next())
        tickets->append(ticketFrom(query));
    return true;
}

// Runs one UPDATE on one ticket in its own transaction. The values fill the placeholders in set
// first, and the ticket key goes last.
bool writeTicket(Store &store, const QString &set, const QVariantList &values, QString *error)
{
    return writeInTransaction(
        store, Database::BillS, QStringLiteral("The kitchen ticket's state could not be stored."),
        [&](QSqlQuery &query) {
            if (!query.prepare(
                    QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(q("Tickets"), set, key())))
                return false;
            for (const QVariant &v : values)
                query.addBindValue(v);
            return query.exec();
        },
        error);
}
} // namespace

bool OrderBook::queuedTickets(QList<TicketRow> *tickets, QString *error) const
{
    return readTickets(m_store, connection(), QStringLiteral("%1 = ?").arg(q("State")),
                       {QStringLiteral("queued")}, tickets, error);
}

bool OrderBook::ticketsOfDay(const QString &day, QList<TicketRow> *tickets, QString *error) const
{
    return readTickets(m_store, connection(), QStringLiteral("%1 = ?").arg(q("Day")), {day},
                       tickets, error);
}

bool OrderBook::ticketsOfOrder(qint64 order, QList<TicketRow> *tickets, QString *error) const
{
    return readTickets(m_store, connection(), QStringLiteral("%1 = ?").arg(q("OrderNo")), {order},
                       tickets, error);
}

// nullopt with an empty *error means no ticket has that number on that day. If several match, the
// lowest key wins.
std::optional<TicketRow> OrderBook::ticket(const QString &day, int number, QString *error) const
{
    error->clear();
    QList<TicketRow> found;
    if (!readTickets(m_store, connection(),
                     QStringLiteral("%1 = ? AND %2 = ?").arg(q("Day"), q("Ticket")), {day, number},
                     &found, error) ||
        found.isEmpty())
        return std::nullopt;
    return found.first();
}

// A printed ticket also counts the attempt and records when and by whom it was printed.
bool OrderBook::markPrinted(qint64 ticketKey, const OrderActor &who, QString *error)
{
    return writeTicket(m_store,
                       QStringLiteral("%1 = ?, %2 = %2 + 1, %3 = ?, %4 = ?")
                           .arg(q("State"), q("Attempts"), q("DoneAt"), q("DoneBy")),
                       {QStringLiteral("printed"), at(who.at), who.user, ticketKey}, error);
}

// A failure counts the attempt and keeps the reason. The state is left as it was.
bool OrderBook::markFailed(qint64 ticketKey, const QString &why, QString *error)
{
    return writeTicket(m_store,
                       QStringLiteral("%1 = %1 + 1, %2 = ?").arg(q("Attempts"), q("LastError")),
                       {why, ticketKey}, error);
}

// Handing over does not change the attempt count.
bool OrderBook::markHandedOver(qint64 ticketKey, const OrderActor &who, QString *error)
{
    return writeTicket(
        m_store, QStringLiteral("%1 = ?, %2 = ?, %3 = ?").arg(q("State"), q("DoneAt"), q("DoneBy")),
        {QStringLiteral("handed"), at(who.at), who.user, ticketKey}, error);
}

} // namespace kovrano
