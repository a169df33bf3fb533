/*
 * Writes every table of the store but Settings as a CSV file of its own into one folder, leaving
 * out an account's password and hint. With a period given, the bills and the bills' tables keyed
 * by Bno are cut to the bills dated in it. The rows are counted first, so that progress is a share
 * of them all. Each table is then written to a CsvFile that takes its name only when every table
 * has been written, and a failure or a cancel removes the files named and the folders made.
 */
#include "csvexport.h"

#include "datetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

#include <cerrno>
#include <unistd.h>

namespace kovrano {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The columns written for a table: all of the design's but an account's password and its hint,
// which gives the password away.
QList<ColumnDef> exportedColumns(const TableDef &table)
{
    QList<ColumnDef> columns;
    for (const ColumnDef &c : table.columns)
        if (!(table.name == QLatin1String("Log") &&
              (c.name == QLatin1String("Password") || c.name == QLatin1String("Hint"))))
            columns << c;
    return columns;
}

// A null value gives an empty cell. Other values go through the dialect first: a date is written
// as dateText shows it (the stored text when it reads as no date), and a decimal with at most 15
// significant digits. Integers and texts are written as they read.
QString valueText(const Dialect &dialect, const ColumnDef &column, const QVariant &stored)
{
    if (stored.isNull())
        return QString();
    const QVariant value = dialect.fromStore(column.type, stored);
    switch (column.type) {
    case ColumnType::Date:
        return value.toDate().isValid() ? dateText(value.toDate()) : stored.toString();
    case ColumnType::Decimal: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // 15 digits drop the binary noise of a double: 0.30000000000000004 is written as 0.3, and
        // 2.50 as 2.5.
        return ok ? QString::number(d, 'g', 15) : value.toString();
    }
    case ColumnType::Integer:
    case ColumnType::Text:
        break;
    }
    return value.toString();
}

} // namespace

