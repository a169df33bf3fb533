#pragma once
// A screen's record source: a connection, a table (optionally narrowed to the rows whose column
// equals a bound value), a cursor over the rows in the table's own order, and the text boxes and
// labels bound to the current row's columns.
//
// Rows are read one at a time as the cursor moves, never the whole table, so reaching the last
// row of a large table reads that row only. The rows seen are those present when the source was
// last refreshed, plus the ones it added itself.
//
// A changed or added row is saved before the cursor leaves it, before another AddNew, before a
// Refresh and when the source is closed; an added row into which nothing was entered is dropped.
// A save or delete that the store refuses raises storeFailed() with a message for the operator
// and leaves the typed texts as they are; the next operation then opens a fresh connection, so
// that trying again succeeds once the fault is gone. Moves on an empty result and Update or
// Delete with no current row do nothing.

#include "catalogue.h"
#include "store.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;
class QSqlQueryModel;

namespace kovrano {

// The whole number a number column stores for a text, blanks around it ignored: digits with an
// optional sign, or a finite value written otherwise ("12.0", "1e3") that is whole and below
// 9e15 in size. Nothing for any other text.
std::optional<qlonglong> wholeNumber(const QString &text);

class RecordSource : public QObject
{
    Q_OBJECT
public:
    RecordSource(Store &store, Database db, const QString &name, QObject *parent = nullptr);
    ~RecordSource() override;

    // A table of the catalogue by name ("Billl"), or "select * from <table>" with or without a
    // closing ";" or blank. Nothing runs until Refresh. False for any other text.
    bool setRecordSource(const QString &text);
    QString recordSource() const { return m_text; }
    const TableDef *table() const { return m_table; }

    // Narrows the rows to those whose column equals value; takes effect on the next Refresh.
    void setFilter(const QString &column, const QVariant &value);
    void clearFilter();

    bool refresh();
    bool isOpen() const;

    bool eof() const;
    bool bof() const;
    bool isAdding() const { return m_position == Position::Adding; }
    bool hasCurrentRow() const { return m_position == Position::OnRow; }

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool addNew();
    bool update();
    // Deletes the current row. MoveOn shows the row that follows it (or the one before, when it
    // was the last); StayInItsPlace leaves the cursor where the row was, with the bound controls
    // blank, so that Next shows the row that followed it and Previous the one before.
    enum class AfterDelete { MoveOn, StayInItsPlace };
    bool deleteCurrent(AfterDelete after = AfterDelete::MoveOn);
    // Forgets what was typed into the current row since it was shown or saved; an added row is
    // dropped.
    void cancelUpdate();
    // Saves or drops the pending row and lets go of the connection. False when the store refused
    // the pending row; the source then stays open with the typed texts.
    bool close();
    // Whether the row saved last is in its table as a fresh connection to the file sees it (a
    // save into a file that was removed meanwhile is not). True when nothing was saved since the
    // last confirmation; false, with storeFailed(), when the row cannot be seen: the caller then
    // saves it again as a new row.
    bool confirmSaved();

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Binds a control's "text" property (a text box's text, a label's caption) to a column.
    void bind(QObject *control, const QString &column);

    // A check of a bound column's text before a row is stored: the reason to refuse it, or
    // nothing. It looks at every column of a new row, and at a stored row's column only when
    // its text was changed, so a stored row is never held back by a value it already had.
    using TextCheck = std::function<QString(const QString &text)>;
    void setCheck(const QString &column, TextCheck check);
    // The check that refuses a blank text, naming the column by what the operator knows it as.
    void setRequired(const QString &column, const QString &name);
    // A bound column whose value no two rows share, compared letter case ignored when asked
    // (as the login compares user names). A save that would give the row another row's value
    // is refused with takenMessage (%1: the value as typed); the looking and the storing are
    // one step that keeps every other terminal's same step out. A stored row that keeps the
    // value it had is not looked at, so rows that already share a value stay open to change.
    void setUnique(const QString &column, Qt::CaseSensitivity comparison,
                   const QString &takenMessage);

    // The stored value of a column of the current row (invalid when there is none).
    QVariant value(const QString &column) const;

    // A model of the rows, read lazily as a view scrolls; for lists and grids.
    QSqlQueryModel *createModel(QObject *parent);

    QString lastError() const { return m_lastError; }

    // Texts as the record source shows and reads them.
    static QString displayText(ColumnType type, const QVariant &value);
    // The value of a typed text for a column; false (with a message) when it does not fit.
    static bool valueFromText(const ColumnDef &column, const QString &text, QVariant *value,
                              QString *error);

signals:
    void storeFailed(const QString &message);

private:
    enum class Position { BeforeFirst, OnRow, AfterLast, Adding, Deleted };
    struct Binding
    {
        QPointer<QObject> control;
        QString column;
        QString loadedText;
    };

    struct Unique
    {
        QString column;
        Qt::CaseSensitivity comparison = Qt::CaseSensitive;
        QString takenMessage;
    };

    bool ensureConnection();
    // Whether the pending row gives the unique column a value that must be looked for.
    bool uniqueValueToCheck() const;
    // Whether another row holds the value, inside the transaction that stores the row.
    bool valueTaken(QSqlDatabase &db, const QVariant &value, bool *taken);
    bool moveToEnd(bool last);
    bool savePending();
    bool fetchOne(const QString &keyCondition, const QVariant &key, bool descending);
    // The reads that the cursor repeats are prepared once per connection; nullptr (with the
    // failure told) when the store refuses the statement.
    QSqlQuery *prepared(const QString &sql);
    void setConnection(Connection connection);
    // Shows the row whose key stands in column first of q, its columns after it.
    void showRow(const QSqlQuery &q, int first = 0);
    void showBlank();
    QString controlText(const Binding &b) const;
    void setControlText(Binding &b, const QString &text);
    bool anyEntered() const;
    bool isDirty() const;
    QString whereClause(const QString &extra, QVariantList *binds) const;
    QString selectList() const;
    bool fail(const QString &message);
    // A failure of the store itself: worded for the operator, and the connection is renewed at
    // the next operation.
    bool storeFail(const QString &what, const QSqlError &error, bool typedKept = false);

    Store &m_store;
    Database m_database;
    Connection m_connection;
    // Declared after the connection, so that they go before it does.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    QString m_text;
    const TableDef *m_table = nullptr;
    QString m_filterColumn;
    QVariant m_filterValue;
    bool m_hasFilter = false;
    bool m_refreshed = false;
    bool m_visible = true;
    qint64 m_maxKey = -1; // the snapshot: rows up to this key, plus the ones added here
    Position m_position = Position::AfterLast;
    bool m_empty = true;
    qint64 m_key = -1;
    qint64 m_unconfirmedKey = -1; // the row saved last, until confirmSaved() has seen it
    bool m_renewConnection = false;
    QVariantList m_values;
    QList<Binding> m_bindings;
    QList<std::pair<QString, TextCheck>> m_checks; // by column, in the order set
    std::optional<Unique> m_unique;
    QString m_lastError;
};

} // namespace kovrano
