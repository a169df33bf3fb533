#include "csvexport.h"

#include "datetext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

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

    // Each file is written whole under another name, readable by its owner only from its first
    // byte (the rows hold customers' addresses and phones), and named only when all are written.
    // A file not named is removed with its object.
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    auto failed = [&](const QString &why) {
        files.clear();
        *message = why;
        return CsvExportResult::Failed;
    };
    for (const TableDef *t : tables) {
        const QString name = dir.absoluteFilePath(t->name + QStringLiteral(".csv"));
        auto file = std::make_unique<QTemporaryFile>(name + QStringLiteral(".XXXXXX"));
        if (!file->open())
            return failed(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(native(name), file->errorString()));
        const QList<ColumnDef> columns = exportedColumns(*t);
        QStringList names, selected;
        for (const ColumnDef &c : columns) {
            names << csvField(c.name);
            selected << Dialect::quote(c.name);
        }
        file->write((names.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());

        QStringList conditions;
        QVariantList binds;
        if (t->name == QLatin1String("Billl")) {
            const QString date = Dialect::quote(QStringLiteral("bdate"));
            if (from.isValid()) {
                conditions << date + QStringLiteral(" >= ?");
                binds << store.dialect().toStore(ColumnType::Date, from);
            }
            if (to.isValid()) {
                conditions << date + QStringLiteral(" <= ?");
                binds << store.dialect().toStore(ColumnType::Date, to);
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
                fields << csvField(valueText(store.dialect(), columns[i], q.value(i)));
            file->write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
        }
        if (!file->flush() || ::fsync(file->handle()) != 0 || file->error() != QFileDevice::NoError)
            return failed(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(native(name), file->errorString()));
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const QString name = dir.absoluteFilePath(tables[int(i)]->name + QStringLiteral(".csv"));
        // The rename never replaces a file that has come meanwhile.
        if (!files[i]->rename(name)) {
            const QString why = QStringLiteral("The file \"%1\" cannot be written: %2")
                                    .arg(native(name), files[i]->errorString());
            for (const QString &done : *written)
                QFile::remove(done);
            written->clear();
            return failed(why);
        }
        files[i]->setAutoRemove(false);
        written->append(name);
    }
    *message = QStringLiteral("%1 files written to \"%2\".")
                   .arg(files.size())
                   .arg(native(dir.absolutePath()));
    return CsvExportResult::Written;
}

} // namespace kovrano
