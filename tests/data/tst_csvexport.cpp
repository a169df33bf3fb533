// CSV export: every table as a file with a header row of the column names, fields quoted as
// RFC 4180 says and read back unchanged by a CSV reader (texts that would start a formula behind
// an apostrophe), bills narrowed by date, passwords and their hints left out, files private to
// their owner, and an earlier export never overwritten.

#include "data/csvexport.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A reader of RFC 4180 text written for the test: records of fields, quoted fields may hold
// commas, doubled quotes and line breaks. A fault in the text fails the test.
QList<QStringList> readCsv(const QString &text)
{
    // `quoted` is true between an opening and a closing quote; `wasQuoted` stays true from the
    // opening quote until the field ends at a comma or CR LF, so any other character after the
    // closing quote is a fault.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, wasQuoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote and the extra ++i skips its
            // second half, so "a""b" reads as a"b; a lone quote closes the field; CR and LF are
            // kept as text.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        // A quote may only open a field: text before it, or a second opening after the field has
        // already closed, is a fault.
        if (c == '"') {
            if (!field.isEmpty() || wasQuoted)
                qFatal("a quote inside an unquoted field at %d", i);
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == '\r') {
            if (i + 1 >= text.size() || text.at(i + 1) != '\n')
                qFatal("a CR without LF at %d", i);
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else if (c == '\n') {
            qFatal("a line ends without CR at %d", i);
        } else {
            if (wasQuoted)
                qFatal("text after a closing quote at %d", i);
            field += c;
        }
    }
    // The last record must end with CR LF too, so anything left in `field` or `record` means the
    // text stopped short; empty text gives no records.
    if (quoted || !field.isEmpty() || !record.isEmpty())
        qFatal("the last record does not end with CR LF");
    return records;
}

// A file that cannot be opened gives no records, so the comparison fails instead of aborting the
// run. Decoding and re-encoding must give the same bytes, because invalid UTF-8 would be replaced
// during decoding.
QList<QStringList> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        qFatal("%s is not UTF-8", qPrintable(path));
    return readCsv(text);
}

} // namespace

class TestCsvExport : public QObject
{
    Q_OBJECT
private slots:
    void fieldsAreQuotedOnlyWhereNeeded_data();
    void fieldsAreQuotedOnlyWhereNeeded();
    void everyTableIsReadBackUnchanged();
    void billsAreNarrowedByDate_data();
    void billsAreNarrowedByDate();
    void anEarlierExportIsNeverOverwritten();
    void aFileComeMeanwhileIsKept();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
};

// Each row pairs a text with the exact field csvField must give. Quotes are added only for a
// comma, a quote, CR, LF or a leading blank; a leading apostrophe is added before a formula start,
// and the apostrophed text is then quoted by the same rules, as the formula and CR rows show.
void TestCsvExport::fieldsAreQuotedOnlyWhereNeeded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Masala Dosa"
                           << "Masala Dosa";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "Sharma, Sunita"
                           << "\"Sharma, Sunita\"";
    QTest::newRow("quote") << "The \"Lake\" Room"
                           << "\"The \"\"Lake\"\" Room\"";
    QTest::newRow("line break") << "Line 1\nLine 2"
                                << "\"Line 1\nLine 2\"";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "\"a\r\nb\"";
    QTest::newRow("leading blank") << " 12"
                                   << "\" 12\"";
    // A non-ASCII sign alone needs no quotes.
    QTest::newRow("rupee sign") << "₹ 90"
                                << "₹ 90";
    // A spreadsheet would run these: an apostrophe before them shows them as text.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x.example\",\"Open\")"
                             << "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Open\"\")\"";
    QTest::newRow("plus") << "+1+2"
                          << "'+1+2";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(1)"
                        << "'@SUM(1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    QTest::newRow("carriage return") << "\r=1"
                                     << "\"'\r=1\"";
    QTest::newRow("phone with a country code") << "+91 98290 56789"
                                               << "'+91 98290 56789";
    // These rows expect no apostrophe: an equals sign after the start, and texts read as plain
    // numbers even with a sign or exponent. "+91 98290 56789" has blanks inside, so it takes the
    // apostrophe above.
    QTest::newRow("equals inside") << "Tea = 25"
                                   << "Tea = 25";
    QTest::newRow("negative number") << "-12.5"
                                     << "-12.5";
    QTest::newRow("signed whole number") << "+919829056789"
                                         << "+919829056789";
    QTest::newRow("number with exponent") << "-1e+20"
                                          << "-1e+20";
}

