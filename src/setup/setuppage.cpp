#include "setuppages.h"

#include "core/dialogs.h"
#include "data/restaurantheader.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kovrano {

SetupPage::SetupPage(SetupContext &context, QWidget *parent)
    : QWidget(parent), m_said(new QLabel(this)), m_context(context)
{
    m_said->setObjectName(QStringLiteral("said"));
    m_said->setWordWrap(true);
}

void SetupPage::fail(const QString &what, const QString &error)
{
    say(QString());
    m_context.dialogs.message(this, QStringLiteral("%1\n\n%2").arg(what, error),
                              QStringLiteral("Kovrano Set-up"), MessageIcon::Critical);
}

void SetupPage::say(const QString &text)
{
    m_said->setText(text);
}

QLabel *SetupPage::addRow(QGridLayout *grid, const QString &caption, QWidget *box,
                          const QString &refusalName, QWidget *buddy)
{
    const int row = grid->rowCount();
    auto *label = new QLabel(caption, this);
    // Read as the box's name, and Alt with its letter reaches the box.
    label->setBuddy(buddy ? buddy : box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    if (refusalName.isEmpty())
        return nullptr;
    auto *refusal = new QLabel(this);
    refusal->setObjectName(refusalName);
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("color: #a00000"));
    refusal->setMinimumWidth(320);
    grid->addWidget(refusal, row, 2);
    return refusal;
}

QPushButton *SetupPage::addButton(const char *name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

bool SetupPage::storedHeader(RestaurantHeader *header)
{
    QString error;
    if (readRestaurantHeader(m_context.store, m_context.firstUseHeader, header, &error))
        return true;
    fail(QStringLiteral("The bill's header cannot be read."), error);
    return false;
}

} // namespace kovrano
