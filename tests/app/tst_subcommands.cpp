// The set-up subcommands on the real executable: each is listed and has its own help, bad
// arguments are refused with status 2 and a message, and a refused command changes nothing.

#include "kovranoprocess.h"
#include "pdftext.h"
#include "salesbills.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace kovrano;
using namespace kovrano::test;

namespace {
// One data row is made per name, and each must appear in the top-level help and answer its own
// help.
const QStringList kCommands{"set-admin-password",
                            "tables",
                            "header",
                            "tax",
                            "sample-data",
                            "backup",
                            "restore",
                            "reprint",
                            "create-missing",
                            "export-csv",
                            "sales",
                            "bills",
                            "users",
                            "order",
                            "kot"};
} // namespace

class TestSubcommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachCommandIsListedWithItsHelp_data();
    void eachCommandIsListedWithItsHelp();
    void badArgumentsChangeNothing_data();
    void badArgumentsChangeNothing();
    void theCommandLineNamesTheStoreFirst_data();
    void theCommandLineNamesTheStoreFirst();
    void tablesSetAndList();
    void headerMovesThisMachinesValuesIntoTheStore();
    void taxSchemeIsSetPartByPart();
    void sampleDataGoesOnlyIntoAStoreWithoutRecords();
    void exportCsvNarrowsTheBills();
    void salesSumsThePeriodByDayAndByItem();
    void reprintWritesADuplicate();
    void noFileIsWrittenOverATakenName_data();
    void noFileIsWrittenOverATakenName();
    void usersRepeatsListsSharedUserNames();

private:
    // Given to every run in this class as the settings location, except the settings-order test
    // and the first header run, which write their own.
    QTemporaryDir m_config;
};

void TestSubcommands::initTestCase()
{
    // Every test runs the built executable, so a missing build fails here once instead of in every
    // row.
    QVERIFY2(QFile::exists(kovranoExecutable()), "build the kovrano executable first");
}

void TestSubcommands::eachCommandIsListedWithItsHelp_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &c : kCommands)
        QTest::newRow(qPrintable(c)) << c;
}

void TestSubcommands::eachCommandIsListedWithItsHelp()
{
    QFETCH(QString, command);
    const CommandRun all = runKovrano({"--help"}, m_config.path());
    QCOMPARE(all.exitCode, 0);
    // The command must start a help line indented by two spaces and be followed by a blank, so a
    // name contained in a longer one does not pass.
    QVERIFY2(all.out.contains("\n  " + command + " "), qPrintable(all.out));
    // Help is asked for after the command and, with -h, after a data folder that does not exist;
    // status 0 in both shows help is answered without opening that folder.
    for (const QStringList &asked :
         {QStringList{command, "--help"}, {"--data-dir", "/nowhere/at/all", command, "-h"}}) {
        const CommandRun own = runKovrano(asked, m_config.path());
        QCOMPARE(own.exitCode, 0);
        QVERIFY2(own.out.contains("Usage:\n  kovrano [--data-dir DIR] " + command),
                 qPrintable(own.out));
    }
}

