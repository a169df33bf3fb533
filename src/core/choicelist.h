#pragma once
// A list the operator chooses one row from. The chosen row stays selected while the focus is
// elsewhere, but a cell is current only while the list has the focus: assistive technology
// takes the current cell for the focused control, and must not name it while a button has the
// focus.

#include <QTableView>

namespace kovrano {

class ChoiceList : public QTableView
{
    Q_OBJECT
public:
    explicit ChoiceList(QWidget *parent = nullptr);

    // The chosen row; -1 when none is.
    int chosenRow() const;
    void chooseRow(int row);

signals:
    // Enter or Return pressed on the chosen row: the operator takes it.
    void taken(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_column = 0; // of the current cell when the focus left
};

} // namespace kovrano
