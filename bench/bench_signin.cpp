// A sign-in with a user name that has an account and one that has none, both with a wrong
// password: the time taken must not tell which names exist.

#include "data/accountstore.h"
#include "data/passwordhash.h"
#include "filledstore.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

// One account, asha, with a hash at today's cost.
void fillAccount(Store &store, int)
{
    Connection c = store.connect(Database::Login);
    QSqlQuery q(c.database());
    if (!q.prepare(R"(INSERT INTO "Log" ("Name", "Username", "Password") VALUES (?, ?, ?))"))
        qFatal("cannot prepare the account");
    q.addBindValue(QStringLiteral("Asha"));
    q.addBindValue(QStringLiteral("asha"));
    q.addBindValue(hashPassword(QStringLiteral("Velmora1")));
    if (!q.exec())
        qFatal("cannot add the account");
}

// Arg 1: the name has an account; 0: it has none.
void BM_WrongSignIn(benchmark::State &state)
{
    Store &store = *bench::filledStore<fillAccount>(1).store;
    const QString name = state.range(0) ? QStringLiteral("asha") : QStringLiteral("nobody");
    AccountStore accounts(store);
    for (auto _ : state) {
        QString error;
        const std::optional<bool> match = accounts.signIn(name, QStringLiteral("wrong"), &error);
        if (!match || *match)
            state.SkipWithError("the sign-in did not fail as it should");
    }
}
BENCHMARK(BM_WrongSignIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv,
        {{"signin_known_vs_unknown_name", "BM_WrongSignIn/1", "BM_WrongSignIn/0", 1.5},
         {"signin_unknown_vs_known_name", "BM_WrongSignIn/0", "BM_WrongSignIn/1", 1.5}});
}
