// Bill numbers never collide: several programs at once each open, settle and close bills on one
// store, as terminals do, and every settled bill is there once, with its own number and its
// amount.

#include "billing/billbook.h"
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

// A bill as the bill screen hands it over, with its date and net total only.
BillRecord billOf(const QString &date, const QString &amount)
{
    BillRecord b;
    b.date = date;
    b.amount = b.net = amount;
    return b;
}

constexpr int kWorkers = 4;
constexpr int kBillsEach = 250;

// The amount of one worker's one bill: tells every bill apart.
double amountOf(int worker, int bill)
{
    return worker * 1000 + bill + 0.25;
}

// One worker program: opens, settles and closes its bills one after another, waiting while the
// store is busy with the others.
int runWorker(const QString &where, int worker)
{
    QString error;
    std::unique_ptr<Store> store =
        Store::isServerUrl(where) ? Store::postgresql(where, &error) : Store::sqlite(where);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    BusyWait wait;
    wait.milliseconds = 30000;
    store->setBusyWait(wait);
    for (int bill = 0; bill < kBillsEach; ++bill) {
        BillBook book(*store);
        if (!book.open(&error)) {
            std::fprintf(stderr, "worker %d, bill %d: %s\n", worker, bill, qPrintable(error));
            return 1;
        }
        const BillBook::Settled settled =
            book.settle(billOf("12/12/2026", QString::number(amountOf(worker, bill), 'f', 2)));
        if (settled.outcome != BillBook::Outcome::Stored) {
            std::fprintf(stderr, "worker %d, bill %d: %s\n", worker, bill,
                         qPrintable(settled.message));
            return 1;
        }
        book.close();
    }
    return 0;
}

} // namespace

class TestBillNumbers : public QObject
{
    Q_OBJECT
private slots:
    void programsAtOnceNeverShareANumber_data();
    void programsAtOnceNeverShareANumber();
};

void TestBillNumbers::programsAtOnceNeverShareANumber_data()
{
    QTest::addColumn<QString>("isolation"); // the server's default for new transactions
    QTest::newRow("store's default") << "";
    QTest::newRow("server defaults to repeatable read") << "repeatable read";
}

void TestBillNumbers::programsAtOnceNeverShareANumber()
{
    QFETCH(QString, isolation);
    if (!isolation.isEmpty() && !testsOnServer())
        QSKIP("a default of the server");
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    if (!isolation.isEmpty()) // as a database administrator may set it, for every new session
        t.exec(Database::BillS,
               QString("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET "
                       "default_transaction_isolation = %L', current_database(), '%1'); END $$")
                   .arg(isolation));
    const QString where = t.store().onServer() ? t.url() : t.folder();
    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KOVRANO_BILL_WORKER", QString::number(w));
        env.insert("KOVRANO_BILL_STORE", where);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        workers << p;
    }
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    const QList<QVariantList> rows = t.rows(Database::BillS, "SELECT Bno, amt FROM Billl");
    QCOMPARE(rows.size(), kWorkers * kBillsEach); // none lost, none twice
    QSet<qint64> numbers;
    QSet<double> amounts;
    for (const QVariantList &r : rows) {
        numbers << r[0].toLongLong();
        amounts << r[1].toDouble();
    }
    QCOMPARE(numbers.size(), kWorkers * kBillsEach);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), kWorkers * kBillsEach);
    for (int w = 0; w < kWorkers; ++w)
        for (int b = 0; b < kBillsEach; ++b)
            QVERIFY2(amounts.contains(amountOf(w, b)),
                     qPrintable(QString("bill %1 of worker %2 is missing").arg(b).arg(w)));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KOVRANO_BILL_WORKER"))
        return runWorker(qEnvironmentVariable("KOVRANO_BILL_STORE"),
                         qEnvironmentVariableIntValue("KOVRANO_BILL_WORKER"));
    TestBillNumbers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_billnumbers.moc"
