#include "setupwindow.h"

#include "setuppages.h"
#include "storework.h"

#include "core/dialogs.h"
#include "core/waitcursor.h"
#include "data/adminpassword.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace kovrano {

namespace {
const QString kTitle = QStringLiteral("Kovrano Set-up");
}

void waitWithEventsRunning(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::unique_ptr<SetupWindow> SetupWindow::open(SetupContext &context)
{
    // A wrong password is told and asked again until it is right or Cancel is pressed; from the
    // third wrong one on, each costs a pause, so that guessing is slow.
    for (int wrong = 0;;) {
        const std::optional<QString> typed =
            context.dialogs.input(nullptr,
                                  QStringLiteral("Kovrano Set-up is for the restaurant's "
                                                 "administrator.\nAdministrator password:"),
                                  kTitle, QString(), /*masked=*/true);
        if (!typed)
            return nullptr;
        QString error;
        AdminPassword::Result result;
        {
            WaitCursor wait;
            result = AdminPassword(context.store).check(*typed, &error);
        }
        switch (result) {
        case AdminPassword::Result::Accepted:
            return std::unique_ptr<SetupWindow>(new SetupWindow(context));
        case AdminPassword::Result::Failed:
            context.dialogs.message(nullptr, error, kTitle, MessageIcon::Critical);
            return nullptr;
        case AdminPassword::Result::Refused:
            if (++wrong >= WrongTriesBeforePause) {
                WaitCursor wait;
                context.pause(PauseAfterWrongTry);
            }
            context.dialogs.message(nullptr,
                                    QStringLiteral("That is not the administrator password. Try "
                                                   "again, or press Cancel to leave Kovrano "
                                                   "Set-up closed."),
                                    kTitle, MessageIcon::Critical);
            break;
        }
    }
}

SetupWindow::SetupWindow(SetupContext &context)
    : m_context(context), m_pages(new QTabWidget(this)), m_data(new DataPage(context)),
      m_password(new PasswordPage(context))
{
    setObjectName(QStringLiteral("SetupWindow"));
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/kovrano.svg")));
    m_pages->setObjectName(QStringLiteral("pages"));
    auto *restaurant = new RestaurantPage(context);
    auto *tables = new TablesPage(context);
    // Alt and the underlined letter opens a page from anywhere in the window.
    m_pages->addTab(restaurant, QStringLiteral("&Restaurant"));
    m_pages->addTab(tables, QStringLiteral("&Tables"));
    m_pages->addTab(new PrintingPage(context), QStringLiteral("&Printing"));
    m_pages->addTab(m_password, QStringLiteral("Administrator pass&word"));
    m_pages->addTab(m_data, QStringLiteral("&Data"));
    connect(m_data, &DataPage::restored, this, [this] {
        for (int i = 0; i < m_pages->count(); ++i)
            static_cast<SetupPage *>(m_pages->widget(i))->reload();
    });

    // Escape closes the window too; the letters are the pages' own. An Escape that closes an
    // open list of choices is the list's alone (see eventFilter).
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeSetup"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, [this] {
        if (!std::exchange(m_listTookEscape, false))
            QWidget::close();
    });
    qApp->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    resize(1280, 700);

    // The first thing to do on a store that still has the password the program came with.
    if (m_password->showsDefaultNote())
        m_pages->setCurrentWidget(m_password);
}

bool SetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The list closes itself on the key's press, and the window then sees the same press as
    // its shortcut: the press is marked while a list is open, the mark gone with the release.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
        event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyRelease)
                m_listTookEscape = false;
            else if (QApplication::activePopupWidget())
                m_listTookEscape = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SetupWindow::closeEvent(QCloseEvent *event)
{
    if (m_data->work()->busy()) {
        m_context.dialogs.message(this,
                                  QStringLiteral("Work on the data is still running. Wait for it "
                                                 "to end, or cancel it, before closing."),
                                  kTitle, MessageIcon::Critical);
        event->ignore();
        return;
    }
    if (!leavesNothingUnsaved()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool SetupWindow::leavesNothingUnsaved()
{
    QList<SetupPage *> unsaved;
    QStringList names;
    for (int i = 0; i < m_pages->count(); ++i) {
        auto *page = static_cast<SetupPage *>(m_pages->widget(i));
        if (page->unsaved()) {
            unsaved << page;
            names << m_pages->tabText(i).remove(QLatin1Char('&'));
        }
    }
    if (unsaved.isEmpty())
        return true;
    const QString pages =
        names.size() == 1
            ? QStringLiteral("the %1 page").arg(names.first())
            : QStringLiteral("the %1 and %2 pages")
                  .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    const SaveAnswer answer = m_context.dialogs.askToSave(
        this,
        QStringLiteral("The changes on %1 are not saved. Save them before Kovrano Set-up "
                       "closes?")
            .arg(pages),
        kTitle);
    if (answer == SaveAnswer::Discard)
        return true;
    for (SetupPage *page : std::as_const(unsaved)) {
        // Go back to the changes, or to the page that could not store them (it says why).
        if (answer == SaveAnswer::GoBack || !page->saveShown()) {
            m_pages->setCurrentWidget(page);
            return false;
        }
    }
    return true;
}

} // namespace kovrano
