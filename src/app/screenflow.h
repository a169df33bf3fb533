#pragma once
// The screen flow: show(screen), close(screen) and set start panel(visible), and the carrying
// out of the transition table's rows. Every screen exists at most once; child screens live in
// the start page's workspace, the bill screen and the report windows in windows of their own.

#include "app/startpage.h"
#include "core/screen.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QMdiSubWindow;

namespace kovrano {

class StartPage;

using ScreenFactory = std::function<Screen *(ScreenId, ScreenContext &)>;

class ScreenFlow : public QObject, public Navigator
{
    Q_OBJECT
public:
    ScreenFlow(Dialogs &dialogs, Clock &clock, Store &store, MachineSettings &settings,
               QObject *parent = nullptr);
    ~ScreenFlow() override;

    // Which class each screen is built from; the application's own screens unless replaced.
    void setFactory(ScreenFactory factory) { m_factory = std::move(factory); }

    void start(); // application start (ApplicationStarted)

    bool show(ScreenId id);
    bool close(ScreenId id);
    void setStartPanel(bool visible) override;
    void fire(Transition row, ScreenId target = ScreenId::None) override;

    bool isOpen(ScreenId id) const;
    QWidget *screen(ScreenId id) const; // the open screen (the start page for MDIForm1)
    StartPage *startPage() const { return m_startPage; }
    bool startPanelVisible() const;
    // The screen the user sees and works in: the start page while its panel covers the workspace.
    ScreenId front() const;
    QList<ScreenId> openScreens() const;

    ScreenContext &context() { return m_context; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A screen was shown or brought to the front.
    void shown(ScreenId id);
    // No screen is open any more: the application ends.
    void allClosed();

private:
    bool ensureStartPage();
    bool closeStartPage();
    void forget(ScreenId id);
    void checkAllClosed();
    void fitToWorkspace(ScreenId id, QMdiSubWindow *frame);
    // Gives the focus to the screen in front, unless the start panel covers it.
    void focusFront();
    static bool isChild(ScreenId id);
    static bool opensMaximised(ScreenId id);

    ScreenContext m_context;
    ScreenFactory m_factory;
    QPointer<StartPage> m_startPage;
    QHash<ScreenId, QPointer<Screen>> m_screens;
    QHash<ScreenId, QPointer<QMdiSubWindow>> m_frames;
    QHash<ScreenId, QPointer<QWidget>> m_firstFocus;
    ScreenId m_front = ScreenId::None;
    int m_firing = 0;
};

// The class each of the application's screens is built from.
Screen *createApplicationScreen(ScreenId id, ScreenContext &context);

} // namespace kovrano

inline size_t qHash(kovrano::ScreenId id, size_t seed = 0)
{
    return ::qHash(int(id), seed);
}
