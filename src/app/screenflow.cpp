#include "screenflow.h"

#include "startpage.h"
#include "transitiontable.h"

#include "core/enterkey.h"
#include "core/focusmark.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace kovrano {

namespace {
// Maximised. Restored, the window stands well inside the workspace, its title bar and close
// box too: a window restored to the whole workspace would put its title bar above the screen,
// and leave a close box of the window behind it where the operator looks for its own.
void showMaximisedOnScreen(QWidget *window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        window->setGeometry(room.adjusted(room.width() / 10, room.height() / 10, -room.width() / 10,
                                          -room.height() / 10));
    }
    window->showMaximized();
}
} // namespace

ScreenFlow::ScreenFlow(Dialogs &dialogs, Clock &clock, Store &store, MachineSettings &settings,
                       QObject *parent)
    : QObject(parent), m_context{dialogs, clock, store, *this, settings},
      m_factory(createApplicationScreen)
{
    installEnterPressesFocusedButton(this);
    installFocusMark(this);
}

ScreenFlow::~ScreenFlow()
{
    // Without asking the screens: this is the end of the program or of a test.
    for (auto &s : m_screens)
        if (s && !s->parentWidget())
            delete s.data();
    for (auto &f : m_frames)
        delete f.data();
    delete m_startPage.data();
}

bool ScreenFlow::isChild(ScreenId id)
{
    switch (id) {
    case ScreenId::Form4:
    case ScreenId::DataReport1:
    case ScreenId::DataReport2:
    case ScreenId::DataReport3:
    case ScreenId::DataReport4:
    case ScreenId::DataReport5:
    case ScreenId::MDIForm1:
    case ScreenId::None:
        return false;
    default:
        return true;
    }
}

bool ScreenFlow::opensMaximised(ScreenId id)
{
    return id != ScreenId::Form1 && id != ScreenId::Form2 && id != ScreenId::Form6;
}

void ScreenFlow::start()
{
    fire(Transition::ApplicationStarted);
}

bool ScreenFlow::ensureStartPage()
{
    if (m_startPage)
        return true;
    m_startPage = new StartPage(*this);
    m_startPage->setWindowIcon(QIcon(QStringLiteral(":/pictures/kovrano.svg")));
    // The screens in the workspace follow the room it really has: the window manager settles
    // the start page's size only after it is first shown, and the desktop may change later.
    m_startPage->workspace()->viewport()->installEventFilter(this);
    showMaximisedOnScreen(m_startPage);
    m_startPage->setStartPanelVisible(true);
    if (m_front == ScreenId::None)
        m_front = ScreenId::MDIForm1;
    return true;
}

bool ScreenFlow::show(ScreenId id)
{
    if (id == ScreenId::MDIForm1) {
        ensureStartPage();
        m_startPage->raise();
        m_startPage->activateWindow();
        m_front = ScreenId::MDIForm1;
        return true;
    }
    Screen *screen = m_screens.value(id);
    const bool opening = !screen;
    if (opening) {
        if (isChild(id))
            ensureStartPage();
        screen = m_factory(id, m_context);
        if (!screen)
            return false;
        m_screens.insert(id, screen);
        // The control the screen's design starts the focus on, before the screen joins a window.
        m_firstFocus.insert(id, screen->focusWidget());
        if (isChild(id)) {
            auto *frame = new QMdiSubWindow;
            frame->setObjectName(screenName(id) + QStringLiteral("Frame"));
            frame->setWindowFlags(Qt::FramelessWindowHint);
            frame->setAttribute(Qt::WA_DeleteOnClose, false);
            frame->setWidget(screen);
            m_startPage->workspace()->addSubWindow(frame);
            m_frames.insert(id, frame);
        }
        // The load step runs before the screen is seen; a screen whose store refused it is
        // not shown.
        if (!screen->load()) {
            forget(id);
            return false;
        }
        if (isChild(id)) {
            QMdiSubWindow *frame = m_frames.value(id);
            fitToWorkspace(id, frame);
            frame->show();
        } else if (id == ScreenId::Form4) {
            screen->setWindowIcon(QIcon(QStringLiteral(":/pictures/kovrano.svg")));
            showMaximisedOnScreen(screen);
        } else {
            // A report window's own close box is a row of the flow, so that the window can be
            // shown again and the program ends once every window is closed.
            screen->installEventFilter(this);
            screen->show();
        }
    }
    if (isChild(id)) {
        QMdiSubWindow *frame = m_frames.value(id);
        frame->raise();
        m_startPage->workspace()->setActiveSubWindow(frame);
        m_startPage->raise();
        m_startPage->activateWindow();
    } else {
        screen->raise();
        screen->activateWindow();
    }
    m_front = id;
    focusFront();
    emit shown(id);
    if (opening)
        screen->opened();
    return true;
}

void ScreenFlow::fitToWorkspace(ScreenId id, QMdiSubWindow *frame)
{
    const QSize room = m_startPage->workspace()->viewport()->size();
    if (opensMaximised(id)) {
        frame->setGeometry(QRect(QPoint(0, 0), room));
        frame->setWindowState(Qt::WindowMaximized);
        return;
    }
    // The designed size, within the workspace.
    const QSize design(23040 / 15, 12960 / 15);
    frame->setGeometry(QRect(QPoint(0, 0), design.boundedTo(room)));
}

