#pragma once
// The bills report's choice of period, on its window's tool bar: "All bills" (the report as it
// always was) or the bills dated from one day to another, both included.

#include <QDate>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace kovrano {

class Dialogs;

class PeriodChoice : public QWidget
{
    Q_OBJECT
public:
    // today: the day both dates show at first.
    PeriodChoice(Dialogs &dialogs, const QDate &today, QWidget *parent = nullptr);

    // The period chosen: two null dates for all bills.
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }

signals:
    // A new period was chosen: by the choice of "All bills" or of dates, or by "Show".
    void chosen(const QDate &from, const QDate &to);

private:
    void apply();

    Dialogs &m_dialogs;
    QComboBox *m_kind;
    QDateEdit *m_fromBox;
    QDateEdit *m_toBox;
    QPushButton *m_show;
    QDate m_from, m_to;
};

} // namespace kovrano
