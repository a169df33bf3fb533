#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpacerItem>

namespace kovrano {

int widthForTitle(const QString &title)
{
    // Title bars are drawn by the window manager in a bold face, usually a little larger than
    // the application's; the window's icon and its three buttons take about 130 pixels more.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(title) + 160;
}

std::unique_ptr<QMessageBox> QtDialogs::messageBox(QWidget *parent, const QString &text,
                                                   const QString &title, MessageIcon icon)
{
    const QString shown = title.isEmpty() ? applicationTitle() : title;
    auto box = std::make_unique<QMessageBox>(
        icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Information, shown,
        text, QMessageBox::Ok, parent);
    // A message box sizes itself to its text alone and ignores a minimum width; a spacer across
    // its grid holds it open for the title.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(
            new QSpacerItem(widthForTitle(shown), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void QtDialogs::message(QWidget *parent, const QString &text, const QString &title,
                        MessageIcon icon)
{
    messageBox(parent, text, title, icon)->exec();
}

std::optional<QString> QtDialogs::input(QWidget *parent, const QString &prompt,
                                        const QString &title, const QString &defaultText,
                                        bool masked)
{
    QInputDialog box(parent);
    const QString shown = title.isEmpty() ? applicationTitle() : title;
    box.setWindowTitle(shown);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    box.setMinimumWidth(widthForTitle(shown));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString QtDialogs::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    // The filter's name says what is offered; its patterns may spell out letter cases.
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

QString Dialogs::saveFile(QWidget *, const QString &, const QString &, const QString &)
{
    return QString();
}

QString QtDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                            const QString &filter)
{
    // A name that is taken is refused by whoever writes the file: never offered to be replaced.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::chooseFolder(QWidget *, const QString &, const QString &)
{
    return QString();
}

QString existingFolder(const QString &start)
{
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(start.trimmed()));
    if (!start.trimmed().isEmpty() && QDir::isAbsolutePath(path)) {
        for (;;) {
            if (QFileInfo(path).isDir())
                return QDir::toNativeSeparators(path);
            const QString up = QFileInfo(path).path();
            if (up == path)
                break;
            path = up;
        }
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString QtDialogs::chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, existingFolder(start));
}

bool Dialogs::confirm(QWidget *, const QString &, const QString &)
{
    return false;
}

bool QtDialogs::confirm(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? applicationTitle() : title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setMinimumWidth(widthForTitle(box.windowTitle()));
    return box.exec() == QMessageBox::Yes;
}

SaveAnswer Dialogs::askToSave(QWidget *, const QString &, const QString &)
{
    return SaveAnswer::GoBack;
}

SaveAnswer QtDialogs::askToSave(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Warning, title.isEmpty() ? applicationTitle() : title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setMinimumWidth(widthForTitle(box.windowTitle()));
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::GoBack;
    }
}

bool QtDialogs::choosePrinter(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// Shows nothing and is never cancelled.
class SilentProgress : public Progress
{
public:
    bool advance(int, const QString &) override { return true; }
};

class DialogProgress : public Progress
{
public:
    DialogProgress(QWidget *parent, const QString &title, int steps)
        : m_dialog(QString(), QStringLiteral("Cancel"), 0, steps, parent)
    {
        m_dialog.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
        m_dialog.setWindowModality(Qt::WindowModal);
        // Work done within half a second shows no box.
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(std::max(360, widthForTitle(m_dialog.windowTitle())));
        m_dialog.setValue(0);
    }
    bool advance(int done, const QString &text) override
    {
        // Shown about ten times a second, and at the end: each showing lets the window answer
        // (Cancel too), which costs more than a page of most work.
        if (m_shown.isValid() && m_shown.elapsed() < 100 && done < m_dialog.maximum())
            return !m_dialog.wasCanceled();
        m_shown.start();
        m_dialog.setLabelText(text);
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_shown;
};

} // namespace

std::unique_ptr<Progress> Dialogs::progress(QWidget *, const QString &, int)
{
    return std::make_unique<SilentProgress>();
}

std::unique_ptr<Progress> QtDialogs::progress(QWidget *parent, const QString &title, int steps)
{
    return std::make_unique<DialogProgress>(parent, title, steps);
}

} // namespace kovrano
