// The store on a database server: what the operator is told when the server cannot be reached,
// refuses the user or drops the connection, and that the password is never shown, logged or
// passed on a command line.

#include "data/recordsource.h"
#include "data/sampledata.h"
#include "data/store.h"
#include "fixtures.h"
#include "kovranoprocess.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cctype>

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {
const char kSecret[] = "Sesame-4817";
} // namespace

class TestServerStore : public QObject
{
    Q_OBJECT
private slots:
    void refusedAddressesNeverRepeatThePassword_data();
    void refusedAddressesNeverRepeatThePassword();
    void unreachableServerIsNamedByHostAndPort();
    void wrongPasswordIsToldWithoutIt();
    void programNeverShowsThePassword();
    void lostConnectionIsToldAndTheNextTryStores();
    void aDeadServerIsFoundWithinSeconds();
    void messagesNameTheWholeStore();
    void aMissingRightIsNamed();
};

void TestServerStore::refusedAddressesNeverRepeatThePassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("told");
    QTest::newRow("password in the address")
        << QString("postgresql://asha:%1@db.example:5432/kovrano").arg(kSecret) << "PGPASSWORD";
    QTest::newRow("password without a user")
        << QString("postgresql://:%1@db.example/kovrano").arg(kSecret) << "PGPASSWORD";
    QTest::newRow("no database") << "postgresql://asha@db.example:5432/"
                                 << "postgresql://USER@HOST:PORT/DBNAME";
    QTest::newRow("not an address") << "postgresql://[broken"
                                    << "postgresql://USER@HOST:PORT/DBNAME";
}

void TestServerStore::refusedAddressesNeverRepeatThePassword()
{
    QFETCH(QString, url);
    QFETCH(QString, told);
    QString error;
    QVERIFY(!Store::postgresql(url, &error));
    QVERIFY2(error.contains(told), qPrintable(error));
    QVERIFY2(!error.contains(kSecret), qPrintable(error));
}

void TestServerStore::unreachableServerIsNamedByHostAndPort()
{
    const QByteArray right = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", kSecret);
    QString error;
    std::unique_ptr<Store> store =
        Store::postgresql("postgresql://asha@127.0.0.1:1/kovrano", &error);
    QVERIFY2(store, qPrintable(error));
    const bool opened = store->open(&error);
    qputenv("PGPASSWORD", right);
    QVERIFY(!opened);
    QVERIFY2(error.contains("127.0.0.1:1") && error.contains("cannot be reached"),
             qPrintable(error));
    QVERIFY2(!error.contains(kSecret), qPrintable(error));
}

void TestServerStore::wrongPasswordIsToldWithoutIt()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QByteArray right = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", kSecret);
    QString error;
    std::unique_ptr<Store> store = Store::postgresql(t.url(), &error);
    const bool opened = store->open(&error);
    qputenv("PGPASSWORD", right);
    QVERIFY(!opened);
    QVERIFY2(error.contains("password is missing or wrong") && error.contains("PGPASSWORD"),
             qPrintable(error));
    QVERIFY2(!error.contains(kSecret), qPrintable(error));
}

// The program itself, refusing an address with a password and failing to log in with a wrong
// one: neither its output nor its arguments ever hold the password it was given.
void TestServerStore::programNeverShowsThePassword()
{
    const QString program = kovranoExecutable();
    if (!QFileInfo::exists(program))
        QSKIP("the program is not built");
    const QString server = testsOnServer() ? qEnvironmentVariable("KOVRANO_TEST_DATABASE")
                                           : QString("postgresql://asha@127.0.0.1:1/kovrano");
    QString withPassword = server;
    withPassword.replace("://kovrano@", QString("://kovrano:%1@").arg(kSecret));
    withPassword.replace("://asha@", QString("://asha:%1@").arg(kSecret));
    const QList<std::pair<QStringList, QByteArray>> runs = {
        {{"--database", withPassword, "tables", "list"}, QByteArray()},
        {{"--database", server, "tables", "list"}, QByteArray(kSecret)},
    };
    for (const auto &[arguments, password] : runs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            env.insert("PGPASSWORD", QString::fromLatin1(password));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitCode() != 0, said.constData());
        QVERIFY2(!said.contains(kSecret), said.constData());
        QVERIFY2(said.contains("PGPASSWORD") || said.contains("cannot be reached"),
                 said.constData());
    }
}

