#pragma once
// The scripted stand-in for every modal box: it records what would have been shown and answers
// from a prepared list, so no test ever waits on a real dialog.

#include "core/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kovrano::test {

class ScriptedProgress;

struct ShownBox
{
    enum Kind {
        Message,
        Input,
        OpenFile,
        SaveFile,
        Folder,
        Question,
        SaveQuestion,
        Printer,
        Progress
    } kind;
    QString text;  // message text, input prompt, question, file dialog caption or progress text
    QString title; // as passed (empty means the application title)
    MessageIcon icon = MessageIcon::Information;
    bool masked = false;
    QString filter; // the file dialog's filter

    QString shownTitle() const { return title.isEmpty() ? applicationTitle() : title; }
};

class ScriptedDialogs : public Dialogs
{
public:
    ~ScriptedDialogs() override;

    // Answers, used in order; one left unused when the dialogs go fails the test. An input box with
    // no prepared answer is cancelled; a file dialog with none is cancelled; a printer dialog with
    // none is cancelled.
    void answerInput(std::optional<QString> answer) { m_inputs.append(answer); }
    void answerOpenFile(const QString &path) { m_files.append(path); }
    void answerSaveFile(const QString &path) { m_saveFiles.append(path); }
    void answerFolder(const QString &path) { m_folders.append(path); }
    // A question with no prepared answer is answered No.
    void answerQuestion(bool yes) { m_questions.append(yes); }
    // A question about unsaved changes with no prepared answer goes back to them.
    void answerSaveQuestion(SaveAnswer answer) { m_saveAnswers.append(answer); }
    // A confirmed printer dialog; the callback may set the printer up (say, for a PDF file).
    void answerPrinter(bool confirm, std::function<void(QPrinter *)> setUp = {})
    {
        m_printers.append({confirm, std::move(setUp)});
    }
    // The next progress box is cancelled by the operator when its work has done `steps` steps.
    void cancelProgressAfter(int steps) { m_cancelAfter.append(steps); }
    // The steps each progress box was given and its advances, in order: {steps, done, done...}.
    const QList<QList<int>> &progressSteps() const { return m_progress; }
    // Runs while a message box would be up, as if the operator acted in that moment.
    void onMessage(std::function<void(const ShownBox &)> hook) { m_onMessage = std::move(hook); }

    const QList<ShownBox> &shown() const { return m_shown; }
    // The folder each folder dialog started on, in order.
    const QStringList &folderStarts() const { return m_folderStarts; }
    QList<ShownBox> messages() const;
    void clear() { m_shown.clear(); }
    int unusedAnswers() const
    {
        return int(m_inputs.size() + m_files.size() + m_saveFiles.size() + m_folders.size() +
                   m_questions.size() + m_saveAnswers.size() + m_printers.size() +
                   m_cancelAfter.size());
    }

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
    std::unique_ptr<kovrano::Progress> progress(QWidget *parent, const QString &title,
                                                int steps) override;

private:
    friend class ScriptedProgress;
    struct PrinterAnswer
    {
        bool confirm;
        std::function<void(QPrinter *)> setUp;
    };
    QList<ShownBox> m_shown;
    QList<std::optional<QString>> m_inputs;
    QList<QString> m_files;
    QList<QString> m_saveFiles;
    QList<QString> m_folders;
    QStringList m_folderStarts;
    QList<bool> m_questions;
    QList<SaveAnswer> m_saveAnswers;
    QList<PrinterAnswer> m_printers;
    std::function<void(const ShownBox &)> m_onMessage;
    QList<int> m_cancelAfter;
    QList<QList<int>> m_progress;
};

} // namespace kovrano::test
