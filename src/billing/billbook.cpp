/*
 * Keeps one bill's numbered row in the bills database from opening to settling. open() connects
 * and reserves the next number with reserveNextBill, and settle() writes the bill into that row
 * through BillSettling. When a commit was sent but its arrival could not be seen, settle() keeps
 * the row as m_handed and looks for it with a separate connection before writing anything again.
 * m_renew marks that the store failed, so the next settle() reconnects first. m_device and m_inode
 * record which file the connection opened, so a write can tell whether that file was replaced.
 */
#include "billbook.h"

#include "data/storefailure.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kovrano {

namespace {

// Added to every NotStored message from settle(), through notStored.
const QString kTryAgain =
    QStringLiteral("\n\nNothing has been stored. The bill stays on the screen as it is; press "
                   "\"Calculate Net Amt\" again to store it.");

QString notStored(const QString &why)
{
    return why + kTryAgain;
}

// The file's identity on the disk, to tell the file a connection has open from one put in its
// place (or none, when it was removed).
bool fileIdentity(const QString &path, quint64 *device, quint64 *inode)
{
#ifdef Q_OS_UNIX
    struct stat info;
    // A path that no longer exists fails stat, so a removed file never matches the recorded
    // identity.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
#else
    // Off Unix the identity is all zero, which sameFileAsOpened takes as unknown and counts as the
    // same file.
    Q_UNUSED(path);
    *device = *inode = 0;
    return true;
#endif
}

} // namespace

BillBook::BillBook(Store &store) : m_store(store) {}

BillBook::~BillBook()
{
    // The settling statements are released before the connection, as disconnect() orders them.
    disconnect();
}

bool BillBook::connect(QString *error)
{
    // Any earlier connection and its statements go first, so each retry starts on a new
    // connection.
    disconnect();
    const QString file = m_store.location(Database::BillS);
    // Each early return below leaves m_renew true, so the next settle() calls connect again.
    m_renew = true; // until the connection stands
    m_connection = m_store.connect(Database::BillS);
    if (!m_connection.isOpen()) {
        *error = m_connection.errorText();
        return false;
    }
    // The settling statements are prepared once per connection and live until disconnect().
    m_settling = std::make_unique<BillSettling>(m_store, m_connection.database());
    QSqlError refused;
    if (!m_settling->prepare(&refused)) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be stored."), refused, file);
        return false;
    }
    // If the identity cannot be read, both values are zeroed, which turns off the replacement
    // check after each write.
    if (!fileIdentity(file, &m_device, &m_inode))
        m_device = m_inode = 0;
    m_renew = false;
    return true;
}

void BillBook::disconnect()
{
    // The statements go before the connection they run on.
    m_settling.reset();
    m_connection = Connection();
}

bool BillBook::sameFileAsOpened() const
{
    // A zero pair means no identity was recorded at connect time, and the file is then taken as
    // unchanged.
    if (m_device == 0 && m_inode == 0)
        return true;
    quint64 device = 0, inode = 0;
    return fileIdentity(m_store.location(Database::BillS), &device, &inode) && device == m_device &&
           inode == m_inode;
}

bool BillBook::open(QString *error)
{
    // Clears everything left from an earlier bill, so a reopened book starts a new bill with no
    // stored or handed row.
    m_stored = false;
    m_key = -1;
    m_handed.reset();
    m_unconfirmed.clear();
    if (!connect(error))
        return false;
    QSqlDatabase db = m_connection.database();
    const auto numbered = reserveNextBill(m_store, db, error);
    if (!numbered) {
        // connect() has just cleared m_renew, so a failed reservation must set it again.
        m_renew = true;
        return false;
    }
    m_key = numbered->key;
    m_number = numbered->number;
    m_lastNumber = numbered->lastNumber;
    m_lastDate = numbered->lastDate;
    m_lastAmount = numbered->lastAmount;
    return true;
}

