// Bill numbers never collide: several programs at once each reserve and settle bills on one
// store, and every settled bill is there once, with its own number and its amount.

#include "data/billnumbers.h"
#include "data/store.h"
#include "fixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// Four workers of 250 bills each should leave exactly 1000 settled rows, numbered 1 through 1000.
constexpr int kWorkers = 4;
constexpr int kBillsEach = 250;

// Turns the number on the last stored row into the next one as text: a null (no row yet) gives
// "1", and 9 gives "10".
QString nextAfter(const QVariant &last)
{
    return QString::number(last.isNull() ? 1 : last.toLongLong() + 1);
}

// The amount of one worker's one bill: tells every bill apart.
double amountOf(int worker, int bill)
{
    // Worker 2's bill 17 gets 2017.25. Amounts stay distinct across workers only while kBillsEach
    // stays below 1000.
    return worker * 1000 + bill + 0.25;
}

// One worker program: reserves and settles its bills one after another, trying again when the
// store is busy with the others.
int runWorker(const QString &where, int worker)
{
    QString error;
    // The store address decides the kind of store: a server URL opens PostgreSQL and fills error
    // on failure, and anything else is taken as a SQLite folder.
    std::unique_ptr<Store> store =
        Store::isServerUrl(where) ? Store::postgresql(where, &error) : Store::sqlite(where);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // While other workers hold the store, each call waits up to 30000 ms instead of failing, so
    // contention alone should not end a worker.
    BusyWait wait;
    wait.milliseconds = 30000;
    store->setBusyWait(wait);
    Connection c = store->connect(Database::BillS);
    if (!c.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorText()));
        return 1;
    }
    QSqlDatabase db = c.database();
    // Each bill is reserved, then settled, before the next one is reserved, so a worker never
    // holds more than one unsettled row.
    for (int bill = 0; bill < kBillsEach; ++bill) {
        const std::optional<ReservedBill> reserved = reserveNextBill(*store, db, nextAfter, &error);
        // Settling runs only if the reservation succeeded. Either failure prints the worker and
        // bill and exits with 1, which the parent test then reports.
        if (!reserved || !settleReservedBill(*store, db, reserved->key, QDate(2026, 12, 12),
                                             amountOf(worker, bill), &error)) {
            std::fprintf(stderr, "worker %d, bill %d: %s\n", worker, bill, qPrintable(error));
            return 1;
        }
    }
    return 0;
}

} // namespace

class TestBillNumbers : public QObject
{
    Q_OBJECT
private slots:
    void numberFollowsTheLastRowAndIsReservedAtOnce();
    void programsAtOnceNeverShareANumber();
};

void TestBillNumbers::numberFollowsTheLastRowAndIsReservedAtOnce()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Row 9 is stored before row 4, so the last row differs from the row with the largest number.
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (9, '2026-12-01', 5), "
                            "(4, '2026-12-01', 7)");
    Connection c = t.store().connect(Database::BillS);
    QSqlDatabase db = c.database();
    QString error;
    const auto first = reserveNextBill(t.store(), db, nextAfter, &error);
    QVERIFY2(first, qPrintable(error));
    QCOMPARE(first->number, QString("5")); // the last stored row's, not the largest
    const auto second = reserveNextBill(t.store(), db, nextAfter, &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(second->number, QString("6")); // the first is already taken by its row
    QVERIFY2(settleReservedBill(t.store(), db, first->key, QDate(2026, 12, 12), 52.5, &error),
             qPrintable(error));
    QList<QVariantList> rows =
        t.rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key");
    // The four rows are the two inserted ones, the settled first reservation and the second
    // reservation, which is still unsettled.
    QCOMPARE(rows.size(), 4);
    // Ordered by _key, the unsettled second reservation comes last. It is checked on its own
    // because its date and amount are null.
    const QVariantList reservedOnly = rows.takeLast();
    QCOMPARE(rows, QList<QVariantList>(
                       {{9, "2026-12-01", 5.0}, {4, "2026-12-01", 7.0}, {5, "2026-12-12", 52.5}}));
    QVERIFY(reservedOnly[0].toInt() == 6 && reservedOnly[1].isNull() && reservedOnly[2].isNull());
}

void TestBillNumbers::programsAtOnceNeverShareANumber()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Each worker gets the URL or the folder, matching the choice runWorker makes with
    // isServerUrl.
    const QString where = t.store().onServer() ? t.url() : t.folder();
    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The presence of KOVRANO_BILL_WORKER makes main run this same executable as a worker
        // rather than as the test suite.
        env.insert("KOVRANO_BILL_WORKER", QString::number(w));
        env.insert("KOVRANO_BILL_STORE", where);
        p->setProcessEnvironment(env);
        // Errors a worker prints on stderr show up in this test's output.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        workers << p;
    }
    for (QProcess *p : workers) {
        // Each worker gets up to 120 s. A crash fails on exit status, and a failed bill fails on
        // exit code.
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    const QList<QVariantList> rows = t.rows(Database::BillS, "SELECT Bno, amt FROM Billl");
    QCOMPARE(rows.size(), kWorkers * kBillsEach); // none lost, none twice
    // The sets drop duplicates, so 1000 distinct numbers with a minimum of 1 and a maximum of 1000
    // means every number from 1 to 1000 was used once.
    QSet<qint64> numbers;
    QSet<double> amounts;
    for (const QVariantList &r : rows) {
        numbers << r[0].toLongLong();
        amounts << r[1].toDouble();
    }
    QCOMPARE(numbers.size(), kWorkers * kBillsEach);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), kWorkers * kBillsEach);
    // Every worker's every amount must be present, so no settled bill was overwritten by another.
    for (int w = 0; w < kWorkers; ++w)
        for (int b = 0; b < kBillsEach; ++b)
            QVERIFY2(amounts.contains(amountOf(w, b)),
                     qPrintable(QString("bill %1 of worker %2 is missing").arg(b).arg(w)));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Worker processes started by the test return runWorker's result and never run the tests.
    if (qEnvironmentVariableIsSet("KOVRANO_BILL_WORKER"))
        return runWorker(qEnvironmentVariable("KOVRANO_BILL_STORE"),
                         qEnvironmentVariableIntValue("KOVRANO_BILL_WORKER"));
    TestBillNumbers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_billnumbers.moc"
