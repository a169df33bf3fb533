#pragma once
// Shared fixtures: a store in a fresh temporary folder, and the whole screen flow over it with
// the scripted dialogs and a fixed clock.

#include "app/screenflow.h"
#include "core/clock.h"
#include "core/machinesettings.h"
#include "data/store.h"
#include "scripteddialogs.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace kovrano::test {

// Which store the suites run on: SQLite files in a temporary folder, or, when the test runs as
// its PostgreSQL variant (KOVRANO_TEST_STORE=postgresql), a fresh database on the server that
// KOVRANO_TEST_DATABASE names, dropped again at the end.
bool testsOnServer();

class TempStore
{
public:
    TempStore();
    ~TempStore();
    Store &store() { return *m_store; }
    // The SQLite folder; a temporary folder of no use to the store on the server.
    QString folder() const { return m_dir.path(); }
    // The address of the server database, empty on SQLite.
    QString url() const { return m_url; }
    bool ok() const { return m_ok; }
    // This program lets the store go, as when it ends (so that another may restore it); the
    // folder and its files stay. Nothing else of the fixture is used afterwards.
    void close() { m_store.reset(); }
    QString error() const { return m_error; }

    // Direct access for arranging and checking rows, outside any screen.
    void exec(Database db, const QString &sql, const QVariantList &binds = {});
    QList<QVariantList> rows(Database db, const QString &sql, const QVariantList &binds = {});
    QVariant scalar(Database db, const QString &sql, const QVariantList &binds = {});

    // Faults arranged with a row trigger, in the store's own language. `when` is "BEFORE UPDATE",
    // "AFTER INSERT" and the like; the action is one statement, NEW naming the row, or a refusal
    // with the reason given.
    void addTrigger(Database db, const QString &name, const QString &when, const QString &table,
                    const QString &statement);
    void addRefusal(Database db, const QString &name, const QString &when, const QString &table,
                    const QString &why);
    void dropTrigger(Database db, const QString &name, const QString &table);

private:
    void addTriggerBody(Database db, const QString &name, const QString &when, const QString &table,
                        const QString &sqliteBody, const QString &serverBody);
    QTemporaryDir m_dir;
    QString m_url;
    QString m_serverDatabase;
    std::unique_ptr<Store> m_store;
    bool m_ok = false;
    QString m_error;
};

// Faults that keep the next bill from taking its number: the bills table taken away, or a store
// that only reads. The rows of a _data function (columns "fault", and "told", a part of what the
// operator is told), and the fault made on a store or mended.
void addBillNumberFaultRows();
void setBillNumberFault(TempStore &t, const QString &fault, bool on);

// Takes an open store back to what an older schema version made: the tables and indexes that
// came later are dropped and every database says that version. For upgrades and old backups.
void makeOlderVersion(Store &store, int version);

// Every file of a store's folder, the write-ahead logs included, one after another: for
// searching what reached the disk.
QByteArray storeFileBytes(const QString &folder);

class FlowFixture
{
public:
    FlowFixture();
    ~FlowFixture();
    TempStore data;
    ScriptedDialogs dialogs;
    FixedClock clock;
    MemorySettings settings;
    std::unique_ptr<ScreenFlow> flow;

    template <class W = QWidget> W *find(ScreenId screen, const QString &name) const
    {
        QWidget *s = flow->screen(screen);
        return s ? s->findChild<W *>(name) : nullptr;
    }
    // Lets deferred deletions of closed screens happen.
    static void settle();
};

} // namespace kovrano::test
