#pragma once
// Every statement on the tables' open orders and their kitchen tickets. An order's lines are only
// ever inserted: a round claims the lines not yet sent, a void is a row of its own, and what
// changes the whole order (a move, a merge, a split, the settle) first checks that nobody changed
// it since it was shown. Each change of one table's order runs in a transaction that keeps every
// other terminal's change of that table out (see Dialect::beginOrderChange); changes of other
// tables go on beside it. Quantities and prices are kept as the exact decimal texts given.

#include "data/store.h"

#include <QDateTime>
#include <QList>
#include <QSqlError>
#include <QString>
#include <functional>
#include <optional>

class QSqlDatabase;

namespace kovrano {

// Who does a change, from where, and when.
struct OrderActor
{
    QString user;
    QString terminal;
    QDateTime at; // when; now when not given
};

struct OrderVoidRow
{
    qint64 key = 0;
    qint64 lineKey = 0;
    QString quantity, reason, by, terminal;
    QDateTime at;
    qint64 ticket = 0; // the CANCELLED ticket's number, 0 when the line was never sent
};

struct OrderLineRow
{
    qint64 key = 0; // the line's identity
    int round = 0;  // the round it was sent with; 0 while not sent
    qint64 foodId = 0;
    QString item, quantity, price, station, note, addedBy, terminal;
    QDateTime addedAt;
    QList<OrderVoidRow> voids; // quantities taken off it, in order
};

// Where an order stands, as a terminal showed it: a change of the whole order is refused when
// the order has moved on since.
struct OrderVersion
{
    int changes = 0;
    qint64 lastLine = 0;
    qint64 lastVoid = 0;

    QString text() const; // "changes.lastLine.lastVoid", for the command line
    static std::optional<OrderVersion> fromText(const QString &text);
    bool operator==(const OrderVersion &o) const
    {
        return changes == o.changes && lastLine == o.lastLine && lastVoid == o.lastVoid;
    }
    bool operator!=(const OrderVersion &o) const { return !(*this == o); }
};

struct OrderRow
{
    qint64 number = 0;
    qint64 table = 0;
    QString status; // "open", "settled", "merged", "cancelled"
    QString openedBy, terminal;
    QDateTime openedAt;
    qint64 billNumber = 0;
    QList<OrderLineRow> lines; // in stored order
    OrderVersion version;
};

// A line handed to the store: a food item with the exact quantity and price texts.
struct NewOrderLine
{
    qint64 foodId = 0;
    QString item, quantity, price, station, note;
};

struct TicketRow
{
    qint64 key = 0;
    int number = 0; // counts from 1 each business day
    QString day;    // the business day, yyyy-MM-dd
    QString kind;   // "KOT" or "CANCELLED"
    qint64 order = 0;
    qint64 table = 0;
    int round = 0;
    QString station, waiter;
    QDateTime createdAt;
    QString body;  // the ticket's lines as printed, one per text line: "2 x Lassi"
    QString state; // "queued", "printed", "handed"
    int attempts = 0;
    QString lastError, doneBy;
    QDateTime doneAt;
};

struct SentRound
{
    qint64 order = 0;
    int round = 0; // 0 when there was nothing to send
    int lines = 0;
    QList<TicketRow> tickets;
};

class OrderBook
{
public:
    explicit OrderBook(Store &store);

    enum class Outcome {
        Done,
        Refused, // nothing changed; the message says why (another terminal's change...)
        Failed,  // the store could not do it; the message says why
    };

    // The table's open order, with its lines; std::nullopt with *error empty when it has none.
    std::optional<OrderRow> openOrder(qint64 table, QString *error) const;
    // Every open order, with its lines, in table order.
    bool openOrders(QList<OrderRow> *orders, QString *error) const;

    // Adds lines not yet sent to the table's order, opening one when it has none.
    Outcome addLines(qint64 table, const QList<NewOrderLine> &lines, const OrderActor &who,
                     qint64 *order, QString *message);
    // Sends a round: the lines given are added, and with every line of the order not yet sent
    // they become the next round, with one kitchen ticket per station queued for printing, all
    // in one transaction. A line is claimed by one round only, so no second press, retry or
    // later round sends it again. Nothing to send is no round (round 0).
    Outcome sendRound(qint64 table, const QList<NewOrderLine> &lines, const OrderActor &who,
                      const QString &businessDay, SentRound *sent, QString *message);
    // Takes a quantity off one line (a key of the table's open order): a void row with its
    // reason, and, for a line already sent, a CANCELLED ticket queued for the line's station.
    Outcome voidLine(qint64 table, qint64 lineKey, const QString &quantity, const QString &reason,
                     const OrderActor &who, const QString &businessDay, TicketRow *cancelled,
                     QString *message);
    // Moves the order to a free table.
    Outcome move(qint64 table, const OrderVersion &seen, qint64 to, const OrderActor &who,
                 QString *message);
    // Puts the order's lines into the other table's open order; this one closes as merged.
    Outcome merge(qint64 table, const OrderVersion &seen, qint64 into, const OrderActor &who,
                  QString *message);
    // Takes the chosen lines (keys) into a new order on another, free table.
    Outcome split(qint64 table, const OrderVersion &seen, const QList<qint64> &lineKeys, qint64 to,
                  const OrderActor &who, QString *message);

    // Inside the settle's own transaction on db (the bills database): closes the order with the
    // bill's number, only where it is still open and as it was seen. Refused, with what changed
    // in *message, otherwise.
    static Outcome closeBySettle(Store &store, QSqlDatabase &db, qint64 order,
                                 const OrderVersion &seen, const QVariant &billNumber,
                                 const OrderActor &who, QString *message, QSqlError *error);

    // The kitchen tickets: those waiting for their printer, those of one business day, one by
    // its day and number, and a ticket's queue state changed (printed, a failed try, handed
    // over by hand).
    bool queuedTickets(QList<TicketRow> *tickets, QString *error) const;
    bool ticketsOfDay(const QString &day, QList<TicketRow> *tickets, QString *error) const;
    std::optional<TicketRow> ticket(const QString &day, int number, QString *error) const;
    bool ticketsOfOrder(qint64 order, QList<TicketRow> *tickets, QString *error) const;
    bool markPrinted(qint64 ticketKey, const OrderActor &who, QString *error);
    bool markFailed(qint64 ticketKey, const QString &why, QString *error);
    bool markHandedOver(qint64 ticketKey, const OrderActor &who, QString *error);

    // The book's one connection to the bills database, opened at the first use and kept for
    // the book's life: a terminal's rounds and settles do not connect anew each time.
    Connection &connection() const;

private:
    Store &m_store;
    mutable Connection m_connection;
};

// The sentence that says what another terminal changed since `seen`, for example "Table 7 was
// changed on another terminal by Ravi at 20:14: 2 x Lassi added". Empty when nothing changed.
QString orderChangeText(const OrderRow &now, const OrderVersion &seen);

} // namespace kovrano
