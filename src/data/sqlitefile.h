#pragma once
// An SQLite connection of our own on one file, outside the store's connections, for the
// backup's copies and the backup file itself; closed when it goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace kovrano {

class SqliteFile
{
public:
    SqliteFile() = default;
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;
    ~SqliteFile() { close(); }

    bool open(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_extended_result_codes(m_db, 1);
        return rc == SQLITE_OK;
    }
    void close()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3 *handle() const { return m_db; }
    QString errorText() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }

    // The first column of the first row, as text; a null string when there is none.
    QString text(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto *value = sqlite3_column_text(statement, 0);
            out = value ? QString::fromUtf8(reinterpret_cast<const char *>(value))
                        : QString(QLatin1String(""));
        }
        sqlite3_finalize(statement);
        return out;
    }

    bool intact() { return text("PRAGMA integrity_check") == QLatin1String("ok"); }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace kovrano
