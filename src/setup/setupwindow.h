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
    // Asks for the administrator password and builds the window only when it is right; nothing
    // (the operator told why) otherwise.
    static std::unique_ptr<SetupWindow> open(SetupContext &context);

    QTabWidget *pages() const { return m_pages; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit SetupWindow(SetupContext &context);

    SetupContext &m_context;
    QTabWidget *m_pages;
    DataPage *m_data;
    PasswordPage *m_password;
};

} // namespace kovrano