void TestSubcommands::badArgumentsChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row's message must appear on the error output, and status must be 2.
    QTest::addColumn<QString>("message"); // part of what is said on the error output

    QTest::newRow("unknown command") << QStringList{"tablez"} << "Unknown command";
    QTest::newRow("unknown option") << QStringList{"tables", "list", "--fast"} << "'fast'";
    QTest::newRow("set-admin-password with more")
        << QStringList{"set-admin-password", "Kitchen#42"} << "no arguments";
    QTest::newRow("tables alone") << QStringList{"tables"} << "\"list\" or \"set\"";
    QTest::newRow("tables other verb") << QStringList{"tables", "add", "3"} << "\"add\"";
    QTest::newRow("tables list more") << QStringList{"tables", "list", "3"} << "nothing more";
    // An empty list is refused and the message shows the list form, for example "1-12,20,21".
    QTest::newRow("tables set nothing") << QStringList{"tables", "set"} << "1-12,20,21";
    QTest::newRow("tables set two lists") << QStringList{"tables", "set", "1", "2"} << "one list";
    QTest::newRow("tables set zero") << QStringList{"tables", "set", "0-4"} << "from 1";
    QTest::newRow("tables set falling") << QStringList{"tables", "set", "9-3"} << "smaller";
    // "1-4,2" names table 2 twice, once inside the range and once alone.
    QTest::newRow("tables set twice") << QStringList{"tables", "set", "1-4,2"} << "twice";
    QTest::newRow("tables set letters") << QStringList{"tables", "set", "1,T2"} << "\"T2\"";
    // A leading minus is refused as not positive rather than read as a range.
    QTest::newRow("tables set negative") << QStringList{"tables", "set", "-3"} << "positive";
    // The row brings its own empty --data-dir, so the test body does not put the temporary folder
    // in front.
    QTest::newRow("empty data folder")
        << QStringList{"tables", "list", "--data-dir", ""} << "--data-dir";
    QTest::newRow("header alone") << QStringList{"header"} << "\"show\" or \"set\"";
    QTest::newRow("header show more") << QStringList{"header", "show", "x"} << "nothing more";
    // show refuses a value option and points to the set form instead.
    QTest::newRow("header show with value")
        << QStringList{"header", "show", "--mobile", "9876543210"} << "header set";
    QTest::newRow("header set nothing") << QStringList{"header", "set"} << "at least one";
    QTest::newRow("header set word") << QStringList{"header", "set", "Velmora"} << "options";
    QTest::newRow("header empty name")
        << QStringList{"header", "set", "--name", "  "} << "cannot be empty";
    QTest::newRow("header short mobile")
        << QStringList{"header", "set", "--mobile", "98765"} << "10 digits";
    QTest::newRow("header bad landline")
        << QStringList{"header", "set", "--landline", "02941234567"} << "hyphen";
    // One GSTIN has the right form but a wrong check character; the next is one character short of
    // 15.
    QTest::newRow("header bad GSTIN check")
        << QStringList{"header", "set", "--gstin", "27AAPFU0939F1ZW"} << "check character";
    QTest::newRow("header bad GSTIN form")
        << QStringList{"header", "set", "--gstin", "27AAPFU0939F1Z"} << "15 characters";
    // The valid --name beside a bad --mobile is not applied either, which the store comparison in
    // the test body confirms.
    QTest::newRow("header one bad of several")
        << QStringList{"header", "set", "--name", "New", "--mobile", "12"} << "10 digits";
    QTest::newRow("sample-data with a word") << QStringList{"sample-data", "now"} << "no arguments";
    QTest::newRow("backup without a file") << QStringList{"backup"} << "one file";
    QTest::newRow("backup two files") << QStringList{"backup", "a", "b"} << "one file";
    QTest::newRow("backup empty name") << QStringList{"backup", ""} << "one file";
    QTest::newRow("backup with --force") << QStringList{"backup", "x", "--force"} << "'force'";
    QTest::newRow("restore without a file")
        << QStringList{"restore", "--force"} << "one backup file";
    QTest::newRow("restore two files") << QStringList{"restore", "a", "b"} << "one backup file";
    QTest::newRow("restore bad option") << QStringList{"restore", "a", "--forced"} << "'forced'";
    QTest::newRow("export-csv without a folder") << QStringList{"export-csv"} << "one folder";
    // 31/02 is not a calendar date even though it has a date's shape.
    QTest::newRow("export-csv bad date")
        << QStringList{"export-csv", "out", "--from", "31/02/2026"} << "not a date";
    QTest::newRow("export-csv words for a date")
        << QStringList{"export-csv", "out", "--to", "yesterday"} << "not a date";
    // The two dates are written in different forms and still compared; the later one given as
    // --from is refused.
    QTest::newRow("export-csv dates reversed")
        << QStringList{"export-csv", "out", "--from", "2026-12-31", "--to", "01/12/2026"}
        << "before";
    QTest::newRow("export-csv missing date")
        << QStringList{"export-csv", "out", "--from"} << "--from";
    QTest::newRow("header missing value") << QStringList{"header", "set", "--name"} << "--name";
    QTest::newRow("sales without a period") << QStringList{"sales"} << "both --from and --to";
    QTest::newRow("sales without --to")
        << QStringList{"sales", "--from", "01/12/2026"} << "both --from and --to";
    QTest::newRow("sales bad date")
        << QStringList{"sales", "--from", "01/12/2026", "--to", "32/12/2026"} << "not a date";
    QTest::newRow("sales dates reversed")
        << QStringList{"sales", "--from", "2026-12-31", "--to", "01/12/2026"} << "before";
    QTest::newRow("sales by month")
        << QStringList{"sales", "--from", "01/12/2026", "--to", "31/12/2026", "--by", "month"}
        << "\"month\"";
    QTest::newRow("sales with a word")
        << QStringList{"sales", "december", "--from", "01/12/2026", "--to", "31/12/2026"}
        << "--from DATE --to DATE";
    QTest::newRow("sales empty file name")
        << QStringList{"sales", "--from", "01/12/2026", "--to", "31/12/2026", "--csv", ""}
        << "--csv";
    // The test body puts --data-dir with its folder before these arguments, so a --database
    // anywhere makes two stores named on one line.
    QTest::newRow("a folder and a server")
        << QStringList{"--database", "postgresql://asha@127.0.0.1:1/kovrano", "tables", "list"}
        << "two stores";
    QTest::newRow("a server after the command")
        << QStringList{"tables", "set", "1-3", "--database", "postgresql://asha@127.0.0.1:1/k"}
        << "two stores";
    QTest::newRow("empty server address")
        << QStringList{"tables", "list", "--database", ""} << "--database";
    QTest::newRow("reprint alone") << QStringList{"reprint"} << "one bill number";
    QTest::newRow("reprint a word") << QStringList{"reprint", "last"} << "one bill number";
    // Zero is refused like a word: bill numbers start at one.
    QTest::newRow("reprint zero") << QStringList{"reprint", "0"} << "one bill number";
    QTest::newRow("reprint two") << QStringList{"reprint", "1", "2"} << "one bill number";
    QTest::newRow("reprint empty file") << QStringList{"reprint", "1", "--pdf", ""} << "--pdf";
    QTest::newRow("tax set nothing") << QStringList{"tax", "set"} << "at least one";
    QTest::newRow("tax show with value")
        << QStringList{"tax", "show", "--round", "paise"} << "\"tax set\"";
    QTest::newRow("tax unknown scheme")
        << QStringList{"tax", "set", "--scheme", "flat"} << "regular or composition";
    QTest::newRow("tax one bad of several")
        << QStringList{"tax", "set", "--round", "paise", "--discount", "before"} << "before-tax";
    QTest::newRow("bills other verb") << QStringList{"bills", "list"} << "\"repeats\"";
    QTest::newRow("users other verb") << QStringList{"users", "list"} << "\"repeats\"";
}

