// The order and kitchen ticket commands on the real executable: a table's order added to, sent
// to the kitchen with its tickets written as PDF files, a line taken back, the bill settled and
// a ticket reprinted, with the refusals that change nothing.

#include "kovranoprocess.h"
#include "pdftext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

// Each slot runs the kovrano executable as a child process against two temporary directories made
// once for the whole object. Orders left by one slot are therefore still in the store for the
// next.
class TestOrderCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void anEveningAtOneTable();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();

private:
    CommandRun run(const QStringList &arguments)
    {
        // Every call gets the same data directory ahead of its own arguments and the same
        // configuration directory.
        return runKovrano(QStringList{"--data-dir", m_data.path()} + arguments, m_config.path());
    }
    QTemporaryDir m_config;
    QTemporaryDir m_data;
};

void TestOrderCommands::initTestCase()
{
    QVERIFY2(QFile::exists(kovranoExecutable()), "build the kovrano executable first");
    // Fills the store with sample data once; the food numbers, prices and staff names used below
    // come from it.
    QCOMPARE(run({"sample-data"}).exitCode, 0);
}

void TestOrderCommands::anEveningAtOneTable()
{
    QTemporaryDir tickets;
    // An item is a food number followed by :quantity, or the number alone for one plate. So 1:2
    // and 2 become the two rows shown further down, 2 x Masala Dosa and 1 x Idli Sambar.
    CommandRun r = run({"order", "add", "--table", "4", "1:2", "2", "--by", "Ravi"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString("Table 4: 2 lines added to order 1, not yet sent to the kitchen.\n"));
    r = run({"order", "send", "--table", "4", "--pdf-dir", tickets.path(), "--by", "Ravi"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith("Round 1 of table 4 sent: KOT 1 (kitchen).\n"), qPrintable(r.out));
    // A second press sends nothing again.
    r = run({"order", "send", "--table", "4", "--pdf-dir", tickets.path()});
    QCOMPARE(r.out, QString("Table 4 has nothing new to send to the kitchen.\n"));
    // Only one PDF exists although send ran twice, because the second run had nothing new to send.
    const QStringList pdfs = QDir(tickets.path()).entryList({"*.pdf"});
    QCOMPARE(pdfs.size(), 1);
    // The ticket text is checked only where PDF text can be read back.
    if (canReadPdf()) {
        const QString text = pdfPages(QDir(tickets.path()).filePath(pdfs[0])).join('\n');
        for (const char *part : {"KOT 1", "KITCHEN", "Table 4", "Round 1", "Waiter: Ravi",
                                 "2 x Masala Dosa", "1 x Idli Sambar"})
            QVERIFY2(text.contains(part), qPrintable(text));
    }

    r = run({"order", "show", "--table", "4"});
    QCOMPARE(r.exitCode, 0);
    const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows[1], QString("LINE\tROUND\tFOOD\tITEM\tQTY\tPRICE\tAMOUNT\tTICKET"));
    // AMOUNT is QTY times PRICE: 2 x 90 = 180 and 1 x 60 = 60, which add up to the 240.00 that the
    // order list shows.
    QCOMPARE(rows[2], QString("1\t1\t1\tMasala Dosa\t2\t90\t180\tKOT 1"));
    QCOMPARE(rows[3], QString("2\t1\t2\tIdli Sambar\t1\t60\t60\tKOT 1"));
    r = run({"order", "list"});
    QVERIFY2(r.out.split('\n')[1].startsWith("4\t1\t"), qPrintable(r.out));
    QVERIFY2(r.out.split('\n')[1].endsWith("\t2\t240.00"), qPrintable(r.out));

    r = run({"order", "void", "--table", "4", "--line", "1", "--qty", "1", "--reason", "sent back",
             "--pdf-dir", tickets.path()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(
        r.out.startsWith("1 x Masala Dosa taken off table 4's order: CANCELLED 2 (kitchen).\n"),
        qPrintable(r.out));

    QTemporaryDir bills;
    const QString bill = QDir(bills.path()).filePath("bill.pdf");
    r = run({"order", "settle", "--table", "4", "--pdf", bill});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // 90 + 60, and 2.5% twice.
    QVERIFY2(r.out.startsWith("Bill 1 settled: net 157.50\n"), qPrintable(r.out));
    QVERIFY(QFile::exists(bill));
    QCOMPARE(run({"order", "show", "--table", "4"}).out, QString("Table 4 has no open order.\n"));

    r = run({"kot", "list"});
    QCOMPARE(r.out.count('\n'), 3);
    const QString again = QDir(bills.path()).filePath("kot.pdf");
    // Reprinting ticket 1 marks the new PDF as a duplicate.
    r = run({"kot", "reprint", "1", "--pdf", again});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (canReadPdf())
        QVERIFY(pdfPages(again).join('\n').contains("DUPLICATE"));
}

// Exit status 2 goes with arguments that cannot be read. Status 1 goes with well-formed commands
// that the store's contents refuse.
void TestOrderCommands::refusalsChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no table") << QStringList{"order", "show"} << 2 << "--table N";
    QTest::newRow("not a food number")
        << QStringList{"order", "add", "--table", "2", "x:1"} << 2 << "\"x:1\"";
    QTest::newRow("a quantity below one plate")
        << QStringList{"order", "add", "--table", "2", "3:-1"} << 2 << "above 0";
    QTest::newRow("no such food") << QStringList{"order", "add", "--table", "2", "99"} << 1
                                  << "There is no food item number 99.";
    QTest::newRow("settle a free table")
        << QStringList{"order", "settle", "--table", "30"} << 1 << "Table 30 has no open order.";
    // The seen version 0.0.0 does not match table 8, which the test last changed as Meena.
    QTest::newRow("stale version")
        << QStringList{"order", "move", "--table", "8", "--to", "9", "--seen", "0.0.0"} << 1
        << "Table 8 was changed on another terminal by Meena";
    QTest::newRow("no such ticket") << QStringList{"kot", "reprint", "77", "--pdf", "/tmp/x.pdf"}
                                    << 1 << "There is no kitchen ticket 77";
}

void TestOrderCommands::refusalsChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Each row first gives table 8 an open order. It then compares whole store dumps taken before
    // and after the refused command, so any write by a refusal shows up as a difference.
    QCOMPARE(run({"order", "add", "--table", "8", "5", "--by", "Meena"}).exitCode, 0);
    QFile::remove("/tmp/x.pdf");
    const QString before = storeDump(m_data.path());
    const CommandRun r = run(arguments);
    QCOMPARE(r.exitCode, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(storeDump(m_data.path()), before);
}

QTEST_MAIN(TestOrderCommands)
#include "tst_ordercommands.moc"
