#include "storefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovrano::storefiles {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(encoded(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    // The folder is made 700 whatever the umask; a mode is only ever narrowed by it.
    if (::mkdir(encoded(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    syncFolder(parent);
    return QFileInfo(path).isDir();
}

bool createPrivateFile(const QString &path, QString *error)
{
    return writePrivateFile(path, QByteArray(), error);
}

bool writePrivateFile(const QString &path, const QByteArray &content, QString *error)
{
    // Exclusive creation never follows a link at the name, dangling or not.
    const int fd = ::open(encoded(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? QStringLiteral("the name is taken") : lastSystemError();
        return false;
    }
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool done = written == content.size() && ::fsync(fd) == 0;
    if (!done && error)
        *error = writeFailureText(path, errno ? errno : EIO);
    ::close(fd);
    if (!done)
        ::unlink(encoded(path).constData());
    return done;
}

bool nameTaken(const QString &path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool syncFile(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFileInSteps(const QString &path)
{
    constexpr off_t kStep = 2 << 20;
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const off_t size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
    // The steps only spread the writing out (a file system without them goes straight on);
    // the sync at the end is what makes the file, and its size, durable.
    for (off_t at = 0; at < size; at += kStep)
        if (::sync_file_range(fd, at, kStep,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            break;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

namespace {
bool folderSyncsFail = false;
} // namespace

void failFolderSyncs(bool fail)
{
    folderSyncsFail = fail;
}

bool syncFolder(const QString &path)
{
    if (folderSyncsFail) {
        errno = EIO;
        return false;
    }
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

QString folderSyncFailure(const QString &path)
{
    return QStringLiteral("the folder \"%1\" could not be written to the disk (%2)")
        .arg(QDir::toNativeSeparators(path), lastSystemError());
}

bool renameDurably(const QString &from, const QString &to)
{
    if (std::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        return false;
    const bool synced = syncFolder(QFileInfo(to).absolutePath());
    const int error = errno;
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath())
        syncFolder(QFileInfo(from).absolutePath());
    errno = error;
    return synced;
}

namespace {

// Narrows the mode of what is at path through a descriptor opened without following a link,
// when it is of the kind wanted and the user's own; whatever may have come by that name
// meanwhile is never changed by path. The stat it looked at, in *st.
bool narrow(const QByteArray &path, bool folder, mode_t keep, struct stat *st)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                                (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool looked = ::fstat(fd, st) == 0;
    if (looked && (folder ? S_ISDIR(st->st_mode) : S_ISREG(st->st_mode)) &&
        st->st_uid == ::geteuid() && (st->st_mode & 07777 & ~keep) != 0 &&
        ::fchmod(fd, st->st_mode & keep) == 0)
        st->st_mode &= keep;
    ::close(fd);
    return looked;
}

QString userName(uid_t uid)
{
    const struct passwd *user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

} // namespace

QStringList makePrivate(const QString &folder, const QStringList &files)
{
    QStringList notices;
    struct stat st;
    if (narrow(encoded(folder), true, 0700, &st) && st.st_uid != ::geteuid()) {
        const QString mode = QString::number(st.st_mode & 0777, 8);
        notices << ((st.st_mode & 077) != 0
                        ? QStringLiteral("The data folder \"%1\" belongs to another user (%2) "
                                         "and is open to others (mode %3): they can read or "
                                         "change the store. Give it to the user who runs "
                                         "Kovrano, with mode 700.")
                        : QStringLiteral("The data folder \"%1\" belongs to another user (%2, "
                                         "mode %3), who can read or change the store. Give it "
                                         "to the user who runs Kovrano, with mode 700."))
                       .arg(QDir::toNativeSeparators(folder), userName(st.st_uid), mode);
    }
    for (const QString &file : files)
        narrow(encoded(QDir(folder).filePath(file)), false, 0600, &st);
    return notices;
}

bool runsAsRootIn(const QString &folder, QString *owner)
{
    struct stat st;
    if (::geteuid() != 0 || ::lstat(encoded(folder).constData(), &st) != 0 || st.st_uid == 0)
        return false;
    *owner = userName(st.st_uid);
    return true;
}

QString nameTakenText(const QString &path)
{
    return QStringLiteral("The file \"%1\" already exists. Choose a new name, so that nothing "
                          "is overwritten.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

namespace {
QStorageInfo nearestDisk(const QString &path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at)
        at = QFileInfo(at).absolutePath();
    return QStorageInfo(at);
}
} // namespace

QString diskOf(const QString &path)
{
    // The nearest folder that is there: the file itself may not be yet.
    const QStorageInfo disk = nearestDisk(path);
    if (!disk.isValid())
        return QStringLiteral("the disk that holds \"%1\"").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("the disk %1 (mounted at \"%2\") that holds \"%3\"")
        .arg(QString::fromLocal8Bit(disk.device()), disk.rootPath(),
             QDir::toNativeSeparators(path));
}

bool diskNearlyFull(const QString &path)
{
    constexpr qint64 kRoom = 4 << 20; // a few logs and their index
    const QStorageInfo disk = nearestDisk(path);
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kRoom;
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QString writeFailureText(const QString &path, int error)
{
    if (isDiskFull(error))
        return QStringLiteral("%1 is full. Make room on it, then try again.").arg(diskOf(path));
    return QString::fromLocal8Bit(std::strerror(error));
}

NewFile::NewFile(const QString &path, Access access)
    : m_path(QFileInfo(path).absoluteFilePath()), m_access(access),
      m_file(m_path + QStringLiteral(".writing-XXXXXX"))
{
}

bool NewFile::open(QString *error)
{
    if (nameTaken(m_path)) {
        *error = nameTakenText(m_path);
        return false;
    }
    // The temporary file is made exclusively, readable by its owner only from its first byte.
    if (!m_file.open()) {
        *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                     .arg(QDir::toNativeSeparators(m_path), m_file.errorString());
        return false;
    }
    if (m_access == Usual) {
        // The mode a file made the usual way would have; the umask is read, never set, so that
        // no other thread's file is made meanwhile under another one.
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        ::fchmod(m_file.handle(), 0666 & ~mode_t(mask));
                }
        }
    }
    return true;
}

bool NewFile::commit(QString *error)
{
    const QString tempName = m_file.fileName();
    int failure = 0;
    if (!m_file.flush())
        failure = errno ? errno : EIO;
    else if (::fsync(m_file.handle()) != 0)
        failure = errno;
    if (failure == 0 && m_file.error() != QFileDevice::NoError)
        failure = EIO;
    if (failure != 0) {
        *error = QStringLiteral("The file \"%1\" could not be written: %2")
                     .arg(QDir::toNativeSeparators(m_path), writeFailureText(m_path, failure));
        return false;
    }
    // A hard link never replaces a name and never follows one; where a file system has none,
    // a rename that refuses to replace.
    const QByteArray from = encoded(tempName), to = encoded(m_path);
    int linked = ::link(from.constData(), to.constData());
    if (linked != 0 && errno != EEXIST)
        linked =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (linked != 0) {
        *error = errno == EEXIST ? nameTakenText(m_path)
                                 : QStringLiteral("The file \"%1\" could not be given its name: %2")
                                       .arg(QDir::toNativeSeparators(m_path), lastSystemError());
        return false;
    }
    // The temporary name goes with the file object (or was taken by the rename).
    m_file.close();
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

} // namespace kovrano::storefiles
