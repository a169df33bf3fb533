/*
 * Starts the built kovrano binary as a child process with its own configuration folder, feeds it
 * input, and collects its exit code and output. It also opens SQLite stores directly to run
 * statements or dump their rows. runKovrano stands alone. The folder form of execInStore opens a
 * store and hands it to the open-store form, and storeDump reads every table the catalogue lists
 * for each database.
 */
#include "kovranoprocess.h"

#include "data/catalogue.h"
#include "data/store.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kovrano::test {

QString kovranoExecutable()
{
    // The binary's folder comes only from KOVRANO_TEST_BINARY_DIR; with that variable unset the
    // path is just "/kovrano".
    return qEnvironmentVariable("KOVRANO_TEST_BINARY_DIR") + QStringLiteral("/kovrano");
}

CommandRun runKovrano(const QStringList &arguments, const QString &configHome,
                      const QByteArray &input, const QMap<QString, QString> &environment)
{
    QProcess process;
    QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    own.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Both store variables are removed first, so the child sees only the values the caller passes
    // in environment, which the loop below adds back.
    own.remove(QStringLiteral("KOVRANO_DATA_DIR"));
    own.remove(QStringLiteral("KOVRANO_DATABASE"));
    for (auto i = environment.begin(); i != environment.end(); ++i)
        own.insert(i.key(), i.value());
    process.setProcessEnvironment(own);
    process.setProgram(kovranoExecutable());
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted())
        return {};
    // Closing the write channel after the input lets a command that reads standard input see its
    // end instead of waiting for more.
    process.write(input);
    process.closeWriteChannel();
    // Failing to start, running past 60 seconds, or crashing all give the default CommandRun: exit
    // code -1 with empty output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

void execInStore(const QString &folder, Database db, const QString &sql, const QVariantList &binds)
{
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        qFatal("store: %s", qPrintable(error));
    execInStore(*store, db, sql, binds);
}

void execInStore(Store &store, Database db, const QString &sql, const QVariantList &binds)
{
    Connection c = store.connect(db);
    QSqlQuery q(c.database());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QString storeDump(const QString &folder)
{
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        return QStringLiteral("unopenable: ") + error;
    QString dump;
    for (Database which : catalogue::databases()) {
        Connection c = store->connect(which);
        for (const TableDef *table : catalogue::tables(which)) {
            QSqlQuery q(c.database());
            // Rows come in key-column order, so two dumps of the same data compare line by line; a
            // row with values 1 and x gives "name:1|x". A result beginning "unopenable:" or
            // "unreadable:" can never equal a dump made of rows.
            if (!q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"%2\"")
                            .arg(table->name, catalogue::keyColumn())))
                return QStringLiteral("unreadable: ") + q.lastError().text();
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                dump += table->name + QLatin1Char(':') + values.join(QLatin1Char('|')) +
                        QLatin1Char('\n');
            }
        }
    }
    return dump;
}

} // namespace kovrano::test
