#pragma once
// The pages of the set-up window. Each shows what the store (or this PC) keeps, lets it be
// changed, and stores it with its own Save in one go; a refusal shows beside its box, a store
// failure in a box, and what was typed stays.

#include "autobackup.h"
#include "setupcontext.h"

#include "core/billdocument.h"
#include "core/billprinter.h"
#include "data/restaurantheader.h"
#include "data/taxscheme.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace kovrano {

class StoreWork;
class WorkControl;
struct WorkOutcome;

class SetupPage : public QWidget
{
    Q_OBJECT
public:
    SetupPage(SetupContext &context, QWidget *parent);
    // Shows again what the store keeps (after a restore).
    virtual void reload() = 0;
    // True while what the page shows differs from what is stored.
    virtual bool unsaved() const { return false; }
    // Stores what the page shows, as its Save does; false when it was refused or failed (told).
    virtual bool saveShown() { return true; }

protected:
    SetupContext &context() const { return m_context; }
    // A store failure: told in a box, with what it was about.
    void fail(const QString &what, const QString &error);
    // The line under the page's buttons that says what was done.
    void say(const QString &text);
    // After a change: the line says that it is not saved yet, or nothing once what is shown is
    // what is stored again.
    void showChanged();
    // A caption, its box and the refusal beside it, on one row of the grid. The caption names
    // the box (or the buddy given, when the box is a row of several).
    QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *box,
                   const QString &refusalName = QString(), QWidget *buddy = nullptr);
    // A button of the page, found by its name.
    QPushButton *addButton(const char *name, const QString &text);
    // The header as the store keeps it; this machine's when the store has none yet.
    bool storedHeader(RestaurantHeader *header);
    // The tax scheme as the store keeps it; on a failure, told, the default.
    bool storedScheme(TaxScheme *scheme);
    // A settled bill of two dishes under the header and the scheme, dated today, to print or to
    // look at.
    BillDocument sampleBill(const RestaurantHeader &header, const TaxScheme &scheme) const;

    QLabel *m_said;

private:
    SetupContext &m_context;
};

class RestaurantPage : public SetupPage
{
    Q_OBJECT
public:
    RestaurantPage(SetupContext &context, QWidget *parent = nullptr);
    void reload() override;
    bool unsaved() const override;
    bool saveShown() override { return save(); }
    bool save();

private:
    RestaurantHeader typedHeader() const;
    TaxScheme chosenScheme() const;
    // Shows each box's refusal; true when none has one.
    bool check();
    // Paints the bill as typed, then fits it to the room there is.
    void paintPreview();
    void fitPreview();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QHash<HeaderField, QLineEdit *> m_boxes;
    QHash<HeaderField, QLabel *> m_refusals;
    QComboBox *m_scheme;
    QComboBox *m_discount;
    QComboBox *m_round;
    QLabel *m_preview;
    QScrollArea *m_previewArea;
    QImage m_bill;
    RestaurantHeader m_storedHeader;
    TaxScheme m_storedScheme;
};

class TablesPage : public SetupPage
{
    Q_OBJECT
public:
    TablesPage(SetupContext &context, QWidget *parent = nullptr);
    void reload() override;
    bool unsaved() const override { return listed() != m_stored; }
    bool saveShown() override { return save(); }
    bool save();

private:
    QList<qint64> listed() const;
    // Adds the numbers typed in the box: one number, or a range when `range` is set.
    void add(bool range);
    void move(int by);
    void refuse(const QString &why);

    QListWidget *m_list;
    QLineEdit *m_newTables;
    QLabel *m_refusal;
    QList<qint64> m_stored;
};

class PrintingPage : public SetupPage
{
    Q_OBJECT
public:
    PrintingPage(SetupContext &context, QWidget *parent = nullptr);
    void reload() override;
    bool unsaved() const override;
    bool saveShown() override
    {
        save();
        return true;
    }
    void save();
    void printSample();

private:
    BillPrinterChoice chosen() const;

    QComboBox *m_printer;
    QComboBox *m_paper;
};

class PasswordPage : public SetupPage
{
    Q_OBJECT
public:
    PasswordPage(SetupContext &context, QWidget *parent = nullptr);
    void reload() override;
    bool change();
    bool showsDefaultNote() const;

private:
    QLineEdit *m_current;
    QLineEdit *m_new;
    QLineEdit *m_again;
    QLabel *m_refusal;
    QLabel *m_defaultNote;
};

class DataPage : public SetupPage
{
    Q_OBJECT
public:
    DataPage(SetupContext &context, QWidget *parent = nullptr);
    void reload() override;
    bool unsaved() const override;
    bool saveShown() override { return saveAutomatic(); }
    StoreWork *work() const { return m_work; }

    void backUpNow();
    void restore();
    void exportCsv();
    bool saveAutomatic();

signals:
    // The store's records were replaced: the other pages show them again.
    void restored();

private:
    // Work that writes files (a backup, CSV files); when it is cancelled, what it wrote goes.
    void writeFiles(const char *startedBy, const QString &running,
                    std::function<WorkOutcome(Store &, WorkControl &)> work,
                    std::function<QStringList(const WorkOutcome &)> written, const QString &failed);
    void chooseFolder();
    void showRecord();
    AutoBackupSettings shownAutomatic() const;
    // Off while work runs, with the name of the button that started it; back on when it ends,
    // the focus back at that button.
    void setButtonsEnabled(bool enabled, const char *startedBy = nullptr);

    StoreWork *m_work;
    QList<QPushButton *> m_buttons;
    QPointer<QWidget> m_focusBefore; // the button that started the work gets the focus back
    QLineEdit *m_folder;
    QLabel *m_folderRefusal;
    QSpinBox *m_keep;
    QCheckBox *m_on;
    QLabel *m_last;
    QLabel *m_failure;
    AutoBackupSettings m_storedAutomatic;
};

} // namespace kovrano
