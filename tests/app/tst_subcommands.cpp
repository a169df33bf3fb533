// The set-up subcommands on the real executable: each is listed and has its own help, bad
// arguments are refused with status 2 and a message, and a refused command changes nothing.

#include "kovranoprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano::test;

namespace {
const QStringList kCommands{"tables", "header"};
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
    void tablesSetAndList();
    void headerMovesThisMachinesValuesIntoTheStore();

private:
    QTemporaryDir m_config;
};

void TestSubcommands::initTestCase()
{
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
    QVERIFY2(all.out.contains("\n  " + command + " "), qPrintable(all.out));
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
    QTest::addColumn<QString>("message"); // part of what is said on the error output

    QTest::newRow("unknown command") << QStringList{"tablez"} << "Unknown command";
    QTest::newRow("unknown option") << QStringList{"tables", "list", "--fast"} << "'fast'";
    QTest::newRow("tables alone") << QStringList{"tables"} << "\"list\" or \"set\"";
    QTest::newRow("tables other verb") << QStringList{"tables", "add", "3"} << "\"add\"";
    QTest::newRow("tables list more") << QStringList{"tables", "list", "3"} << "nothing more";
    QTest::newRow("tables set nothing") << QStringList{"tables", "set"} << "1-12,20,21";
    QTest::newRow("tables set two lists") << QStringList{"tables", "set", "1", "2"} << "one list";
    QTest::newRow("tables set zero") << QStringList{"tables", "set", "0-4"} << "from 1";
    QTest::newRow("tables set falling") << QStringList{"tables", "set", "9-3"} << "smaller";
    QTest::newRow("tables set twice") << QStringList{"tables", "set", "1-4,2"} << "twice";
    QTest::newRow("tables set letters") << QStringList{"tables", "set", "1,T2"} << "\"T2\"";
    QTest::newRow("tables set negative") << QStringList{"tables", "set", "-3"} << "positive";
    QTest::newRow("empty data folder")
        << QStringList{"tables", "list", "--data-dir", ""} << "--data-dir";
    QTest::newRow("header alone") << QStringList{"header"} << "\"show\" or \"set\"";
    QTest::newRow("header show more") << QStringList{"header", "show", "x"} << "nothing more";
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
    QTest::newRow("header bad GSTIN check")
        << QStringList{"header", "set", "--gstin", "27AAPFU0939F1ZW"} << "check character";
    QTest::newRow("header bad GSTIN form")
        << QStringList{"header", "set", "--gstin", "27AAPFU0939F1Z"} << "15 characters";
    QTest::newRow("header one bad of several")
        << QStringList{"header", "set", "--name", "New", "--mobile", "12"} << "10 digits";
    QTest::newRow("header missing value") << QStringList{"header", "set", "--name"} << "--name";
}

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
    if (!arguments.contains("--data-dir"))
        withFolder = QStringList{"--data-dir", folder.path()} + arguments;
    const CommandRun run = runKovrano(withFolder, m_config.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(storeDump(folder.path()), before);
}

void TestSubcommands::tablesSetAndList()
{
    QTemporaryDir folder;
    const QStringList store{"--data-dir", folder.path()};
    CommandRun run = runKovrano(store + QStringList{"tables", "list"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("No tables"), qPrintable(run.out));

    run = runKovrano(store + QStringList{"tables", "set", "1-12,20,21"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("14 tables"), qPrintable(run.out));
    // Another set replaces them all, in the order given.
    run = runKovrano({"tables", "set", "30, 5-7", "--data-dir", folder.path()}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    run = runKovrano(store + QStringList{"tables", "list"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, "30,5-7\n");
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
    run = runKovrano(store + QStringList{"header", "set", "--gstin", ""}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("GSTIN:    (none)\n"), qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestSubcommands)
#include "tst_subcommands.moc"
