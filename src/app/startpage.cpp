#include "startpage.h"

#include "core/designsurface.h"
#include "core/look.h"
#include "core/screen.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

namespace kovrano {

StartPage::StartPage(Navigator &navigator, QWidget *parent)
    : QMainWindow(parent), m_navigator(navigator)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Kovrano 1.0"));
    paintPaleYellow(this);

    // The workspace and the start panel share one cell; the panel lies on top while visible.
    auto *holder = new QWidget(this);
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    m_workspace = new QMdiArea(holder);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    m_workspace->setBackground(paleYellow());
    grid->addWidget(m_workspace, 0, 0);

    m_panel = new DesignSurface(QSize(22800, 12135), holder);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    paintPaleYellow(m_panel);
    grid->addWidget(m_panel, 0, 0);
    m_panel->raise();

    FontSpec big{36, 600, true};
    m_panel->addLabel(QStringLiteral("Label1"), QStringLiteral("Welcome To Kovrano 1.0"),
                      QRect(240, 2040, 22455, 1575), big, Qt::AlignHCenter | Qt::AlignTop);
    m_panel->addLabel(QStringLiteral("Label2"),
                      QStringLiteral("Please Click On Start Button For Starting The Apllication "),
                      QRect(240, 2880, 22455, 1575), FontSpec{20.25, 600, true},
                      Qt::AlignHCenter | Qt::AlignTop);
    QPushButton *start = m_panel->addButton(QStringLiteral("Command1"), QStringLiteral("Start "),
                                            QRect(9960, 3840, 3255, 1095), FontSpec{14.25, 600});
    setButtonFace(start, Qt::white);
    m_panel->addPicture(QStringLiteral("Image1"), QStringLiteral(":/pictures/start_banner.svg"),
                        QRect(3720, 4560, 14655, 6975));
    m_panel->addLabel(QStringLiteral("Label3"), QStringLiteral("Made by the Kovrano team"),
                      QRect(19440, 120, 3135, 615), FontSpec{12, 600, true},
                      Qt::AlignHCenter | Qt::AlignTop);
    start->raise(); // the banner reaches up under the button
    m_start = start;
    connect(start, &QPushButton::clicked, this,
            [this] { m_navigator.fire(Transition::StartPressed); });

    setCentralWidget(holder);
}

QWidget *StartPage::startPanel() const
{
    return m_panel;
}

void StartPage::setStartPanelVisible(bool visible)
{
    // While the panel covers the workspace, nothing behind it takes a key or the focus: the
    // screens there are out of reach until the panel goes.
    m_workspace->setEnabled(!visible);
    m_panel->setVisible(visible);
    if (visible) {
        m_panel->raise();
        m_start->setFocus(Qt::OtherFocusReason);
    }
}

bool StartPage::startPanelVisible() const
{
    return !m_panel->isHidden();
}

void StartPage::closeEvent(QCloseEvent *event)
{
    if (m_closingByFlow) {
        event->accept();
        return;
    }
    // The operator closed the window: every child screen closes with it.
    // The flow marks the page as closed by itself once every child screen has closed; a screen
    // that cannot store what was typed keeps the page open.
    m_navigator.fire(Transition::StartPageClosed);
    if (m_closingByFlow)
        event->accept();
    else
        event->ignore();
}

} // namespace kovrano
