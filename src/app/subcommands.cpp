/*
 * Holds the table of subcommands and the entry that runs one of them by name. runSubcommand finds
 * the row, builds a parser from the shared options (help, data folder, database server) and the
 * row's own options, parses, settles which folder or server counts, and hands an Invocation to the
 * row's run function. Each run function checks its words and options first, opens the store only
 * after they pass, and returns ExitDone, ExitRefused or ExitBadArguments. The table is built once
 * on first use, and every lookup returns a pointer into it.
 */
#include "subcommands.h"
#include "subcommand.h"

#include "commandline.h"
#include "terminalpassword.h"

#include "data/adminpassword.h"
#include "setupcommand.h"

#include "core/billdocument.h"
#include "core/billheader.h"
#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/billreprint.h"
#include "core/machinesettings.h"

#include "data/accountstore.h"
#include "data/billrecords.h"
#include "data/csvexport.h"
#include "data/datetext.h"
#include "data/numberconversions.h"
#include "data/restaurantheader.h"
#include "data/restauranttables.h"
#include "data/salessummary.h"
#include "data/sampledata.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "data/storefiles.h"
#include "data/taxscheme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <functional>
#include <memory>

namespace kovrano {

namespace {

// --- set-admin-password -------------------------------------------------------------------

// The new password is read twice and only its hash is stored.
int runSetAdminPassword(Invocation &call)
{
    // words() drops the command's own name, so any further positional word is refused here.
    if (!call.words().isEmpty())
        return call.badArguments(QStringLiteral("it takes no arguments."));
    // An empty optional means no line was read at all, which is told apart from a line that is
    // blank.
    const std::optional<QString> first = readPasswordLine("New administrator password: ");
    if (!first) {
        complain(QStringLiteral("kovrano: no password was given; nothing was changed.\n"));
        return ExitRefused;
    }
    // Only the test uses the trimmed text. The password set later is *first as typed, blanks
    // included.
    if (first->trimmed().isEmpty()) {
        complain(QStringLiteral("kovrano: the administrator password cannot be empty or blanks "
                                "only; nothing was changed.\n"));
        return ExitRefused;
    }
    const std::optional<QString> second = readPasswordLine("Type it again: ");
    // The second line must match the first exactly, so a trailing blank typed once makes them
    // differ.
    if (!second || *second != *first) {
        complain(
            QStringLiteral("kovrano: the two passwords are not the same; nothing was changed.\n"));
        return ExitRefused;
    }
    // The store is opened only after both readings agree, so a mistyped confirmation never touches
    // it.
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString error;
    // A failure from set is reported as a refusal carrying set's own message.
    if (!AdminPassword(*store).set(*first, &error))
        return call.refused(error);
    say(QStringLiteral("The administrator password of the store in \"%1\" has been changed.\n")
            .arg(store->place()));
    return ExitDone;
}

// --- tables -------------------------------------------------------------------------------

int runTables(Invocation &call)
{
    // words.value(0) yields an empty string when no word follows the command, which selects the
    // "say list or set" complaint below.
    const QStringList words = call.words();
    const QString verb = words.value(0);
    QList<qint64> numbers;
    QString error;
    // "list" takes no further word. For example, "tables list 3" is refused as bad arguments.
    if (verb == QLatin1String("list")) {
        if (words.size() != 1)
            return call.badArguments(QStringLiteral("\"tables list\" takes nothing more."));
    } else if (verb == QLatin1String("set")) {
        // The whole list must come as one word. "tables set 1-12 20" is three words and is
        // refused; "1-12,20" is two and passes on.
        if (words.size() != 2)
            return call.badArguments(
                QStringLiteral("give the table numbers as one list, for example: "
                               "kovrano tables set 1-12,20,21"));
        // The list is parsed before the store is opened, so a malformed list never opens it.
        if (!parseTableNumbers(words[1], &numbers, &error))
            return call.badArguments(error);
    } else {
        return call.badArguments(
            verb.isEmpty() ? QStringLiteral("say \"list\" or \"set\".")
                           : QStringLiteral("\"%1\" is neither \"list\" nor \"set\".").arg(verb));
    }

    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    // "set" replaces the stored list as a whole. The count printed is numbers.size(), the entries
    // parseTableNumbers produced.
    if (verb == QLatin1String("set")) {
        if (!replaceTableNumbers(*store, numbers, &error))
            return call.refused(error);
        say(QStringLiteral("The restaurant's tables in the store in \"%1\" are now %2 (%3 "
                           "tables).\n")
                .arg(store->place(), tableNumbersText(numbers))
                .arg(numbers.size()));
        return ExitDone;
    }
    // "list" reaches here with numbers still empty, so whatever readTableNumbers fills in is all
    // that is shown.
    if (!readTableNumbers(*store, &numbers, &error))
        return call.refused(error);
    // An empty stored list gets a hint with an example command instead of an empty line.
    if (numbers.isEmpty())
        say(QStringLiteral("No tables are set. Set them with: kovrano tables set 1-12\n"));
    else
        say(tableNumbersText(numbers) + QLatin1Char('\n'));
    return ExitDone;
}

// --- header -------------------------------------------------------------------------------

int runHeader(Invocation &call)
{
    const QStringList words = call.words();
    const QString verb = words.value(0);
    const char *const fieldOptions[] = {"name", "address", "city", "mobile", "landline", "gstin"};
    if (verb == QLatin1String("show")) {
        if (words.size() != 1)
            return call.badArguments(QStringLiteral("\"header show\" takes nothing more."));
        // "show" refuses any field option, so a value given to it is never silently dropped.
        for (const char *option : fieldOptions)
            if (call.isSet(option))
                return call.badArguments(
                    QStringLiteral("--%1 belongs to \"header set\".").arg(QLatin1String(option)));
    } else if (verb == QLatin1String("set")) {
        // "set" takes its values only as options, so any positional word after "set" is refused.
        if (words.size() != 1)
            return call.badArguments(
                QStringLiteral("give the values as options, for example --mobile 9876543210."));
        bool any = false;
        // The short-circuit stops asking the parser once one option is found set.
        for (const char *option : fieldOptions)
            any = any || call.isSet(option);
        if (!any)
            return call.badArguments(QStringLiteral("give at least one of --name, --address, "
                                                    "--city, --mobile, --landline, --gstin."));
    } else {
        return call.badArguments(
            verb.isEmpty() ? QStringLiteral("say \"show\" or \"set\".")
                           : QStringLiteral("\"%1\" is neither \"show\" nor \"set\".").arg(verb));
    }

    // The new values are checked before the store is touched.
    QList<std::pair<HeaderField, QString>> changes;
    // Every given value is normalised and checked here before any store is opened. The first
    // problem found ends the run as bad arguments.
    for (HeaderField field : headerFields()) {
        const char *option = fieldOptions[int(field)];
        if (!call.isSet(option))
            continue;
        // What is checked and stored is headerFieldValue's result, not the raw option text.
        const QString value = headerFieldValue(field, call.value(option));
        // An empty problem text means the value passed; anything else is the message shown.
        if (const QString problem = checkHeaderField(field, value); !problem.isEmpty())
            return call.badArguments(problem);
        changes.append({field, value});
    }

    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString error;
    RestaurantHeader header;
    // Besides the store, readRestaurantHeader is given a fallback built from this machine's
    // settings over the default header.
    if (!readRestaurantHeader(*store, machineHeader(QtMachineSettings(), defaultRestaurantHeader()),
                              &header, &error))
        return call.refused(error);
    if (verb == QLatin1String("set")) {
        // The pointer-to-member writes only the fields given. Every other field keeps what was
        // read from the store.
        for (const auto &[field, value] : changes)
            header.*headerMember(field) = value;
        if (!writeRestaurantHeader(*store, header, &error))
            return call.refused(error);
        say(QStringLiteral("The bill's header in the store in \"%1\" is now:\n")
                .arg(store->place()));
    }
    // The full header is printed after "set" too, so a change is echoed together with the parts
    // that stayed. An empty GSTIN prints as "(none)".
    say(QStringLiteral("Name:     %1\nAddress:  %2\nCity:     %3\nMobile:   %4\nLandline: %5\n"
                       "GSTIN:    %6\n")
            .arg(header.name, header.address, header.city, header.mobile, header.landline,
                 header.gstin.isEmpty() ? QStringLiteral("(none)") : header.gstin));
    return ExitDone;
}

// --- sample-data --------------------------------------------------------------------------

int runSampleData(Invocation &call)
{
    // The command takes no positional word after its name.
    if (!call.words().isEmpty())
        return call.badArguments(QStringLiteral("\"sample-data\" takes no arguments."));
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString message;
    // The sample header is built like the bill header: this machine's settings over the sample
    // defaults.
    switch (fillSampleData(*store, machineHeader(QtMachineSettings(), sampleRestaurantHeader()),
                           &message)) {
    // Only Filled counts as success; its message is printed on standard output.
    case SampleDataResult::Filled:
        say(message + QLatin1Char('\n'));
        return ExitDone;
    // A refusal and a failure end alike, as a refusal carrying fillSampleData's message.
    case SampleDataResult::Refused:
    case SampleDataResult::Failed:
        break;
    }
    return call.refused(message);
}

// --- backup and restore -------------------------------------------------------------------

// Backup and restore: one file named, the store opened, the copy made and its message told.
int copyStore(Invocation &call, const QString &noFile,
              const std::function<StoreCopyResult(Store &, const QString &, QString *)> &copy,
              MissingDatabases missing = MissingDatabases::Refuse)
{
    // Exactly one non-empty word is required, so an empty "" file name is refused as well.
    const QStringList words = call.words();
    if (words.size() != 1 || words[0].isEmpty())
        return call.badArguments(noFile);
    std::unique_ptr<Store> store;
    // The missing-database rule is passed on to openStore, so restore can open a store that lacks
    // databases.
    if (const int status = call.openStore(&store, missing); status != ExitDone)
        return status;
    QString message;
    // Any result other than Done is a refusal carrying the copy's own message.
    if (copy(*store, words[0], &message) != StoreCopyResult::Done)
        return call.refused(message);
    say(message + QLatin1Char('\n'));
    return ExitDone;
}

// Backup opens the store with the default rule, so a store with absent databases is refused before
// anything is copied.
int runBackup(Invocation &call)
{
    return copyStore(call,
                     QStringLiteral("name the one file to write, for example: kovrano backup "
                                    "velmora-2026-12-12.kovrano-backup"),
                     [](Store &store, const QString &file, QString *message) {
                         // The lambda adapts backupStore to the three-argument form that copyStore
                         // calls.
                         return backupStore(store, file, message);
                     });
}

// Restore differs from backup in two ways: it passes --force through to restoreStore, and it lets
// a store open with absent databases.
int runRestore(Invocation &call)
{
    // The lambda captures call by reference. It runs inside copyStore while call is still alive,
    // so --force is read at the moment of the copy.
    return copyStore(
        call, QStringLiteral("name the one backup file to restore."),
        [&call](Store &store, const QString &file, QString *message) {
            // Without --force, restoreStore is given false and decides on its own what that
            // refuses.
            return restoreStore(store, file, call.isSet("force"), message);
        },
        // A backup brings back databases missing from the folder.
        MissingDatabases::Leave);
}

// --- create-missing -----------------------------------------------------------------------

int runCreateMissing(Invocation &call)
{
    // The command takes no positional word after its name.
    if (!call.words().isEmpty())
        return call.badArguments(QStringLiteral("create-missing takes no file or value."));
    std::unique_ptr<Store> store;
    // Leave lets a store open even when databases are absent, so absentDatabases can list them.
    if (const int status = call.openStore(&store, MissingDatabases::Leave); status != ExitDone)
        return status;
    QStringList names;
    // Each absent database is named by its location, with the platform's own separators.
    for (Database which : store->absentDatabases())
        names << QDir::toNativeSeparators(store->location(which));
    // With nothing absent, the run succeeds and changes nothing.
    if (names.isEmpty()) {
        say(QStringLiteral("No database is missing from the store in \"%1\"; nothing was "
                           "changed.\n")
                .arg(store->place()));
        return ExitDone;
    }
    const QString list = names.join(QStringLiteral(", "));
    // Without --yes, the run stops after naming what is missing and points to restore as the first
    // choice.
    if (!call.isSet("yes"))
        return call.refused(
            QStringLiteral("The store in \"%1\" lacks %2. Restore it from a backup if one holds "
                           "them (kovrano restore FILE --force); to make them anew, empty, give "
                           "--yes.")
                .arg(store->place(), list));
    // The same Store is opened a second time, now with Make, so this open creates the absent
    // databases.
    store->setMissingDatabases(MissingDatabases::Make);
    QString error;
    if (!store->open(&error))
        return call.refused(error);
    say(QStringLiteral("Made anew, empty, in the store in \"%1\": %2.\n")
            .arg(store->place(), list));
    return ExitDone;
}

// --- export-csv ---------------------------------------------------------------------------

// --from and --to read as dates into bounds; ExitDone, or the status of the complaint made.
int readPeriod(Invocation &call, QDate bounds[2])
{
    // Index 0 is --from and index 1 is --to. A bound left unset stays an invalid QDate, which
    // callers take as an open end.
    const char *names[2] = {"from", "to"};
    for (int i = 0; i < 2; ++i) {
        if (!call.isSet(names[i]))
            continue;
        // An option given but not understood as a date leaves an invalid QDate and is refused just
        // below.
        bounds[i] = dateFromText(call.value(names[i]));
        if (!bounds[i].isValid())
            return call.badArguments(
                QStringLiteral("--%1 \"%2\" is not a date; write it day/month/year "
                               "(31/12/2026) or year-month-day (2026-12-31).")
                    .arg(QLatin1String(names[i]), call.value(names[i])));
    }
    // Equal bounds pass: "--from 05/12/2026 --to 05/12/2026" is a one-day period. The order is
    // checked only when both are given.
    if (bounds[0].isValid() && bounds[1].isValid() && bounds[1] < bounds[0])
        return call.badArguments(QStringLiteral("--to is before --from."));
    // ExitDone here means only that the dates read; callers still need both bounds when they
    // require them.
    return ExitDone;
}

// The export's bounds are both optional, unlike those of sales, which runSales insists on.
int runExportCsv(Invocation &call)
{
    const QStringList words = call.words();
    // The folder must be one non-empty word; exportCsv decides what to do with it.
    if (words.size() != 1 || words[0].isEmpty())
        return call.badArguments(QStringLiteral("name the one folder to write the files into."));
    QDate bounds[2];
    // The dates are checked before the store is opened.
    if (const int status = readPeriod(call, bounds); status != ExitDone)
        return status;
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString message;
    QStringList written;
    // The list of files written is filled but not used here; only the message is printed.
    if (exportCsv(*store, words[0], bounds[0], bounds[1], &written, &message) !=
        CsvExportResult::Written)
        return call.refused(message);
    say(message + QLatin1Char('\n'));
    return ExitDone;
}

// --- sales --------------------------------------------------------------------------------

// Rows of texts as a table for the terminal: the first column to the left, the others to the
// right, two blanks between.
QString tableText(const QList<QStringList> &rows)
{
    // Each column's width is the longest cell in it across all rows. A row with fewer cells simply
    // leaves later columns to others.
    QList<int> widths;
    for (const QStringList &row : rows)
        for (int i = 0; i < row.size(); ++i) {
            if (i >= widths.size())
                widths << 0;
            // For example, rows {"Date","Bills"} and {"01/12/2026","3"} give widths 10 and 5.
            widths[i] = std::max(widths[i], int(row[i].size()));
        }
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells << (i == 0 ? row[i].leftJustified(widths[i]) : row[i].rightJustified(widths[i]));
        // trimmed drops the blanks that padding leaves at the line's end, including those of empty
        // right-justified cells.
        text += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text;
}

// The cells must match the eleven headers of the by-day table, in the same order.
QStringList dayRow(const QString &label, const SalesFigures &f)
{
    auto number = [](qint64 n) { return QString::number(n); };
    // First and last bill number are left blank when a day or the total has no bills, rather than
    // printing a meaningless number.
    return {label,
            number(f.bills),
            f.bills ? number(f.firstBill) : QString(),
            f.bills ? number(f.lastBill) : QString(),
            number(f.withoutDetails),
            moneyText(f.gross),
            moneyText(f.discount),
            moneyText(f.taxable),
            moneyText(f.cgst),
            moneyText(f.sgst),
            moneyText(f.net)};
}

// The summary as rows of a table: the header, one row per day or item, the total; by item, the
// bills without details apart after it.
QList<QStringList> salesRows(const SalesByDay &sales)
{
    // There is one header row, then one row per day in the order sales.days holds them, then the
    // Total row.
    QList<QStringList> rows{{"Date", "Bills", "First bill", "Last bill", "Bills without details",
                             "Gross", "Discount", "Taxable value", "CGST", "SGST", "Net"}};
    for (const SalesFigures &day : sales.days)
        rows << dayRow(dateText(day.day), day);
    rows << dayRow(QStringLiteral("Total"), sales.total);
    return rows;
}

QList<QStringList> salesRows(const SalesByItem &sales)
{
    // The by-item table has three columns; the Total row sums quantity and amount over the items
    // listed.
    QList<QStringList> rows{{"Item", "Quantity", "Amount"}};
    for (const ItemSales &item : sales.items)
        rows << QStringList{item.item, NumberText(item.quantity), moneyText(item.amount)};
    rows << QStringList{QStringLiteral("Total"), NumberText(sales.quantity),
                        moneyText(sales.amount)};
    // Bills without details come after the Total, with an empty quantity cell and their net in the
    // Amount column, so they stay out of the item sum.
    if (sales.period.withoutDetails > 0)
        rows << QStringList{
            QStringLiteral("Bills without details: %1").arg(sales.period.withoutDetails), QString(),
            moneyText(sales.period.netWithoutDetails)};
    return rows;
}

// Returns nothing when every bill has details, so the table then stands alone.
QString withoutDetailsNote(const SalesFigures &period, bool byItem)
{
    if (period.withoutDetails == 0)
        return QString();
    // For example, 3 such bills out of 40 read "Bills settled before their details were kept: 3 of
    // 40, net …", followed by the sentence for the chosen grouping.
    return QStringLiteral("Bills settled before their details were kept: %1 of %2, net %3. %4\n")
        .arg(period.withoutDetails)
        .arg(period.bills)
        .arg(moneyText(period.netWithoutDetails),
             byItem ? QStringLiteral("Their items are not known: their net stands apart, "
                                     "not in the total.")
                    : QStringLiteral("They count in Bills and Net only."));
}

// Everything from the command line is checked before the store is opened: the bounds, --by and the
// CSV name.
int runSales(Invocation &call)
{
    // The period must come as options; any positional word is refused.
    if (!call.words().isEmpty())
        return call.badArguments(QStringLiteral("give the period as --from DATE --to DATE."));
    // Unlike export-csv, sales needs both ends of the period.
    if (!call.isSet("from") || !call.isSet("to"))
        return call.badArguments(
            QStringLiteral("give both --from and --to, for example --from 01/12/2026 "
                           "--to 31/12/2026."));
    QDate bounds[2];
    if (const int status = readPeriod(call, bounds); status != ExitDone)
        return status;
    // --by is optional and defaults to "day".
    const QString by = call.isSet("by") ? call.value("by") : QStringLiteral("day");
    if (by != QLatin1String("day") && by != QLatin1String("item"))
        return call.badArguments(
            QStringLiteral("--by \"%1\" is neither \"day\" nor \"item\".").arg(by));
    // value() is empty both when --csv is unset and when it is given empty; isSet tells the two
    // apart.
    const QString csv = call.value("csv");
    if (call.isSet("csv") && csv.isEmpty())
        return call.badArguments(QStringLiteral("--csv needs a file name."));
    // A link counts as a name taken, whether it leads anywhere or not.
    if (!csv.isEmpty() && storefiles::nameTaken(csv))
        return call.refused(QStringLiteral("The file \"%1\" exists already. Choose a new name, "
                                           "so that no earlier summary is overwritten.")
                                .arg(QDir::toNativeSeparators(csv)));
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;

    QString error;
    QList<QStringList> rows;
    SalesFigures period;
    // period keeps the figures used below for the zero-bills test and the note: the Total row by
    // day, sales.period by item.
    if (by == QLatin1String("day")) {
        SalesByDay sales;
        if (!salesByDay(*store, bounds[0], bounds[1], &sales, &error))
            return call.refused(error);
        rows = salesRows(sales);
        period = sales.total;
    } else {
        SalesByItem sales;
        if (!salesByItem(*store, bounds[0], bounds[1], &sales, &error))
            return call.refused(error);
        rows = salesRows(sales);
        period = sales.period;
    }

    // The file is written before anything is printed. A failure to open it or to commit it is a
    // refusal, after the store was read.
    if (!csv.isEmpty()) {
        // openCsvFile returns null on failure, with the reason in error.
        std::unique_ptr<CsvFile> file = openCsvFile(csv, &error);
        if (!file)
            return call.refused(error);
        for (const QStringList &row : rows)
            file->write(csvRecord(row));
        // The rows are handed to write first; only commit's result decides success.
        if (!file->commit(&error))
            return call.refused(error);
    }
    // The heading shows the period as dateText formats the two bounds.
    const QString heading = QStringLiteral("Sales by %1 from %2 to %3")
                                .arg(by, dateText(bounds[0]), dateText(bounds[1]));
    // With no bills the table is not printed, but a CSV asked for was already written above,
    // holding the header row and the Total row.
    if (period.bills == 0)
        say(QStringLiteral("%1: no bills are dated in the period.\n").arg(heading));
    else
        say(heading + QStringLiteral("\n\n") + tableText(rows) + QLatin1Char('\n') +
            withoutDetailsNote(period, by == QLatin1String("item")));
    // The file's name is told last, after the table or the no-bills line.
    if (!csv.isEmpty())
        say(QStringLiteral("Written to \"%1\".\n").arg(QDir::toNativeSeparators(csv)));
    return ExitDone;
}

// --- setup -------------------------------------------------------------------------------

int runSetup(Invocation &call)
{
    // The command takes no positional word after its name.
    if (!call.words().isEmpty())
        return call.badArguments(QStringLiteral("\"setup\" takes no arguments."));
    // The cast fails when the running application is not a QApplication. The command then ends
    // before the store is opened.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        complain(QStringLiteral("kovrano: \"kovrano setup\" opens a window and needs a desktop; "
                                "no display was found.\n"));
        return ExitBadArguments;
    }
    // The store is opened before the window, so an unopenable store is reported on the terminal
    // instead.
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    // The window's own status becomes the command's exit status.
    return runSetupWindow(*store);
}

