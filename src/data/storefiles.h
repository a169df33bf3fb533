#pragma once
// The store's files on disk: private to their owner whatever the umask (the folder 700, every
// file 600), and each step that a power cut must not undo synced before the next one is taken.

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace kovrano::storefiles {

// Makes the folder (and its parents, as usual) with mode 700 for the folder itself. True when
// the folder is there afterwards.
bool makePrivateFolder(const QString &path);

// Creates a new, empty file with mode 600. Anything already of that name is refused, a link
// included (the name is never followed). The file is closed again; false, with the reason.
bool createPrivateFile(const QString &path, QString *error);

// Writes a new file with mode 600 and syncs it, refused like createPrivateFile.
bool writePrivateFile(const QString &path, const QByteArray &content, QString *error);

// Whether anything has the name, a dangling link included.
bool nameTaken(const QString &path);

// Flushes a file's content, or a folder's list of names, to the disk.
bool syncFile(const QString &path);
bool syncFolder(const QString &path);

// Syncs a large file just written, as syncFile does, but hands it to the disk a few megabytes at
// a time, each written before the next is begun: a commit of the store meanwhile waits behind a
// few megabytes, not behind the whole file.
bool syncFileInSteps(const QString &path);

// A rename whose result is on the disk when it returns (the folder of the new name synced).
// False when the rename failed, or when it was done but could not be made durable.
bool renameDurably(const QString &from, const QString &to);

// The words for a folder sync that failed, for messages ("the folder ... could not be written to
// the disk (Input/output error)").
QString folderSyncFailure(const QString &path);
// Makes every folder sync fail as a disk that reports an error would: for tests.
void failFolderSyncs(bool fail);

// Tightens the modes of a store the user owns: the folder to 700 and each of the files there to
// 600, each through a descriptor opened without following a link. Files of another owner, and
// missing ones, are left alone. A folder of another owner is reported in what it returns.
QStringList makePrivate(const QString &folder, const QStringList &files);

// Whether the program runs as root on a folder of another user (who is then in owner): files
// it made there would be root's, and that user's program could not read them.
bool runsAsRootIn(const QString &folder, QString *owner);

// The text of the last system error, for messages.
QString lastSystemError();

// A new file written whole under a temporary name beside its place and given its name only at
// commit(): the name is never followed (a link there, dangling or not, is a name taken) and never
// replaces anything, so a file of that name, one that came meanwhile included, is left as it is.
// A file not committed leaves nothing behind. Private files are readable by their owner only;
// others get the usual mode.
class NewFile
{
public:
    enum Access { OwnerOnly, Usual };
    explicit NewFile(const QString &path, Access access = OwnerOnly);
    // False, with a whole sentence in error, when the name is taken or nothing can be written
    // beside it.
    bool open(QString *error);
    QIODevice *device() { return &m_file; }
    // Synced, then named; false, with a whole sentence in error.
    bool commit(QString *error);
    QString fileName() const { return m_path; }

private:
    QString m_path;
    Access m_access;
    QTemporaryFile m_file;
};

// The words for a write that failed with the system's error number: for a full disk, which
// disk and that it is full; otherwise the system's text.
QString writeFailureText(const QString &path, int error);
bool isDiskFull(int error);
// Whether the disk that holds path has so little room left that SQLite cannot make its logs
// there: an input or output error then means that the disk is full.
bool diskNearlyFull(const QString &path);
// "the disk /dev/sdb1 (mounted at "/media/usb") that holds "PATH"", for messages.
QString diskOf(const QString &path);

// The sentence for a name that is taken, for every file the program writes.
QString nameTakenText(const QString &path);

} // namespace kovrano::storefiles
