#include "storefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
        *error = lastSystemError();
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

bool syncFolder(const QString &path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

bool renameDurably(const QString &from, const QString &to)
{
    if (std::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        return false;
    syncFolder(QFileInfo(to).absolutePath());
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath())
        syncFolder(QFileInfo(from).absolutePath());
    return true;
}

void makePrivate(const QString &folder, const QStringList &files)
{
    const uid_t me = ::geteuid();
    struct stat st;
    const QByteArray dir = encoded(folder);
    if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me &&
        (st.st_mode & 077) != 0)
        ::chmod(dir.constData(), st.st_mode & 0700);
    for (const QString &file : files) {
        const QByteArray path = encoded(QDir(folder).filePath(file));
        // Only a plain file of one's own is changed; a link is never followed.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            (st.st_mode & 077) != 0)
            ::chmod(path.constData(), st.st_mode & 0600);
    }
}

} // namespace kovrano::storefiles
