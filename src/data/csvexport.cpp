#include "csvexport.h"

#include "datetext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace kovrano {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The columns written for a table: all of the design's but a password.
QList<ColumnDef> exportedColumns(const TableDef &table)
{
    QList<ColumnDef> columns;
    for (const ColumnDef &c : table.columns)
        if (!(table.name == QLatin1String("Log") && c.name == QLatin1String("Password")))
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

QString csvField(const QString &text)
{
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

std::unique_ptr<QSaveFile> openCsvFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                     .arg(native(path), file->errorString());
        return nullptr;
    }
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

    // Each file is written whole under another name and named only when all are written.
    std::vector<std::unique_ptr<QSaveFile>> files;
    auto failed = [&](const QString &why) {
        for (auto &f : files)
            f->cancelWriting();
        *message = why;
        return CsvExportResult::Failed;
    };
    for (const TableDef *t : tables) {
        QString error;
        std::unique_ptr<QSaveFile> file =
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
        if (file->error() != QFileDevice::NoError)
            return failed(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(native(file->fileName()), file->errorString()));
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            const QString why = QStringLiteral("The file \"%1\" cannot be written: %2")
                                    .arg(native(files[i]->fileName()), files[i]->errorString());
            for (size_t j = 0; j < i; ++j)
                QFile::remove(files[j]->fileName());
            for (size_t j = i + 1; j < files.size(); ++j)
                files[j]->cancelWriting();
            *message = why;
            return CsvExportResult::Failed;
        }
        written->append(files[i]->fileName());
    }
    *message = QStringLiteral("%1 files written to \"%2\".")
                   .arg(files.size())
                   .arg(native(dir.absolutePath()));
    return CsvExportResult::Written;
}

} // namespace kovrano
