#pragma once
// The one door through which every modal box of the program passes: message boxes, the input
// box, yes-or-no questions, the file-open, file-save and folder dialogs, the printer dialog and
// the progress box of long work. The application installs QtDialogs; tests install a scripted fake
// that records what was shown and answers from a prepared list.

#include <QString>
#include <memory>
#include <optional>

class QMessageBox;
class QPrinter;
class QWidget;

namespace kovrano {

enum class MessageIcon { Information, Critical };

// The answers to changes not saved yet: save them, throw them away, or go back to them.
enum class SaveAnswer { Save, Discard, GoBack };

// The progress box of a piece of long work done in steps (say, the pages of a report), with a
// Cancel. It is up from its making until it is destroyed.
class Progress
{
public:
    virtual ~Progress() = default;
    // Shows that `done` of the steps are done, with the text (say, "Page 3 of 120"); false once
    // the operator has pressed Cancel, after which the work stops and undoes what it began.
    virtual bool advance(int done, const QString &text) = 0;
};

// The application title shown by every box that has no title of its own.
inline const QString &applicationTitle()
{
    static const QString title = QStringLiteral("Kovrano");
    return title;
}

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button. An empty title shows the application title.
    virtual void message(QWidget *parent, const QString &text, const QString &title,
                         MessageIcon icon) = 0;

    // A modal input box with OK and Cancel. Returns nothing on Cancel or when the box is closed.
    // With masked set, the typed text is shown as stars.
    virtual std::optional<QString> input(QWidget *parent, const QString &prompt,
                                         const QString &title, const QString &defaultText,
                                         bool masked = false) = 0;

    // A file-open dialog; an empty result means cancelled.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &filter) = 0;

    // A file-save dialog offering a suggested name; an empty result means cancelled (as it is
    // for a door that offers no such dialog).
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                             const QString &filter);

    // A folder dialog; an empty result means cancelled (as it is for a door that offers none).
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &start);

    // A question with Yes and No, No the default; true for Yes. A door that cannot ask says No.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &title);

    // Changes not saved yet, with Save (the default), Discard and Cancel; Cancel or closing the
    // box goes back to them, as does a door that cannot ask.
    virtual SaveAnswer askToSave(QWidget *parent, const QString &text, const QString &title);

    // The printer dialog over the given printer; true when the operator confirmed it.
    virtual bool choosePrinter(QWidget *parent, QPrinter *printer) = 0;

    // The progress box of work of `steps` steps, over the parent window (a door that offers no
    // such box gives one that shows nothing and is never cancelled).
    virtual std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int steps);
};

// The folder a folder dialog starts on: the one given if it is there, else the nearest folder
// above it that is, else the home folder. A dialog started on a folder that is not there offers
// nothing to choose.
QString existingFolder(const QString &start);

// How wide a box must be for the window manager to show its whole title: the title in a bold
// title-bar font, the box's icon and its window buttons beside it.
int widthForTitle(const QString &title);

// The real Qt dialogs.
class QtDialogs : public Dialogs
{
public:
    // The message box as it is shown, at least as wide as its title needs.
    static std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const QString &text,
                                                   const QString &title, MessageIcon icon);

    void message(QWidget *parent, const QString &text, const QString &title,
                 MessageIcon icon) override;
    std::optional<QString> input(QWidget *parent, const QString &prompt, const QString &title,
                                 const QString &defaultText, bool masked) override;
    QString openFile(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &start) override;
    bool confirm(QWidget *parent, const QString &text, const QString &title) override;
    SaveAnswer askToSave(QWidget *parent, const QString &text, const QString &title) override;
    bool choosePrinter(QWidget *parent, QPrinter *printer) override;
    // A window-modal progress dialog; each step lets the window answer the operator, Cancel too.
    std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int steps) override;
};

} // namespace kovrano
