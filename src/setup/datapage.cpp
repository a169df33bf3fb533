/*
 * Builds the setup page that copies the store out and back: a one-off backup to a chosen file, a
 * restore from such a file, a CSV export into a folder, and this PC's automatic backup settings.
 * The three one-off jobs run through one StoreWork. Every page button is disabled from the start
 * of a job until the work's ended signal. writeFiles holds the flow shared by the two jobs that
 * write files, including removing what was written when Cancel came too late to stop it. Automatic
 * settings are read into the widgets by reload, compared with m_storedAutomatic by unsaved, and
 * written only by saveAutomatic after its folder checks.
 */
#include "setuppages.h"

#include "autobackup.h"
#include "storework.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "data/csvexport.h"
#include "data/store.h"
#include "data/storebackup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kovrano {

namespace {
// Two filters separated by ";;" as Qt's file dialogs expect; both the save dialog and the open
// dialog use it, so a restore is offered the same kind of file a backup writes.
const QString kBackupFilter = QStringLiteral("Kovrano backups (*.kovrano-backup);;All files (*)");
// Start of the line saveAutomatic shows; the change handler below tests for this prefix, so only a
// "saved" line gives way to the changed notice when a field is edited.
const QString kSavedHere = QStringLiteral("Saved for this PC");
} // namespace

DataPage::DataPage(SetupContext &context, QWidget *parent)
    : SetupPage(context, parent), m_work(new StoreWork(context.store, this)),
      m_folder(new QLineEdit(this)), m_keep(new QSpinBox(this)),
      m_on(new QCheckBox(QStringLiteral("Take &backups by themselves"), this)),
      m_last(new QLabel(this)), m_failure(new QLabel(this))
{
    m_work->setObjectName(QStringLiteral("work"));
    // addButton's first argument is the name setButtonsEnabled later looks up with findChild, so
    // the startedBy strings given to writeFiles and to setButtonsEnabled ("backUpNow", "restore",
    // "exportCsv") must match these.
    QPushButton *backUp = addButton("backUpNow", QStringLiteral("Back &up now..."));
    QPushButton *restoreButton = addButton("restore", QStringLiteral("Rest&ore..."));
    QPushButton *csv = addButton("exportCsv", QStringLiteral("&Export CSV..."));
    QPushButton *choose = addButton("chooseBackupFolder", QStringLiteral("C&hoose..."));
    QPushButton *save = addButton("saveBackups", QStringLiteral("&Save"));
    // All five buttons, including Choose and Save of the automatic group, are disabled together
    // while a job runs.
    m_buttons = {backUp, restoreButton, csv, choose, save};
    connect(backUp, &QPushButton::clicked, this, &DataPage::backUpNow);
    connect(restoreButton, &QPushButton::clicked, this, &DataPage::restore);
    connect(csv, &QPushButton::clicked, this, &DataPage::exportCsv);
    connect(choose, &QPushButton::clicked, this, &DataPage::chooseFolder);
    connect(save, &QPushButton::clicked, this, &DataPage::saveAutomatic);
    // Buttons come back whatever the outcome; the outcome handler given to run reports the result.
    connect(m_work, &StoreWork::ended, this, [this] { setButtonsEnabled(true); });
    // A result line from a backup, restore or export stays when a field is edited; only a "saved"
    // line is replaced.
    const auto changed = [this] {
        if (m_said->text().startsWith(kSavedHere))
            showChanged();
    };
    connect(m_folder, &QLineEdit::textChanged, this, changed);
    connect(m_keep, &QSpinBox::valueChanged, this, changed);
    connect(m_on, &QCheckBox::toggled, this, changed);

    auto *now = new QGroupBox(QStringLiteral("Now"), this);
    auto *nowLayout = new QVBoxLayout(now);
    auto *nowButtons = new QHBoxLayout;
    for (QPushButton *b : {backUp, restoreButton, csv})
        nowButtons->addWidget(b);
    nowButtons->addStretch();
    nowLayout->addLayout(nowButtons);
    nowLayout->addWidget(m_work);
    nowLayout->addWidget(m_said);

    m_folder->setObjectName(QStringLiteral("backupFolder"));
    m_keep->setObjectName(QStringLiteral("backupsKept"));
    // At least one backup is always kept; zero cannot be entered.
    m_keep->setRange(1, 1000);
    m_keep->setMaximumWidth(120);
    m_on->setObjectName(QStringLiteral("automaticBackups"));
    m_last->setObjectName(QStringLiteral("lastBackup"));
    m_failure->setObjectName(QStringLiteral("backupFailure"));
    for (QLabel *label : {m_last, m_failure})
        label->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: #a00000"));

    auto *automatic = new QGroupBox(QStringLiteral("Automatic backups on this PC"), this);
    auto *grid = new QGridLayout;
    auto *folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    auto *folderBox = new QWidget(this);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    folderBox->setLayout(folderRow);
    // addRow returns the label that saveAutomatic fills with why the folder was refused; reload
    // and chooseFolder clear it.
    m_folderRefusal = addRow(grid, QStringLiteral("&Folder:"), folderBox,
                             QStringLiteral("folderRefusal"), m_folder);
    addRow(grid, QStringLiteral("Backups &kept:"), m_keep);
    // The checkbox goes in column 1 of a new row, under the fields rather than their captions.
    grid->addWidget(m_on, grid->rowCount(), 1);
    grid->setColumnStretch(1, 1);
    auto *note = new QLabel(QStringLiteral("Whenever Kovrano starts, and every hour while it runs, "
                                           "a backup is taken into this folder (another disk or "
                                           "a USB stick) if this store's newest there is a day "
                                           "old; the oldest of this store's beyond the number "
                                           "kept are deleted. Each backup's name begins with "
                                           "its store's own mark, so stores can share a "
                                           "folder."),
                            this);
    note->setWordWrap(true);
    auto *autoLayout = new QVBoxLayout(automatic);
    autoLayout->addWidget(note);
    autoLayout->addLayout(grid);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(save);
    saveRow->addStretch();
    autoLayout->addLayout(saveRow);
    autoLayout->addWidget(m_last);
    autoLayout->addWidget(m_failure);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(now);
    layout->addWidget(automatic);
    layout->addStretch();
    // The change handlers above fire while reload sets the fields, but they act only when the line
    // starts with kSavedHere.
    reload();
}