void TestCsvExport::fieldsAreQuotedOnlyWhereNeeded()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestCsvExport::everyTableIsReadBackUnchanged()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The values are bound rather than spliced into the SQL, so the name's quotes and the
    // address's comma, LF and CR LF reach the store unchanged, and the export has to quote them.
    t.exec(Database::Customer,
           "INSERT INTO Cust (Cust_ID, \"Cust Name\", \"Cust Add\", Phone) "
           "VALUES (?, ?, ?, ?)",
           {7, "Mehta, \"Priya\"", "Flat 3,\nHiran Magri\r\nUdaipur", "9829056789"});
    // The address and phone are left empty here; Cust.csv expects empty fields for them, and the
    // non-ASCII name must come back exactly as UTF-8.
    t.exec(Database::Customer, "INSERT INTO Cust (Cust_ID, \"Cust Name\") VALUES (8, 'Ådne Øye')");
    t.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (1, 'Rasmalai', 89.75)");
    // The date is stored as ISO text but is expected back as 12/12/2026, and the amount as 300.775
    // with no digits lost or added.
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (18, '2026-12-12', "
                            "300.775)");
    t.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (19)"); // closed before settling
    // Log.csv is expected to hold only Name and Username, so this hash and hint must not appear
    // anywhere in the export.
    t.exec(Database::Login, "INSERT INTO Log (Name, Username, Password, Hint) VALUES "
                            "('Ravi', 'ravi', '$argon2id$secret-hash', 'lake')");
    // Texts that a spreadsheet would run as formulas, in text and number columns.
    t.exec(Database::Customer,
           "INSERT INTO Cust (Cust_ID, \"Cust Name\", \"Cust Add\", Phone) VALUES (?, ?, ?, ?)",
           {9, "=HYPERLINK(\"http://x.example\",\"Open\")", "@SUM(1)", "+91 98290 56789"});
    t.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (2, '+1+2', -4.5)");

    QTemporaryDir out;
    const QString folder = out.path() + "/export";
    QStringList written;
    QString message;
    // A umask of 022 would let group and others read new files, so owner-only permissions in the
    // check below have to come from the export itself; the old mask is restored straight away.
    const mode_t umaskBefore = ::umask(022);
    const CsvExportResult result = exportCsv(t.store(), folder, {}, {}, &written, &message);
    ::umask(umaskBefore);
    QCOMPARE(result, CsvExportResult::Written);
    // The list from exportCsv and the folder listing must both count 14, and Settings.csv must not
    // be among them.
    QCOMPARE(written.size(), 14); // every table: the bills' details and lines, the orders too
    QVERIFY(!QFile::exists(folder + "/Settings.csv"));
    // Only the owner reads them: they hold customers' addresses and phones.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 14);
    // QFile reports the current user's bits as the User flags, so for the test's own files these
    // match the Owner flags.
    for (const QString &file : written)
        QCOMPARE(QFile::permissions(file),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // Each expected table is the header row of column names followed by the rows in insertion
    // order; apostrophes appear only before the texts that start a formula, in the text and phone
    // columns alike.
    QCOMPARE(
        readFile(folder + "/Cust.csv"),
        (QList<QStringList>{
            {"Cust_ID", "Cust Name", "Cust Add", "Phone"},
            {"7", "Mehta, \"Priya\"", "Flat 3,\nHiran Magri\r\nUdaipur", "9829056789"},
            {"8", "Ådne Øye", "", ""},
            {"9", "'=HYPERLINK(\"http://x.example\",\"Open\")", "'@SUM(1)", "'+91 98290 56789"}}));
    QCOMPARE(readFile(folder + "/Food.csv"),
             (QList<QStringList>{
                 {"ID", "Items", "Price"}, {"1", "Rasmalai", "89.75"}, {"2", "'+1+2", "-4.5"}}));
    QCOMPARE(readFile(folder + "/Billl.csv"),
             (QList<QStringList>{
                 {"Bno", "bdate", "amt"}, {"18", "12/12/2026", "300.775"}, {"19", "", ""}}));
    QCOMPARE(readFile(folder + "/Log.csv"),
             (QList<QStringList>{{"Name", "Username"}, {"Ravi", "ravi"}}));
    // Tables without rows still give a file with the header row.
    QCOMPARE(readFile(folder + "/Emp.csv"),
             (QList<QStringList>{{"Id", "Name", "Desig", "Phno", "Sal", "Photo"}}));
    QCOMPARE(readFile(folder + "/REST_TABLE.csv"), (QList<QStringList>{{"Tableno"}}));
}

