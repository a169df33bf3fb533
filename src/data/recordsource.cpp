/*
 * Presents one catalogued table as a cursor that shows one row at a time in the "text" property of
 * bound controls. refresh fixes a snapshot bound, the largest key at that moment, and shows the
 * first row; the move methods then fetch single rows in key order through prepared statements that
 * are cached per connection. Each binding's loadedText is the text last shown or saved, and a
 * control whose text differs from it is dirty. savePending checks and converts those texts, then
 * inserts or updates inside one transaction, optionally under a guarded uniqueness check. Every
 * failure goes through fail, and store failures also mark the connection for renewal at the next
 * ensureConnection.
 */
#include "recordsource.h"

#include "datetext.h"
#include "numberconversions.h"
#include "storefailure.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <cmath>

namespace kovrano {

namespace {
// The quoted key column that orders the cursor and identifies a row in every statement here.
QString keyName()
{
    return Dialect::quote(catalogue::keyColumn());
}

// The lead-in used when a read or a statement preparation fails for the table.
QString readFailure(const TableDef *table)
{
    return QStringLiteral("The %1 records cannot be read.").arg(table->name);
}

// Appended where the entered texts are left in the controls after a failure.
const QString kKept = QStringLiteral(" What you typed is kept.");
} // namespace

RecordSource::RecordSource(Store &store, Database db, const QString &name, QObject *parent)
    : QObject(parent), m_store(store), m_database(db)
{
    setObjectName(name);
}

RecordSource::~RecordSource() = default;

// Accepts either a bare table name or "select * from name": "SELECT * FROM orders;" gives
// "orders", while any other text is looked up as written, trimmed. On failure the previous table
// stays in use.
bool RecordSource::setRecordSource(const QString &text)
{
    static const QRegularExpression selectAll(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(\\w+)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = text.trimmed();
    const QRegularExpressionMatch m = selectAll.match(text);
    if (m.hasMatch())
        name = m.captured(1);
    const TableDef *t = catalogue::table(name);
    if (!t || t->database != m_database)
        return fail(QStringLiteral("The record source \"%1\" names no table of the %2 database.")
                        .arg(text, catalogue::databaseName(m_database)));
    m_text = text;
    m_table = t;
    return true;
}

// Only records the filter; the column is resolved when the next statement is built.
void RecordSource::setFilter(const QString &column, const QVariant &value)
{
    m_filterColumn = column;
    m_filterValue = value;
    m_hasFilter = true;
}

void RecordSource::clearFilter()
{
    m_hasFilter = false;
    m_filterColumn.clear();
    m_filterValue.clear();
}

bool RecordSource::isOpen() const
{
    return m_connection.isOpen();
}

// A renewal requested by a failure drops the current connection, together with its cached
// statements, so a new one is opened from the store.
bool RecordSource::ensureConnection()
{
    if (m_renewConnection) {
        setConnection(Connection());
        m_renewConnection = false;
    }
    if (m_connection.isOpen())
        return true;
    setConnection(m_store.connect(m_database));
    if (!m_connection.isOpen())
        return fail(m_connection.errorText());
    return true;
}

// The key comes first and then the columns in catalogue order; showRow depends on that layout.
QString RecordSource::selectList() const
{
    QStringList cols{keyName()};
    for (const ColumnDef &c : m_table->columns)
        cols << Dialect::quote(c.name);
    return cols.join(QStringLiteral(", "));
}

// Placeholders and binds are appended in the same order: filter, snapshot bound, then the extra
// condition, whose own bind the caller adds last. With a filter on city and extra "key > ?" this
// gives " WHERE city = ? AND key <= ? AND key > ?". An unknown filter column is quoted as given
// and its value bound unconverted.
QString RecordSource::whereClause(const QString &extra, QVariantList *binds) const
{
    QStringList parts;
    if (m_hasFilter) {
        const ColumnDef *c = m_table->column(m_filterColumn);
        parts << Dialect::quote(c ? c->name : m_filterColumn) + QStringLiteral(" = ?");
        binds->append(c ? m_store.dialect().toStore(c->type, m_filterValue) : m_filterValue);
    }
    parts << keyName() + QStringLiteral(" <= ?");
    binds->append(m_maxKey);
    if (!extra.isEmpty())
        parts << extra;
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Pending edits are saved only after an earlier refresh. Both the MAX subquery and the outer query
// carry the filter, so the same value is bound twice, and the row's columns start at index 1 after
// the MAX.
bool RecordSource::refresh()
{
    if (!m_table)
        return fail(QStringLiteral("The record source has no table."));
    if (m_refreshed && !savePending())
        return false;
    if (!ensureConnection())
        return false;
    // One statement reads the snapshot's upper bound (the newest row present now) and the
    // first row.
    QString where;
    QVariant filterValue;
    if (m_hasFilter) {
        const ColumnDef *c = m_table->column(m_filterColumn);
        // Here an unknown filter column is an error, whereas whereClause quotes it as given.
        if (!c)
            return fail(QStringLiteral("The table %1 has no column %2.")
                            .arg(m_table->name, m_filterColumn));
        where = QStringLiteral(" WHERE %1 = ?").arg(Dialect::quote(c->name));
        filterValue = m_store.dialect().toStore(c->type, m_filterValue);
    }
    const QString table = Dialect::quote(m_table->name);
    QSqlQuery *q =
        prepared(QStringLiteral("SELECT (SELECT MAX(%1) FROM %2%3), %4 FROM %2%3 ORDER BY %1 "
                                "LIMIT 1")
                     .arg(keyName(), table, where, selectList()));
    if (!q)
        return false;
    if (m_hasFilter) {
        q->bindValue(0, filterValue);
        q->bindValue(1, filterValue);
    }
    if (!q->exec())
        return storeFail(readFailure(m_table), q->lastError());
    // Set as soon as the query runs, so the move methods work even when the table turns out to be
    // empty.
    m_refreshed = true;
    if (!q->next()) {
        q->finish();
        m_maxKey = -1;
        m_empty = true;
        m_position = Position::AfterLast;
        m_key = -1;
        m_values.clear();
        showBlank();
        return true;
    }
    m_maxKey = q->value(0).toLongLong();
    m_empty = false;
    showRow(*q, 1);
    // Releases the result so that the cached statement can be executed again later.
    q->finish();
    return true;
}

// Statements are cached by their SQL text. The pointer stays owned by the cache and is valid until
// setConnection clears it, and a statement that fails to prepare is not cached.
QSqlQuery *RecordSource::prepared(const QString &sql)
{
    if (const std::shared_ptr<QSqlQuery> &known = m_prepared.value(sql))
        return known.get();
    auto q = std::make_shared<QSqlQuery>(m_connection.database());
    if (!q->prepare(sql)) {
        storeFail(readFailure(m_table), q->lastError());
        return nullptr;
    }
    m_prepared.insert(sql, q);
    return q.get();
}

void RecordSource::setConnection(Connection connection)
{
    m_prepared.clear(); // its statements go before the connection does
    m_connection = std::move(connection);
}

// keyCondition holds at most one placeholder, for key. Without a condition this fetches the
// snapshot's first or last row, and no row means the whole set is empty; with one, no row means
// the cursor ran off an end, before the first row when descending and after the last otherwise.
bool RecordSource::fetchOne(const QString &keyCondition, const QVariant &key, bool descending)
{
    if (!ensureConnection())
        return false;
    QVariantList binds;
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 %5 LIMIT 1")
            .arg(selectList(), Dialect::quote(m_table->name), whereClause(keyCondition, &binds),
                 keyName(), descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    QSqlQuery *q = prepared(sql);
    if (!q)
        return false;
    if (key.isValid())
        binds.append(key);
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, binds[i]);
    if (!q->exec())
        return storeFail(readFailure(m_table), q->lastError());
    if (!q->next()) {
        q->finish();
        if (keyCondition.isEmpty()) {
            m_empty = true;
            m_position = Position::AfterLast;
        } else {
            m_position = descending ? Position::BeforeFirst : Position::AfterLast;
        }
        m_key = -1;
        m_values.clear();
        showBlank();
        return true;
    }
    m_empty = false;
    showRow(*q);
    q->finish();
    return true;
}

// first is the index of the key column in the query. Because setControlText also sets loadedText,
// a row that has just been shown is never dirty, and bindings to unknown columns get empty text.
void RecordSource::showRow(const QSqlQuery &q, int first)
{
    m_position = Position::OnRow;
    m_key = q.value(first).toLongLong();
    m_values.clear();
    for (int i = 0; i < m_table->columns.size(); ++i)
        m_values << m_store.dialect().fromStore(m_table->columns[i].type, q.value(first + i + 1));
    for (Binding &b : m_bindings) {
        const ColumnDef *c = m_table->column(b.column);
        // The pointer difference is taken as the column's index within m_table->columns.
        const int i = c ? int(c - m_table->columns.data()) : -1;
        const QString text = i >= 0 ? displayText(c->type, m_values[i]) : QString();
        setControlText(b, text);
    }
}

void RecordSource::showBlank()
{
    for (Binding &b : m_bindings)
        setControlText(b, QString());
}

// Without a control the binding reads back its loaded text, so it never counts as edited.
QString RecordSource::controlText(const Binding &b) const
{
    if (b.control)
        return b.control->property("text").toString();
    return b.loadedText;
}

// Writes the text and makes it the clean baseline for isDirty and cancelUpdate.
void RecordSource::setControlText(Binding &b, const QString &text)
{
    if (b.control)
        b.control->setProperty("text", text);
    b.loadedText = text;
}

bool RecordSource::anyEntered() const
{
    for (const Binding &b : m_bindings)
        if (!controlText(b).isEmpty())
            return true;
    return false;
}

bool RecordSource::isDirty() const
{
    for (const Binding &b : m_bindings)
        if (controlText(b) != b.loadedText)
            return true;
    return false;
}

// An empty source is at both ends at once.
bool RecordSource::eof() const
{
    return m_empty || m_position == Position::AfterLast;
}
bool RecordSource::bof() const
{
    return m_empty || m_position == Position::BeforeFirst;
}

bool RecordSource::moveFirst()
{
    return moveToEnd(false);
}
bool RecordSource::moveLast()
{
    return moveToEnd(true);
}

// Does nothing before the first refresh, and a failed save keeps the cursor where it was.
bool RecordSource::moveToEnd(bool last)
{
    if (!m_refreshed)
        return true;
    if (!savePending())
        return false;
    if (m_empty)
        return true;
    return fetchOne(QString(), QVariant(), last);
}

// On a Deleted position m_key still holds the removed key, so the next row is found past it. From
// Adding, savePending either drops the row, leading to the first row, or stores it, leading to the
// row after its new key.
bool RecordSource::moveNext()
{
    if (!m_refreshed || m_empty || m_position == Position::AfterLast)
        return true;
    if (!savePending())
        return false;
    // Before the first row, or from an empty added row that was just dropped: the first row.
    if (m_position != Position::OnRow && m_position != Position::Deleted)
        return fetchOne(QString(), QVariant(), false);
    return fetchOne(keyName() + QStringLiteral(" > ?"), m_key, false);
}

// Mirrors moveNext, walking down the keys.
bool RecordSource::movePrevious()
{
    if (!m_refreshed || m_empty || m_position == Position::BeforeFirst)
        return true;
    if (!savePending())
        return false;
    // Past the last row, or from an empty added row that was just dropped: the last row.
    if (m_position != Position::OnRow && m_position != Position::Deleted)
        return fetchOne(QString(), QVariant(), true);
    return fetchOne(keyName() + QStringLiteral(" < ?"), m_key, true);
}

// Marks the source refreshed so that later moves work even without a refresh, and blanks the
// controls so that nothing counts as entered yet.
bool RecordSource::addNew()
{
    if (!m_table)
        return fail(QStringLiteral("The record source has no table."));
    if (!ensureConnection())
        return false;
    if (!savePending())
        return false;
    m_refreshed = true;
    m_position = Position::Adding;
    m_key = -1;
    m_values.clear();
    showBlank();
    return true;
}

bool RecordSource::update()
{
    return savePending();
}

// Only a stored row on screen is deleted, through a one-off statement that is not cached.
bool RecordSource::deleteCurrent(AfterDelete after)
{
    if (m_position == Position::Adding) {
        // Deleting a row that was never stored just drops it.
        m_position = Position::AfterLast;
        showBlank();
        return moveFirst();
    }
    if (m_position != Position::OnRow)
        return true;
    if (!ensureConnection())
        return false;
    QSqlQuery q(m_connection.database());
    const QString notDeleted = QStringLiteral("The record could not be deleted.");
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                       .arg(Dialect::quote(m_table->name), keyName())))
        return storeFail(notDeleted, q.lastError());
    q.addBindValue(m_key);
    if (!q.exec())
        return storeFail(notDeleted, q.lastError());
    // m_key is kept, so a later move continues from the deleted key's place.
    if (after == AfterDelete::StayInItsPlace) {
        m_position = Position::Deleted;
        m_values.clear();
        showBlank();
        return true;
    }
    // The cursor goes on to the following row, or the one before when the last was deleted.
    const qint64 gone = m_key;
    if (!fetchOne(keyName() + QStringLiteral(" > ?"), gone, false))
        return false;
    if (m_position == Position::AfterLast) {
        if (!fetchOne(keyName() + QStringLiteral(" < ?"), gone, true))
            return false;
        // The backward fetch left BeforeFirst; the source is marked empty instead.
        if (m_position != Position::OnRow) { // that was the only row
            m_empty = true;
            m_position = Position::AfterLast;
        }
    }
    return true;
}

// Reloads each control from its loaded text; a row being added is dropped.
void RecordSource::cancelUpdate()
{
    if (m_position == Position::Adding) {
        m_position = Position::AfterLast;
        showBlank();
        return;
    }
    for (Binding &b : m_bindings)
        setControlText(b, b.loadedText);
}

// A failed save keeps the source open. Afterwards the moves do nothing until the next refresh.
bool RecordSource::close()
{
    if (!savePending())
        return false;
    m_position = Position::AfterLast;
    m_refreshed = false;
    setConnection(Connection());
    return true;
}

// The control's text at bind time is its first clean baseline.
void RecordSource::bind(QObject *control, const QString &column)
{
    m_bindings.append({control, column, control->property("text").toString()});
}

// Checks run in the order they were added, against every binding whose column matches, ignoring
// case.
void RecordSource::setCheck(const QString &column, TextCheck check)
{
    m_checks.append({column, std::move(check)});
}

// Text made only of whitespace counts as empty.
void RecordSource::setRequired(const QString &column, const QString &name)
{
    setCheck(column, [name](const QString &text) {
        return text.trimmed().isEmpty()
                   ? QStringLiteral("%1 is empty. Please fill it in.").arg(name)
                   : QString();
    });
}

// Only one uniqueness rule is kept, and a later call replaces the earlier one.
void RecordSource::setUnique(const QString &column, Qt::CaseSensitivity comparison,
                             const QString &takenMessage)
{
    m_unique = Unique{column, comparison, takenMessage};
}

// Only the first binding that matches the rule's column decides. A new row is always checked, an
// existing one only when that text changed.
bool RecordSource::uniqueValueToCheck() const
{
    if (!m_unique)
        return false;
    for (const Binding &b : m_bindings)
        if (b.column.compare(m_unique->column, Qt::CaseInsensitive) == 0)
            return m_position == Position::Adding || controlText(b) != b.loadedText;
    return false;
}

// Runs on the saving transaction's database. On an existing row, that row's own key is excluded so
// that its current value does not count as taken.
bool RecordSource::valueTaken(QSqlDatabase &db, const QVariant &value, bool *taken)
{
    const Dialect &dialect = m_store.dialect();
    const QString column = m_table->column(m_unique->column)->name;
    QString where = m_unique->comparison == Qt::CaseInsensitive
                        ? dialect.caseBlindEquals(column, QStringLiteral("?"))
                        : Dialect::quote(column) + QStringLiteral(" = ?");
    if (m_position == Position::OnRow)
        where += QStringLiteral(" AND %1 <> ?").arg(keyName());
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                       .arg(Dialect::quote(m_table->name), where)))
        return storeFail(readFailure(m_table), q.lastError(), true);
    q.addBindValue(value);
    if (m_position == Position::OnRow)
        q.addBindValue(m_key);
    if (!q.exec())
        return storeFail(readFailure(m_table), q.lastError(), true);
    *taken = q.next();
    return true;
}