void DataPage::reload()
{
    // The stored copy is taken back from the widgets rather than from backup, so trimming,
    // separator conversion and the spin box clamping keep into 1..1000 apply to both sides and
    // unsaved starts false; a stored keep of 0 shows as 1 and is taken as stored 1.
    const AutoBackupSettings backup = readAutoBackupSettings(context().settings);
    m_folder->setText(QDir::toNativeSeparators(backup.folder));
    m_keep->setValue(backup.keep);
    m_on->setChecked(backup.on);
    m_storedAutomatic = shownAutomatic();
    m_folderRefusal->clear();
    showRecord();
}

AutoBackupSettings DataPage::shownAutomatic() const
{
    AutoBackupSettings backup;
    // Typed " D:\Backups " becomes "D:/Backups", the form written to settings and compared by
    // unsaved.
    backup.folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    backup.keep = m_keep->value();
    backup.on = m_on->isChecked();
    return backup;
}

bool DataPage::unsaved() const
{
    const AutoBackupSettings shown = shownAutomatic();
    return shown.folder != m_storedAutomatic.folder || shown.keep != m_storedAutomatic.keep ||
           shown.on != m_storedAutomatic.on;
}

void DataPage::showRecord()
{
    // With no valid last time the label says no backup yet; an empty failure text empties the red
    // label.
    const AutoBackupRecord r = readAutoBackupRecord(context().settings);
    m_last->setText(r.last.isValid()
                        ? QStringLiteral("Last automatic backup: %1, %2")
                              .arg(r.last.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                   QDir::toNativeSeparators(r.lastFile))
                        : QStringLiteral("No automatic backup has been taken on this PC yet."));
    m_failure->setText(
        r.failure.isEmpty()
            ? QString()
            : QStringLiteral("Failed on %1: %2")
                  .arg(r.failedOn.toString(QStringLiteral("dd/MM/yyyy")), r.failure));
}

