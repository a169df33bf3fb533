#include "registrationscreen.h"

#include "core/starbox.h"
#include "core/waitcursor.h"
#include "data/passwordhash.h"

#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "data/recordsource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

RegistrationScreen::RegistrationScreen(ScreenContext &context, QWidget *parent)
    : Screen(ScreenId::Form6, context, parent)
{
    setWindowTitle(QStringLiteral("Registration Form"));
    auto *surface = new DesignSurface(QSize(23040, 12960), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    const FontSpec labelFont = semibold(12);
    const FontSpec boxFont = semibold(9.75);

    surface->addShape(QStringLiteral("Shape2"), QRect(7080, 1800, 7575, 6975));
    surface->addShape(QStringLiteral("Shape1"), QRect(9120, 2160, 3255, 615));
    surface->addLabel(QStringLiteral("Label6"), QStringLiteral("Registration Form"),
                      QRect(7560, 2280, 6375, 615), semibold(15.75), centred);

    auto box = [&](const char *labelName, const char *caption, QRect labelPlace,
                   const char *boxName, int top) {
        QLabel *label =
            surface->addLabel(QString::fromLatin1(labelName), QString::fromLatin1(caption),
                              labelPlace, labelFont, centred);
        return surface->addTextBox(QString::fromLatin1(boxName), QString(),
                                   QRect(11160, top, 2895, 495), boxFont, label);
    };
    m_text1 = box("Label1", "Enter Name Of User -:", QRect(6720, 3240, 4215, 615), "Text1", 3120);
    m_text2 =
        box("Label2", "Enter Username For Login -:", QRect(7080, 3960, 4215, 615), "Text2", 3840);
    m_text3 = box("Label3", "Enter Password -:", QRect(6480, 4680, 4215, 615), "Text3", 4560);
    m_text5 = box("Label5", "Hint For Password -:", QRect(6600, 5280, 4335, 615), "Text5", 5280);
    showAsStars(m_text3);
    showAsStars(m_text5);

    QPushButton *add = surface->addButton(QStringLiteral("Command1"), QStringLiteral("Add Details"),
                                          QRect(9600, 6120, 2295, 735), labelFont);
    add->setToolTip(QStringLiteral("Click Here To Add Details Of User Into The Database"));
    FontSpec underlined = semibold(9);
    underlined.underline = true;
    surface->addLabel(QStringLiteral("Label4"),
                      QStringLiteral("Already has Account....? Click Below "),
                      QRect(9000, 7200, 3615, 375), underlined, centred);
    QPushButton *signUp = surface->addButton(QStringLiteral("Command3"), QStringLiteral("Sign Up"),
                                             QRect(9600, 7680, 2295, 735), labelFont);
    signUp->setToolTip(QStringLiteral("Click Here To Go On Login Page"));
    for (QPushButton *button : {add, signUp})
        setButtonFace(button, highlightTextFace());

    // The Password column is bound to a hidden box that only ever holds the hash; the typed
    // password in Text3 is bound to nothing and so never reaches the store.
    m_passwordHash = new QLineEdit(this);
    m_passwordHash->setObjectName(QStringLiteral("passwordHash"));
    m_passwordHash->setFocusPolicy(Qt::NoFocus);
    m_passwordHash->hide();

    m_adodc1 = new RecordSource(context.store, Database::Login, QStringLiteral("Adodc1"), this);
    m_adodc1->setRecordSource(QStringLiteral("Log"));
    m_adodc1->bind(m_text1, QStringLiteral("Name"));
    m_adodc1->bind(m_text2, QStringLiteral("Username"));
    m_adodc1->bind(m_passwordHash, QStringLiteral("Password"));
    m_adodc1->bind(m_text5, QStringLiteral("Hint"));
    // Bills keep only the user name, so two cashiers must never share one; names are told
    // apart as the login tells them apart.
    m_adodc1->setUnique(QStringLiteral("Username"), Qt::CaseInsensitive,
                        QStringLiteral("The user name \"%1\" is taken already. Please choose "
                                       "another user name."));
    reportFailures(m_adodc1);

    setTabOrder(m_text1, m_text2);
    setTabOrder(m_text2, m_text3);
    setTabOrder(m_text3, m_text5);
    setTabOrder(m_text5, add);
    setTabOrder(add, signUp);
    m_text1->setFocus();

    connect(add, &QPushButton::clicked, this, &RegistrationScreen::addDetails);
    connect(signUp, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::SignUpPressed); });
}

bool RegistrationScreen::load()
{
    m_adodc1->setVisible(false);
    // Ready for a new account at once: no stored account is shown or open to change. Should
    // the store not answer now, the operator has been told, and the row is begun at the next
    // Add Details or Sign Up.
    m_adodc1->addNew();
    return true;
}

bool RegistrationScreen::anythingTyped() const
{
    for (const QLineEdit *box : {m_text1, m_text2, m_text3, m_text5})
        if (!box->text().isEmpty())
            return true;
    return false;
}

QStringList RegistrationScreen::typedDetails() const
{
    return {m_text1->text(), m_text2->text(), m_text5->text()};
}

void RegistrationScreen::putBackDetails(const QStringList &typed)
{
    m_text1->setText(typed[0]);
    m_text2->setText(typed[1]);
    m_text5->setText(typed[2]);
}

bool RegistrationScreen::ensureAdding()
{
    if (m_adodc1->isAdding())
        return true;
    // Beginning the row blanks the bound boxes; what was typed meanwhile is put back.
    const QStringList typed = typedDetails();
    if (!m_adodc1->addNew())
        return false;
    putBackDetails(typed);
    return true;
}

bool RegistrationScreen::prepareSave()
{
    if (!anythingTyped()) {
        m_passwordHash->clear();
        return true;
    }
    if (!ensureAdding())
        return false;
    WaitCursor wait;
    // An empty password is hashed too: the account then logs in with an empty password.
    const QString hash = hashPassword(m_text3->text());
    wait.release();
    if (hash.isEmpty()) {
        dialogs().message(this,
                          QStringLiteral("The password could not be protected for storing (not "
                                         "enough memory). Nothing was stored; what you typed "
                                         "is kept. Please try again."),
                          QString(), MessageIcon::Critical);
        return false;
    }
    m_passwordHash->setText(hash);
    return true;
}

void RegistrationScreen::addDetails()
{
    const QStringList typed = typedDetails();
    if (!prepareSave() || !m_adodc1->addNew())
        return; // the operator has been told; what was typed stays
    if (!m_adodc1->confirmSaved()) {
        // The account is not in the store as others see it: what was typed comes back, ready
        // to be stored again.
        putBackDetails(typed);
        return;
    }
    m_text3->clear();
    m_text1->setFocus();
}

bool RegistrationScreen::prepareClose()
{
    // Closing stores the account being added, and the account is looked for in the store
    // before the screen goes; if it cannot be stored the screen stays open with everything
    // typed.
    return prepareSave() && m_adodc1->close() && m_adodc1->confirmSaved();
}

} // namespace kovrano
