#include "fixtures.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

namespace kovrano::test {

TempStore::TempStore() : m_store(Store::sqlite(m_dir.path()))
{
    // Settings written by a test never reach the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    m_ok = m_store->open(&m_error);
}

void TempStore::exec(Database db, const QString &sql, const QVariantList &binds)
{
    rows(db, sql, binds);
}

QList<QVariantList> TempStore::rows(Database db, const QString &sql, const QVariantList &binds)
{
    Connection c = m_store->connect(db);
    QList<QVariantList> out;
    {
        QSqlQuery q(c.database());
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("fixture SQL failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.isSelect() && q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
    }
    return out;
}

QVariant TempStore::scalar(Database db, const QString &sql, const QVariantList &binds)
{
    const QList<QVariantList> r = rows(db, sql, binds);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

FlowFixture::FlowFixture()
{
    flow = std::make_unique<ScreenFlow>(dialogs, clock, data.store(), settings);
}

FlowFixture::~FlowFixture()
{
    flow.reset();
    settle();
}

void FlowFixture::settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QByteArray storeFileBytes(const QString &folder)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace kovrano::test
