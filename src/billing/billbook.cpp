#include "billbook.h"

#include "data/billnumbers.h"
#include "data/numberconversions.h"

#include "data/recordsource.h"
#include "data/storefailure.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kovrano {

namespace {

const QString kBills = QStringLiteral("Billl");

QString column(const char *name)
{
    return Dialect::quote(QString::fromLatin1(name));
}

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
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
#else
    Q_UNUSED(path);
    *device = *inode = 0;
    return true;
#endif
}

// A bills column's value for a text, as the store takes it; false with the reason when the text
// does not fit the column.
bool storeValue(const Store &store, const char *name, const QString &text, QVariant *value,
                QString *error)
{
    const ColumnDef &c = *catalogue::table(kBills)->column(QString::fromLatin1(name));
    QVariant typed;
    if (!RecordSource::valueFromText(c, text, &typed, error))
        return false;
    *value = store.dialect().toStore(c.type, typed);
    return true;
}

} // namespace

BillBook::BillBook(Store &store) : m_store(store) {}

BillBook::~BillBook()
{
    disconnect();
}

bool BillBook::connect(QString *error)
{
    disconnect();
    const QString file = m_store.location(Database::BillS);
    m_renew = true; // until the connection stands
    m_connection = m_store.connect(Database::BillS);
    if (!m_connection.isOpen()) {
        *error = m_connection.errorText();
        return false;
    }
    const QSqlDatabase db = m_connection.database();
    m_fill = std::make_unique<QSqlQuery>(db);
    m_readBack = std::make_unique<QSqlQuery>(db);
    const QString key = Dialect::quote(catalogue::keyColumn());
    // Only the bill's own row while it holds its number alone: never a row put in its place.
    if (!m_fill->prepare(
            QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND %5 = ? "
                           "AND %2 IS NULL AND %3 IS NULL")
                .arg(Dialect::quote(kBills), column("bdate"), column("amt"), key, column("Bno")))) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be stored."),
                                     m_fill->lastError(), file);
        return false;
    }
    if (!m_readBack->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 IS NOT NULL")
                                 .arg(Dialect::quote(kBills), key, column("amt")))) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."),
                                     m_readBack->lastError(), file);
        return false;
    }
    if (!fileIdentity(file, &m_device, &m_inode))
        m_device = m_inode = 0;
    m_renew = false;
    return true;
}

void BillBook::disconnect()
{
    // The statements go before the connection they run on.
    m_fill.reset();
    m_readBack.reset();
    m_connection = Connection();
}

bool BillBook::sameFileAsOpened() const
{
    if (m_device == 0 && m_inode == 0)
        return true;
    quint64 device = 0, inode = 0;
    return fileIdentity(m_store.location(Database::BillS), &device, &inode) && device == m_device &&
           inode == m_inode;
}

