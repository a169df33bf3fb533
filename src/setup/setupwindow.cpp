#include "setupwindow.h"

#include "setuppages.h"
#include "storework.h"

#include "core/dialogs.h"
#include "core/waitcursor.h"
#include "data/adminpassword.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kovrano {

namespace {
const QString kTitle = QStringLiteral("Kovrano Set-up");
}

std::unique_ptr<SetupWindow> SetupWindow::open(SetupContext &context)
{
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
        break;
    case AdminPassword::Result::Refused:
        context.dialogs.message(nullptr,
                                QStringLiteral("That is not the administrator password. Kovrano "
                                               "Set-up stays closed."),
                                kTitle, MessageIcon::Critical);
        break;
    }
    return nullptr;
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

    // Escape closes the window too; the letters are the pages' own.
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeSetup"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);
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
    event->accept();
}

} // namespace kovrano