// True for a text that begins with =, +, -, @, a tab or a carriage return, unless the whole text
// is a plain number. So "-12.5" and "+1e3" stay as they are, while "=SUM(A1)", "-x" and a lone "-"
// count as formulas.
bool startsFormula(const QString &text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    static const QRegularExpression plainNumber(
        QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    return !text.isEmpty() && starters.contains(text.front()) &&
           !plainNumber.match(text).hasMatch();
}

QString csvField(const QString &cell)
{
    // A spreadsheet shows a cell that begins with an apostrophe as the text after it.
    const QString text = startsFormula(cell) ? QLatin1Char('\'') + cell : cell;
    // The check runs after the apostrophe is added, so a quoted cell keeps it inside its quotes.
    // For example, a"b becomes "a""b".
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QByteArray csvRecord(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted << csvField(f);
    // Fields are joined by commas and the record ends with CRLF, encoded as UTF-8.
    return (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

// The path is made absolute once here, so a later change of the working folder does not move the
// file that is named at commit.
CsvFile::CsvFile(const QString &path) : m_path(QFileInfo(path).absoluteFilePath()), m_file(m_path)
{
}

CsvFile::~CsvFile() = default;

bool CsvFile::open(QString *error)
{
    return m_file.open(error);
}

void CsvFile::write(const QByteArray &bytes)
{
    // Only the first failure is kept, and every write after it is skipped. EIO stands in when a
    // short write left errno at zero.
    if (m_failure == 0 && m_file.device()->write(bytes) != bytes.size())
        m_failure = errno ? errno : EIO;
}

bool CsvFile::commit(QString *error)
{
    // A file that lost bytes is reported here and is never given its name.
    if (m_failure != 0) {
        *error = QStringLiteral("The file \"%1\" could not be written: %2")
                     .arg(native(m_path), storefiles::writeFailureText(m_path, m_failure));
        return false;
    }
    // The name is given only now, and never over a file that has come by it meanwhile.
    return m_file.commit(error);
}

std::unique_ptr<CsvFile> openCsvFile(const QString &path, QString *error)
{
    auto file = std::make_unique<CsvFile>(path);
    if (!file->open(error))
        return nullptr;
    return file;
}

namespace {

// What is written of one table: its columns, and the statement's condition on its rows.
struct TableExport
{
    const TableDef *table = nullptr;
    QList<ColumnDef> columns;
    QString where; // empty, or " WHERE ..."
    QVariantList binds;
};

// With from 01/03 and to 31/03, Billl gets WHERE bdate >= ? AND bdate <= ?. A table such as
// BillLines gets WHERE Bno IN (SELECT Bno FROM Billl WHERE both conditions), with the same binds.
// Orders also has Bno, so it too keeps only rows whose Bno is a bill of the period. Without a
// valid date, every row is written.
TableExport tableExport(Store &store, const TableDef *t, const QDate &from, const QDate &to)
{
    TableExport e{t, exportedColumns(*t), QString(), {}};
    QStringList conditions;
    const bool bills = t->name == QLatin1String("Billl");
    // A bill's details and lines go with the bill: those of the bills dated in the period.
    const bool ofBills =
        !bills && t->database == Database::BillS && t->column(QStringLiteral("Bno"));
    if ((bills || ofBills) && (from.isValid() || to.isValid())) {
        const QString date = Dialect::quote(QStringLiteral("bdate"));
        if (from.isValid()) {
            conditions << date + QStringLiteral(" >= ?");
            e.binds << store.dialect().toStore(ColumnType::Date, from);
        }
        if (to.isValid()) {
            conditions << date + QStringLiteral(" <= ?");
            e.binds << store.dialect().toStore(ColumnType::Date, to);
        }
        if (ofBills) {
            const QString number = Dialect::quote(QStringLiteral("Bno"));
            conditions = QStringList{QStringLiteral("%1 IN (SELECT %1 FROM %2 WHERE %3)")
                                         .arg(number, Dialect::quote(QStringLiteral("Billl")),
                                              conditions.join(QStringLiteral(" AND ")))};
        }
    }
    if (!conditions.isEmpty())
        e.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return e;
}

bool runQuery(QSqlQuery &q, const QString &sql, const QVariantList &binds)
{
    // The rows are read once in order, so a forward-only query need not cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &b : binds)
        q.addBindValue(b);
    return q.exec();
}

// The folders mkpath would make for path, the deepest first.
QStringList missingFolders(const QString &path)
{
    QStringList missing;
    // The loop climbs from path to its parent until it reaches a folder that exists, or the root.
    // For /a/b/c where only /a exists, it gives /a/b/c, then /a/b.
    for (QDir dir(path); !dir.exists(); dir.setPath(QFileInfo(dir.absolutePath()).path())) {
        missing << dir.absolutePath();
        if (dir.isRoot())
            break;
    }
    return missing;
}

} // namespace

CsvExportResult exportCsv(Store &store, const QString &folder, const QDate &from, const QDate &to,
                          QStringList *written, QString *message, const CopyProgress &progress)
{
    written->clear();
    QList<TableExport> tables;
    for (Database which : catalogue::databases())
        for (const TableDef *t : catalogue::tables(which))
            if (t->name != QLatin1String("Settings"))
                tables << tableExport(store, t, from, to);

    const QDir dir(folder);
    // These are listed before mkpath, so a failure removes only the folders this export made,
    // deepest first so that each is empty when removed.
    const QStringList made = missingFolders(dir.absolutePath());
    if (!QDir().mkpath(dir.absolutePath())) {
        *message = QStringLiteral("The folder \"%1\" cannot be made.").arg(native(folder));
        return CsvExportResult::Refused;
    }
    // Every name is checked before anything is written, so a refusal leaves the folder as it was.
    QStringList existing;
    for (const TableExport &e : tables)
        if (storefiles::nameTaken(dir.absoluteFilePath(e.table->name + QStringLiteral(".csv"))))
            existing << e.table->name + QStringLiteral(".csv");
    if (!existing.isEmpty()) {
        *message = QStringLiteral("The folder \"%1\" already holds %2. Choose an empty folder, so "
                                  "that no earlier export is overwritten.")
                       .arg(native(dir.absolutePath()), existing.join(QStringLiteral(", ")));
        return CsvExportResult::Refused;
    }

    // Every file is named only when all are written; one not named leaves nothing behind, and
    // neither does a folder made for them.
    std::vector<std::unique_ptr<CsvFile>> files;
    // Files already named are removed and the list is cleared. The result is Failed unless one is
    // given.
    auto failed = [&](const QString &why, CsvExportResult result = CsvExportResult::Failed) {
        files.clear();
        for (const QString &done : *written)
            QFile::remove(done);
        written->clear();
        for (const QString &folderMade : made)
            QDir().rmdir(folderMade);
        *message = why;
        return result;
    };
    const CopySteps steps(progress, 1000);
    // A cancel is Refused, not Failed.
    auto stopped = [&] {
        return failed(QStringLiteral("Stopped on request; no file was written."),
                      CsvExportResult::Refused);
    };

    // The rows are counted first, so that the progress told is a share of them all.
    qint64 rows = 0;
    for (const TableExport &e : tables) {
        Connection c = store.connect(e.table->database);
        if (!c.isOpen())
            return failed(c.errorText());
        QSqlQuery q(c.database());
        if (!runQuery(q,
                      QStringLiteral("SELECT COUNT(*) FROM %1%2")
                          .arg(Dialect::quote(e.table->name), e.where),
                      e.binds) ||
            !q.next())
            return failed(QStringLiteral("The table %1 cannot be read: %2")
                              .arg(e.table->name, q.lastError().text()));
        rows += q.value(0).toLongLong();
    }
    // Writing takes the steps up to 990; naming the files, the rest.
    const std::function<bool(qint64, qint64)> rowsWritten = steps.part(0, 990);
    qint64 rowsDone = 0;
    for (const TableExport &e : tables) {
        QString error;
        std::unique_ptr<CsvFile> file =
            openCsvFile(dir.absoluteFilePath(e.table->name + QStringLiteral(".csv")), &error);
        if (!file)
            return failed(error);
        QStringList names, selected;
        for (const ColumnDef &c : e.columns) {
            names << c.name;
            selected << Dialect::quote(c.name);
        }
        file->write(csvRecord(names));
        Connection c = store.connect(e.table->database);
        if (!c.isOpen())
            return failed(c.errorText());
        QSqlQuery q(c.database());
        if (!runQuery(q,
                      QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                          .arg(selected.join(QStringLiteral(", ")), Dialect::quote(e.table->name),
                               e.where, Dialect::quote(catalogue::keyColumn())),
                      e.binds))
            return failed(QStringLiteral("The table %1 cannot be read: %2")
                              .arg(e.table->name, q.lastError().text()));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < e.columns.size(); ++i)
                fields << valueText(store.dialect(), e.columns[i], q.value(i));
            file->write(csvRecord(fields));
            // Progress and cancel are checked every thousand rows and again at each table's end,
            // so a stop is seen within a thousand rows.
            if (++rowsDone % 1000 == 0 && !rowsWritten(rowsDone, rows))
                return stopped();
        }
        files.push_back(std::move(file));
        if (!rowsWritten(rowsDone, rows))
            return stopped();
    }
    // Files are named in catalogue order. Each one named goes into written at once, so that a
    // later failure removes it again.
    for (const std::unique_ptr<CsvFile> &file : files) {
        QString error;
        if (!file->commit(&error))
            return failed(error);
        written->append(file->fileName());
    }
    // The last ten steps are reached only once every file has its name.
    steps.to(1000);
    *message = QStringLiteral("%1 files written to \"%2\".")
                   .arg(files.size())
                   .arg(native(dir.absolutePath()));
    return CsvExportResult::Written;
}

} // namespace kovrano
