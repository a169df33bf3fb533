/*
 * Builds the page that changes the store's administrator password and warns in red while the store
 * still has the default one. reload asks AdminPassword whether the default is in place. change
 * checks the new password and its repeat with AdminPassword::refusal, then checks the current
 * password, and only then sets the new one. The fields are cleared only after a change that was
 * stored.
 */
#include "setuppages.h"

#include "core/dialogs.h"
#include "core/waitcursor.h"
#include "data/adminpassword.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

PasswordPage::PasswordPage(SetupContext &context, QWidget *parent)
    : SetupPage(context, parent), m_current(new QLineEdit(this)), m_new(new QLineEdit(this)),
      m_again(new QLineEdit(this)), m_refusal(new QLabel(this)), m_defaultNote(new QLabel(this))
{
    m_defaultNote->setObjectName(QStringLiteral("defaultPasswordNote"));
    m_defaultNote->setWordWrap(true);
    m_defaultNote->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    m_defaultNote->setText(QStringLiteral(
        "This store still has the administrator password Kovrano came with, which anyone "
        "who has read its instructions knows. Choose one of your own."));
    m_refusal->setObjectName(QStringLiteral("passwordRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("color: #a00000"));

    // All three boxes are masked and given one width.
    const std::pair<QLineEdit *, const char *> boxes[] = {
        {m_current, "currentPassword"}, {m_new, "newPassword"}, {m_again, "newPasswordAgain"}};
    for (const auto &[box, name] : boxes) {
        box->setObjectName(QString::fromLatin1(name));
        box->setEchoMode(QLineEdit::Password);
        box->setFixedWidth(300);
    }
    auto *grid = new QGridLayout;
    addRow(grid, QStringLiteral("C&urrent password:"), m_current);
    addRow(grid, QStringLiteral("&New password:"), m_new);
    addRow(grid, QStringLiteral("New password &again:"), m_again);
    grid->setColumnStretch(2, 1);

    QPushButton *change = addButton("changePassword", QStringLiteral("&Change password"));
    connect(change, &QPushButton::clicked, this, &PasswordPage::change);
    // Return in the repeat box acts as the Change button.
    connect(m_again, &QLineEdit::returnPressed, this, &PasswordPage::change);

    auto *note = new QLabel(QStringLiteral("The administrator password opens the reports on "
                                           "every terminal of this store, and this window."),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(change);
    buttons->addWidget(m_said, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_defaultNote);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(m_refusal);
    layout->addLayout(buttons);
    layout->addStretch();
    reload();
}

// The error from isDefault is dropped: a failed check hides the note rather than reporting a
// failure. The braces end the wait cursor before the note is shown or hidden.
void PasswordPage::reload()
{
    bool isDefault = false;
    QString error;
    {
        WaitCursor wait;
        if (!AdminPassword(context().store).isDefault(&isDefault, &error))
            isDefault = false;
    }
    m_defaultNote->setVisible(isDefault);
}

bool PasswordPage::showsDefaultNote() const
{
    // isHidden reports the page's own choice even while the page itself is not on screen, where
    // isVisible would be false.
    return !m_defaultNote->isHidden();
}

bool PasswordPage::change()
{
    // Shows why, then focuses and selects the box to retype, and returns false for change to pass
    // back.
    const auto refuse = [this](const QString &why, QLineEdit *box) {
        m_refusal->setText(why);
        box->setFocus();
        box->selectAll();
        return false;
    };
    if (const QString why = AdminPassword::refusal(m_new->text(), m_again->text()); !why.isEmpty())
        return refuse(why, m_new->text().trimmed().isEmpty() ? m_new : m_again);
    AdminPassword password(context().store);
    QString error;
    AdminPassword::Result result;
    {
        WaitCursor wait;
        result = password.check(m_current->text(), &error);
    }
    // Refused means a wrong current password. Any result other than Refused or Accepted leaves
    // stored false and ends in the failure message carrying the check's error.
    if (result == AdminPassword::Result::Refused)
        return refuse(QStringLiteral("The current password is not right."), m_current);
    bool stored = false;
    if (result == AdminPassword::Result::Accepted) {
        WaitCursor wait;
        stored = password.set(m_new->text(), &error);
    }
    if (!stored) {
        fail(QStringLiteral("The administrator password could not be changed; it is as it was."),
             error);
        return false;
    }
    m_refusal->clear();
    // Every box is emptied so no password text stays on the page.
    for (QLineEdit *box : {m_current, m_new, m_again})
        box->clear();
    // The password is now one of the user's own, so the default warning goes.
    m_defaultNote->hide();
    say(QStringLiteral("The administrator password has been changed."));
    return true;
}

} // namespace kovrano
