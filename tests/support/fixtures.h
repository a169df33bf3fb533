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

class TempStore
{
public:
    TempStore();
    Store &store() { return *m_store; }
    QString folder() const { return m_dir.path(); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // Direct access for arranging and checking rows, outside any screen.
    void exec(Database db, const QString &sql, const QVariantList &binds = {});
    QList<QVariantList> rows(Database db, const QString &sql, const QVariantList &binds = {});
    QVariant scalar(Database db, const QString &sql, const QVariantList &binds = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    bool m_ok = false;
    QString m_error;
};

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
