#pragma once
// The swap at the end of a restore into a data folder: the five restored databases, made whole
// in a work folder beside the store (".restore-XXXXXX"), take the place of the store's files,
// which move into that folder's "before". A journal in the data folder, synced before the
// first rename, says what is under way; so a swap cut off at any moment (a kill, a power cut)
// is finished at the next start, the restored files having been checked whole before the
// journal was written, or, where that cannot be, undone. Either way the next start sees one
// whole store: the old one or the restored one.
//
// The caller holds the store alone (see StoreHold) from before the work folder is made until
// finish() or undo() returns; a start runs recover() while it holds the store's gate.

#include <QString>
#include <QStringList>

namespace kovrano {

class RestoreSwap
{
public:
    // folder: the data folder; work: the work folder in it holding the five restored files;
    // backup: the file restored from, for messages.
    RestoreSwap(QString folder, QString work, QString backup);

    // The journal written and synced, then the store's files moved aside and the restored ones
    // moved in, each step synced. On failure error says why and everything is put back;
    // *asItWas false (with undoError) when that could not be done yet.
    bool swapIn(QString *error, bool *asItWas, QString *undoError);
    // Once the restored store has opened: the journal says so, the old files and the work
    // folder go, the journal last.
    void finish();
    // The old files back in place and the journal gone (the restored store did not open).
    bool undo(QString *error);

    // At a start: a swap found half done is finished or undone, one whose old files were not
    // yet tidied away is tidied; work folders of restores cut off before their swap are removed,
    // and any holding a store's files without a journal naming it is kept and reported. What
    // was done is told in notices. False only when the store could not be made whole.
    static bool recover(const QString &folder, QStringList *notices, QString *error);

    // Called after every step that changes the data folder (the journal written, each file
    // moved, the tidying), numbered from 1: a test ends the process there, as a crash would.
    using StepWatcher = void (*)(int step);
    static void watchSteps(StepWatcher watcher);

    static QString journalName();     // ".kovrano-restore-journal"
    static QString workFolderStart(); // ".restore-"

private:
    bool writeJournal(const QString &state, QString *error) const;
    bool move(const QString &from, const QString &to, QString *error) const;
    void stepDone() const;
    bool finishSwap(QString *error);
    bool putBack(QString *error);
    void tidy();

    QString m_folder;
    QString m_work;
    QString m_backup;
    mutable int m_steps = 0;
};

} // namespace kovrano