// An invalid QDate leaves that side open, and both bounds are included: 1 to 30 November gives
// bills 2 and 3, dated 2026-11-01 and 2026-11-30. Bill 5 has no date and is kept only when neither
// bound is set.
void TestCsvExport::billsAreNarrowedByDate_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("all") << QDate() << QDate() << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("one month, both days included")
        << QDate(2026, 11, 1) << QDate(2026, 11, 30) << QStringList{"2", "3"};
    QTest::newRow("from only") << QDate(2026, 11, 30) << QDate() << QStringList{"3", "4"};
    QTest::newRow("to only") << QDate() << QDate(2026, 10, 31) << QStringList{"1"};
    QTest::newRow("one day") << QDate(2026, 12, 1) << QDate(2026, 12, 1) << QStringList{"4"};
    QTest::newRow("none") << QDate(2027, 1, 1) << QDate(2027, 1, 31) << QStringList{};
}

void TestCsvExport::billsAreNarrowedByDate()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, numbers);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The dates sit on month edges, so bill i+1, dated dates[i], falls just inside or just outside
    // each bound.
    const QStringList dates{"2026-10-31", "2026-11-01", "2026-11-30", "2026-12-01"};
    for (int i = 0; i < dates.size(); ++i)
        t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, 10)",
               {i + 1, dates[i]});
    t.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (5)"); // no date
    t.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (3)");

    QTemporaryDir out;
    QStringList written;
    QString message;
    QCOMPARE(exportCsv(t.store(), out.path(), from, to, &written, &message),
             CsvExportResult::Written);
    QStringList got;
    // mid(1) drops the header row, and the first field of each row is the bill number.
    for (const QStringList &row : readFile(out.path() + "/Billl.csv").mid(1))
        got << row.first();
    QCOMPARE(got, numbers);
    // Only the bills are narrowed.
    QCOMPARE(readFile(out.path() + "/REST_TABLE.csv").size(), 2);
}

// A Billl.csv already in the folder makes the whole export Refused. Because the listing still
// shows only that file, no other table was written either, and its bytes are unchanged.
void TestCsvExport::anEarlierExportIsNeverOverwritten()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QTemporaryDir out;
    QFile earlier(out.path() + "/Billl.csv");
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("Bno,bdate,amt\r\n1,01/11/2026,10\r\n");
    earlier.close();
    QStringList written;
    QString message;
    QCOMPARE(exportCsv(t.store(), out.path(), {}, {}, &written, &message),
             CsvExportResult::Refused);
    QVERIFY2(message.contains("Billl.csv"), qPrintable(message));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"Billl.csv"});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("Bno,bdate,amt\r\n1,01/11/2026,10\r\n"));
}