// --- tax ----------------------------------------------------------------------------------

int runTax(Invocation &call)
{
    const QStringList words = call.words();
    const QString verb = words.value(0);
    // any is worked out once and serves both checks: options are refused under "show" and at least
    // one is required under "set".
    const char *const options[] = {"scheme", "discount", "round"};
    bool any = false;
    for (const char *option : options)
        any = any || call.isSet(option);
    if (verb == QLatin1String("show")) {
        if (words.size() != 1)
            return call.badArguments(QStringLiteral("\"tax show\" takes nothing more."));
        if (any)
            return call.badArguments(QStringLiteral("the options belong to \"tax set\"."));
    } else if (verb == QLatin1String("set")) {
        if (words.size() != 1)
            return call.badArguments(
                QStringLiteral("give the values as options, for example --scheme composition."));
        if (!any)
            return call.badArguments(
                QStringLiteral("give at least one of --scheme, --discount, --round."));
    } else {
        return call.badArguments(
            verb.isEmpty() ? QStringLiteral("say \"show\" or \"set\".")
                           : QStringLiteral("\"%1\" is neither \"show\" nor \"set\".").arg(verb));
    }
    // The new values are checked before the store is touched.
    std::optional<TaxScheme::Kind> kind;
    // Each optional stays empty unless its option was given and understood.
    std::optional<TaxScheme::Discount> discount;
    std::optional<TaxScheme::Round> round;
    // The generic lambda returns an empty text when the option is unset or converts. Otherwise it
    // returns the complaint, for example "--round is exact or paise, not \"cents\".".
    auto parse = [&](const char *option, auto from, auto *out, const char *choices) {
        if (!call.isSet(option))
            return QString();
        *out = from(call.value(option));
        // Testing *out relies on from returning something that reads as false when the name is
        // unknown.
        if (*out)
            return QString();
        return QStringLiteral("--%1 is %2, not \"%3\".")
            .arg(QLatin1String(option), QLatin1String(choices), call.value(option));
    };
    // The braced list evaluates all three parse calls before the loop starts. The first complaint
    // reported follows the order scheme, discount, round.
    for (const QString &problem :
         {parse("scheme", schemeFromName, &kind, "regular or composition"),
          parse("discount", discountFromName, &discount, "after-tax or before-tax"),
          parse("round", roundingFromName, &round, "exact or paise")})
        if (!problem.isEmpty())
            return call.badArguments(problem);

    // The store is opened only after every given value converted.
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString error;
    // An empty result carries its reason in error. "show" reports it, while "set" starts again
    // from TaxScheme()'s defaults.
    std::optional<TaxScheme> scheme = readTaxScheme(*store, &error);
    if (verb == QLatin1String("set")) {
        // A setting this version does not know is replaced by what is given, the rest kept.
        if (!scheme)
            scheme = TaxScheme();
        // Only the parts given replace what was read or defaulted.
        if (kind)
            scheme->kind = *kind;
        if (discount)
            scheme->discount = *discount;
        if (round)
            scheme->round = *round;
        if (!writeTaxScheme(*store, *scheme, &error))
            return call.refused(error);
        say(QStringLiteral("The tax scheme of the store in \"%1\" is now:\n").arg(store->place()));
    } else if (!scheme) {
        return call.refused(error);
    }
    // The names printed come from the same name functions for "show" and for "set".
    say(QStringLiteral("Scheme:   %1\nDiscount: %2\nRound:    %3\n")
            .arg(schemeName(scheme->kind), discountName(scheme->discount),
                 roundingName(scheme->round)));
    return ExitDone;
}

