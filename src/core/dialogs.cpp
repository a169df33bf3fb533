#include "dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kovrano {

void QtDialogs::message(QWidget *parent, const QString &text, const QString &title,
                        MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical
                                                  : QMessageBox::Information,
                    title.isEmpty() ? applicationTitle() : title, text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> QtDialogs::input(QWidget *parent, const QString &prompt,
                                        const QString &title, const QString &defaultText,
                                        bool masked)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title.isEmpty() ? applicationTitle() : title, prompt,
                              masked ? QLineEdit::Password : QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    // The filter's name says what is offered; its patterns may spell out letter cases.
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

bool QtDialogs::choosePrinter(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kovrano
