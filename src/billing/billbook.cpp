#include "billbook.h"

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

// The last row of the bills table in stored order, through a connection.
bool readLastRow(Store &store, const QSqlDatabase &db, QVariantList *row, QString *error)
{
    QSqlQuery q(db);
    const bool prepared =
        q.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5 DESC LIMIT 1")
                      .arg(column("Bno"), column("bdate"), column("amt"), Dialect::quote(kBills),
                           Dialect::quote(catalogue::keyColumn())));
    if (!prepared || !q.exec()) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."), q.lastError(),
                                     store.location(Database::BillS));
        return false;
    }
    row->clear();
    if (q.next())
        *row = {q.value(0), q.value(1), q.value(2)};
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
    m_insert = std::make_unique<QSqlQuery>(db);
    m_readBack = std::make_unique<QSqlQuery>(db);
    const QString key = Dialect::quote(catalogue::keyColumn());
    if (!m_insert->prepare(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?) "
                           "RETURNING %5")
                .arg(Dialect::quote(kBills), column("Bno"), column("bdate"), column("amt"), key))) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be stored."),
                                     m_insert->lastError(), file);
        return false;
    }
    if (!m_readBack->prepare(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(Dialect::quote(kBills), key))) {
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
    m_insert.reset();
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
    m_closed = false;
    m_handed.reset();
    if (!connect(error))
        return false;
    if (!readLast(error)) {
        m_renew = true;
        return false;
    }
    return true;
}

bool BillBook::readLast(QString *error)
{
    QVariantList row;
    if (!readLastRow(m_store, m_connection.database(), &row, error))
        return false;
    const TableDef *bills = catalogue::table(kBills);
    const Dialect &dialect = m_store.dialect();
    auto text = [&](int i, const char *name) {
        if (row.isEmpty())
            return QString();
        const ColumnType type = bills->column(QString::fromLatin1(name))->type;
        return RecordSource::displayText(type, dialect.fromStore(type, row[i]));
    };
    m_lastNumber = text(0, "Bno");
    m_lastDate = text(1, "bdate");
    m_lastAmount = text(2, "amt");
    // The next number follows the last row in stored order, not the largest number; no row, an
    // empty number or one that starts with letters gives bill 1.
    m_number = NumberText(LeadingNumber(m_lastNumber) + 1);
    return true;
}

BillBook::Written BillBook::write(const QString &date, const QString &amount, qint64 *key,
                                  QString *error)
{
    const QString file = m_store.location(Database::BillS);
    const QString what = QStringLiteral("The bill could not be stored.");
    const TableDef *bills = catalogue::table(kBills);
    QVariantList values;
    const std::pair<const char *, QString> texts[] = {
        {"Bno", m_number}, {"bdate", date}, {"amt", amount}};
    for (const auto &[name, text] : texts) {
        // The database turns each text into its column's type, as the bound boxes' texts were.
        const ColumnDef &c = *bills->column(QString::fromLatin1(name));
        QVariant value;
        QString why;
        if (!RecordSource::valueFromText(c, text, &value, &why)) {
            *error = what + QLatin1Char(' ') + why;
            return Written::Failed;
        }
        values << m_store.dialect().toStore(c.type, value);
    }

    QSqlDatabase db = m_connection.database();
    auto failed = [&](const QSqlError &sqlError) {
        m_insert->finish();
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
    for (int i = 0; i < values.size(); ++i)
        m_insert->bindValue(i, values[i]);
    if (!m_insert->exec())
        return failed(m_insert->lastError());
    if (!m_insert->next())
        return failed(m_insert->lastError());
    *key = m_insert->value(0).toLongLong();
    m_insert->finish();
    // The table keeps what it was given: a trigger or rule may have taken the row away again.
    m_readBack->bindValue(0, *key);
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

BillBook::Settled BillBook::settle(const QString &date, const QString &amount)
{
    Settled result;
    if (m_stored) {
        result.outcome = Outcome::Stored;
        result.amount = m_handed ? m_handed->amount : amount;
        return result;
    }
    QString why;
    if (m_handed) {
        // An earlier press handed the row over but could not see it arrive: look again first.
        switch (lookFor(*m_handed, &why)) {
        case BillPresence::Present:
            // Stored as it was handed over.
            m_stored = true;
            result.outcome = Outcome::Stored;
            result.amount = m_handed->amount;
            m_handed.reset();
            return result;
        case BillPresence::Unknown:
            result.outcome = Outcome::Unconfirmed;
            result.message = QStringLiteral("It cannot be checked whether the bill is stored: "
                                            "%1\n\nPress \"Calculate Net Amt\" again to check "
                                            "once more.")
                                 .arg(why);
            return result;
        case BillPresence::Absent:
            m_handed.reset();
            break;
        }
    }
    if ((m_renew || !m_connection.isOpen()) && !connect(&why)) {
        result.message = notStored(QStringLiteral("The bill could not be stored. ") + why);
        return result;
    }
    qint64 key = -1;
    switch (write(date, amount, &key, &why)) {
    case Written::Kept:
        m_stored = true;
        result.outcome = Outcome::Stored;
        result.amount = amount;
        return result;
    case Written::Failed:
        result.message = notStored(why);
        return result;
    case Written::CommitUnknown:
        break;
    }
    // Handed over, arrival not seen: a look through a connection of its own decides.
    m_handed = Handed{key - 1, m_number, date, amount};
    QString lookWhy;
    switch (lookFor(*m_handed, &lookWhy)) {
    case BillPresence::Present:
        m_stored = true;
        m_handed.reset();
        result.outcome = Outcome::Stored;
        result.amount = amount;
        return result;
    case BillPresence::Absent:
        m_handed.reset();
        result.message = notStored(why);
        return result;
    case BillPresence::Unknown:
        result.outcome = Outcome::Unconfirmed;
        result.message = QStringLiteral("The bill was handed to the database, but it cannot be "
                                        "checked that it is stored: %1\n\nPress \"Calculate Net "
                                        "Amt\" again to check and, if needed, store it.")
                             .arg(lookWhy);
        return result;
    }
    return result;
}

BillPresence BillBook::lookFor(const Handed &handed, QString *error)
{
    return findBillAfter(m_store, handed.after, handed.number, handed.date, handed.amount, error);
}

bool BillBook::close(QString *error)
{
    if (m_closed)
        return true;
    bool ok = true;
    if (!m_stored) {
        // Unsettled, the bill leaves its numbered row, unless a row handed over is there.
        bool leaveRow = true;
        if (m_handed) {
            QString why;
            leaveRow = lookFor(*m_handed, &why) == BillPresence::Absent;
        }
        if (leaveRow) {
            QString why;
            qint64 key = -1;
            ok = (!m_renew && m_connection.isOpen()) || connect(&why);
            ok = ok && write(QString(), QString(), &key, &why) == Written::Kept;
            if (!ok)
                *error = why;
        }
    }
    disconnect();
    m_closed = true;
    return ok;
}

bool BillBook::canOpen(Store &store, QString *error)
{
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QVariantList row;
    return readLastRow(store, c.database(), &row, error);
}

} // namespace kovrano