// The store first gets tables 1-3 and a header name so it is not empty; the dump taken then must
// equal the dump after the refused command.
void TestSubcommands::badArgumentsChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QCOMPARE(
        runKovrano({"--data-dir", folder.path(), "tables", "set", "1-3"}, m_config.path()).exitCode,
        0);
    QCOMPARE(runKovrano({"--data-dir", folder.path(), "header", "set", "--name", "Velmora"},
                        m_config.path())
                 .exitCode,
             0);
    const QString before = storeDump(folder.path());

    QStringList withFolder = arguments;
    // Rows that name their own data folder keep it; all others are run against the prepared
    // folder.
    if (!arguments.contains("--data-dir"))
        withFolder = QStringList{"--data-dir", folder.path()} + arguments;
    const CommandRun run = runKovrano(withFolder, m_config.path());
    // Bad arguments end with status 2, apart from status 1 used elsewhere for commands that run
    // but fail.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(storeDump(folder.path()), before);
}

void TestSubcommands::theCommandLineNamesTheStoreFirst_data()
{
    // Each level names a data folder, a server, both or nothing; the first level that names a
    // store wins, whatever kind of store a later level names.
    QTest::addColumn<QString>("commandLine"); // "", "folder", "server" or "folder after"
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("chosen"); // the level and the kind of the store used
    // Each list says what a level names; "both" makes one level name a folder and a server at
    // once.
    const QStringList none, folder{"folder"}, server{"server"}, both{"folder", "server"};
    QTest::newRow("nothing named") << "" << none << none << "default folder";
    QTest::newRow("setting: folder") << "" << none << folder << "settings folder";
    QTest::newRow("setting: server") << "" << none << server << "settings server";
    // Within one level a server beats a folder, here and for the environment in "environment:
    // both".
    QTest::newRow("settings: both") << "" << none << both << "settings server";
    QTest::newRow("environment folder, setting server")
        << "" << folder << server << "environment folder";
    QTest::newRow("environment server, setting folder")
        << "" << server << folder << "environment server";
    QTest::newRow("environment: both") << "" << both << both << "environment server";
    QTest::newRow("--data-dir, environment server")
        << "folder" << server << none << "command-line folder";
    QTest::newRow("--data-dir, setting server")
        << "folder" << none << server << "command-line folder";
    QTest::newRow("--data-dir, everything else named")
        << "folder" << both << both << "command-line folder";
    QTest::newRow("--data-dir after the command, environment server")
        << "folder after" << server << server << "command-line folder";
    QTest::newRow("--database, environment folder")
        << "server" << folder << folder << "command-line server";
}

