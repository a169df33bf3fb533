#pragma once
// Kovrano Set-up: the restaurant's details, tables, this PC's bill printer, the administrator
// password and the keeping of the data, in one window for the restaurant's manager. It opens only
// for the administrator password.

#include "setupcontext.h"

#include <QWidget>
#include <memory>

class QTabWidget;

namespace kovrano {

class DataPage;
class PasswordPage;

class SetupWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WrongTriesBeforePause = 3;
    static constexpr int PauseAfterWrongTry = 3000; // milliseconds

    // Asks for the administrator password until it is right, and builds the window then;
    // nothing when the operator cancels, or the store fails (told why).
    static std::unique_ptr<SetupWindow> open(SetupContext &context);

    QTabWidget *pages() const { return m_pages; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SetupWindow(SetupContext &context);
    // Asks what becomes of changes not saved on any page; true when the window may close.
    bool leavesNothingUnsaved();

    SetupContext &m_context;
    QTabWidget *m_pages;
    DataPage *m_data;
    PasswordPage *m_password;
    bool m_listTookEscape = false; // an Escape pressed while a list of choices was open
};

} // namespace kovrano