// Yields an invalid value unless a row is shown and the column exists.
QVariant RecordSource::value(const QString &column) const
{
    if (m_position != Position::OnRow || !m_table)
        return QVariant();
    const ColumnDef *c = m_table->column(column);
    if (!c)
        return QVariant();
    return m_values.value(int(c - m_table->columns.data()));
}

// Uses the cursor's filter and snapshot bound once refreshed. Any failure still returns the model,
// empty, and the failure is reported through fail.
QSqlQueryModel *RecordSource::createModel(QObject *parent)
{
    auto *model = new QSqlQueryModel(parent);
    if (!m_table || !ensureConnection())
        return model;
    QVariantList binds;
    QStringList cols;
    for (const ColumnDef &c : m_table->columns)
        cols << Dialect::quote(c.name);
    QString where = whereClause(QString(), &binds);
    if (!m_refreshed) {
        // Before a Refresh there is no snapshot bound: show every row.
        binds.clear();
        where.clear();
    }
    QSqlQuery q(m_connection.database());
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                       .arg(cols.join(QStringLiteral(", ")), Dialect::quote(m_table->name), where,
                            keyName()))) {
        storeFail(readFailure(m_table), q.lastError());
        return model;
    }
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        storeFail(readFailure(m_table), q.lastError());
        return model;
    }
    model->setQuery(std::move(q));
    return model;
}