// --- bills --------------------------------------------------------------------------------

int runBills(Invocation &call)
{
    const QStringList words = call.words();
    // The words must be exactly "repeats"; nothing more and nothing else is accepted.
    if (words != QStringList{QStringLiteral("repeats")})
        return call.badArguments(QStringLiteral("say \"repeats\"."));
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    // Each pair is a bill number and how many stored bills hold it.
    QList<std::pair<qint64, int>> repeats;
    QString error;
    // The store is only read, so nothing changes whatever the outcome.
    if (!repeatedBillNumbers(*store, &repeats, &error))
        return call.refused(error);
    if (repeats.isEmpty()) {
        say(QStringLiteral("No bill number is held by more than one bill.\n"));
        return ExitDone;
    }
    say(QStringLiteral("These bill numbers are each held by more than one bill (bill number, "
                       "bills):\n"));
    // Each line is tab-separated, for example "18\t2" for bill number 18 held by two bills.
    for (const auto &[number, count] : repeats)
        say(QStringLiteral("%1\t%2\n").arg(number).arg(count));
    return ExitDone;
}

// --- users --------------------------------------------------------------------------------

int runUsers(Invocation &call)
{
    const QStringList words = call.words();
    // The words must be exactly "repeats", as for bills.
    if (words != QStringList{QStringLiteral("repeats")})
        return call.badArguments(QStringLiteral("say \"repeats\"."));
    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QList<AccountStore::RepeatedName> repeats;
    QString error;
    // A failure to read is a refusal with the account store's message.
    if (!AccountStore(*store).repeatedUserNames(&repeats, &error))
        return call.refused(error);
    if (repeats.isEmpty()) {
        say(QStringLiteral("No user name is held by more than one account.\n"));
        return ExitDone;
    }
    say(QStringLiteral("These user names are each held by more than one account, letter case "
                       "ignored as the\nlogin ignores it (user name, accounts):\n"));
    // The spellings found are joined with " / ". For example, spellings {"cashier","Cashier"} with
    // 3 accounts print "cashier / Cashier\t3".
    for (const AccountStore::RepeatedName &repeat : std::as_const(repeats))
        say(QStringLiteral("%1\t%2\n")
                .arg(repeat.spellings.join(QStringLiteral(" / ")))
                .arg(repeat.accounts));
    return ExitDone;
}

