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
        return ok ? QString::number(d, 'g', 15) : value.toString();
    }
    case ColumnType::Integer:
    case ColumnType::Text:
        break;
    }
    return value.toString();
}

} // namespace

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
    return (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

CsvFile::CsvFile(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_file(m_path + QStringLiteral(".XXXXXX"))
{
}

CsvFile::~CsvFile() = default;

bool CsvFile::open(QString *error)
{
    if (m_file.open())
        return true;
    *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                 .arg(native(m_path), m_file.errorString());
    return false;
}

void CsvFile::write(const QByteArray &bytes)
{
    if (m_file.write(bytes) != bytes.size() && m_failure.isEmpty())
        m_failure = m_file.errorString();
}

bool CsvFile::commit(QString *error)
{
    QString why = m_failure;
    if (why.isEmpty() && (!m_file.flush() || ::fsync(m_file.handle()) != 0))
        why = m_file.errorString();
    // The rename never replaces a file that has come meanwhile.
    if (why.isEmpty() && !m_file.rename(m_path))
        why = m_file.errorString();
    if (!why.isEmpty()) {
        *error = QStringLiteral("The file \"%1\" cannot be written: %2").arg(native(m_path), why);
        return false;
    }
    m_file.setAutoRemove(false);
    return true;
}

std::unique_ptr<CsvFile> openCsvFile(const QString &path, QString *error)
{
    auto file = std::make_unique<CsvFile>(path);
    if (!file->open(error))
        return nullptr;
    return file;
}

CsvExportResult exportCsv(Store &store, const QString &folder, const QDate &from, const QDate &to,
                          QStringList *written, QString *message)
{
    written->clear();
    QList<const TableDef *> tables;
    for (Database which : catalogue::databases())
        for (const TableDef *t : catalogue::tables(which))
            if (t->name != QLatin1String("Settings"))
                tables << t;

    const QDir dir(folder);
    if (!QDir().mkpath(dir.absolutePath())) {
        *message = QStringLiteral("The folder \"%1\" cannot be made.").arg(native(folder));
        return CsvExportResult::Refused;
    }
    QStringList existing;
    for (const TableDef *t : tables)
        if (QFile::exists(dir.absoluteFilePath(t->name + QStringLiteral(".csv"))))
            existing << t->name + QStringLiteral(".csv");
    if (!existing.isEmpty()) {
        *message = QStringLiteral("The folder \"%1\" already holds %2. Choose an empty folder, so "
                                  "that no earlier export is overwritten.")
                       .arg(native(dir.absolutePath()), existing.join(QStringLiteral(", ")));
        return CsvExportResult::Refused;
    }

    // Every file is named only when all are written; one not named leaves nothing behind.
    std::vector<std::unique_ptr<CsvFile>> files;
    auto failed = [&](const QString &why) {
        files.clear();
        *message = why;
        return CsvExportResult::Failed;
    };
    for (const TableDef *t : tables) {
        QString error;
        std::unique_ptr<CsvFile> file =
            openCsvFile(dir.absoluteFilePath(t->name + QStringLiteral(".csv")), &error);
        if (!file)
            return failed(error);
        const QList<ColumnDef> columns = exportedColumns(*t);
        QStringList names, selected;
        for (const ColumnDef &c : columns) {
            names << c.name;
            selected << Dialect::quote(c.name);
        }
        file->write(csvRecord(names));

        QStringList conditions;
        QVariantList binds;
        const bool bills = t->name == QLatin1String("Billl");
        // A bill's details and lines go with the bill: those of the bills dated in the period.
        const bool ofBills =
            !bills && t->database == Database::BillS && t->column(QStringLiteral("Bno"));
        if ((bills || ofBills) && (from.isValid() || to.isValid())) {
            const QString date = Dialect::quote(QStringLiteral("bdate"));
            if (from.isValid()) {
                conditions << date + QStringLiteral(" >= ?");
                binds << store.dialect().toStore(ColumnType::Date, from);
            }
            if (to.isValid()) {
                conditions << date + QStringLiteral(" <= ?");
                binds << store.dialect().toStore(ColumnType::Date, to);
            }
            if (ofBills) {
                const QString number = Dialect::quote(QStringLiteral("Bno"));
                conditions = QStringList{QStringLiteral("%1 IN (SELECT %1 FROM %2 WHERE %3)")
                                             .arg(number, Dialect::quote(QStringLiteral("Billl")),
                                                  conditions.join(QStringLiteral(" AND ")))};
            }
        }
        Connection c = store.connect(t->database);
        if (!c.isOpen())
            return failed(c.errorText());
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                      .arg(selected.join(QStringLiteral(", ")), Dialect::quote(t->name),
                           conditions.isEmpty() ? QString()
                                                : QStringLiteral(" WHERE ") +
                                                      conditions.join(QStringLiteral(" AND ")),
                           Dialect::quote(catalogue::keyColumn())));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            return failed(QStringLiteral("The table %1 cannot be read: %2")
                              .arg(t->name, q.lastError().text()));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < columns.size(); ++i)
                fields << valueText(store.dialect(), columns[i], q.value(i));
            file->write(csvRecord(fields));
        }
        files.push_back(std::move(file));
    }
    for (const std::unique_ptr<CsvFile> &file : files) {
        QString error;
        if (!file->commit(&error)) {
            for (const QString &done : *written)
                QFile::remove(done);
            written->clear();
            return failed(error);
        }
        written->append(file->fileName());
    }
    *message = QStringLiteral("%1 files written to \"%2\".")
                   .arg(files.size())
                   .arg(native(dir.absolutePath()));
    return CsvExportResult::Written;
}

} // namespace kovrano
