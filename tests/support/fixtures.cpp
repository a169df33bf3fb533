/*
 * Test support that runs each suite against either SQLite in a temporary directory or a PostgreSQL
 * server, chosen by KOVRANO_TEST_STORE, with the server's address in KOVRANO_TEST_DATABASE.
 * TempStore gives every test a fresh store; on the server that store is a database with its own
 * name, made and dropped through the server's own database. TempStore::rows is the way all fixture
 * SQL goes in: for the server it rewrites the SQLite-style text first, swapping the date
 * expressions and quoting catalogue names. The trigger helpers build the same trigger for both
 * stores, and the free helpers set up fault cases, roll a schema back to an older version and read
 * a store's files.
 */
#include "fixtures.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace kovrano::test {

namespace {

// The server's own database, on which the test databases are made and dropped.
bool onServerDatabase(const QString &statement, QString *error)
{
    QString urlError;
    // CREATE and DROP DATABASE cannot run inside the database they name, so they go through the
    // base URL's database.
    std::unique_ptr<Store> server =
        Store::postgresql(qEnvironmentVariable("KOVRANO_TEST_DATABASE"), &urlError);
    if (!server) {
        *error = urlError;
        return false;
    }
    Connection c = server->connect(Database::Login); // no schema is needed for this
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlQuery q(c.database());
    if (!q.exec(statement)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// The PostgreSQL variant of a suite without a server to run on has nothing to test.
struct SkipWithoutServer
{
    // Runs during static initialisation, so the process stops before any test starts; 77 is the
    // exit status that harnesses such as Automake's and CTest's SKIP_RETURN_CODE count as a skip.
    SkipWithoutServer()
    {
        if (qEnvironmentVariable("KOVRANO_TEST_STORE") == QLatin1String("postgresql") &&
            qEnvironmentVariableIsEmpty("KOVRANO_TEST_DATABASE")) {
            std::fprintf(stderr, "No PostgreSQL server: KOVRANO_TEST_DATABASE is not set.\n");
            std::exit(77);
        }
    }
} skipWithoutServer;

} // namespace

bool testsOnServer()
{
    return qEnvironmentVariable("KOVRANO_TEST_STORE") == QLatin1String("postgresql");
}

TempStore::TempStore()
{
    // Settings written by a test never reach the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    if (testsOnServer()) {
        // The process id keeps parallel test processes apart, and the counter keeps stores within
        // one process apart: pid 4242's second store is kovrano_test_4242_2.
        static int counter = 0;
        m_serverDatabase = QStringLiteral("kovrano_test_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(++counter);
        const QString base = qEnvironmentVariable("KOVRANO_TEST_DATABASE");
        // Only the database name after the last slash is replaced, so ".../main" becomes
        // ".../kovrano_test_4242_2". A base without a slash gives lastIndexOf -1, left(0) is
        // empty, and the URL is the bare name.
        m_url = base.left(base.lastIndexOf(QLatin1Char('/')) + 1) + m_serverDatabase;
        if (!onServerDatabase(QStringLiteral("CREATE DATABASE %1").arg(m_serverDatabase),
                              &m_error)) {
            qFatal("the test database cannot be made: %s", qPrintable(m_error));
        }
        m_store = Store::postgresql(m_url, &m_error);
    } else {
        m_store = Store::sqlite(m_dir.path());
    }
    // m_ok is false when the store could not be built or opened, and m_error then says why.
    m_ok = m_store && m_store->open(&m_error);
}

TempStore::~TempStore()
{
    // The store and its connections go first, and FORCE ends any session still open, so the drop
    // is not refused. A failed drop only warns and leaves the database on the server.
    m_store.reset();
    if (!m_serverDatabase.isEmpty()) {
        QString error;
        if (!onServerDatabase(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase),
                &error))
            qWarning("the test database %s stays: %s", qPrintable(m_serverDatabase),
                     qPrintable(error));
    }
}

// Runs through rows and discards the result, so any failure is just as fatal here.
void TempStore::exec(Database db, const QString &sql, const QVariantList &binds)
{
    rows(db, sql, binds);
}

// Data rows for a data-driven test: the first column is the key that setBillNumberFault matches,
// and the second is text expected in the reported error.
void addBillNumberFaultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::newRow("table gone") << "table gone"
                                << "no table Billl";
    QTest::newRow("read-only") << "read-only"
                               << "cannot be written";
}