// --- reprint ------------------------------------------------------------------------------

int runReprint(Invocation &call)
{
    const QStringList words = call.words();
    bool ok = false;
    // toLongLong fails on an empty or non-numeric word. Together with the word count and number <
    // 1, this accepts only one whole number from 1 up.
    const qint64 number = words.value(0).toLongLong(&ok);
    if (words.size() != 1 || !ok || number < 1)
        return call.badArguments(
            QStringLiteral("name the one bill number to reprint, for example: kovrano reprint 18"));
    const QString pdf = call.value("pdf");
    // With --pdf, the file must be new. Without it, a default printer must exist. Both are settled
    // before the store is opened.
    if (call.isSet("pdf")) {
        if (pdf.isEmpty())
            return call.badArguments(QStringLiteral("--pdf needs a file name."));
        if (storefiles::nameTaken(pdf))
            return call.badArguments(
                QStringLiteral("\"%1\" is there already; name a new file.").arg(pdf));
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        return call.refused(QStringLiteral("No printer is set up on this machine. Write the bill "
                                           "into a file with --pdf FILE."));
    }

    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    QString error;
    // An empty result with an empty error means no bill has that number; a non-empty error is
    // passed on as it stands.
    const std::optional<BillDocument> bill =
        storedDuplicate(*store, QtMachineSettings(), number, &error);
    if (!bill)
        return call.refused(
            error.isEmpty() ? QStringLiteral("There is no bill number %1 in the store.").arg(number)
                            : error);
    // On this machine's bill printer and paper, as every print of a bill.
    const BillPrinterChoice billPrinter = readBillPrinter(QtMachineSettings());
    // printerName stays empty for a PDF; it names the printer only for the message after printing.
    QString printerName;
    if (call.isSet("pdf")) {
        // The PDF page size comes from the paper chosen for this machine's bill printer, so the
        // file matches a printed bill.
        if (!writeBillPdf(pdf, *bill, billPageSize(billPrinter.paper), &error))
            return call.refused(error);
    } else {
        // The printer is set up from the machine's choice before its name is read, so the message
        // names the printer actually used.
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Bill %1 (duplicate)").arg(bill->billNumber));
        applyBillPrinter(printer, billPrinter);
        printerName = printer.printerName();
        // A print failure is a refusal, and no success line is printed.
        if (!printBill(printer, *bill, &error))
            return call.refused(error);
    }
    // The success line repeats the bill's number, date and net, then where it went.
    say(QStringLiteral("Bill %1 of %2, net total %3, %4 as a duplicate.\n")
            .arg(bill->billNumber, bill->date, bill->net,
                 call.isSet("pdf") ? QStringLiteral("written to %1").arg(pdf)
                                   : QStringLiteral("sent to the printer %1").arg(printerName)));
    return ExitDone;
}

