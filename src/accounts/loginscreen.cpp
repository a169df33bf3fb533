/*
 * Builds the login form on a design surface and turns a Login press into a sign-in through the
 * account store. The constructor places captions, boxes and buttons, sets the tab order and the
 * Enter keys, and ties the buttons to navigator transitions. logIn first asks the shared
 * SignInAttempts in the screen context whether this name must wait. It then calls accountMatches,
 * which asks AccountStore and reports a store failure itself. A wrong password is recorded against
 * the name; a right one is reported to the attempts and sets the signed-in user before the success
 * transition fires.
 */
#include "loginscreen.h"

#include "core/starbox.h"
#include "core/waitcursor.h"
#include "data/passwordhash.h"

#include "core/clock.h"
#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "data/accountstore.h"
#include "data/recordsource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

LoginScreen::LoginScreen(ScreenContext &context, QWidget *parent)
    : Screen(ScreenId::Form1, context, parent)
{
    setWindowTitle(QStringLiteral("Login Form"));
    auto *surface = new DesignSurface(QSize(23040, 12960), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    const FontSpec boxFont{9.75, 400};
    const FontSpec faxButton{12, 600, false, false, QStringLiteral("Lucida Fax")};

    surface->addShape(QStringLiteral("Shape2"), QRect(6600, 1800, 8175, 6615));
    surface->addPicture(QStringLiteral("Image1"), QStringLiteral(":/pictures/login_left.svg"),
                        QRect(6840, 1920, 1665, 1785));
    surface->addPicture(QStringLiteral("Image2"), QStringLiteral(":/pictures/login_right.svg"),
                        QRect(12960, 1920, 1665, 1785));
    surface->addShape(QStringLiteral("Shape1"), QRect(9720, 2520, 2295, 615));
    surface->addLabel(QStringLiteral("Label4"), QStringLiteral("Welcome"),
                      QRect(9840, 2640, 2055, 375), semibold(18), centred);

    QLabel *userCaption = surface->addLabel(QStringLiteral("Label1"), QStringLiteral("Username-:"),
                                            QRect(7200, 3960, 2655, 495), semibold(14.25), centred);
    m_username = surface->addTextBox(QStringLiteral("username"), QString(),
                                     QRect(9840, 3960, 3975, 615), boxFont, userCaption);
    QLabel *passwordCaption =
        surface->addLabel(QStringLiteral("Label2"), QStringLiteral("Password-:"),
                          QRect(7200, 4800, 2655, 495), semibold(14.25), centred);
    FontSpec arial = boxFont;
    arial.family = QStringLiteral("Arial");
    m_password = surface->addTextBox(QStringLiteral("password"), QString(),
                                     QRect(9840, 4800, 3975, 615), arial, passwordCaption);
    showAsStars(m_password);

    m_login = surface->addButton(QStringLiteral("Login"), QStringLiteral("Login"),
                                 QRect(7440, 5880, 3015, 615), faxButton);
    QPushButton *cancel = surface->addButton(QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                                             QRect(10680, 5880, 3255, 615), semibold(12));
    FontSpec underlined = semibold(9);
    underlined.underline = true;
    surface->addLabel(
        QStringLiteral("Label3"),
        QStringLiteral("Dosen't Have Account...? Click here For Creating New Account"),
        QRect(7440, 6840, 6375, 375), underlined, centred);
    QPushButton *create =
        surface->addButton(QStringLiteral("Command1"), QStringLiteral("Create Account"),
                           QRect(9120, 7200, 3015, 615), faxButton);
    // All three buttons get the same highlighted face, so none of them stands out from the others.
    for (QPushButton *button : {m_login, cancel, create})
        setButtonFace(button, highlightTextFace());

    // The hidden record source over the accounts; the lookup itself asks the account store.
    m_loginado = new RecordSource(context.store, Database::Login, QStringLiteral("Loginado"), this);
    // The source reads all of Log, yet no lookup uses its rows; it is kept so that load's refresh
    // shows at once whether the store answers.
    m_loginado->setRecordSource(QStringLiteral("select * from Log;"));
    m_loginado->setVisible(false);
    // Failures of this source reach the operator, which is how an unreachable store is reported
    // when the screen loads.
    reportFailures(m_loginado);

    // The keyboard starts where the work does, in the user name, and goes on in reading order.
    setTabOrder(m_username, m_password);
    setTabOrder(m_password, m_login);
    setTabOrder(m_login, cancel);
    setTabOrder(cancel, create);
    m_username->setFocus();
    // Enter in the user name goes on to the password; Enter in the password logs in.
    connect(m_username, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::logIn);

    connect(m_login, &QPushButton::clicked, this, &LoginScreen::logIn);
    // Cancel and Create Account only fire transitions; which screen follows is the navigator's
    // choice.
    connect(cancel, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::LoginCancelled); });
    connect(create, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::CreateAccountPressed); });
}

bool LoginScreen::load()
{
    // A store that cannot be reached now is reported, but the screen still opens: the operator
    // can try again or go elsewhere, and each Login asks the store afresh.
    m_loginado->refresh();
    return true;
}

std::optional<bool> LoginScreen::accountMatches(const QString &userName, const QString &password)
{
    // The wait cursor covers only the store call and is released before any message box, so the
    // box is never shown under it.
    WaitCursor wait;
    QString error;
    const std::optional<bool> match =
        AccountStore(context().store).signIn(userName, password, &error);
    if (!match) {
        wait.release();
        dialogs().message(this, error, QString(), MessageIcon::Critical);
    }
    return match;
}

void LoginScreen::logIn()
{
    // Focus goes back to the user name first, so after any message below the operator starts again
    // at the name.
    m_username->setFocus();
    const QString userName = m_username->text();
    SignInAttempts &attempts = context().signInAttempts;
    // After five wrong passwords for a name, its next try waits: guessing takes too long.
    if (const int wait = attempts.secondsToWait(userName, context().clock.now()); wait > 0) {
        dialogs().message(this,
                          QStringLiteral("Too many wrong passwords for this user name. Please "
                                         "wait %1 seconds, then try again.")
                              .arg(wait),
                          QStringLiteral("Please Wait"), MessageIcon::Critical);
        return;
    }
    const std::optional<bool> match = accountMatches(userName, m_password->text());
    if (!match)
        return; // the store failed; the operator has been told and nothing typed is lost
    if (!*match) {
        // The failure is stamped with the current time, which is what secondsToWait measures the
        // wait from.
        attempts.failed(userName, context().clock.now());
        dialogs().message(this, QStringLiteral("Login Failed Please Try Again....!"),
                          QStringLiteral("Incorrect Username Or Password"), MessageIcon::Critical);
        navigator().fire(Transition::LoginFailed);
        return;
    }
    attempts.succeeded(userName);
    // The name is kept as typed and set before the success transition, so the screen that follows
    // already sees who signed in.
    context().signedInUser = userName;
    dialogs().message(this, QStringLiteral(" Login Successful."),
                      QStringLiteral("Permission Granted"), MessageIcon::Information);
    navigator().fire(Transition::LoginSucceeded);
}

} // namespace kovrano