bool BillBook::open(QString *error)
{
    m_stored = false;
    m_key = -1;
    m_handed.reset();
    m_unconfirmed.clear();
    if (!connect(error))
        return false;
    QSqlDatabase db = m_connection.database();
    const auto numbered = reserveNextBill(m_store, db, error);
    if (!numbered) {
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

BillBook::Written BillBook::write(const QString &date, const QString &amount, QString *error,
                                  QString *storedAmount)
{
    const QString file = m_store.location(Database::BillS);
    const QString what = QStringLiteral("The bill could not be stored.");
    // The database turns each text into its column's type, as the bound boxes' texts were.
    QVariant number, dateValue, amountValue;
    QString why;
    if (!storeValue(m_store, "Bno", m_number, &number, &why) ||
        !storeValue(m_store, "bdate", date, &dateValue, &why) ||
        !storeValue(m_store, "amt", amount, &amountValue, &why)) {
        *error = what + QLatin1Char(' ') + why;
        return Written::Failed;
    }

    QSqlDatabase db = m_connection.database();
    auto failed = [&](const QSqlError &sqlError) {
        m_fill->finish();
        m_readBack->finish();
        db.rollback();
        m_renew = true;
        *error = storeFailureMessage(what, sqlError, file);
        return Written::Failed;
    };
    if (!db.transaction()) {
        m_renew = true;
        *error = storeFailureMessage(what, db.lastError(), file);
        return Written::Failed;
    }
    m_fill->bindValue(0, dateValue);
    m_fill->bindValue(1, amountValue);
    m_fill->bindValue(2, m_key);
    m_fill->bindValue(3, number);
    if (!m_fill->exec())
        return failed(m_fill->lastError());
    const bool filled = m_fill->numRowsAffected() == 1;
    m_fill->finish();
    if (!filled) {
        // The bill's own row is filled already. Holding what a press of this bill handed over,
        // it is this bill, stored by a commit that reached the store after it was looked for:
        // the sale keeps its one number.
        QSqlQuery own(db);
        if (!own.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ? "
                                        "AND %5 = ?")
                             .arg(Dialect::quote(kBills), Dialect::quote(catalogue::keyColumn()),
                                  column("Bno"), column("bdate"), column("amt"))))
            return failed(own.lastError());
        QList<std::pair<QString, QString>> pressed = m_unconfirmed;
        pressed.append({date, amount});
        for (const auto &[pressedDate, pressedAmount] : pressed) {
            QVariant d, a;
            if (!storeValue(m_store, "bdate", pressedDate, &d, &why) ||
                !storeValue(m_store, "amt", pressedAmount, &a, &why))
                continue;
            own.addBindValue(m_key);
            own.addBindValue(number);
            own.addBindValue(d);
            own.addBindValue(a);
            if (!own.exec())
                return failed(own.lastError());
            const bool ours = own.next();
            own.finish();
            if (ours) {
                db.rollback();
                *storedAmount = pressedAmount;
                return Written::Kept;
            }
        }
        // The numbered row has gone (taken away, or the database put back from a copy) or holds
        // another bill: the bill takes the next number, as a new bill would, and is stored with
        // it in one step.
        db.rollback();
        QSqlError refused;
        const auto numbered = beginNextBill(m_store, db, dateValue, amountValue, &refused);
        if (!numbered) {
            m_renew = true;
            *error = storeFailureMessage(what, refused, file);
            return Written::Failed;
        }
        m_key = numbered->key;
        m_number = numbered->number;
    }
    // The table keeps what it was given: a trigger or rule may have taken the row away again.
    m_readBack->bindValue(0, m_key);
    if (!m_readBack->exec())
        return failed(m_readBack->lastError());
    const bool kept = m_readBack->next();
    m_readBack->finish();
    if (!kept) {
        db.rollback();
        m_renew = true;
        *error = what + QStringLiteral(" The database \"%1\" did not keep it.")
                            .arg(QDir::toNativeSeparators(file));
        return Written::Failed;
    }
    if (!db.commit()) {
        // A failed commit may or may not have reached the file.
        *error = storeFailureMessage(what, db.lastError(), file);
        db.rollback();
        m_renew = true;
        return Written::CommitUnknown;
    }
    *storedAmount = amount;
    // Committed into the file the connection has open; every other reader looks at the file
    // now at that place.
    if (!sameFileAsOpened()) {
        m_renew = true;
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

BillBook::Settled BillBook::settle(const QString &date, const QString &amount)
{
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
    if ((m_renew || !m_connection.isOpen()) && !connect(&why)) {
        result.message = notStored(QStringLiteral("The bill could not be stored. ") + why);
        return result;
    }
    QString stored;
    switch (write(date, amount, &why, &stored)) {
    case Written::Kept:
        return storedAs(stored);
    case Written::Failed:
        result.message = notStored(why);
        return result;
    case Written::CommitUnknown:
        break;
    }
    // Handed over, arrival not seen: a look through a connection of its own decides.
    m_handed = Handed{m_key - 1, m_number, date, amount};
    m_unconfirmed.append({date, amount});
    if (const std::optional<Settled> seen = resolveHanded(
            QStringLiteral("The bill was handed to the database, but it cannot be checked that "
                           "it is stored: %1\n\nPress \"Calculate Net Amt\" again to check and, "
                           "if needed, store it.")))
        return *seen;
    result.message = notStored(why);
    return result;
}

BillPresence BillBook::lookFor(const Handed &handed, QString *error)
{
    return findBillAfter(m_store, handed.after, handed.number, handed.date, handed.amount, error);
}

void BillBook::close()
{
    disconnect();
}

bool BillBook::canOpen(Store &store, QString *error)
{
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
    db.rollback();
    return true;
}

} // namespace kovrano