BillBook::Written BillBook::write(const BillRecord &bill, QString *error, QString *storedAmount)
{
    const QString file = m_store.location(Database::BillS);
    const QString what = QStringLiteral("The bill could not be stored.");
    // The bill always carries the book's number; settling may renumber it, and the key and number
    // it returns are kept whatever the outcome.
    BillRecord numbered = bill;
    numbered.number = m_number;
    const BillSettling::Result written = m_settling->settle(m_key, numbered, m_unconfirmed);
    m_key = written.key;
    m_number = written.number;
    switch (written.outcome) {
    case BillSettling::Outcome::Stored:
        break;
    case BillSettling::Outcome::Failed:
        // The database turns each text into its column's type, as the bound boxes' texts were:
        // a text it cannot take is told as such.
        if (!written.problem.isEmpty()) {
            *error = what + QLatin1Char(' ') + written.problem;
            return Written::Failed;
        }
        m_renew = true;
        *error = storeFailureMessage(what, written.error, file);
        return Written::Failed;
    case BillSettling::Outcome::NotKept:
        m_renew = true;
        *error = what + QStringLiteral(" The database \"%1\" did not keep it.")
                            .arg(QDir::toNativeSeparators(file));
        return Written::Failed;
    case BillSettling::Outcome::CommitUnknown:
        m_renew = true;
        *error = storeFailureMessage(what, written.error, file);
        return Written::CommitUnknown;
    }
    *storedAmount = written.amount;
    // Committed into the file the connection has open; every other reader looks at the file
    // now at that place.
    if (!sameFileAsOpened()) {
        m_renew = true;
        // A separate connection tells the two cases apart: if it opens, the file was replaced; if
        // not, its error explains why.
        Connection fresh = m_store.connect(Database::BillS);
        *error = what + QLatin1Char(' ') +
                 (fresh.isOpen() ? QStringLiteral("The database \"%1\" was replaced while the "
                                                  "bill was open.")
                                       .arg(QDir::toNativeSeparators(file))
                                 : fresh.errorText());
        return Written::Failed;
    }
    return Written::Kept;
}

BillBook::Settled BillBook::storedAs(const QString &amount)
{
    m_stored = true;
    m_storedAmount = amount;
    m_handed.reset();
    Settled result;
    result.outcome = Outcome::Stored;
    result.amount = amount;
    return result;
}

std::optional<BillBook::Settled> BillBook::resolveHanded(const QString &unknown)
{
    QString why;
    // Only Absent falls through; it forgets the handed row so the caller goes on to write.
    switch (lookFor(*m_handed, &why)) {
    case BillPresence::Present:
        // Stored as it was handed over.
        return storedAs(m_handed->amount);
    case BillPresence::Unknown: {
        Settled result;
        result.outcome = Outcome::Unconfirmed;
        result.message = unknown.arg(why);
        return result;
    }
    case BillPresence::Absent:
        m_handed.reset();
        break;
    }
    return std::nullopt;
}

BillBook::Settled BillBook::settle(const BillRecord &bill)
{
    // Once stored, every later press returns the same net total and writes nothing.
    if (m_stored)
        return storedAs(m_storedAmount);
    // An earlier press handed the row over but could not see it arrive: look again first.
    if (m_handed)
        if (const std::optional<Settled> seen = resolveHanded(
                QStringLiteral("It cannot be checked whether the bill is stored: %1\n\nPress "
                               "\"Calculate Net Amt\" again to check once more.")))
            return *seen;
    Settled result;
    QString why;
    // Reconnects after a failure or when no connection is open; a refusal here is reported with
    // its reason.
    if ((m_renew || !m_connection.isOpen()) && !connect(&why)) {
        result.message = notStored(QStringLiteral("The bill could not be stored. ") + why);
        return result;
    }
    QString stored;
    switch (write(bill, &why, &stored)) {
    case Written::Kept:
        return storedAs(stored);
    case Written::Failed:
        result.message = notStored(why);
        return result;
    case Written::CommitUnknown:
        break;
    }
    // Handed over, arrival not seen: a look through a connection of its own decides.
    m_handed = Handed{m_key - 1, m_number, bill.date, bill.amount};
    // This press's date and total are passed to every later settle, so a row later found filled
    // with them counts as this bill.
    m_unconfirmed.append({bill.date, bill.amount});
    if (const std::optional<Settled> seen = resolveHanded(
            QStringLiteral("The bill was handed to the database, but it cannot be checked that "
                           "it is stored: %1\n\nPress \"Calculate Net Amt\" again to check and, "
                           "if needed, store it.")))
        return *seen;
    // Reached only when the handed row is Absent: why still holds the commit error, and m_handed
    // is empty again.
    result.message = notStored(why);
    return result;
}

BillPresence BillBook::lookFor(const Handed &handed, QString *error)
{
    // Reads through findBillAfter with the store, not this book's connection, so it sees what
    // other readers see.
    return findBillAfter(m_store, handed.after, handed.number, handed.date, handed.amount, error);
}

void BillBook::close()
{
    disconnect();
}

bool BillBook::canOpen(Store &store, QString *error)
{
    // Uses a short-lived connection of its own, independent of any open book.
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    // The opening's own step, taken back again.
    QSqlDatabase db = c.database();
    QSqlError why;
    const auto numbered = beginNextBill(store, db, QVariant(), QVariant(), &why);
    if (!numbered) {
        *error = storeFailureMessage(QStringLiteral("The next bill number cannot be taken."), why,
                                     store.location(Database::BillS));
        return false;
    }
    // Rolling back undoes the new row, so checking reserves no number.
    db.rollback();
    return true;
}

} // namespace kovrano