void TestSubcommands::theCommandLineNamesTheStoreFirst()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, settings);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    // Every level's folder, and its server: none listens, so the refusal names the one asked.
    const auto folderOf = [&](const QString &level) { return root.filePath(level); };
    // Three loopback addresses keep the levels apart in the error text; the keys are the same
    // words that start chosen.
    const QMap<QString, QString> serverOf{{"command-line", "127.0.0.1:1"},
                                          {"environment", "127.0.0.2:1"},
                                          {"settings", "127.0.0.3:1"}};
    const auto urlOf = [&](const QString &level) {
        return QString("postgresql://asha@%1/kovrano").arg(serverOf[level]);
    };
    // Where the store is expected when no level names one: under the data home set just below, in
    // Kovrano/Database.
    const QString defaultFolder = root.filePath("data-home/Kovrano/Database");

    // The data home points into root, so the default store is made inside the temporary folder
    // rather than the user's own.
    QMap<QString, QString> variables{{"XDG_DATA_HOME", root.filePath("data-home")}};
    if (environment.contains("folder"))
        variables["KOVRANO_DATA_DIR"] = folderOf("environment");
    if (environment.contains("server"))
        variables["KOVRANO_DATABASE"] = urlOf("environment");
    // The settings file goes in root/config/Kovrano/Kovrano.conf, and root/config is handed to the
    // run as its settings location.
    QVERIFY(QDir(root.path()).mkpath("config/Kovrano"));
    QFile conf(root.filePath("config/Kovrano/Kovrano.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\n");
    if (settings.contains("folder"))
        conf.write(QString("dataDir=%1\n").arg(folderOf("settings")).toUtf8());
    if (settings.contains("server"))
        conf.write(QString("database=%1\n").arg(urlOf("settings")).toUtf8());
    conf.close();

    QStringList arguments{"tables", "list"};
    if (commandLine == "folder")
        arguments = QStringList{"--data-dir", folderOf("command-line")} + arguments;
    else if (commandLine == "folder after")
        arguments << "--data-dir" << folderOf("command-line");
    else if (commandLine == "server")
        arguments = QStringList{"--database", urlOf("command-line")} + arguments;
    // No standard input is given, only the extra environment variables.
    const CommandRun run = runKovrano(arguments, root.filePath("config"), {}, variables);

    // The first word of chosen names the level, for example "environment server" gives
    // "environment", which keys serverOf.
    const QString level = chosen.section(' ', 0, 0);
    if (chosen.endsWith(" server")) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(serverOf[level] + " cannot be reached"), qPrintable(run.err));
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    // Only the chosen folder became a store.
    for (const QString &candidate :
         QStringList{"command-line", "environment", "settings", "default"}) {
        const QString path =
            candidate == QLatin1String("default") ? defaultFolder : folderOf(candidate);
        // Login.sqlite marks a folder that became a store; when a server was chosen, no candidate
        // matches "... folder", so all four must be absent.
        QCOMPARE(QFile::exists(path + "/Login.sqlite"), chosen == candidate + " folder");
    }
}

