#pragma once
// The backup file: itself an SQLite database, holding the files of the five databases as they
// were at one moment, each with its SHA-256, and what made it (the form's name and version, the
// schema version of the store). Any older schema version restores: the copies are upgraded as
// any store of that version is when it opens.

#include "catalogue.h"
#include "sqlitefile.h"

#include <QString>

namespace kovrano {

class BackupFile
{
public:
    enum class Outcome { Done, Refused, Failed };

    // Writes a new backup file at path (which must not exist) from the five database files in
    // the folder copies; the file is synced before it returns.
    static bool write(const QString &path, const QString &copies, QString *why);

    // Opens a backup file and checks it whole: an SQLite file that passes its integrity check,
    // of this program's form and of a schema version it knows, each copy as it was written. On
    // refusal, why holds the words that follow the file's name in a message ("is not a Kovrano
    // backup.").
    bool open(const QString &path, QString *why);
    int schemaVersion() const { return m_schema; }

    // The five copies written as private, synced files into folder, each checked against its
    // checksum again on the way. Refused (why as for open) when a copy is missing or damaged;
    // Failed (why a whole sentence) when the files cannot be written.
    Outcome extract(const QString &folder, QString *why);

    void close() { m_db.close(); }

private:
    // One database's copy, checked against its checksum; false with why (as for open).
    bool copyOf(Database which, QByteArray *content, QString *why);

    SqliteFile m_db;
    int m_schema = 0;
};

} // namespace kovrano
