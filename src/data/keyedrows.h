#pragma once
// The rows of one table in its own order (the hidden insertion key), read a stretch at a time
// through a connection of their own. A snapshot notes how many rows there are and where they lie;
// afterwards any stretch of rows is read by key, so that a page of a report reads only its own
// rows. The rows may be narrowed to the days of a date column (a period of bills).

#include "store.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <vector>

namespace kovrano {

class KeyedRows
{
public:
    // columns: the table's columns read for every row, in this order.
    KeyedRows(Store &store, const TableDef &table, QStringList columns);

    // Only the rows whose date column lies from `from` to `to`, both days included; two null
    // dates take every row again. Applies from the next snapshot on.
    void setPeriod(const QString &dateColumn, const QDate &from, const QDate &to);

    // Counts the rows afresh. False, with the reason, when the store cannot answer; there are
    // then no rows.
    bool snapshot(QString *error);
    qint64 count() const { return m_count; }

    // The texts of the columns of rows first .. first + count - 1 (from 0) of the snapshot, as
    // the store returns them.
    bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *error);

private:
    bool connected(QString *error);
    bool snapshotAll(QString *error);
    bool snapshotPeriod(QString *error);
    bool readKeys(const QString &sql, const QVariantList &binds, qint64 expected, QString *error);
    QString periodCondition(QVariantList *binds) const;
    QString failure(const QSqlQuery &q);
    qint64 keyOf(qint64 row) const { return m_keys.empty() ? m_firstKey + row : m_keys[row]; }

    Store &m_store;
    const TableDef &m_table;
    QStringList m_columns;
    QString m_dateColumn;
    QDate m_from, m_to;
    Connection m_connection;
    bool m_lost = false; // the connection was found lost: the next snapshot opens another
    qint64 m_count = 0;
    qint64 m_firstKey = 0;
    std::vector<qint64> m_keys; // only when the keys have gaps
};

} // namespace kovrano
