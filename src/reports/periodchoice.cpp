/*
 * Lets the operator choose the bills report's period. A combo box picks either all bills or a
 * dated range, and the two date boxes and Show are enabled only for the dated choice. Picking a
 * combo entry applies at once, and Show applies again after the dates change. apply() refuses a
 * range that ends before it starts. Otherwise it stores the period and emits chosen, so from() and
 * to() always hold the last period that was accepted.
 */
#include "periodchoice.h"

#include "core/dialogs.h"
#include "data/datetext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kovrano {

PeriodChoice::PeriodChoice(Dialogs &dialogs, const QDate &today, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("periodChoice"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("period"));
    m_kind->addItem(QStringLiteral("All bills"));
    m_kind->addItem(QStringLiteral("Bills dated"));
    // Both date boxes start at the given day and stay disabled until "Bills dated" is chosen.
    auto dateBox = [this, &today](const char *name, const QString &accessibleName) {
        auto *box = new QDateEdit(today, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(accessibleName);
        box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        box->setCalendarPopup(true);
        box->setEnabled(false);
        return box;
    };
    m_fromBox = dateBox("periodFrom", QStringLiteral("First day"));
    m_toBox = dateBox("periodTo", QStringLiteral("Last day"));
    m_show = new QPushButton(QStringLiteral("Show"), this);
    m_show->setObjectName(QStringLiteral("periodShow"));
    m_show->setToolTip(QStringLiteral("Show the bills of these days, with their totals"));
    m_show->setAutoDefault(false);
    m_show->setEnabled(false);

    auto *caption = new QLabel(QStringLiteral("Period:"), this);
    caption->setBuddy(m_kind);
    auto *until = new QLabel(QStringLiteral("to"), this);
    until->setBuddy(m_toBox);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption);
    row->addWidget(m_kind);
    row->addWidget(m_fromBox);
    row->addWidget(until);
    row->addWidget(m_toBox);
    row->addWidget(m_show);

    // activated fires on the operator's choice even when the same entry is picked again, so
    // choosing "All bills" emits two null dates at once.
    connect(m_kind, &QComboBox::activated, this, [this] {
        // Index 1 is "Bills dated", by the order the items were added above.
        const bool dated = m_kind->currentIndex() == 1;
        m_fromBox->setEnabled(dated);
        m_toBox->setEnabled(dated);
        m_show->setEnabled(dated);
        apply();
    });
    connect(m_show, &QPushButton::clicked, this, &PeriodChoice::apply);
}

void PeriodChoice::apply()
{
    QDate from, to;
    // For "All bills" the dates stay null, which the report reads as every row.
    if (m_kind->currentIndex() == 1) {
        from = m_fromBox->date();
        to = m_toBox->date();
        // Equal days pass this check and give a one-day period.
        if (to < from) {
            m_dialogs.message(this,
                              QStringLiteral("The last day, %1, is before the first day, %2. "
                                             "Choose a last day on or after the first.")
                                  .arg(dateText(to), dateText(from)),
                              QString(), MessageIcon::Critical);
            // Returning here emits nothing and leaves the stored period as it was.
            return;
        }
    }
    m_from = from;
    m_to = to;
    emit chosen(from, to);
}

} // namespace kovrano
