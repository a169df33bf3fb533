#pragma once
// Every statement on the store's bills: numbering the next bill by adding its numbered row,
// settling it (its Billl row filled and its details and item lines stored, in one transaction),
// looking for a row handed over, reading one stored bill by its number, and the bill numbers that
// rows of an older version hold twice.
//
// Numbering: the next number is the last stored row's number plus one, taken by adding a row
// holding that number, both in one step that no other terminal can come between (an immediate
// transaction on SQLite; on PostgreSQL a transaction-level advisory lock taken in a read-committed
// transaction, so that the last row is read after the lock is held whatever the server's default
// isolation). The settled bill then fills in its own row.

#include "sales/orderbook.h"
#include "store.h"

#include <QDateTime>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSqlQuery;

namespace kovrano {

struct BillLineRecord
{
    int lineNo = 0;
    QString item, quantity, price, amount;
};

struct BillRecord
{
    QString number, date,
        amount; // Billl's three columns as texts (date dd/MM/yyyy as the reports show it)
    bool hasDetails = false; // false for bills settled before details were kept
    QString gross, cgst, sgst, discount, net, tableNo, userName;
    QString scheme, discountMode, rounding;
    QDateTime settledAt; // UTC
    QList<BillLineRecord> lines;
    // The table's open order the bill settles, closed in the same transaction only where it is
    // still as it was seen (0: a bill of no stored order).
    qint64 orderNumber = 0;
    OrderVersion orderSeen;
    QString terminal;

    // A numbered row of a bill left before it was settled holds its number only: no date, no
    // amount and no details. It is no bill to print or count.
    bool settled() const { return hasDetails || !date.isEmpty() || !amount.isEmpty(); }
};

// What such a row reads as wherever a bill is shown.
inline const QString NotSettledText = QStringLiteral("not settled");

// The bill with that number, found through the index on Bno (never a scan); std::nullopt with
// *error empty when there is no such bill, with *error set when the store could not be read.
std::optional<BillRecord> readBill(Store &store, qint64 number, QString *error);

// The clocks a terminal's own is compared with: the moment the bill settled last was stored
// with, the latest date any stored bill carries, and on a server the server's clock (each
// invalid where there is none).
struct StoreClocks
{
    QDateTime lastSettled; // UTC
    QDate latestDate;
    QDateTime serverNow; // UTC
    QDateTime thisPc;    // this PC's own clock (UTC) as the server's was read
};
bool readStoreClocks(Store &store, StoreClocks *clocks, QString *error);
// What to tell the operator when this terminal's clock (now) is more than a few minutes behind
// the last bill stored or a date of a stored bill, or this PC's own clock behind the server's;
// empty when it is not.
QString clockBehindText(const QDateTime &now, const StoreClocks &clocks);

struct NumberedBill
{
    qint64 key = -1; // the numbered row's insertion key
    QString number;  // its bill number, as the bill screen shows it
    // The row stored last before it, as its bound labels show it: Bno, bdate and amt (empty
    // texts when there is none).
    QString lastNumber, lastDate, lastAmount;
};

// Begins the numbering transaction on an open connection to the bills database and adds the
// next bill's row: its number, and the date and amount when they are given (null leaves them
// empty). The number is the last row's number read through LeadingNumber, plus one; should a
// stored bill already hold that number (a bill typed in by hand, or a copy put back), the bill
// takes the largest stored number plus one instead. The caller commits or rolls back. Nothing,
// with the store's reason, when it refuses.
std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db, const QVariant &date,
                                          const QVariant &amount, QSqlError *error);

// Takes the next bill's number by adding its numbered row, committed at once. Nothing, with a
// message for the operator, when the store refuses.
std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db, QString *error);

// Whether the next bill can open now: its number can be taken (the step is taken back again),
// and the food items and tables can be read. False, with the reason for the operator.
bool nextBillCanOpen(Store &store, QString *why);

// The bill numbers that more than one row of the bills table holds, smallest first, with how
// many rows hold each: a store used by programs of an older version at once may have them. Such
// a store keeps a plain index on the number instead of the unique one. False, with the reason,
// when the bills cannot be read.
bool repeatedBillNumbers(Store &store, QList<std::pair<qint64, int>> *repeats, QString *error);

// Gives the store a plain index on the bill numbers in place of the unique one, in the caller's
// transaction on a connection that reaches every database of the store: for bills copied in that
// already share numbers (a backup of an older version's store).
bool plainBillNumberIndex(Store &store, QSqlDatabase &db, QSqlError *error);

enum class BillPresence { Present, Absent, Unknown };

// Whether a Billl row added after the row with key afterKey holds the bill number, date and
// amount given as the texts the bill screen stored (Unknown, with the reason in error, when the
// store cannot answer). It looks through a connection of its own: a bill counts as stored only
// once its row is seen where every other reader sees it.
BillPresence findBillAfter(Store &store, qint64 afterKey, const QString &number,
                           const QString &date, const QString &amount, QString *error);

// Writes a bill's details and every one of its item lines (any number), in the caller's
// transaction on db, beside its Billl row. False with the store's reason, or with *problem set
// when a text does not fit its column.
bool storeBillDetails(Store &store, QSqlDatabase &db, const BillRecord &bill, QSqlError *error,
                      QString *problem);

// Settling bills on one open connection to the bills database: the statements are prepared once
// and run for each bill.
class BillSettling
{
public:
    BillSettling(Store &store, QSqlDatabase db);
    ~BillSettling();
    BillSettling(const BillSettling &) = delete;
    BillSettling &operator=(const BillSettling &) = delete;

    // False, with the store's reason, when a statement cannot be prepared.
    bool prepare(QSqlError *error);

    enum class Outcome {
        Stored,        // committed: the row, its details and lines
        Failed,        // nothing stored; error or problem says why
        NotKept,       // the store took the row away again; nothing stored
        CommitUnknown, // the commit failed, and may or may not have reached the store
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        qint64 key = -1; // the bill's row
        QString number;  // its number, a new one when its numbered row had gone
        QString amount;  // the net total stored
        QSqlError error; // the store's reason
        QString problem; // a text that does not fit its column
    };
    // Stores the bill in its numbered row (key, bill.number), in one transaction: the date and
    // net total into the row, and the bill's details and item lines beside it. The row found
    // filled already with the date and net total of one of the earlier presses given is this
    // bill, stored by a commit that arrived late: nothing is written and it counts as stored with
    // what that press handed over. A row gone, or holding another bill, gives the bill the next
    // number, as a new bill would.
    Result settle(qint64 key, const BillRecord &bill,
                  const QList<std::pair<QString, QString>> &earlierPresses);

private:
    // Prepares and plans the statements on the server, each under a name of its own.
    bool prepareOnServer(const QList<std::pair<QString *, QString>> &statements, QSqlError *error);

    struct Statements;
    Store &m_store;
    QSqlDatabase m_db;
    std::unique_ptr<Statements> m_statements;
};

} // namespace kovrano