// Disabling remembers the button named startedBy; enabling gives it the focus back, since the file
// dialog it opened took the focus. If no button has that name, focus is left where it is.
void DataPage::setButtonsEnabled(bool enabled, const char *startedBy)
{
    // The button that started the work: the file dialog it opened has taken the focus away.
    if (!enabled)
        m_focusBefore = findChild<QPushButton *>(QString::fromLatin1(startedBy));
    for (QPushButton *b : m_buttons)
        b->setEnabled(enabled);
    if (enabled && m_focusBefore)
        m_focusBefore->setFocus();
}

void DataPage::backUpNow()
{
    // Suggests a file in the home folder named with today's date from the clock in ISO form,
    // year-month-day.
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
            .filePath(QStringLiteral("kovrano-%1.kovrano-backup")
                          .arg(context().clock.today().toString(Qt::ISODate)));
    const QString file = context().dialogs.saveFile(this, QStringLiteral("Back up the store"),
                                                    suggested, kBackupFilter);
    // An empty name means the dialog was cancelled; nothing has been disabled yet.
    if (file.isEmpty())
        return;
    writeFiles(
        "backUpNow", QStringLiteral("Backing up..."),
        [file](Store &store, WorkControl &control) {
            WorkOutcome out;
            const StoreCopyResult result =
                backupStore(store, file, &out.message, control.copyProgress());
            out.done = result == StoreCopyResult::Done;
            // Refused counts as cancelled only when the control reports a cancel; otherwise it
            // falls through to the failure report with out.message.
            out.cancelled = result == StoreCopyResult::Refused && control.cancelled();
            return out;
        },
        // A file that was there already is never the backup's to remove.
        [file](const WorkOutcome &out) { return out.done ? QStringList{file} : QStringList(); },
        QStringLiteral("The backup could not be taken."));
}

void DataPage::writeFiles(const char *startedBy, const QString &running,
                          std::function<WorkOutcome(Store &, WorkControl &)> work,
                          std::function<QStringList(const WorkOutcome &)> written,
                          const QString &failed)
{
    // startedBy is remembered here so the focus returns to the button that began the work.
    setButtonsEnabled(false, startedBy);
    say(QString());
    m_work->run(running, true, work,
                [this, written, failed](const WorkOutcome &out, bool cancelPressed) {
                    // Cancelled means the work stopped before anything was written, so there is
                    // nothing to remove.
                    if (out.cancelled) {
                        say(QStringLiteral("Cancelled: nothing was written."));
                    } else if (cancelPressed) {
                        // Pressed as the last file was named: what was written goes all the same.
                        for (const QString &file : written(out))
                            QFile::remove(file);
                        // Here Cancel was pressed but the work still reached its end: every file
                        // the written callback names is deleted.
                        say(QStringLiteral("Cancelled: no file was left."));
                    } else if (out.done) {
                        say(out.message);
                    } else {
                        // A plain failure shows the caller's heading with the work's own message.
                        fail(failed, out.message);
                    }
                });
}

