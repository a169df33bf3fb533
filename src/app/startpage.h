#pragma once
// The start page (MDIForm1): the main window, whose workspace holds every child screen, and the
// start panel (Picture1) that covers the workspace with the welcome text and the Start button.

#include <QMainWindow>

class QMdiArea;
class QPushButton;

namespace kovrano {

class DesignSurface;
class Navigator;

class StartPage : public QMainWindow
{
    Q_OBJECT
public:
    explicit StartPage(Navigator &navigator, QWidget *parent = nullptr);

    QMdiArea *workspace() const { return m_workspace; }
    QWidget *startPanel() const;
    void setStartPanelVisible(bool visible);
    bool startPanelVisible() const;

    // Set by the flow once it has closed every child screen and closes the page itself: the
    // close is then not the operator's, and an operator's close may go ahead.
    void setClosingByFlow(bool byFlow) { m_closingByFlow = byFlow; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Navigator &m_navigator;
    QMdiArea *m_workspace = nullptr;
    DesignSurface *m_panel = nullptr;
    QPushButton *m_start = nullptr;
    bool m_closingByFlow = false;
};

} // namespace kovrano
