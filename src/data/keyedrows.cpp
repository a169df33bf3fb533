/*
 * Reads one table's rows a page at a time by key, through a connection this object opens and
 * reopens itself. snapshot() must run before rows(): it clears the count and keys, then either
 * snapshotAll or snapshotPeriod fills m_count. It also fills m_firstKey alone when the keys have
 * no gaps, or m_keys through readKeys when they do. rows() turns row positions into a key range
 * with keyOf and repeats the period condition, so a page reads only its own rows. Every query
 * failure passes through failure(), which can mark the connection lost so the next connected()
 * opens another.
 */
#include "keyedrows.h"

#include "recordsource.h"
#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace kovrano {

KeyedRows::KeyedRows(Store &store, const TableDef &table, QStringList columns)
    : m_store(store), m_table(table), m_columns(std::move(columns))
{
}

void KeyedRows::setPeriod(const QString &dateColumn, const QDate &from, const QDate &to)
{
    m_dateColumn = dateColumn;
    m_from = from;
    m_to = to;
}

bool KeyedRows::connected(QString *error)
{
    // A connection found lost is not asked again, whatever the driver thinks of it.
    if (!std::exchange(m_lost, false) && m_connection.isOpen())
        return true;
    m_connection = Connection();
    m_connection = m_store.connect(m_table.database);
    if (m_connection.isOpen())
        return true;
    *error = m_connection.errorText();
    return false;
}

QString KeyedRows::periodCondition(QVariantList *binds) const
{
    QStringList conditions;
    const QString column = Dialect::quote(m_dateColumn);
    // An invalid date leaves that bound open. With neither date set the result is an empty string
    // and no bind is added. With only from set, it is one ">= ?" condition with one bind.
    if (m_from.isValid()) {
        conditions << column + QStringLiteral(" >= ?");
        *binds << m_store.dialect().toStore(ColumnType::Date, m_from);
    }
    if (m_to.isValid()) {
        conditions << column + QStringLiteral(" <= ?");
        *binds << m_store.dialect().toStore(ColumnType::Date, m_to);
    }
    return conditions.join(QStringLiteral(" AND "));
}

bool KeyedRows::snapshot(QString *error)
{
    m_count = 0;
    m_keys.clear();
    if (!connected(error))
        return false;
    // Either valid date counts as a period.
    const bool ok = m_from.isValid() || m_to.isValid() ? snapshotPeriod(error) : snapshotAll(error);
    // A failure part-way leaves no half-filled state, so count() is then 0 as promised.
    if (!ok) {
        m_count = 0;
        m_keys.clear();
    }
    return ok;
}

// Three statements, each answered from one end of a tree or from the smallest index, rather
// than one that walks the whole table. Where no row was ever deleted the keys run without gaps
// and row n has the key first + n; otherwise every row's key is noted once.
bool KeyedRows::snapshotAll(QString *error)
{
    const QString key = Dialect::quote(catalogue::keyColumn());
    const QString table = Dialect::quote(m_table.name);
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
    m_count = count;
    // Example: 5 rows with keys 10 to 14 give 14 - 10 + 1 = 5, so keyOf(n) is 10 + n. Keys 10 to
    // 20 for 5 rows mean gaps, and the keys are read.
    if (count == 0 || lastKey - m_firstKey + 1 == count)
        return true;
    // The bound on lastKey keeps out rows added after MAX was read.
    return readKeys(QStringLiteral("SELECT %1 FROM %2 WHERE %1 <= ? ORDER BY %1").arg(key, table),
                    {lastKey}, count, error);
}

// The period's rows are found through the index on the date column; their keys are noted,
// as they lie among the other days' rows.
bool KeyedRows::snapshotPeriod(QString *error)
{
    const QString key = Dialect::quote(catalogue::keyColumn());
    const QString table = Dialect::quote(m_table.name);
    QVariantList binds;
    const QString period = periodCondition(&binds);
    QSqlQuery q(m_connection.database());
    if (!q.prepare(
            QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2 WHERE %3").arg(key, table, period))) {
        *error = failure(q);
        return false;
    }
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next()) {
        *error = failure(q);
        return false;
    }
    const qint64 count = q.value(0).toLongLong();
    const qint64 lastKey = q.value(1).toLongLong();
    // Releases this query's result before readKeys runs another statement on the same connection.
    q.finish();
    m_count = count;
    if (count == 0)
        return true;
    return readKeys(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %1 <= ? ORDER BY %1")
                        .arg(key, table, period),
                    binds + QVariantList{lastKey}, count, error);
}

bool KeyedRows::readKeys(const QString &sql, const QVariantList &binds, qint64 expected,
                         QString *error)
{
    QSqlQuery keys(m_connection.database());
    keys.setForwardOnly(true);
    const bool prepared = keys.prepare(sql);
    for (const QVariant &b : binds)
        keys.addBindValue(b);
    if (!prepared || !keys.exec()) {
        *error = failure(keys);
        return false;
    }
    m_keys.reserve(std::size_t(expected));
    while (keys.next())
        m_keys.push_back(keys.value(0).toLongLong());
    if (keys.lastError().isValid()) {
        *error = failure(keys);
        return false;
    }
    // The count is taken from the keys actually read, which may differ from COUNT(*) if rows
    // changed between the two statements.
    m_count = qint64(m_keys.size());
    return true;
}

bool KeyedRows::rows(qint64 first, qint64 count, QList<QStringList> *out, QString *error)
{
    out->clear();
    // Example: with 100 rows, first 90 and count 20, count becomes 10. If first is at or past the
    // end, count is at most 0 and an empty page is success.
    count = std::min(count, m_count - first);
    if (first < 0 || count <= 0)
        return true;
    QStringList select;
    QList<ColumnType> types;
    for (const QString &name : m_columns) {
        // A name the table definition lacks is still selected as given and shown as text.
        const ColumnDef *c = m_table.column(name);
        select << Dialect::quote(c ? c->name : name);
        types << (c ? c->type : ColumnType::Text);
    }
    const QString key = Dialect::quote(catalogue::keyColumn());
    // The key bounds come first and the period's binds after, in the order of the placeholders
    // below. A lookup past the read keys is prevented by the clamp above.
    QVariantList binds{keyOf(first), keyOf(first + count - 1)};
    const QString period = periodCondition(&binds);
    QSqlQuery q(m_connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ? AND ?%4 ORDER BY %3")
                       .arg(select.join(QStringLiteral(", ")), Dialect::quote(m_table.name), key,
                            period.isEmpty() ? QString() : QStringLiteral(" AND ") + period))) {
        *error = failure(q);
        return false;
    }
    for (const QVariant &b : binds)
        q.addBindValue(b);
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
        // A page cut short by an error is not handed back in part.
        out->clear();
        return false;
    }
    return true;
}

QString KeyedRows::failure(const QSqlQuery &q)
{
    const StoreFault fault = classifyStoreError(q.lastError());
    // Once set, the flag stays set until connected() takes it, so the next snapshot reconnects.
    m_lost = m_lost || fault == StoreFault::Unreachable || fault == StoreFault::ServerStopped;
    return storeFailureMessage(QStringLiteral("The %1 rows could not be read.").arg(m_table.name),
                               q.lastError(), m_store.location(m_table.database));
}

} // namespace kovrano
