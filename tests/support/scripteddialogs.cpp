/*
 * Stands in for the program's dialogs in tests. Every box asked for is recorded in m_shown, and
 * its answer is taken first-in-first-out from the lists the test prepared, with a fixed default
 * once a list is empty. Progress boxes return a ScriptedProgress, cancelling at a prepared step.
 * The destructor fails the running test when prepared answers are left over.
 */
#include "scripteddialogs.h"

#include <QTest>

namespace kovrano::test {

ScriptedDialogs::~ScriptedDialogs()
{
    // An answer prepared for a box that never came means the test did not go where it meant to.
    if (unusedAnswers() > 0)
        QTest::qFail(
            qPrintable(
                QStringLiteral("%1 prepared dialog answer(s) left unused").arg(unusedAnswers())),
            __FILE__, __LINE__);
}

QList<ShownBox> ScriptedDialogs::messages() const
{
    QList<ShownBox> out;
    for (const ShownBox &b : m_shown)
        if (b.kind == ShownBox::Message)
            out.append(b);
    return out;
}

void ScriptedDialogs::message(QWidget *, const QString &text, const QString &title,
                              MessageIcon icon)
{
    // The box is recorded before m_onMessage runs, so the callback already finds it in the record.
    ShownBox box{ShownBox::Message, text, title, icon, false, QString()};
    m_shown.append(box);
    if (m_onMessage)
        m_onMessage(box);
}

std::optional<QString> ScriptedDialogs::input(QWidget *, const QString &prompt,
                                              const QString &title, const QString &, bool masked)
{
    m_shown.append({ShownBox::Input, prompt, title, MessageIcon::Information, masked, QString()});
    // With no prepared text, the input counts as cancelled.
    if (m_inputs.isEmpty())
        return std::nullopt;
    return m_inputs.takeFirst();
}

QString ScriptedDialogs::openFile(QWidget *, const QString &caption, const QString &filter)
{
    m_shown.append(
        {ShownBox::OpenFile, caption, QString(), MessageIcon::Information, false, filter});
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &caption, const QString &,
                                  const QString &)
{
    m_shown.append(
        {ShownBox::SaveFile, caption, QString(), MessageIcon::Information, false, QString()});
    return m_saveFiles.isEmpty() ? QString() : m_saveFiles.takeFirst();
}

QString ScriptedDialogs::chooseFolder(QWidget *, const QString &caption, const QString &start)
{
    m_shown.append(
        {ShownBox::Folder, caption, QString(), MessageIcon::Information, false, QString()});
    m_folderStarts.append(start);
    return m_folders.isEmpty() ? QString() : m_folders.takeFirst();
}

bool ScriptedDialogs::confirm(QWidget *, const QString &text, const QString &title)
{
    m_shown.append({ShownBox::Question, text, title, MessageIcon::Information, false, QString()});
    // No prepared answer means no.
    return !m_questions.isEmpty() && m_questions.takeFirst();
}

SaveAnswer ScriptedDialogs::askToSave(QWidget *, const QString &text, const QString &title)
{
    m_shown.append(
        {ShownBox::SaveQuestion, text, title, MessageIcon::Information, false, QString()});
    // With nothing prepared, the answer is GoBack.
    return m_saveAnswers.isEmpty() ? SaveAnswer::GoBack : m_saveAnswers.takeFirst();
}

bool ScriptedDialogs::choosePrinter(QWidget *, QPrinter *printer)
{
    m_shown.append(
        {ShownBox::Printer, QString(), QString(), MessageIcon::Information, false, QString()});
    if (m_printers.isEmpty())
        return false;
    PrinterAnswer a = m_printers.takeFirst();
    // The printer is set up only for a confirmed answer that has a setup function; a refusal
    // leaves it untouched.
    if (a.confirm && a.setUp)
        a.setUp(printer);
    return a.confirm;
}

// Records each advance into the box's entry; cancelled once the prepared step is reached.
class ScriptedProgress : public Progress
{
public:
    ScriptedProgress(ScriptedDialogs &owner, std::optional<int> cancelAfter)
        : m_owner(owner), m_shownIndex(owner.m_shown.size() - 1),
          m_progressIndex(owner.m_progress.size() - 1), m_cancelAfter(cancelAfter)
    {
    }
    bool advance(int done, const QString &text) override
    {
        m_owner.m_shown[m_shownIndex].text = text;
        m_owner.m_progress[m_progressIndex].append(done);
        // With a prepared step of 3, advance(2) goes on, and advance(3) or any later step cancels.
        return !(m_cancelAfter && done >= *m_cancelAfter);
    }

private:
    ScriptedDialogs &m_owner;
    qsizetype m_shownIndex;
    qsizetype m_progressIndex;
    std::optional<int> m_cancelAfter;
};

std::unique_ptr<Progress> ScriptedDialogs::progress(QWidget *, const QString &title, int steps)
{
    m_shown.append(
        {ShownBox::Progress, QString(), title, MessageIcon::Information, false, QString()});
    // The step list starts with the box's total of steps, and each advance appends its count.
    m_progress.append(QList<int>{steps});
    std::optional<int> cancelAfter;
    if (!m_cancelAfter.isEmpty())
        cancelAfter = m_cancelAfter.takeFirst();
    return std::make_unique<ScriptedProgress>(*this, cancelAfter);
}

} // namespace kovrano::test