void ScreenFlow::focusFront()
{
    if (startPanelVisible() && isChild(m_front))
        return; // the start panel keeps the focus on its Start button
    Screen *screen = m_screens.value(m_front);
    if (!screen)
        return;
    // Back where the operator left it, or where the design starts it.
    QWidget *target = screen->focusWidget();
    if (!target || !target->isEnabled() || !target->isVisibleTo(screen))
        target = m_firstFocus.value(m_front);
    if (target && target->isEnabled() && target->isVisibleTo(screen) &&
        screen->isAncestorOf(target))
        target->setFocus(Qt::OtherFocusReason);
}

bool ScreenFlow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_startPage &&
        watched == m_startPage->workspace()->viewport()) {
        for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
            if (it.value())
                fitToWorkspace(it.key(), it.value());
        return false;
    }
    if (event->type() == QEvent::Close) {
        for (auto it = m_screens.cbegin(); it != m_screens.cend(); ++it) {
            if (it.value() != watched || isChild(it.key()) || it.key() == ScreenId::Form4)
                continue;
            const ScreenId id = it.key();
            fire(Transition::ReportWindowClosed, id);
            event->setAccepted(!isOpen(id));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ScreenFlow::close(ScreenId id)
{
    if (id == ScreenId::MDIForm1)
        return closeStartPage();
    Screen *screen = m_screens.value(id);
    if (!screen)
        return true;
    if (!screen->prepareClose())
        return false;
    forget(id);
    checkAllClosed();
    return true;
}

void ScreenFlow::forget(ScreenId id)
{
    QPointer<Screen> screen = m_screens.take(id);
    QPointer<QMdiSubWindow> frame = m_frames.take(id);
    m_firstFocus.remove(id);
    if (frame) {
        frame->hide();
        if (m_startPage)
            m_startPage->workspace()->removeSubWindow(frame);
        frame->deleteLater();
    } else if (screen) {
        screen->hide();
        screen->deleteLater();
    }
    if (m_front == id) {
        m_front = ScreenId::None;
        if (m_startPage) {
            m_front = ScreenId::MDIForm1;
            // The child that comes up in the workspace now.
            for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
                if (it.value() && it.value() == m_startPage->workspace()->activeSubWindow())
                    m_front = it.key();
        } else if (m_screens.contains(ScreenId::Form4)) {
            m_front = ScreenId::Form4;
        }
    }
}

bool ScreenFlow::closeStartPage()
{
    if (!m_startPage)
        return true;
    const QList<ScreenId> open = m_screens.keys();
    for (ScreenId id : open) {
        if (!isChild(id))
            continue;
        if (!close(id))
            return false;
    }
    StartPage *page = m_startPage;
    m_startPage = nullptr;
    page->setClosingByFlow(true);
    page->close();
    page->deleteLater();
    if (m_front == ScreenId::MDIForm1 || isChild(m_front))
        m_front = m_screens.contains(ScreenId::Form4) ? ScreenId::Form4 : ScreenId::None;
    checkAllClosed();
    return true;
}

void ScreenFlow::checkAllClosed()
{
    // Within a row (close the bill screen, then show the main menu) nothing has ended yet.
    if (m_firing == 0 && !m_startPage && m_screens.isEmpty())
        emit allClosed();
}

void ScreenFlow::setStartPanel(bool visible)
{
    ensureStartPage();
    m_startPage->setStartPanelVisible(visible);
    if (!visible)
        focusFront();
}

bool ScreenFlow::startPanelVisible() const
{
    return m_startPage && m_startPage->startPanelVisible();
}

void ScreenFlow::fire(Transition row, ScreenId target)
{
    const TransitionRow &r = transitionRow(row);
    struct Firing
    {
        ScreenFlow *flow;
        ~Firing()
        {
            if (--flow->m_firing == 0)
                flow->checkAllClosed();
        }
    } firing{this};
    ++m_firing;
    for (const Step &step : r.steps) {
        bool ok = true;
        switch (step.effect) {
        case Effect::Show:
            ok = show(step.screen);
            if (!ok && step.otherwise != ScreenId::None && !isOpen(step.screen) &&
                !isOpen(step.otherwise))
                show(step.otherwise);
            break;
        case Effect::Close:
            ok = close(step.screen);
            break;
        case Effect::StartPanelOn:
            setStartPanel(true);
            break;
        case Effect::RefreshShowTarget:
            if (Screen *report = m_screens.value(target))
                report->refreshData();
            ok = show(target);
            break;
        case Effect::CloseTarget:
            ok = close(target);
            break;
        case Effect::CloseStartPage:
            ok = closeStartPage();
            break;
        }
        if (!ok)
            return; // a screen refused to close or to open; it has said why
    }
}

bool ScreenFlow::isOpen(ScreenId id) const
{
    if (id == ScreenId::MDIForm1)
        return m_startPage;
    return m_screens.value(id);
}

QWidget *ScreenFlow::screen(ScreenId id) const
{
    if (id == ScreenId::MDIForm1)
        return m_startPage;
    return m_screens.value(id);
}

ScreenId ScreenFlow::front() const
{
    if (isChild(m_front) && startPanelVisible())
        return ScreenId::MDIForm1;
    return m_front;
}

QList<ScreenId> ScreenFlow::openScreens() const
{
    QList<ScreenId> out;
    if (m_startPage)
        out << ScreenId::MDIForm1;
    for (auto it = m_screens.cbegin(); it != m_screens.cend(); ++it)
        if (it.value())
            out << it.key();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace kovrano