// --- the list -----------------------------------------------------------------------------

const QList<Subcommand> &subcommands()
{
    // The function-local static is built once, on the first call, and never changes afterwards, so
    // pointers that findSubcommand returns stay valid. Its order is the order of "kovrano --help".
    // The order commands follow these rows. Rows that omit needs keep Nothing; only setup
    // (Windows) and reprint (Painting) set it here.
    static const QList<Subcommand> all =
        QList<Subcommand>{
            {QStringLiteral("set-admin-password"),
             QStringLiteral("set-admin-password"),
             QStringLiteral("Read a new administrator password (twice) and store its hash."),
             QStringLiteral("The password that opens the reports is read twice from standard "
                            "input, not shown\nas it is typed on a terminal. Only its hash is "
                            "stored. Refused when it is empty or\nblanks only, or when the two "
                            "differ. On a new store the password is\nGr33nT1p until it is "
                            "changed; Kovrano Set-up asks for it to be changed first."),
             {},
             runSetAdminPassword},
            {QStringLiteral("tables"),
             QStringLiteral("tables list\ntables set LIST"),
             QStringLiteral("List or set the restaurant's table numbers."),
             QStringLiteral(
                 "\"tables list\" shows the table numbers that the bill screen offers.\n"
                 "\"tables set LIST\" replaces them with LIST: numbers and ranges separated "
                 "by\ncommas, in the order the bill screen lists them, for example "
                 "1-12,20,21."),
             {},
             runTables},
            {QStringLiteral("header"),
             QStringLiteral("header show\nheader set [--name TEXT] [--address TEXT] [--city TEXT]\n"
                            "           [--mobile NUMBER] [--landline NUMBER] [--gstin GSTIN]"),
             QStringLiteral("Show or set the bill's header: name, address, telephones, GSTIN."),
             QStringLiteral(
                 "The header heads the bill screen and every printed bill. It is kept in "
                 "the store,\nso every terminal of the store shows and prints the same "
                 "one. \"header set\"\nchanges only the parts given. With a GSTIN the "
                 "printed bill is a \"Tax Invoice\"\nwith a \"GSTIN:\" line; --gstin \"\" "
                 "takes the GSTIN off."),
             {valueOption("name", "TEXT", "The restaurant's name."),
              valueOption("address", "TEXT", "The street address."),
              valueOption("city", "TEXT", "The city, state, postal code and country."),
              valueOption("mobile", "NUMBER", "10 digits, for example 9876543210."),
              valueOption("landline", "NUMBER",
                          "2-4 digits, a hyphen, 6-8 digits, for example 029-41234567."),
              valueOption("gstin", "GSTIN",
                          "15 characters with a valid check character, for example "
                          "27AAPFU0939F1ZV.")},
             runHeader},
            {QStringLiteral("sample-data"),
             QStringLiteral("sample-data"),
             QStringLiteral("Fill an empty store with a sample restaurant to try the program."),
             QStringLiteral(
                 "Adds a menu of 20 dishes, 4 employees and 3 customers, and, where the "
                 "store has none,\nten tables (1-10) and a header. No accounts are made. "
                 "Refused when the store\nholds any employee, customer, dish or bill, so "
                 "that it never mixes with real\nrecords."),
             {},
             runSampleData},
            {QStringLiteral("backup"),
             QStringLiteral("backup FILE"),
             QStringLiteral("Write a copy of all five databases into one new file."),
             QStringLiteral("The copy is of one moment of the whole store and may be taken while "
                            "Kovrano is\nrunning and bills are being settled. FILE must not exist "
                            "yet. A backup restores\ninto a data folder and onto a server alike."),
             {},
             runBackup},
            {QStringLiteral("restore"),
             QStringLiteral("restore FILE [--force]"),
             QStringLiteral("Put the databases of a backup file back in place of the store's."),
             QStringLiteral(
                 "The file is checked first (that it is a Kovrano backup of this or an "
                 "older version,\nthat every copy in it is whole). A store that holds "
                 "rows is replaced only with\n--force. The restored databases are made "
                 "as new files and swapped in at the end;\non any failure the store "
                 "stays as it was, and a restore cut off\nby a crash is finished or undone "
                 "at the next start. "
                 "It is refused while another\nprogram has the store open: close Kovrano "
                 "on every terminal first."),
             {QCommandLineOption(QStringLiteral("force"),
                                 QStringLiteral("Replace a store that holds rows."))},
             runRestore},
            {QStringLiteral("create-missing"),
             QStringLiteral("create-missing --yes"),
             QStringLiteral("Make the databases missing from the data folder anew, empty."),
             QStringLiteral(
                 "A data folder holding some of the five databases but not all is refused "
                 "by Kovrano\nand by every command: a database made anew is empty, and "
                 "its rows would be\ngone for good. Restore the store from a backup "
                 "that holds them (kovrano restore\nFILE --force). Only where none "
                 "does, \"create-missing --yes\" makes the missing\nones anew, empty; "
                 "without --yes it tells which are missing."),
             {QCommandLineOption(QStringLiteral("yes"),
                                 QStringLiteral("Make the missing databases, empty."))},
             runCreateMissing},
            {QStringLiteral("tax"),
             QStringLiteral("tax show\ntax set [--scheme regular|composition] "
                            "[--discount after-tax|before-tax]\n        [--round exact|paise]"),
             QStringLiteral("Show or set the restaurant's tax scheme."),
             QStringLiteral(
                 "The scheme is kept in the store, so every terminal bills alike; a bill "
                 "is stored with\nthe scheme it was settled under. \"tax set\" changes "
                 "only the parts given.\n  --scheme regular: CGST and SGST of 2.5% each "
                 "(the default); composition: a\n    composition taxable person collects "
                 "no tax, both are 0.\n  --discount after-tax: the discount comes off the "
                 "total with taxes (the default);\n    before-tax: the taxes are worked out "
                 "again on the gross less the discount.\n  --round exact: the taxes as "
                 "worked out (the default); paise: each tax rounded half\n    up to the "
                 "paisa and the net worked out from them, written with two decimals.\nA "
                 "bill screen already open keeps the scheme it opened with."),
             {valueOption("scheme", "SCHEME", "regular or composition."),
              valueOption("discount", "MODE", "after-tax or before-tax."),
              valueOption("round", "ROUNDING", "exact or paise.")},
             runTax},
            {QStringLiteral("bills"),
             QStringLiteral("bills repeats"),
             QStringLiteral("List the bill numbers that more than one stored bill holds."),
             QStringLiteral(
                 "Programs of older versions used at once on one store could give two "
                 "bills the same\nnumber. Such a store keeps every bill: its bill numbers "
                 "get a plain index instead\nof the unique one that keeps new bills "
                 "from sharing a number. \"bills repeats\"\nlists each repeated number "
                 "with how many bills hold it; nothing is changed."),
             {},
             runBills},
            {QStringLiteral("users"),
             QStringLiteral("users repeats"),
             QStringLiteral("List the user names that more than one account holds."),
             QStringLiteral("Older versions let two accounts take the same user name, and a bill "
                            "keeps only the\nuser name, so their bills cannot be told apart. Such "
                            "a store keeps every account,\nand each still logs in; a user name "
                            "taken already is refused at registration.\n\"users repeats\" lists "
                            "each repeated user name (letter case ignored, as the login\nignores "
                            "it) with how many accounts hold it; nothing is changed."),
             {},
             runUsers},
            {QStringLiteral("export-csv"),
             QStringLiteral("export-csv DIR [--from DATE] [--to DATE]"),
             QStringLiteral("Write every table as a CSV file for a spreadsheet."),
             QStringLiteral(
                 "Writes Log.csv, Emp.csv, Cust.csv, Food.csv, FoodStations.csv, "
                 "REST_TABLE.csv,\nBilll.csv, BillDetails.csv, BillLines.csv, Orders.csv, "
                 "OrderLines.csv,\nOrderRounds.csv, OrderVoids.csv and Tickets.csv into DIR "
                 "(made if missing; refused\nif one of them is there already): UTF-8, a header "
                 "row of column names, "
                 "fields quoted as\nRFC 4180 says. Passwords are not written. --from and "
                 "--to narrow the bills to\nthose dated between them, both days included; "
                 "write a date as 31/12/2026 or\n2026-12-31."),
             {valueOption("from", "DATE", "The first day of the bills written."),
              valueOption("to", "DATE", "The last day of the bills written.")},
             runExportCsv},
            {QStringLiteral("sales"),
             QStringLiteral("sales --from DATE --to DATE [--by day|item] [--csv FILE]"),
             QStringLiteral("Sum the bills of a period by day or by item, for the accountant."),
             QStringLiteral(
                 "Sums the bills dated from --from to --to, both days included; write a "
                 "date as\n31/12/2026 or 2026-12-31. By day (the default): for each day "
                 "the number of\nbills, the first and last bill number, gross, discount, "
                 "taxable value, CGST, SGST\nand net, and a total line. By item: each "
                 "item's quantity and amount. Bills\nsettled before their details were "
                 "kept count in the number of bills and the net\nonly, and are said so. "
                 "Amounts are in rupees with two decimals. --csv also writes\nthe table "
                 "to FILE (refused if FILE exists), quoted as export-csv quotes."),
             {valueOption("from", "DATE", "The first day of the bills summed."),
              valueOption("to", "DATE", "The last day of the bills summed."),
              valueOption("by", "day|item", "Sum by day (the default) or by item."),
              valueOption("csv", "FILE", "Also write the table to this new CSV file.")},
             runSales},
            {QStringLiteral("setup"),
             QStringLiteral("setup"),
             QStringLiteral("Open Kovrano Set-up: restaurant, tables, printer, password, backups."),
             QStringLiteral("Opens the set-up window (it needs a desktop) once the administrator "
                            "password is given:\nthe bill's header, the tables, this PC's bill "
                            "printer and paper, the administrator\npassword, backups (taken now "
                            "or by themselves), restore and CSV export.\nOn a new store the "
                            "administrator password is Gr33nT1p; Set-up then opens on\nits "
                            "password page and asks for one of the restaurant's own first. A "
                            "wrong\npassword is told and asked again; Cancel leaves Set-up "
                            "closed."),
             {},
             runSetup,
             SubcommandNeeds::Windows},
            {QStringLiteral("reprint"),
             QStringLiteral("reprint BNO [--pdf FILE]"),
             QStringLiteral("Print a stored bill again, headed \"DUPLICATE\"."),
             QStringLiteral(
                 "Prints bill number BNO again from what the store keeps of it: its items, "
                 "taxes,\ndiscount and scheme, as it was settled, under the store's "
                 "header, headed\n\"DUPLICATE\". A bill settled before the items were "
                 "kept prints its number, date\nand net total with the line \"Items not "
                 "recorded for this bill\". It goes to this\nmachine's bill printer on its "
                 "paper, as Set-up's Printing page chose them (the\ndefault printer and "
                 "A4 until then), or with --pdf into a new PDF file on that\npaper."),
             {valueOption("pdf", "FILE", "Write the bill into this new PDF file instead.")},
             runReprint,
             SubcommandNeeds::Painting},
        } +
        orderSubcommands();
    return all;
}

