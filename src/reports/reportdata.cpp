#include "reportdata.h"

#include "core/clock.h"
#include "data/recordsource.h"
#include "data/store.h"
#include "data/storefailure.h"
#include "data/todaystotal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <utility>
#include <vector>

namespace kovrano {

namespace {

// All rows of one table in its own order (the hidden insertion key). Where no row was ever
// deleted the keys run without gaps and row n has the key first + n; otherwise the refresh
// notes every row's key once, so that a page still reads its rows by key.
class TableData : public ReportData
{
public:
    TableData(Store &store, const TableDef &table, QStringList columns)
        : m_store(store), m_table(table), m_columns(std::move(columns))
    {
    }

    bool refresh(QString *error) override
    {
        m_count = 0;
        m_keys.clear();
        // A connection found lost is not asked again, whatever the driver thinks of it.
        if (std::exchange(m_lost, false) || !m_connection.isOpen()) {
            m_connection = Connection();
            m_connection = m_store.connect(m_table.database);
            if (!m_connection.isOpen()) {
                *error = m_connection.errorText();
                return false;
            }
        }
        const QString key = Dialect::quote(catalogue::keyColumn());
        const QString table = Dialect::quote(m_table.name);
        // Three statements, each answered from one end of a tree or from the smallest index,
        // rather than one that walks the whole table.
        qint64 answers[3] = {0, 0, 0};
        const QString statements[3] = {QStringLiteral("SELECT COUNT(*) FROM %1").arg(table),
                                       QStringLiteral("SELECT MIN(%1) FROM %2").arg(key, table),
                                       QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)};
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q(m_connection.database());
            if (!q.exec(statements[i]) || !q.next()) {
                *error = failure(q);
                return false;
            }
            answers[i] = q.value(0).toLongLong();
        }
        const qint64 count = answers[0];
        m_firstKey = answers[1];
        const qint64 lastKey = answers[2];
        if (count > 0 && lastKey - m_firstKey + 1 != count) {
            QSqlQuery keys(m_connection.database());
            keys.setForwardOnly(true);
            const bool prepared = keys.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 <= ? ORDER BY %1").arg(key, table));
            keys.addBindValue(lastKey);
            if (!prepared || !keys.exec()) {
                *error = failure(keys);
                return false;
            }
            m_keys.reserve(std::size_t(count));
            while (keys.next())
                m_keys.push_back(keys.value(0).toLongLong());
            if (keys.lastError().isValid()) {
                *error = failure(keys);
                m_keys.clear();
                return false;
            }
        }
        m_count = m_keys.empty() ? count : qint64(m_keys.size());
        return true;
    }

    qint64 rowCount() const override { return m_count; }

    bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *error) override
    {
        out->clear();
        count = std::min(count, m_count - first);
        if (first < 0 || count <= 0)
            return true;
        QStringList select;
        QList<ColumnType> types;
        for (const QString &name : m_columns) {
            const ColumnDef *c = m_table.column(name);
            select << Dialect::quote(c ? c->name : name);
            types << (c ? c->type : ColumnType::Text);
        }
        const QString key = Dialect::quote(catalogue::keyColumn());
        QSqlQuery q(m_connection.database());
        q.setForwardOnly(true);
        if (!q.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ? AND ? ORDER BY %3")
                    .arg(select.join(QStringLiteral(", ")), Dialect::quote(m_table.name), key))) {
            *error = failure(q);
            return false;
        }
        q.addBindValue(keyOf(first));
        q.addBindValue(keyOf(first + count - 1));
        if (!q.exec()) {
            *error = failure(q);
            return false;
        }
        while (q.next()) {
            QStringList texts;
            for (int i = 0; i < types.size(); ++i)
                texts << RecordSource::displayText(types[i], q.value(i));
            out->append(texts);
        }
        if (q.lastError().isValid()) {
            *error = failure(q);
            out->clear();
            return false;
        }
        return true;
    }

private:
    QString failure(const QSqlQuery &q)
    {
        const StoreFault fault = classifyStoreError(q.lastError());
        m_lost = m_lost || fault == StoreFault::Unreachable || fault == StoreFault::ServerStopped;
        return storeFailureMessage(
            QStringLiteral("The %1 rows could not be read.").arg(m_table.name), q.lastError(),
            m_store.location(m_table.database));
    }

    qint64 keyOf(qint64 row) const { return m_keys.empty() ? m_firstKey + row : m_keys[row]; }

    Store &m_store;
    const TableDef &m_table;
    QStringList m_columns;
    Connection m_connection;
    bool m_lost = false; // the connection was found lost: the next refresh opens another
    qint64 m_count = 0;
    qint64 m_firstKey = 0;
    std::vector<qint64> m_keys; // only when the keys have gaps
};

// The one row of today's total: the sum of the amounts of the bills dated today by the clock.
class TodaysTotalData : public ReportData
{
public:
    TodaysTotalData(Store &store, const Clock &clock) : m_store(store), m_clock(clock) {}

    bool refresh(QString *error) override
    {
        m_total.reset();
        const std::optional<double> total = todaysTotal(m_store, m_clock.today(), error);
        if (!total)
            return false;
        m_total = RecordSource::displayText(ColumnType::Decimal, *total);
        return true;
    }
    qint64 rowCount() const override { return m_total ? 1 : 0; }
    bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *) override
    {
        out->clear();
        if (m_total && first == 0 && count > 0)
            out->append(QStringList{*m_total});
        return true;
    }

private:
    Store &m_store;
    const Clock &m_clock;
    std::optional<QString> m_total;
};

} // namespace

std::unique_ptr<ReportData> createReportData(const ReportDefinition &definition, Store &store,
                                             const Clock &clock)
{
    const char *table = nullptr;
    switch (definition.member) {
    case DataMember::Employee:
        table = "Emp";
        break;
    case DataMember::Cust:
        table = "Cust";
        break;
    case DataMember::Food:
        table = "Food";
        break;
    case DataMember::Bill:
        table = "Billl";
        break;
    case DataMember::Command1:
        return std::make_unique<TodaysTotalData>(store, clock);
    }
    const TableDef *def = catalogue::table(QString::fromLatin1(table));
    Q_ASSERT(def);
    return std::make_unique<TableData>(store, *def, definition.boundColumns());
}

} // namespace kovrano