// Values that do not convert to the column's type are shown as they are, for example a non-numeric
// text in an integer column.
QString RecordSource::displayText(ColumnType type, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (type) {
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok ? QString::number(n) : value.toString();
    }
    case ColumnType::Decimal: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? NumberText(d) : value.toString();
    }
    case ColumnType::Date: {
        const QDate d = value.metaType().id() == QMetaType::QDate ? value.toDate()
                                                                  : dateFromText(value.toString());
        return d.isValid() ? dateText(d) : value.toString();
    }
    case ColumnType::Text:
        return value.toString();
    }
    return value.toString();
}

// "12" gives 12, "1.2e3" gives 1200 and "1.5" gives nothing. The 9.0e15 bound stays below 2^53, so
// every whole double accepted converts to qlonglong exactly.
std::optional<qlonglong> wholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    // Written with a point or an exponent: a whole number still, within what a number column
    // holds.
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return qlonglong(d);
    return std::nullopt;
}

// Text columns keep the untrimmed input, while the other types are read from the trimmed text.
// Empty input gives a typed null, so the column is stored as NULL.
bool RecordSource::valueFromText(const ColumnDef &column, const QString &text, QVariant *value,
                                 QString *error)
{
    const QString t = text.trimmed();
    switch (column.type) {
    case ColumnType::Text:
        *value = text;
        return true;
    case ColumnType::Integer: {
        if (t.isEmpty()) {
            *value = QVariant(QMetaType::fromType<qlonglong>());
            return true;
        }
        if (const std::optional<qlonglong> n = wholeNumber(t)) {
            *value = *n;
            return true;
        }
        *error = QStringLiteral("\"%1\" cannot be stored as %2: it must be a whole number.")
                     .arg(text, column.name);
        return false;
    }
    case ColumnType::Decimal: {
        if (t.isEmpty()) {
            *value = QVariant(QMetaType::fromType<double>());
            return true;
        }
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d)) {
            *value = d;
            return true;
        }
        *error = QStringLiteral("\"%1\" cannot be stored as %2: it must be a number.")
                     .arg(text, column.name);
        return false;
    }
    case ColumnType::Date: {
        if (t.isEmpty()) {
            *value = QVariant(QMetaType::fromType<QDate>());
            return true;
        }
        const QDate d = dateFromText(t);
        if (d.isValid()) {
            *value = d;
            return true;
        }
        *error =
            QStringLiteral("\"%1\" cannot be stored as %2: it must be a date (day/month/year).")
                .arg(text, column.name);
        return false;
    }
    }
    // Reached only for a column type the switch does not handle.
    return false;
}

