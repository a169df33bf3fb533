#pragma once
// The bills table as one bill screen uses it, without any widget: the bill's number, taken on
// opening by adding its numbered row; the settled bill written into that row, with its details
// and item lines, in one write transaction; and making sure that a row handed to the store really
// is there before the bill counts as stored. The statements are those of data/billrecords.h.
//
// It holds one connection to the bills database from open() to close(). After a failure of the
// store, the next operation opens a fresh connection, so that trying again stores the bill once
// the fault is gone. A bill closed unsettled leaves its row with the number only.

#include "data/billrecords.h"
#include "data/store.h"

#include <QString>
#include <memory>
#include <optional>

namespace kovrano {

class BillBook
{
public:
    explicit BillBook(Store &store);
    virtual ~BillBook();
    BillBook(const BillBook &) = delete;
    BillBook &operator=(const BillBook &) = delete;

    // Opens the connection and takes the bill's number: the last row's number in stored order
    // plus one, reserved at once by a row holding only that number, so that no other terminal
    // can take it. False, with the reason for the operator, when the store refuses.
    bool open(QString *error);

    // The texts of the row stored last before this bill's, as its bound labels show them (empty
    // when there is none).
    QString lastNumber() const { return m_lastNumber; }
    QString lastDate() const { return m_lastDate; }
    QString lastAmount() const { return m_lastAmount; }
    // This bill's number: the last row's number read through LeadingNumber, plus one. Should the
    // numbered row have gone from the table before the bill was stored (taken away, or the
    // database put back from a copy), settling numbers the bill afresh and this changes.
    QString number() const { return m_number; }

    enum class Outcome {
        Stored,      // the row is in the table; amount is the net total it holds
        NotStored,   // nothing of this bill is in the table; message says why
        Unconfirmed, // the row was handed over but whether it arrived cannot be seen yet
    };
    struct Settled
    {
        Outcome outcome = Outcome::NotStored;
        QString message; // for the operator, when not stored
        QString amount;  // the stored net total, when stored
    };
    // Stores the bill: its date text and net total text (bill.date, bill.amount) go into its
    // numbered row, and its details and item lines beside it, in one write transaction; the
    // bill's number is the book's. A row handed over earlier whose arrival could not be seen is
    // looked for first: found, it is the stored bill and nothing is written again. So is the bill's
    // own row found filled with what a press of this bill handed over.
    Settled settle(const BillRecord &bill);
    bool isStored() const { return m_stored; }
    bool isUnconfirmed() const { return bool(m_handed); }

    // Lets go of the connection. An unsettled bill keeps its numbered row, so that its number is
    // not given again.
    void close();

    // Whether the next bill's number can be taken now, as the opening of the next bill will.
    static bool canOpen(Store &store, QString *error);

protected:
    // A row handed to the store: where the table ended before it, and its texts.
    struct Handed
    {
        qint64 after;
        QString number;
        QString date;
        QString amount;
    };
    // Whether the handed row is in the table as every other reader sees it, through a
    // connection of its own.
    virtual BillPresence lookFor(const Handed &handed, QString *error);

private:
    bool connect(QString *error);
    void disconnect();
    bool sameFileAsOpened() const;
    // The bill counts as stored with this net total.
    Settled storedAs(const QString &amount);
    // Looks for the handed row: stored as handed over, or not known yet (told with the wording
    // given, %1 the reason); nothing when the row is not there, which forgets the handed row.
    std::optional<Settled> resolveHanded(const QString &unknown);
    // Fills and checks the bill's row in a transaction; kept, the net total the row holds.
    enum class Written { Kept, Failed, CommitUnknown };
    Written write(const BillRecord &bill, QString *error, QString *storedAmount);

    Store &m_store;
    Connection m_connection;
    std::unique_ptr<BillSettling> m_settling;
    bool m_renew = false; // a failure happened: the next operation connects afresh
    quint64 m_device = 0, m_inode = 0;
    QString m_lastNumber, m_lastDate, m_lastAmount, m_number;
    qint64 m_key = -1; // the bill's numbered row
    bool m_stored = false;
    QString m_storedAmount;
    std::optional<Handed> m_handed;
    // The date and net total of every press whose commit could not be seen to arrive: the
    // bill's own row found filled with one of them later is this bill.
    QList<std::pair<QString, QString>> m_unconfirmed;
};

} // namespace kovrano