// A linear search for the exact name. It returns a pointer into the static list, or nullptr for an
// unknown name.
const Subcommand *findSubcommand(const QString &name)
{
    for (const Subcommand &c : subcommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace

// True only for a name in the list, including the order commands appended to it.
bool isSubcommand(const QString &name)
{
    return findSubcommand(name) != nullptr;
}

// An unknown name needs nothing, so the caller has no special application to prepare for it.
SubcommandNeeds subcommandNeeds(const QString &name)
{
    const Subcommand *command = findSubcommand(name);
    return command ? command->needs : SubcommandNeeds::Nothing;
}

// Names are padded to 20 columns; a longer name is not cut and pushes its summary right.
QString subcommandsSummary()
{
    QString text;
    for (const Subcommand &c : subcommands())
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(20), c.summary);
    return text;
}

// An empty text for an unknown name.
QString subcommandHelp(const QString &name)
{
    const Subcommand *command = findSubcommand(name);
    return command ? command->help() : QString();
}

// arguments[0] is the command's name, and the rest are its words and options. dataDir and database
// are what was given before the command.
int runSubcommand(const QStringList &arguments, const QString &dataDir, const QString &database)
{
    // An empty argument list looks up the empty name, which is not in the list, and is reported as
    // an unknown command "".
    const Subcommand *command = findSubcommand(arguments.value(0));
    if (!command) {
        complain(QStringLiteral("kovrano: unknown command \"%1\".\n").arg(arguments.value(0)));
        return ExitBadArguments;
    }
    QCommandLineParser parser;
    // A single dash followed by a word reads as a long option, so "-help" and "--help" are the
    // same.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // -h/--help, --data-dir and --database are added for every command, so they may also follow
    // the command's name.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption folder(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    parser.addOption(help);
    const QCommandLineOption server(QStringLiteral("database"), QString(), QStringLiteral("URL"));
    parser.addOption(folder);
    parser.addOption(server);
    for (const QCommandLineOption &o : command->options)
        parser.addOption(o);

    // The parser skips the program's name: the command's name stands in for it.
    Invocation call(*command, parser, dataDir, database);
    // "-3" is a number below one, not an option.
    for (const QString &word : arguments)
        if (word.size() > 1 && word.startsWith(QLatin1Char('-')) && word.at(1).isDigit())
            return call.badArguments(
                QStringLiteral("\"%1\": numbers here are positive, from 1 up.").arg(word));
    // The prepended "kovrano" is taken as the program name, which leaves the command's name as the
    // first positional argument that Invocation::words drops.
    if (!parser.parse(QStringList{QStringLiteral("kovrano")} + arguments))
        return call.badArguments(parser.errorText());
    // Help is answered only after parsing succeeds, so an unknown option is reported even
    // alongside --help.
    if (parser.isSet(help)) {
        say(command->help());
        return ExitDone;
    }
    // An option given with an empty value is refused, rather than falling back to the value given
    // before the command.
    if (parser.isSet(folder) && parser.value(folder).isEmpty())
        return call.badArguments(QStringLiteral("--data-dir needs a folder."));
    if (parser.isSet(server) && parser.value(server).isEmpty())
        return call.badArguments(QStringLiteral("--database needs an address."));
    // One given after the command counts instead of one given before it.
    const QString chosenFolder = parser.isSet(folder) ? parser.value(folder) : dataDir;
    const QString chosenServer = parser.isSet(server) ? parser.value(server) : database;
    // A non-empty text from twoStoresNamed is the complaint, made before any store is chosen.
    if (const QString both = twoStoresNamed(chosenFolder, chosenServer); !both.isEmpty())
        return call.badArguments(both);
    // The first Invocation carried the values from before the command and served only for
    // complaints; the command runs with the chosen folder and server.
    Invocation withStore(*command, parser, chosenFolder, chosenServer);
    // The command's own status is the exit status.
    return command->run(withStore);
}

} // namespace kovrano