// A new row with nothing entered is dropped without a store call, and an unchanged or absent row
// needs nothing.
bool RecordSource::savePending()
{
    if (m_position == Position::Adding) {
        if (!anyEntered()) {
            m_position = Position::AfterLast; // nothing was entered: the row is dropped
            return true;
        }
    } else if (m_position != Position::OnRow || !isDirty()) {
        return true;
    }

    for (const auto &[column, check] : std::as_const(m_checks))
        for (const Binding &b : std::as_const(m_bindings)) {
            if (b.column.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            // On an existing row only changed texts are checked, so values stored earlier that a
            // check would now reject can stay.
            if (m_position == Position::OnRow && controlText(b) == b.loadedText)
                continue;
            if (const QString why = check(controlText(b)); !why.isEmpty())
                return fail(QStringLiteral("The record was not stored: %1").arg(why) + kKept);
        }

    QStringList cols;
    QVariantList values;
    QVariant uniqueValue;
    QString uniqueText;
    for (const Binding &b : m_bindings) {
        const ColumnDef *c = m_table->column(b.column);
        // When several bindings share a column, only the first one is stored, and bindings to
        // unknown columns are skipped.
        if (!c || cols.contains(Dialect::quote(c->name)))
            continue;
        QVariant v;
        QString error;
        if (!valueFromText(*c, controlText(b), &v, &error))
            return fail(QStringLiteral("The record could not be saved. %1").arg(error) + kKept);
        cols << Dialect::quote(c->name);
        values << m_store.dialect().toStore(c->type, v);
        if (m_unique && c == m_table->column(m_unique->column)) {
            uniqueValue = values.last();
            uniqueText = controlText(b);
        }
    }
    // Decided from the texts before the transaction, while the position still says whether this is
    // an insert.
    const bool checkUnique = uniqueValueToCheck();

    if (!ensureConnection())
        return false;
    QSqlQuery q(m_connection.database());
    const QString notSaved = QStringLiteral("The record could not be saved.");
    bool prepared = false;
    // RETURNING yields the new row's key in the same round trip.
    if (m_position == Position::Adding) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        prepared =
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                          .arg(Dialect::quote(m_table->name), cols.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")), keyName()));
    } else {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        prepared = q.prepare(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                .arg(Dialect::quote(m_table->name), sets.join(QStringLiteral(", ")), keyName()));
    }
    if (!prepared)
        return storeFail(notSaved, q.lastError(), true);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // The key is bound last to match the WHERE placeholder at the end of the UPDATE.
    if (m_position == Position::OnRow)
        q.addBindValue(m_key);
    // One explicit transaction, so that a failure at commit time (a full disk) is seen and
    // reported instead of passing for a stored row.
    QSqlDatabase db = m_connection.database();
    // qChecksum is 16 bits wide, so the fixed part shifted up by 32 never overlaps it.
    if (checkUnique) {
        // One key per table, the same on every terminal: "kov" and the table name's checksum.
        const QByteArray table = m_table->name.toUtf8();
        const qint64 key = (qint64(0x6b6f76) << 32) | qChecksum(table);
        QSqlError why;
        if (!m_store.dialect().beginGuarded(db, key, &why))
            return storeFail(notSaved, why, true);
    } else if (!db.transaction()) {
        return storeFail(notSaved, db.lastError(), true);
    }
    // Releases the statement's result before rolling back and reporting.
    auto abandon = [&](const QSqlError &why) {
        q.finish();
        db.rollback();
        return storeFail(notSaved, why, true);
    };
    if (checkUnique) {
        bool taken = false;
        // valueTaken has already reported the failure; only the transaction is left to undo.
        if (!valueTaken(db, uniqueValue, &taken)) {
            db.rollback();
            return false;
        }
        if (taken) {
            db.rollback();
            return fail(m_unique->takenMessage.arg(uniqueText) + kKept);
        }
    }
    if (!q.exec())
        return abandon(q.lastError());
    qint64 newKey = -1;
    if (m_position == Position::Adding) {
        if (!q.next())
            return abandon(q.lastError());
        newKey = q.value(0).toLongLong();
    } else if (q.numRowsAffected() == 0) {
        q.finish();
        db.rollback();
        return fail(QStringLiteral("The record could not be saved: it was deleted meanwhile.") +
                    kKept);
    }
    q.finish();
    if (!db.commit()) {
        const QSqlError why = db.lastError();
        db.rollback();
        return storeFail(notSaved, why, true);
    }
    if (m_position == Position::Adding) {
        m_key = newKey;
        // Raising the snapshot bound keeps the new row inside the key <= bound range of later
        // moves.
        m_maxKey = std::max(m_maxKey, m_key);
        m_empty = false;
    }
    // What is stored now is what the boxes show; columns without a box keep their values.
    QVariantList stored = m_position == Position::OnRow ? m_values : QVariantList();
    while (stored.size() < m_table->columns.size())
        stored << QVariant();
    for (int c = 0; c < m_table->columns.size(); ++c) {
        const int i = cols.indexOf(Dialect::quote(m_table->columns[c].name));
        if (i >= 0)
            stored[c] = m_store.dialect().fromStore(m_table->columns[c].type, values[i]);
    }
    m_values = stored;
    m_position = Position::OnRow;
    // Marks the key for confirmSaved to look up through another connection.
    m_unconfirmedKey = m_key;
    for (Binding &b : m_bindings)
        b.loadedText = controlText(b);
    return true;
}

// Returns true when there is nothing left to confirm. The renewal flag is set up front, so any
// failure below makes the next operation reconnect; only a confirmed row clears it.
bool RecordSource::confirmSaved()
{
    if (m_unconfirmedKey < 0 || !m_table)
        return true;
    // Asked once: when the row is not seen, the caller has it saved again, through a fresh
    // connection, as the one that saved it sees what others do not.
    const qint64 key = std::exchange(m_unconfirmedKey, -1);
    m_renewConnection = true;
    const QString notSeen = QStringLiteral("The record could not be confirmed in the store.");
    Connection fresh = m_store.connect(m_database);
    if (!fresh.isOpen())
        return fail(notSeen + QLatin1Char(' ') + fresh.errorText() + kKept);
    QSqlQuery q(fresh.database());
    if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                       .arg(Dialect::quote(m_table->name), keyName())))
        return storeFail(notSeen, q.lastError(), true);
    q.addBindValue(key);
    if (!q.exec())
        return storeFail(notSeen, q.lastError(), true);
    if (!q.next())
        return fail(notSeen +
                    QStringLiteral(" It is not in \"%1\"; please try again.")
                        .arg(m_store.location(m_database)) +
                    kKept);
    m_renewConnection = false;
    return true;
}

// Every store failure makes the next operation start on a new connection.
bool RecordSource::storeFail(const QString &what, const QSqlError &error, bool typedKept)
{
    m_renewConnection = true;
    return fail(storeFailureMessage(what, error, m_store.location(m_database)) +
                (typedKept ? kKept : QString()));
}

// Returns false so that callers can return fail(...) directly, and emits storeFailed with the same
// message that m_lastError keeps.
bool RecordSource::fail(const QString &message)
{
    m_lastError = message;
    emit storeFailed(message);
    return false;
}

} // namespace kovrano