void DataPage::restore()
{
    const QString file = context().dialogs.openFile(
        this, QStringLiteral("Restore the store from a backup"), kBackupFilter);
    if (file.isEmpty())
        return;
    // Rows are counted before asking, so the confirmation tells what will be lost; if the store
    // cannot be read, nothing is restored.
    qint64 rows = 0;
    QString error;
    if (!countStoreRows(context().store, &rows, &error)) {
        fail(QStringLiteral("The store cannot be read."), error);
        return;
    }
    const QString place = QDir::toNativeSeparators(context().store.place());
    // Example: 0 rows gives the "no records yet" text, 1 gives "1 row", 42 gives "42 rows" inside
    // the warning.
    const QString replaced =
        rows == 0 ? QStringLiteral("The store at %1 holds no records yet.").arg(place)
                  : QStringLiteral("The store at %1 holds %2 of accounts, employees, dishes, "
                                   "customers, tables and bills. Every one of them, and the "
                                   "bill's header and administrator password, will be replaced "
                                   "by the backup's. This cannot be undone.")
                        .arg(place, rows == 1 ? QStringLiteral("1 row")
                                              : QStringLiteral("%1 rows").arg(rows));
    if (!context().dialogs.confirm(
            this,
            QStringLiteral("Restore from %1?\n\n%2\n\nClose Kovrano on every terminal first.")
                .arg(QDir::toNativeSeparators(file), replaced),
            QStringLiteral("Restore")))
        return;
    // "restore" matches the name given to the Restore button, so the focus comes back to it.
    setButtonsEnabled(false, "restore");
    say(QString());
    // Cancel stops the restore until the restored files start to take the store's place; from
    // there on it goes to its end.
    m_work->run(
        QStringLiteral("Restoring..."), true,
        [file](Store &store, WorkControl &control) {
            WorkOutcome out;
            const StoreCopyResult result =
                restoreStore(store, file, true, &out.message, control.copyProgress(true));
            out.done = result == StoreCopyResult::Done;
            out.cancelled = result == StoreCopyResult::Refused && control.cancelled();
            return out;
        },
        [this](const WorkOutcome &out, bool) {
            if (out.cancelled) {
                say(QStringLiteral("Cancelled: the store is as it was."));
                return;
            }
            if (!out.done) {
                fail(QStringLiteral("The store was not restored; it is as it was."), out.message);
                return;
            }
            say(out.message);
            // Emitted only after a restore that finished; on cancel or failure the line says the
            // store is as it was.
            emit restored();
        });
}

void DataPage::exportCsv()
{
    // The dialog starts in the Documents folder, passed through existingFolder.
    const QString folder = context().dialogs.chooseFolder(
        this, QStringLiteral("Export CSV files into a folder"),
        existingFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    if (folder.isEmpty())
        return;
    // One list shared by both callbacks: the export records each file it writes into it, and the
    // written callback hands the same list to writeFiles for removal after a late Cancel; separate
    // copies captured by value would leave the second one empty.
    auto written = std::make_shared<QStringList>();
    writeFiles(
        "exportCsv", QStringLiteral("Exporting..."),
        [folder, written](Store &store, WorkControl &control) {
            WorkOutcome out;
            const CsvExportResult result =
                kovrano::exportCsv(store, folder, QDate(), QDate(), written.get(), &out.message,
                                   control.copyProgress());
            out.done = result == CsvExportResult::Written;
            out.cancelled = result == CsvExportResult::Refused && control.cancelled();
            return out;
        },
        [written](const WorkOutcome &) { return *written; },
        QStringLiteral("The CSV files could not be written."));
}

void DataPage::chooseFolder()
{
    const QString folder = context().dialogs.chooseFolder(
        this, QStringLiteral("Folder for the automatic backups"), existingFolder(m_folder->text()));
    if (folder.isEmpty())
        return;
    // Choosing a folder where there was none turns the backups on.
    if (m_folder->text().isEmpty())
        m_on->setChecked(true);
    m_folder->setText(QDir::toNativeSeparators(folder));
    m_folderRefusal->clear();
}

bool DataPage::saveAutomatic()
{
    // Two refusals: backups turned on with no folder, or any folder given that is not an existing
    // directory, even with backups off. An empty folder with backups off is accepted.
    const AutoBackupSettings backup = shownAutomatic();
    QString refusal;
    if (backup.on && backup.folder.isEmpty())
        refusal = QStringLiteral("Choose the folder the backups go into.");
    else if (!backup.folder.isEmpty() && !QFileInfo(backup.folder).isDir())
        refusal = QStringLiteral("There is no folder %1.").arg(m_folder->text().trimmed());
    m_folderRefusal->setText(refusal);
    if (!refusal.isEmpty()) {
        m_folder->setFocus();
        return false;
    }
    writeAutoBackupSettings(context().settings, backup);
    // Updating the stored copy makes unsaved false until the next edit.
    m_storedAutomatic = backup;
    say(backup.on ? kSavedHere + QStringLiteral(". A backup is taken when Kovrano next "
                                                "starts, or within the hour while it runs, if "
                                                "one is due.")
                  : kSavedHere + QStringLiteral(": no automatic backups."));
    return true;
}

} // namespace kovrano
