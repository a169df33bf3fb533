/*
 * Edits the ordered list of table numbers. The list widget is the working copy, m_stored is the
 * list last read or saved, and unsaved compares the two, order included. New numbers come from one
 * text box, either singly or as a range; they are parsed by parseTableNumbers and checked for
 * duplicates and the limit before any is added. Remove, Move up and Move down change only the
 * working copy; Save replaces the whole stored list in one call. Refusals show in red under the
 * box, and store failures in a box.
 */
#include "setuppages.h"

#include "data/restauranttables.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

namespace {
// The limit applies to what is listed plus what is being added, not to the stored list.
constexpr int MostTables = 10000;
}

TablesPage::TablesPage(SetupContext &context, QWidget *parent)
    : SetupPage(context, parent), m_list(new QListWidget(this)), m_newTables(new QLineEdit(this)),
      m_refusal(new QLabel(this))
{
    m_list->setObjectName(QStringLiteral("tables"));
    m_newTables->setObjectName(QStringLiteral("newTables"));
    m_newTables->setPlaceholderText(QStringLiteral("for example 7, or 21-30"));
    m_refusal->setObjectName(QStringLiteral("tablesRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("color: #a00000"));

    // Each '&' letter here is a page Alt key; none may clash with another one here or with the
    // window's page letters R, T, P, W and D.
    QPushButton *addOne = addButton("addTable", QStringLiteral("&Add"));
    QPushButton *addRange = addButton("addRange", QStringLiteral("Add a ran&ge"));
    QPushButton *remove = addButton("removeTable", QStringLiteral("R&emove"));
    QPushButton *up = addButton("moveUp", QStringLiteral("Move &up"));
    QPushButton *down = addButton("moveDown", QStringLiteral("Move d&own"));
    QPushButton *save = addButton("saveTables", QStringLiteral("&Save"));
    connect(addOne, &QPushButton::clicked, this, [this] { add(false); });
    connect(addRange, &QPushButton::clicked, this, [this] { add(true); });
    // Enter chooses single or range by whether a dash was typed, so it never meets add's mismatch
    // refusal; a comma is still refused.
    connect(m_newTables, &QLineEdit::returnPressed, this,
            [this] { add(m_newTables->text().contains(QLatin1Char('-'))); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        // With no row selected nothing is removed, but the status line is still brought up to
        // date.
        if (row >= 0)
            delete m_list->takeItem(row);
        showChanged();
    });
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    connect(save, &QPushButton::clicked, this, &TablesPage::save);

    auto *listLabel = new QLabel(
        QStringLiteral("Table &numbers, in the order the bill screen lists them:"), this);
    listLabel->setBuddy(m_list);
    auto *newLabel = new QLabel(QStringLiteral("New ta&bles:"), this);
    newLabel->setBuddy(m_newTables);

    auto *side = new QVBoxLayout;
    side->addWidget(newLabel);
    side->addWidget(m_newTables);
    auto *adding = new QHBoxLayout;
    adding->addWidget(addOne);
    adding->addWidget(addRange);
    side->addLayout(adding);
    side->addWidget(m_refusal);
    side->addSpacing(16);
    side->addWidget(remove);
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();

    auto *lists = new QHBoxLayout;
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(m_list);
    m_list->setMaximumWidth(320);
    lists->addLayout(listColumn);
    lists->addLayout(side);
    lists->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addWidget(m_said, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    // The page fills itself as it is built, so a failed read shows its box while the window is
    // being made.
    reload();
}

void TablesPage::reload()
{
    QList<qint64> numbers;
    QString error;
    if (!readTableNumbers(context().store, &numbers, &error)) {
        fail(QStringLiteral("The table numbers cannot be read."), error);
        return;
    }
    // On a failed read the list and m_stored keep what they had, so comparisons still run against
    // the last good read.
    m_list->clear();
    for (qint64 n : numbers)
        m_list->addItem(QString::number(n));
    m_stored = numbers;
    m_refusal->clear();
    say(QString());
}

QList<qint64> TablesPage::listed() const
{
    QList<qint64> numbers;
    // Items hold only numbers written by add or reload, so toLongLong reads them back exactly.
    for (int i = 0; i < m_list->count(); ++i)
        numbers << m_list->item(i)->text().toLongLong();
    return numbers;
}

void TablesPage::refuse(const QString &why)
{
    m_refusal->setText(why);
    m_newTables->setFocus();
}

void TablesPage::add(bool range)
{
    const QString typed = m_newTables->text().trimmed();
    QList<qint64> numbers;
    QString error;
    // The button must match what was typed: Add with '21-30', or Add a range with '7', is refused,
    // and a comma such as '7, 9' is refused either way.
    if (range != typed.contains(QLatin1Char('-')) || typed.contains(QLatin1Char(',')))
        return refuse(range ? QStringLiteral("Give a range as the first and the last number, "
                                             "for example 21-30.")
                            : QStringLiteral("Give one table number, for example 7; for "
                                             "several, use \"Add a range\"."));
    if (!parseTableNumbers(typed, &numbers, &error))
        return refuse(error);
    // Duplicates are checked against what is listed now, not what is stored; the first clash found
    // is the one named.
    const QList<qint64> already = listed();
    for (qint64 n : numbers)
        if (already.contains(n))
            return refuse(QStringLiteral("Table %1 is in the list already.").arg(n));
    // For example, 9995 listed plus 21-30 (ten numbers) makes 10005, which is over the limit, so
    // none is added.
    if (already.size() + numbers.size() > MostTables)
        return refuse(QStringLiteral("A restaurant has at most %1 tables.").arg(MostTables));
    // Every check passed, so all the numbers go in, in order, and the last one added is selected.
    for (qint64 n : numbers)
        m_list->addItem(QString::number(n));
    m_list->setCurrentRow(m_list->count() - 1);
    m_refusal->clear();
    m_newTables->clear();
    showChanged();
}

void TablesPage::move(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    // Moving the first row up, moving the last row down, or having no selection does nothing and
    // leaves the status line as it was.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // The item is taken out and put back rather than copied, so its text stays the same.
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(to, item);
    m_list->setCurrentRow(to);
    showChanged();
}

bool TablesPage::save()
{
    QString error;
    const QList<qint64> numbers = listed();
    if (!replaceTableNumbers(context().store, numbers, &error)) {
        fail(QStringLiteral("The table numbers could not be saved; the list is still here."),
             error);
        return false;
    }
    // m_stored changes only after the store accepts the list; after a failure the page still
    // counts as unsaved.
    m_stored = numbers;
    say(QStringLiteral("Saved: %1 tables.").arg(numbers.size()));
    return true;
}

} // namespace kovrano