void TestServerStore::lostConnectionIsToldAndTheNextTryStores()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QLineEdit id, items, price;
    rs.bind(&id, "ID");
    rs.bind(&items, "Items");
    rs.bind(&price, "Price");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    QVERIFY(rs.addNew());
    id.setText("7");
    items.setText("Tea");
    price.setText("12");
    // The server drops every connection of this database but the one that asks.
    t.exec(Database::Table, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "datname = current_database() AND pid <> pg_backend_pid()");
    QVERIFY(!rs.update());
    const QString told = rs.lastError();
    QVERIFY2(told.contains("cannot be reached") && told.contains("127.0.0.1:"), qPrintable(told));
    QCOMPARE(items.text(), QString("Tea"));            // nothing typed is lost
    QVERIFY2(rs.update(), qPrintable(rs.lastError())); // the next try connects afresh
    QCOMPARE(t.scalar(Database::Table, "SELECT Items FROM Food WHERE ID = 7").toString(),
             QString("Tea"));
}

// A server gone without a word (a pulled cable) is found by the connection's own socket: idle,
// it is probed after 5 seconds and dropped after 3 unanswered probes 2 seconds apart; data left
// unacknowledged for 10 seconds drops it too. Without these the system waits for two hours.
void TestServerStore::aDeadServerIsFoundWithinSeconds()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Connection c = t.store().connect(Database::BillS);
    QVERIFY2(c.isOpen(), qPrintable(c.errorText()));
    // The client library that the driver loaded tells the connection's socket.
    void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(library);
    using SocketOf = int (*)(const void *);
    const auto socketOf = reinterpret_cast<SocketOf>(dlsym(library, "PQsocket"));
    QVERIFY(socketOf);
    const QVariant handle = c.database().driver()->handle();
    const int fd = socketOf(*static_cast<void *const *>(handle.data()));
    dlclose(library);
    QVERIFY(fd >= 0);
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        return getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
    };
    QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), 5);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 2);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
    QCOMPARE(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 10000);
}

// A message about the whole store names where it is: its folder, or its database on the server.
void TestServerStore::messagesNameTheWholeStore()
{
    TempStore t;
    QString message;
    QCOMPARE(fillSampleData(t.store(), sampleRestaurantHeader(), &message),
             SampleDataResult::Filled);
    const QString place = t.store().place();
    QVERIFY(!place.isEmpty());
    QVERIFY2(message.contains(QString("\"%1\"").arg(place)), qPrintable(message));
    QCOMPARE(place.startsWith("postgresql://"), testsOnServer());
}

// A user the store's schemas were not granted to is told which right it lacks and on what, not
// that the store has lost a table.
void TestServerStore::aMissingRightIsNamed()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QString role =
        QStringLiteral("kovrano_rights_%1").arg(QCoreApplication::applicationPid());
    const QByteArray password = qgetenv("PGPASSWORD");
    // The password is the test server's own, of letters and digits only.
    for (char c : password)
        QVERIFY(std::isalnum(static_cast<unsigned char>(c)));
    // Straight to the server: the fixture's own statements name the store's columns.
    auto server = [&](const QString &sql) {
        Connection c = t.store().connect(Database::Login);
        QSqlQuery q(c.database());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    };
    server(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, QString(password)));
    auto asRole = [&](QString *error) {
        QString url = t.url();
        url.replace(QRegularExpression("//[^@]*@"), QStringLiteral("//%1@").arg(role));
        std::unique_ptr<Store> store = Store::postgresql(url, error);
        return store && store->open(error);
    };
    QString error;
    const bool opened = asRole(&error);
    bool granted = false;
    QString afterSchema;
    if (!opened) {
        server(QStringLiteral("GRANT USAGE ON SCHEMA login TO %1").arg(role));
        granted = !asRole(&afterSchema);
        server(QStringLiteral("REVOKE USAGE ON SCHEMA login FROM %1").arg(role));
    }
    server(QStringLiteral("DROP ROLE %1").arg(role));
    QVERIFY(!opened);
    QVERIFY2(
        error.contains(
            QStringLiteral("The user \"%1\" lacks the right USAGE on SCHEMA login").arg(role)) &&
            !error.contains("has no table"),
        qPrintable(error));
    QVERIFY(granted);
    QVERIFY2(afterSchema.contains("lacks the right SELECT on TABLE \"login\".\"") &&
                 afterSchema.contains("42501"),
             qPrintable(afterSchema));
}

QTEST_MAIN(TestServerStore)
#include "tst_serverstore.moc"