void setBillNumberFault(TempStore &t, const QString &fault, bool on)
{
    // Any fault other than "table gone" toggles read-only. Calling once with on true and once with
    // false undoes the change.
    if (fault == "table gone")
        t.exec(Database::BillS, on ? R"(ALTER TABLE "Billl" RENAME TO "BilllAway")"
                                   : R"(ALTER TABLE "BilllAway" RENAME TO "Billl")");
    else
        t.store().setReadOnly(on);
}

void makeOlderVersion(Store &store, int version)
{
    // Rolls a freshly made store back to the given schema version in each database. Failing
    // statements are fatal.
    for (Database db : catalogue::databases()) {
        Connection c = store.connect(db);
        QSqlQuery q(c.database());
        // The tables that came later go, their indexes with them.
        QStringList here;
        const QList<const TableDef *> tables = catalogue::tables(db);
        // Tables go in reverse catalogue order, and only those with since above the version. For
        // version 3, tables from 4 onward go, and so does the Billl_Bno index.
        for (auto t = tables.crbegin(); t != tables.crend(); ++t)
            if ((*t)->since > version)
                here << QStringLiteral(R"(DROP TABLE "%1")").arg((*t)->name);
        if (db == Database::BillS && version < 4)
            here << QStringLiteral(R"(DROP INDEX "Billl_Bno")");
        // No WHERE clause: every row of _meta gets the version.
        here << QStringLiteral(R"(UPDATE "_meta" SET "Value" = '%1')").arg(version);
        for (const QString &statement : here)
            if (!q.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    }
}

void TempStore::addTriggerBody(Database db, const QString &name, const QString &when,
                               const QString &table, const QString &sqliteBody,
                               const QString &serverBody)
{
    // SQLite takes the body inline. PostgreSQL needs a plpgsql function named like the trigger,
    // plus a row-level trigger that calls it.
    if (!m_store->onServer()) {
        exec(db, QStringLiteral("CREATE TRIGGER %1 %2 ON %3 BEGIN %4; END")
                     .arg(name, when, table, sqliteBody));
        return;
    }
    exec(db, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN %2; RETURN NULL; END $$")
                 .arg(name, serverBody));
    exec(db, QStringLiteral("CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                 .arg(name, when, table));
}

void TempStore::addTrigger(Database db, const QString &name, const QString &when,
                           const QString &table, const QString &statement)
{
    // For statements that read the same in both dialects.
    addTriggerBody(db, name, when, table, statement, statement);
}

void TempStore::addRefusal(Database db, const QString &name, const QString &when,
                           const QString &table, const QString &why)
{
    // Either form makes the firing statement fail with why in its error text.
    addTriggerBody(db, name, when, table, QStringLiteral("SELECT RAISE(FAIL, '%1')").arg(why),
                   QStringLiteral("RAISE EXCEPTION '%1'").arg(why));
}

void TempStore::dropTrigger(Database db, const QString &name, const QString &table)
{
    // A SQLite trigger is dropped by name alone. On the server the trigger must go before its
    // function, since the function cannot be dropped while the trigger uses it.
    if (!m_store->onServer()) {
        exec(db, QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    exec(db, QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    exec(db, QStringLiteral("DROP FUNCTION %1()").arg(name));
}

namespace {

// The tests write names as the design does (Billl, Cust_ID); PostgreSQL folds unquoted names to
// lower case, so on the server every name of the catalogue outside a text literal is quoted.
QString quoteCatalogueNames(const QString &sql)
{
    // Built once, lower-cased, from every table and column name in the catalogue plus the key
    // column and Expr1000. Only words in this set get quoted.
    static const QSet<QString> names = [] {
        QSet<QString> out{catalogue::keyColumn().toLower(), QStringLiteral("expr1000")};
        for (Database db : catalogue::databases()) {
            for (const TableDef *t : catalogue::tables(db)) {
                out << t->name.toLower();
                for (const ColumnDef &c : t->columns)
                    out << c.name.toLower();
            }
        }
        return out;
    }();
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QString out;
    bool inText = false;
    bool inName = false;
    // Text between single quotes and names already in double quotes are copied as they are. A
    // doubled '' flips inText twice, so the scan stays in step.
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (!inName && c == QLatin1Char('\'')) {
            inText = !inText;
        } else if (!inText && c == QLatin1Char('"')) {
            inName = !inName;
        } else if (!inText && !inName && (c.isLetter() || c == QLatin1Char('_'))) {
            // Because the character at i is a letter or underscore, the match begins at i and
            // takes the whole word.
            const QString token = word.match(sql, i).captured(0);
            if (!token.isEmpty()) {
                const TableDef *table = catalogue::table(token);
                QString canonical = token;
                if (table) {
                    canonical = table->name;
                } else {
                    // Id of Emp and ID of Food: a name written as the design writes it stays.
                    QString exact, folded;
                    for (Database db : catalogue::databases())
                        for (const TableDef *t : catalogue::tables(db))
                            if (const ColumnDef *col = t->column(token)) {
                                if (col->name == token)
                                    exact = token;
                                else if (folded.isEmpty())
                                    folded = col->name;
                            }
                    canonical = exact.isEmpty() ? folded : exact;
                    for (const QString &own : {catalogue::keyColumn(), QStringLiteral("Expr1000")})
                        if (token.compare(own, Qt::CaseInsensitive) == 0)
                            canonical = own;
                }
                // Words outside the set, such as SELECT or WHERE, are copied unchanged, even when
                // canonical came out empty. So "FROM Billl WHERE x = 'Billl'" quotes only the
                // first Billl.
                out += names.contains(token.toLower()) ? Dialect::quote(canonical) : token;
                i += token.size();
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QList<QVariantList> TempStore::rows(Database db, const QString &rawSql, const QVariantList &binds)
{
    QString sql = rawSql;
    if (m_store->onServer()) {
        // Today and tomorrow as the server says them.
        sql.replace(QStringLiteral("date('now','localtime','+1 day')"),
                    QStringLiteral("CURRENT_DATE + 1"));
        sql.replace(QStringLiteral("date('now','localtime')"), QStringLiteral("CURRENT_DATE"));
        // Quoting runs after the date swaps, and both happen only on the server.
        sql = quoteCatalogueNames(sql);
    }
    Connection c = m_store->connect(db);
    QList<QVariantList> out;
    {
        // The query sits in its own block so it is destroyed while c still holds the connection.
        QSqlQuery q(c.database());
        // Statements without values run as they are: PostgreSQL prepares no ALTER or CREATE.
        const bool prepared = binds.isEmpty() || q.prepare(sql);
        if (!prepared)
            qFatal("fixture SQL failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (binds.isEmpty() ? !q.exec(sql) : !q.exec())
            qFatal("fixture SQL failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        // isSelect is false for statements that return no rows, and out then stays empty.
        while (q.isSelect() && q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i) {
                // Dates as SQLite keeps them, so that a test compares the same on both.
                const QVariant v = q.value(i);
                // Non-null dates become ISO text such as YYYY-MM-DD, the form SQLite stores; null
                // dates stay null.
                row << (v.typeId() == QMetaType::QDate && !v.isNull()
                            ? QVariant(v.toDate().toString(Qt::ISODate))
                            : v);
            }
            out << row;
        }
    }
    return out;
}

QVariant TempStore::scalar(Database db, const QString &sql, const QVariantList &binds)
{
    const QList<QVariantList> r = rows(db, sql, binds);
    // A null QVariant when there is no row or the first row has no column.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

FlowFixture::FlowFixture()
{
    // Uses members that are built before the body runs; the flow keeps hold of them through these
    // arguments.
    flow = std::make_unique<ScreenFlow>(dialogs, clock, data.store(), settings);
}

FlowFixture::~FlowFixture()
{
    // The flow goes before settling, so objects it scheduled with deleteLater are deleted while
    // the other members still exist.
    flow.reset();
    settle();
}

void FlowFixture::settle()
{
    // processEvents alone does not carry out deferred deletions, so they are sent explicitly
    // first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QByteArray storeFileBytes(const QString &folder)
{
    QByteArray all;
    // Only files directly in the folder, hidden ones included, in the iterator's order. Files that
    // cannot be opened are skipped, and an empty folder gives an empty array.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace kovrano::test