// A file that another program puts in place while the CSV is written is kept, and the CSV
// leaves nothing behind.
void TestCsvExport::aFileComeMeanwhileIsKept()
{
    // Another writer can create sales.csv after openCsvFile has started. The commit must then fail
    // with the path in its message instead of replacing the file, and once the CsvFile is
    // destroyed, the folder may hold only the other writer's file.
    QTemporaryDir out;
    const QString path = out.filePath("sales.csv");
    QString error;
    std::unique_ptr<CsvFile> file = openCsvFile(path, &error);
    QVERIFY2(file, qPrintable(error));
    file->write(csvRecord({"Bno", "amt"}));
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();
    QVERIFY(!file->commit(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
    file.reset();
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"sales.csv"});
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("theirs"));
}

// cancelAt is the reported step at which the callback sets cancel, with 0 meaning never.
// folderThere says whether the target folder exists beforehand: an existing folder must be left in
// place and empty, and one the export made must not remain, nor its parent.
void TestCsvExport::cancelLeavesNothing_data()
{
    QTest::addColumn<int>("cancelAt"); // the first step told at which cancel is set; 0: never
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("not cancelled") << 0 << false;
    QTest::newRow("in the middle of the bills, folder made") << 1 << false;
    QTest::newRow("in the middle of the bills, folder there") << 1 << true;
    QTest::newRow("every row written, none named") << 990 << false;
}

// Cancel stops the export within a thousand rows; no file is left, nor the folder made for them.
void TestCsvExport::cancelLeavesNothing()
{
    QFETCH(int, cancelAt);
    QFETCH(bool, folderThere);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The recursive query inserts bills 1 to 2500 on one date, so the bills span more than two
    // thousand rows and progress steps fall among them.
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) WITH RECURSIVE n(i) AS "
                            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                            "SELECT i, '2026-12-01', 10 FROM n");
    t.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (3)");
    QTemporaryDir out;
    // The folder is two levels deep, so when neither level exists before the export, both must be
    // gone afterwards, which the check against out.path() shows.
    const QString folder = out.filePath("export/december");
    if (folderThere)
        QVERIFY(QDir().mkpath(folder));

    std::atomic_bool cancel{false};
    QList<int> told;
    CopyProgress progress;
    progress.cancel = &cancel;
    // Progress is always reported out of 1000 steps. Setting cancel inside the callback lets the
    // test see at which reported step the export stops.
    progress.stepDone = [&](int step, int steps) {
        QCOMPARE(steps, 1000);
        told << step;
        if (cancelAt > 0 && step >= cancelAt)
            cancel = true;
    };
    QStringList written;
    QString message;
    const CsvExportResult result =
        exportCsv(t.store(), folder, {}, {}, &written, &message, progress);
    QVERIFY(!told.isEmpty());
    // Steps must strictly increase: no step is reported twice or out of order.
    for (int i = 1; i < told.size(); ++i)
        QVERIFY(told[i] > told[i - 1]);
    if (cancelAt == 0) {
        QCOMPARE(result, CsvExportResult::Written);
        QCOMPARE(told.last(), 1000);
        // An uncancelled run ends at step 1000 with a step at least every thousand rows, and
        // Billl.csv holds the header plus 2500 rows, 2501 records in all.
        QVERIFY(told.size() >= 3); // a step for every thousand rows at least
        QCOMPARE(readFile(folder + "/Billl.csv").size(), 2501);
        return;
    }
    QCOMPARE(result, CsvExportResult::Refused);
    QVERIFY2(message.contains("Stopped on request"), qPrintable(message));
    QVERIFY(written.isEmpty());
    // Once cancel is set, no further step may be reported. At 1 the first step already reaches the
    // mark, so the last step equals the first; at 990 a step of exactly 990 must have been
    // reported.
    QCOMPARE(told.last(), cancelAt == 1 ? told.first() : cancelAt);
    // Hidden entries are listed too, so a hidden file left behind would also fail the check.
    if (folderThere)
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    else
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
}

// QTest's main without a GUI application: it runs every private slot in declaration order, with
// each _data slot feeding its test.
QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
