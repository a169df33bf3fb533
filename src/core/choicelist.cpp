/*
 * Extends a single-selection table view with a chosen row that stays selected while the focus is
 * elsewhere, and a taken signal for Enter. Losing the focus records the current column and clears
 * the current cell. Regaining it restores the current cell on the chosen row.
 */
#include "choicelist.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace kovrano {

ChoiceList::ChoiceList(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ChoiceList::chosenRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ChoiceList::chooseRow(int row)
{
    if (!model() || !selectionModel())
        return;
    const QModelIndex index = model()->index(row, m_column);
    // Without the focus, only the selection changes, so no current cell appears while another
    // control has the focus.
    if (hasFocus())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    else
        selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ChoiceList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A key with any modifier other than the keypad's goes to the table view as usual.
    if (!enter || (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Enter is accepted even when no row is chosen, so it goes no further. Autorepeat is ignored,
    // so a held key emits taken once.
    event->accept();
    const int row = chosenRow();
    if (row >= 0 && !event->isAutoRepeat())
        emit taken(row);
}

void ChoiceList::focusInEvent(QFocusEvent *event)
{
    // The chosen row becomes current again, before the view would make the first one current.
    const int row = chosenRow();
    if (row >= 0 && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(model()->index(row, m_column),
                                          QItemSelectionModel::NoUpdate);
    QTableView::focusInEvent(event);
}

void ChoiceList::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (!selectionModel())
        return;
    if (currentIndex().isValid())
        m_column = currentIndex().column();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace kovrano
