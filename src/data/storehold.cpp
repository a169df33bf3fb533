/*
 * Serialises the start and restore of a store across processes and lets a restore count the other
 * programs that have it open. A store on a folder uses two flocks: an exclusive gate on the folder
 * itself, taken by enter() and dropped by leave(), and a shared lock on a lock file, taken by
 * hold(), that takeAlone() tries to make exclusive. Their descriptors live in one FolderLocks per
 * folder and process, shared by every hold of that folder through a registry. A server store plays
 * the same roles with advisory locks on a session of the hold's own, recording its backend ids so
 * that countOthersOnServer() can leave them out.
 */
#include "storehold.h"

#include "store.h"
#include "storefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kovrano {

namespace {

// The two advisory locks of a server store, as a pair of keys: "kovr" and which.
constexpr int kServerKey = 0x6b6f7672;
constexpr int kServerOpen = 1;
constexpr int kServerGate = 2;

// Guards the folder registry and ownSessions(), which holds on several threads may reach at once.
QMutex registryMutex;

// The seconds are whole: a wait of 2500 ms would read "after 2 seconds".
QString gateBusy()
{
    return QStringLiteral("Another Kovrano is restoring or starting this store and has not "
                          "finished after %1 seconds. Try again once it is done.")
        .arg(StoreHold::kGateWaitMs / 1000);
}

// --- a data folder --------------------------------------------------------------------------

// The locks of one folder in this process, shared by every store of the folder in it: a lock
// of the process's own never stands in its own way. A forked child makes its own.
struct FolderLocks
{
    QString folder;
    // The process that opened the descriptors; a forked child's copy sees another pid, so it
    // neither closes them nor is reused.
    pid_t owner = 0;
    int gate = -1;
    // Nested enters of every hold of this folder in the process; the gate is closed when the count
    // falls back to zero.
    int gateDepth = 0;
    int lock = -1;
    // Holds sharing the lock file's descriptor; the last one to go closes it.
    int holders = 0;
    ~FolderLocks()
    {
        if (owner == ::getpid()) {
            if (gate >= 0)
                ::close(gate);
            if (lock >= 0)
                ::close(lock);
        }
    }
};

std::map<QString, std::weak_ptr<FolderLocks>> &folderRegistry()
{
    static std::map<QString, std::weak_ptr<FolderLocks>> registry;
    return registry;
}

// The key is the cleaned absolute path, so "x/../data" and "data" share one entry. An entry that
// has expired, or that was made before a fork, is replaced by a fresh one owned by this pid.
std::shared_ptr<FolderLocks> locksOf(const QString &folder)
{
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker locked(&registryMutex);
    std::weak_ptr<FolderLocks> &entry = folderRegistry()[key];
    std::shared_ptr<FolderLocks> locks = entry.lock();
    if (!locks || locks->owner != ::getpid()) {
        locks = std::make_shared<FolderLocks>();
        locks->folder = key;
        locks->owner = ::getpid();
        entry = locks;
    }
    return locks;
}

// flock is retried when a signal cuts it short, so errno afterwards reflects a real failure.
int flockRetrying(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// How many shared locks of other processes lie on the file, read from the system's list of
// locks; -1 where there is no such list.
int otherHolders(int fd)
{
    struct stat st;
    QFile list(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &st) != 0 || !list.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // /proc/locks names a file as major:minor:inode with the device numbers in two-digit hex and
    // the inode in decimal: device 8,1 and inode 1234 give "08:01:1234".
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(quint64(st.st_ino));
    int count = 0;
    const QString me = QString::number(::getpid());
    for (const QByteArray &line : list.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  READ  4321 08:01:1234 0 EOF"; a waiter's line has "->".
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (fields.size() < 6 || fields.contains(QLatin1String("->")) ||
            fields[1] != QLatin1String("FLOCK"))
            continue;
        // fields[4] is the holder's pid; this process's own lock line is skipped.
        if (fields[5].compare(device, Qt::CaseInsensitive) == 0 && fields[4] != me)
            ++count;
    }
    return count;
}

class FolderHold : public StoreHold
{
public:
    explicit FolderHold(const QString &folder) : m_locks(locksOf(folder)) {}
    ~FolderHold() override
    {
        while (m_entered > 0)
            leave();
        if (m_holding && --m_locks->holders == 0 && m_locks->lock >= 0) {
            ::close(m_locks->lock);
            m_locks->lock = -1;
        }
    }

    // Only the first enter in the process opens and locks the folder; any later one, from any hold
    // of the folder, only deepens the count. The lock is retried every 20 ms without blocking
    // until kGateWaitMs has passed, so a gate that stays taken ends in a message rather than a
    // hang.
    bool enter(QString *error) override
    {
        FolderLocks &l = *m_locks;
        if (l.gateDepth == 0) {
            // The folder is made first so that the open has something to open; a failure here
            // surfaces as the open's error.
            storefiles::makePrivateFolder(l.folder);
            l.gate =
                ::open(QFile::encodeName(l.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (l.gate < 0) {
                *error =
                    QStringLiteral("The data folder \"%1\" cannot be opened: %2")
                        .arg(QDir::toNativeSeparators(l.folder), storefiles::lastSystemError());
                return false;
            }
            QElapsedTimer waited;
            waited.start();
            while (flockRetrying(l.gate, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK || waited.elapsed() > kGateWaitMs) {
                    *error = errno == EWOULDBLOCK ? gateBusy() : storefiles::lastSystemError();
                    ::close(l.gate);
                    l.gate = -1;
                    return false;
                }
                QThread::msleep(20);
            }
        }
        ++l.gateDepth;
        ++m_entered;
        return true;
    }

    void leave() override
    {
        // Only a hold that entered can leave, so extra calls cannot release a gate that another
        // hold of the folder still needs.
        if (m_entered == 0)
            return;
        --m_entered;
        if (--m_locks->gateDepth == 0) {
            ::close(m_locks->gate);
            m_locks->gate = -1;
        }
    }

    bool hold(QString *error) override
    {
        if (m_holding)
            return true;
        FolderLocks &l = *m_locks;
        // The lock file is opened once per folder and process, refusing a link at its name; the
        // blocking shared lock waits while another process has it exclusive.
        if (l.lock < 0) {
            const QString path = QDir(l.folder).filePath(lockFileName());
            l.lock = ::open(QFile::encodeName(path).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (l.lock < 0 || flockRetrying(l.lock, LOCK_SH) != 0) {
                *error = QStringLiteral("The lock file \"%1\" cannot be used: %2")
                             .arg(QDir::toNativeSeparators(path), storefiles::lastSystemError());
                if (l.lock >= 0)
                    ::close(l.lock);
                l.lock = -1;
                return false;
            }
        }
        ++l.holders;
        m_holding = true;
        return true;
    }

    bool takeAlone(int *others, QString *error) override
    {
        *others = 0;
        // The gate is kept through the check so that no other program can start meanwhile; if
        // holding fails, the enter is undone.
        if (!enter(error))
            return false;
        if (!hold(error)) {
            leave();
            return false;
        }
        FolderLocks &l = *m_locks;
        // A shared lock is changed into the exclusive one only when no other program holds it;
        // a refused change lets the shared one go, so it is taken again.
        if (flockRetrying(l.lock, LOCK_EX | LOCK_NB) == 0)
            return true;
        const bool busy = errno == EWOULDBLOCK;
        if (!busy)
            *error = storefiles::lastSystemError();
        *others = busy ? qMax(0, otherHolders(l.lock)) : 0;
        flockRetrying(l.lock, LOCK_SH);
        leave();
        return false;
    }

    // Undoes a takeAlone() that succeeded: the exclusive lock goes back to shared, then the gate
    // is left.
    void shareAgain() override
    {
        flockRetrying(m_locks->lock, LOCK_SH);
        leave();
    }

private:
    std::shared_ptr<FolderLocks> m_locks;
    int m_entered = 0;
    bool m_holding = false;
};

// --- a server ------------------------------------------------------------------------------

// The sessions of this process that hold a server store, by their server process ids: a
// restore does not count them as other programs.
QSet<int> &ownSessions()
{
    static QSet<int> sessions;
    return sessions;
}

// Calls the named advisory-lock function with the key pair (kServerKey, which): the function name
// is put into the text and the two numbers are bound. Only success is reported, not the value the
// function returns.
bool runLock(QSqlDatabase &db, const char *function, int which, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT %1(?, ?)").arg(QLatin1String(function)))) {
        *error = q.lastError();
        return false;
    }
    q.addBindValue(kServerKey);
    q.addBindValue(which);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

class ServerHold : public StoreHold
{
public:
    explicit ServerHold(const Store &store) : m_store(store) {}
    ~ServerHold() override
    {
        if (m_pid) {
            QMutexLocker locked(&registryMutex);
            ownSessions().remove(m_pid);
        }
    }

    // Advisory locks belong to a session, so the hold opens its own on first enter and keeps it.
    // The shared gate lock waits while countOthersOnServer() has the gate exclusive in a
    // transaction.
    bool enter(QString *error) override
    {
        if (!m_session.isOpen()) {
            m_session = m_store.connect(Database::Login);
            if (!m_session.isOpen()) {
                *error = m_session.errorText();
                return false;
            }
        }
        QSqlDatabase db = m_session.database();
        QSqlError why;
        if (!runLock(db, "pg_advisory_lock_shared", kServerGate, &why)) {
            *error = QStringLiteral("The store %1 cannot be opened now: %2. A restore may be "
                                    "under way; try again once it is done.")
                         .arg(m_store.place(), why.text());
            return false;
        }
        m_entered = true;
        return true;
    }

    void leave() override
    {
        if (!m_entered)
            return;
        m_entered = false;
        QSqlDatabase db = m_session.database();
        QSqlError ignored;
        runLock(db, "pg_advisory_unlock_shared", kServerGate, &ignored);
    }

    bool hold(QString *error) override
    {
        // m_pid doubles as the flag that the open lock is already held.
        if (m_pid)
            return true;
        QSqlDatabase db = m_session.database();
        QSqlError why;
        QSqlQuery q(db);
        if (!runLock(db, "pg_advisory_lock_shared", kServerOpen, &why) ||
            !q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next()) {
            *error = QStringLiteral("The store %1 cannot be held open: %2")
                         .arg(m_store.place(), why.isValid() ? why.text() : q.lastError().text());
            return false;
        }
        // The backend id is recorded so that counts made by this process skip its own sessions.
        m_pid = q.value(0).toInt();
        QMutexLocker locked(&registryMutex);
        ownSessions().insert(m_pid);
        return true;
    }

private:
    const Store &m_store;
    Connection m_session;
    bool m_entered = false;
    int m_pid = 0;
};

} // namespace

std::unique_ptr<StoreHold> StoreHold::forFolder(const QString &folder)
{
    return std::make_unique<FolderHold>(folder);
}

std::unique_ptr<StoreHold> StoreHold::forServer(const Store &store)
{
    return std::make_unique<ServerHold>(store);
}

// The default for holds that cannot check: no other programs, and success; ServerHold inherits it.
bool StoreHold::takeAlone(int *others, QString *)
{
    *others = 0;
    return true;
}

QString StoreHold::lockFileName()
{
    return QStringLiteral(".kovrano-lock");
}

// Taking the gate exclusive for the caller's transaction waits until every session that entered
// has left, and keeps new ones out until that transaction ends. The count then covers distinct
// backends granted the open lock, with objsubid 2 marking a lock taken on two integer keys.
bool StoreHold::countOthersOnServer(QSqlDatabase &db, int *others, QSqlError *error)
{
    *others = 0;
    if (!runLock(db, "pg_advisory_xact_lock", kServerGate, error))
        return false;
    QStringList own;
    {
        QMutexLocker locked(&registryMutex);
        for (int pid : ownSessions())
            own << QString::number(pid);
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "SELECT COUNT(DISTINCT pid) FROM pg_locks WHERE locktype = 'advisory' AND granted "
            "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
            "AND classid = ? AND objid = ? AND objsubid = 2 AND NOT pid = ANY(CAST(? AS "
            "int[]))"))) {
        *error = q.lastError();
        return false;
    }
    q.addBindValue(kServerKey);
    q.addBindValue(kServerOpen);
    // The own ids as an array literal, e.g. "{4321,4377}"; with none it is "{}", which excludes
    // nobody.
    q.addBindValue(QStringLiteral("{%1}").arg(own.join(QLatin1Char(','))));
    if (!q.exec() || !q.next()) {
        *error = q.lastError();
        return false;
    }
    *others = q.value(0).toInt();
    return true;
}

QString otherProgramsText(int others)
{
    // A count of zero or less means unknown, so no number is given; 3 gives "3 other programs
    // have".
    if (others <= 0)
        return QStringLiteral("Another program has");
    return others == 1 ? QStringLiteral("1 other program has")
                       : QStringLiteral("%1 other programs have").arg(others);
}

} // namespace kovrano