void TestSubcommands::tablesSetAndList()
{
    QTemporaryDir folder;
    const QStringList store{"--data-dir", folder.path()};
    CommandRun run = runKovrano(store + QStringList{"tables", "list"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    // A new store starts with no tables.
    QVERIFY2(run.out.contains("No tables"), qPrintable(run.out));

    run = runKovrano(store + QStringList{"tables", "set", "1-12,20,21"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    // "1-12,20,21" makes 12 tables from the range and 2 single ones, 14 in all, and the reply
    // names the store folder in quotes.
    QVERIFY2(run.out.contains("14 tables"), qPrintable(run.out));
    QVERIFY2(run.out.contains(QString("\"%1\"").arg(folder.path())), qPrintable(run.out));
    // Another set replaces them all, in the order given.
    run = runKovrano({"tables", "set", "30, 5-7", "--data-dir", folder.path()}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    run = runKovrano(store + QStringList{"tables", "list"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    // The list is written back in the order given and without the blank: "30, 5-7" lists as
    // "30,5-7".
    QCOMPARE(run.out, "30,5-7\n");
    // The stored tables 30, 5, 6 and 7 are 4 rows; none of the earlier 14 are left.
    QCOMPARE(storeDump(folder.path()).count("REST_TABLE:"), 4);
}

void TestSubcommands::headerMovesThisMachinesValuesIntoTheStore()
{
    // This machine's own bill settings, as the program kept them so far.
    QTemporaryDir machine;
    QVERIFY(QDir(machine.path()).mkpath("Kovrano"));
    QFile conf(machine.path() + "/Kovrano/Kovrano.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[bill]\naddress1=4 Fateh Sagar Road\nmobile=9123456780\n");
    conf.close();

    QTemporaryDir folder;
    const QStringList store{"--data-dir", folder.path()};
    // The only run given the settings file written above, which holds a [bill] group.
    CommandRun run = runKovrano(store + QStringList{"header", "show"}, machine.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Address:  4 Fateh Sagar Road\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("Mobile:   9123456780\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("Landline: 029-41234567\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("GSTIN:    (none)\n"), qPrintable(run.out));

    // Another terminal, without those settings, shows the store's header.
    run = runKovrano(store + QStringList{"header", "set", "--gstin", "08abcde1234f1z0", "--city",
                                         "Udaipur 313001"},
                     m_config.path());
    QCOMPARE(run.exitCode, 0);
    run = runKovrano(store + QStringList{"header", "show"}, m_config.path());
    QCOMPARE(
        run.out,
        QString("Name:     Hotel Velmora\nAddress:  4 Fateh Sagar Road\nCity:     Udaipur 313001\n"
                "Mobile:   9123456780\nLandline: 029-41234567\nGSTIN:    08ABCDE1234F1Z0\n"));
    // An empty --gstin clears the value, and the reply names the folder and prints the header as
    // it now stands.
    run = runKovrano(store + QStringList{"header", "set", "--gstin", ""}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QString("\"%1\"").arg(folder.path())), qPrintable(run.out));
    QVERIFY2(run.out.contains("GSTIN:    (none)\n"), qPrintable(run.out));
}

void TestSubcommands::taxSchemeIsSetPartByPart()
{
    QTemporaryDir folder;
    const QStringList store{"--data-dir", folder.path()};
    CommandRun run = runKovrano(store + QStringList{"tax", "show"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    // The scheme a new store reports before anything is set.
    QCOMPARE(run.out, QString("Scheme:   regular\nDiscount: after-tax\nRound:    exact\n"));
    run =
        runKovrano(store + QStringList{"tax", "set", "--scheme", "composition", "--round", "paise"},
                   m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(folder.path()), qPrintable(run.out));
    // Setting only the discount keeps the scheme and rounding set by the previous call.
    run =
        runKovrano(store + QStringList{"tax", "set", "--discount", "before-tax"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    run = runKovrano(store + QStringList{"tax", "show"}, m_config.path());
    QCOMPARE(run.out, QString("Scheme:   composition\nDiscount: before-tax\nRound:    paise\n"));
}

void TestSubcommands::sampleDataGoesOnlyIntoAStoreWithoutRecords()
{
    QTemporaryDir folder;
    const QStringList store{"--data-dir", folder.path()};
    // Tables set up before are kept; a registered account does not count as a record.
    QCOMPARE(runKovrano(store + QStringList{"tables", "set", "1-4"}, m_config.path()).exitCode, 0);
    execInStore(folder.path(), kovrano::Database::Login,
                "INSERT INTO Log (Name, Username) VALUES ('Ravi', 'ravi')");
    CommandRun run = runKovrano(store + QStringList{"sample-data"}, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString filled = storeDump(folder.path());
    // The "\n" in front counts only dump lines that begin with the table name.
    QCOMPARE(filled.count("\nFood:"), 20);
    QCOMPARE(filled.count("\nEmp:"), 4);
    QCOMPARE(filled.count("\nCust:"), 3);
    // Still 4 tables and 1 account, so the sample data added rows of its own kinds without
    // touching these two.
    QCOMPARE(filled.count("REST_TABLE:"), 4);
    QCOMPARE(filled.count("Log:"), 1);
    QVERIFY(filled.contains("|Rasmalai|89.75\n"));
    run = runKovrano(store + QStringList{"header", "show"}, m_config.path());
    // Sample data also fills the header's GSTIN.
    QVERIFY2(run.out.contains("GSTIN:    08ABCDE1234F1Z0"), qPrintable(run.out));

    // A second time it would mix: refused, nothing changed.
    run = runKovrano(store + QStringList{"sample-data"}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("already holds records"), qPrintable(run.err));
    QCOMPARE(storeDump(folder.path()), filled);

    // One bill is enough to refuse.
    QTemporaryDir billed;
    execInStore(billed.path(), kovrano::Database::BillS,
                "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-12-12', 10)");
    const QString before = storeDump(billed.path());
    run = runKovrano({"--data-dir", billed.path(), "sample-data"}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(storeDump(billed.path()), before);
}

void TestSubcommands::exportCsvNarrowsTheBills()
{
    QTemporaryDir folder;
    // Bill 1 falls a day before the period and bills 2 and 3 on its first and last days.
    for (const auto &[number, date] :
         {std::pair{1, "2026-11-30"}, std::pair{2, "2026-12-01"}, std::pair{3, "2026-12-31"}})
        execInStore(folder.path(), kovrano::Database::BillS,
                    "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, 10)",
                    {number, QString(date)});
    QTemporaryDir out;
    const CommandRun run =
        runKovrano({"--data-dir", folder.path(), "export-csv", out.path() + "/december", "--from",
                    "01/12/2026", "--to", "2026-12-31"},
                   m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QFile bills(out.path() + "/december/Billl.csv");
    QVERIFY(bills.open(QIODevice::ReadOnly));
    // Dates come out as day/month/year and lines end in CR LF.
    QCOMPARE(bills.readAll(),
             QByteArray("Bno,bdate,amt\r\n2,01/12/2026,10\r\n3,31/12/2026,10\r\n"));
    // The folder "december" did not exist before; it ends up holding 14 files, Billl.csv among
    // them.
    QCOMPARE(QDir(out.path() + "/december").entryList(QDir::Files).size(), 14);
}

void TestSubcommands::reprintWritesADuplicate()
{
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    QTemporaryDir folder;
    // Amounts are number times 10.5, so bill 17 holds 178.5 and bill 18 holds 189.
    for (int number : {17, 18})
        execInStore(folder.path(), kovrano::Database::BillS,
                    "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', ?)",
                    {number, number * 10.5});
    const QString before = storeDump(folder.path());
    QTemporaryDir out;
    const QString pdf = out.filePath("18.pdf");
    const CommandRun run =
        runKovrano({"--data-dir", folder.path(), "reprint", "18", "--pdf", pdf}, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("Bill 18 of 12/12/2026"), qPrintable(run.out));
    // The pages are joined by form feeds and all runs of white space collapsed to single blanks
    // before searching.
    const QString text = pdfPages(pdf).join('\f').simplified();
    for (const char *expected : {"DUPLICATE", "Bill No:- 18", "Date:- 12/12/2026", "189",
                                 "Items not recorded for this bill"})
        QVERIFY2(text.contains(expected), qPrintable(QString(expected) + " is missing: " + text));

    // A bill that is not there, or a file that is, is refused and nothing is written.
    const CommandRun absent =
        runKovrano({"--data-dir", folder.path(), "reprint", "19", "--pdf", out.filePath("19.pdf")},
                   m_config.path());
    QCOMPARE(absent.exitCode, 1);
    QVERIFY2(absent.err.contains("no bill number 19"), qPrintable(absent.err));
    QVERIFY(!QFile::exists(out.filePath("19.pdf")));
    // Bill 20 was numbered and left before it was settled: no bill to print.
    execInStore(folder.path(), kovrano::Database::BillS, "INSERT INTO Billl (Bno) VALUES (20)");
    const CommandRun unsettled =
        runKovrano({"--data-dir", folder.path(), "reprint", "20", "--pdf", out.filePath("20.pdf")},
                   m_config.path());
    QCOMPARE(unsettled.exitCode, 1);
    QVERIFY2(unsettled.err.contains("Bill 20 is not settled"), qPrintable(unsettled.err));
    QVERIFY(unsettled.out.isEmpty());
    QVERIFY(!QFile::exists(out.filePath("20.pdf")));
    const QString withUnsettled = storeDump(folder.path());
    // The target file already holds bill 18: status 2, and the file still reads as bill 18.
    const CommandRun again =
        runKovrano({"--data-dir", folder.path(), "reprint", "17", "--pdf", pdf}, m_config.path());
    QCOMPARE(again.exitCode, 2);
    QVERIFY(pdfPages(pdf).join(' ').contains("18"));
    QCOMPARE(storeDump(folder.path()), withUnsettled);
    // The dump taken before bill 20 is a prefix of the later one, so the reprints changed no
    // stored row.
    QVERIFY(withUnsettled.startsWith(before));
}

void TestSubcommands::usersRepeatsListsSharedUserNames()
{
    QTemporaryDir folder;
    const QStringList users{"--data-dir", folder.path(), "users", "repeats"};
    CommandRun run = runKovrano(users, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QString("No user name is held by more than one account.\n"));
    // Ignoring letter case, the six names form groups of three, two and one; only the first two
    // are reported.
    for (const char *name : {"ravi", "asha", "Ravi", "meena", "ASHA", "ravi"})
        execInStore(folder.path(), kovrano::Database::Login,
                    "INSERT INTO Log (Name, Username) VALUES ('x', ?)", {QString(name)});
    const QString before = storeDump(folder.path());
    run = runKovrano(users, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QString("These user names are each held by more than one account, letter "
                              "case ignored as the\nlogin ignores it (user name, accounts):\n"
                              "asha / ASHA\t2\nravi / Ravi\t3\n"));
    QCOMPARE(storeDump(folder.path()), before);
}

void TestSubcommands::noFileIsWrittenOverATakenName_data()
{
    QTest::addColumn<QStringList>("command"); // FILE stands for the name that is taken
    QTest::addColumn<QString>("name");        // the taken name, in the output folder
    QTest::addColumn<QString>("taken");       // "file", or "link": a link leading nowhere
    QTest::addColumn<int>("status");
    // Each entry is a label, the command with FILE or DIR to fill in, the name that will be taken,
    // and the expected status.
    const QList<std::tuple<const char *, QStringList, QString, int>> commands{
        {"reprint --pdf", {"reprint", "18", "--pdf", "FILE"}, "18.pdf", 2},
        {"sales --csv",
         {"sales", "--from", "2026-12-01", "--to", "2026-12-31", "--csv", "FILE"},
         "sales.csv",
         1},
        {"backup", {"backup", "FILE"}, "velmora.kovrano-backup", 1},
        {"export-csv", {"export-csv", "DIR"}, "Billl.csv", 1}};
    // Four commands times two kinds of taken name make eight rows, named like "backup, link".
    for (const auto &[label, command, name, status] : commands)
        for (const char *taken : {"file", "link"})
            QTest::addRow("%s, %s", label, taken) << command << name << QString(taken) << status;
}

// Every file a command writes is new: a name that is taken, by a file or by a link whether it
// leads anywhere or not, is refused, and the link is never followed.
void TestSubcommands::noFileIsWrittenOverATakenName()
{
    QFETCH(QStringList, command);
    QFETCH(QString, name);
    QFETCH(QString, taken);
    QFETCH(int, status);
    QTemporaryDir folder, out, elsewhere;
    // Bill 18 lets reprint and sales reach the point of writing a file.
    execInStore(folder.path(), kovrano::Database::BillS,
                "INSERT INTO Billl (Bno, bdate, amt) VALUES (18, '2026-12-12', 10)");
    const QString path = out.filePath(name);
    // The link points into a separate folder, so following it would create a file outside the
    // output folder.
    const QString target = elsewhere.filePath("target");
    if (taken == "file") {
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
    } else {
        // target is never created, so this link leads nowhere.
        QVERIFY(QFile::link(target, path));
    }
    command.replaceInStrings("FILE", path);
    // For export-csv the output folder itself is the destination, so Billl.csv is already taken
    // inside it.
    command.replaceInStrings("DIR", out.path());
    const CommandRun run =
        runKovrano(QStringList{"--data-dir", folder.path()} + command, m_config.path());
    QVERIFY2(run.exitCode == status, qPrintable(run.err));
    // The link was not followed: nothing was created where it points.
    QVERIFY(!QFileInfo::exists(target));
    // Hidden and system entries are listed too, so any temporary or partial file left beside the
    // taken name would fail the test.
    QCOMPARE(QDir(out.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             QStringList{name});
    if (taken == "file") {
        QFile older(path);
        QVERIFY(older.open(QIODevice::ReadOnly));
        // The older file keeps its five bytes unchanged.
        QCOMPARE(older.readAll(), QByteArray("older"));
    }
}

void TestSubcommands::salesSumsThePeriodByDayAndByItem()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Bill 1 lies outside December and bill 2 has no items, only its net of 300.5; bills 2 to 5
    // are in the period.
    const QList<TestBill> bills{
        {1, QDate(2026, 11, 30), {{"Lassi", 2, 45}}},
        {2, QDate(2026, 12, 1), {}, 0, false, false, 300.5},
        {3, QDate(2026, 12, 1), {{"Lassi", 2, 45}, {"Tea, masala", 3, 20.5}}, 10},
        {4, QDate(2026, 12, 2), {{"Dal Makhani", 1, 140}}, 20, true},
        {5, QDate(2026, 12, 2), {{"lassi", 1, 45}}, 0, false, true}};
    storeBills(t, bills);
    QTemporaryDir out;
    const QStringList period{"--data-dir", t.folder(), "sales",     "--from",
                             "2026-12-01", "--to",     "31/12/2026"};

    CommandRun run =
        runKovrano(period + QStringList{"--csv", out.filePath("days.csv")}, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Four bills in the period, and bill 2 is the one without details.
    QVERIFY2(run.out.contains("Bills settled before their details were kept: 1 of 4, net 300.50."),
             qPrintable(run.out));
    // The same figures, worked out bill by bill.
    auto row = [](const QString &label, const SalesFigures &f) {
        return QStringList{label,
                           QString::number(f.bills),
                           QString::number(f.firstBill),
                           QString::number(f.lastBill),
                           QString::number(f.withoutDetails),
                           moneyText(f.gross),
                           moneyText(f.discount),
                           moneyText(f.taxable),
                           moneyText(f.cgst),
                           moneyText(f.sgst),
                           moneyText(f.net)};
    };
    const QDate from(2026, 12, 1), to(2026, 12, 31);
    // The expected figures are worked out from the bill list, not from the store; days without
    // bills get no row, which leaves only 1 and 2 December.
    const QMap<QDate, SalesFigures> days = expectedDays(bills, from, to);
    QList<QStringList> expected{{"Date", "Bills", "First bill", "Last bill",
                                 "Bills without details", "Gross", "Discount", "Taxable value",
                                 "CGST", "SGST", "Net"},
                                row("01/12/2026", days.value(from)),
                                row("02/12/2026", days.value(QDate(2026, 12, 2))),
                                row("Total", expectedTotal(bills, from, to))};
    QString text;
    for (const QStringList &r : expected)
        text += QStringList(r).join(',') + "\r\n";
    QFile dayFile(out.filePath("days.csv"));
    QVERIFY(dayFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(dayFile.readAll()), text);
    // The terminal shows the same rows as a table.
    QVERIFY2(run.out.contains(QRegularExpression("\\nTotal +4 +2 +5 +1 +336\\.50 +30\\.00 +")),
             qPrintable(run.out));

    run = runKovrano(period + QStringList{"--by", "item", "--csv", out.filePath("items.csv")},
                     m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QFile items(out.filePath("items.csv"));
    QVERIFY(items.open(QIODevice::ReadOnly));
    // Items keep their letter case, so "Lassi" and "lassi" are separate rows; the name with a
    // comma is quoted; 7 items total 336.50, and bill 2 is reported on its own line.
    QCOMPARE(items.readAll(),
             QByteArray("Item,Quantity,Amount\r\nDal Makhani,1,140.00\r\nLassi,2,90.00\r\n"
                        "lassi,1,45.00\r\n\"Tea, masala\",3,61.50\r\nTotal,7,336.50\r\n"
                        "Bills without details: 1,,300.50\r\n"));

    // An earlier summary is never overwritten.
    run = runKovrano(period + QStringList{"--csv", out.filePath("items.csv")}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("exists already"), qPrintable(run.err));
    QVERIFY(items.seek(0));
    QVERIFY(items.readAll().startsWith("Item,Quantity,Amount\r\n"));

    // A period without bills ends with status 0 and a message, not an error.
    run = runKovrano(
        {"--data-dir", t.folder(), "sales", "--from", "01/01/2027", "--to", "31/01/2027"},
        m_config.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("no bills are dated in the period"), qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestSubcommands)
#include "tst_subcommands.moc"
