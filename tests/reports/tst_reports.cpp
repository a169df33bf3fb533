// The five reports: their definitions, the rows they list from a small fixture store, their
// pages, today's total by the program's clock, and a report's window (one per report, shown
// again after closing, a store failure shown in it, print and PDF export).

#include "fixtures.h"
#include "pdftext.h"
#include "reports/reportdata.h"
#include "reports/reportdefinition.h"
#include "reports/reportrenderer.h"
#include "reports/reportwindow.h"
#include "salesbills.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A few rows in every table the reports read, and bills on the fixed clock's day and another.
void fillFixture(TempStore &data)
{
    // Ids go in as 7, 3, 5, so the employees row of printedRows, which expects 7, 3, 5, shows that
    // the report keeps the table's order rather than sorting by Id.
    const QString emp = "INSERT INTO Emp (Id, Name, Desig, Phno, Sal) VALUES (?, ?, ?, ?, ?)";
    data.exec(Database::Employee, emp, {7, "Meera", "Cook", "98290 11111", 18000});
    data.exec(Database::Employee, emp, {3, "Arjun", "Waiter", "98290 22222", 12500});
    data.exec(Database::Employee, emp, {5, "Kavya", "Cashier", "98290 33333", 15000});
    // Column names holding spaces are quoted as SQL identifiers. Ids 12 then 4 again test that the
    // table's order is kept.
    const QString cust = "INSERT INTO Cust (Cust_ID, \"Cust Name\", \"Cust Add\", Phone) "
                         "VALUES (?, ?, ?, ?)";
    data.exec(Database::Customer, cust, {12, "Rohan", "Lake Road", "9414000001"});
    data.exec(Database::Customer, cust, {4, "Ishita", "Fateh Sagar", "9414000002"});
    const QString food = "INSERT INTO Food (ID, Items, Price) VALUES (?, ?, ?)";
    data.exec(Database::Table, food, {2, "Paneer Tikka", 120});
    // A fractional price, which the reports print as "85.5" rather than padding it with zeros.
    data.exec(Database::Table, food, {1, "Masala Dosa", 85.5});
    data.exec(Database::Table, food, {3, "Dal Makhani", 140});
    // Bill 1 is on 11 December, and bills 2 and 3 are on 12 December. todaysTotal sums these per
    // day: 525 + 99.5 = 624.5 on the 12th, and 300.75 on the 11th.
    const QString bill = "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, ?)";
    data.exec(Database::BillS, bill, {1, "2026-12-11", 300.75});
    data.exec(Database::BillS, bill, {2, "2026-12-12", 525});
    data.exec(Database::BillS, bill, {3, "2026-12-12", 99.5});
}

// Adds bills numbered from..to, both ends included, all dated 10 December, with an amount of ten
// times the number. For example, addBills(data, 1, 25) gives 25 bills, and bill 7 has an amount of
// 70.
void addBills(TempStore &data, int from, int to)
{
    for (int n = from; n <= to; ++n)
        data.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, ?)",
                  {n, "2026-12-10", n * 10});
}

// Collects only the label texts of the page header, in the order the definition holds them, and
// skips lines, pictures and text boxes.
QStringList headings(const ReportDefinition &d)
{
    QStringList out;
    for (const ReportControl &c : d.pageHeader.controls)
        if (c.kind == ReportControl::Kind::Label)
            out << c.text;
    return out;
}

// The report printed to a PDF file, one text per page.
QStringList printedPages(const ReportDefinition &d, Store &store, const Clock &clock)
{
    // The data must refresh before rendering. A failure here stops the whole run through qFatal
    // instead of failing a single test.
    auto data = createReportData(d, store, clock);
    QString error;
    if (!data->refresh(&error))
        qFatal("%s", qPrintable(error));
    ReportRenderer renderer(d, *data);
    // The temporary folder and its PDF are removed when this function returns, so the pages are
    // read out before that.
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    {
        // The writer lives in its own block so that it is destroyed, and the PDF finished, before
        // pdfPages opens the file.
        QPdfWriter writer(file);
        writer.setResolution(300);
        if (!renderer.print(writer, &error))
            qFatal("%s", qPrintable(error));
    }
    return pdfPages(file);
}

// The texts of a page's lines, blanks between words made single.
QStringList lines(const QString &page)
{
    // Each line has its blanks collapsed and trimmed, and empty lines are dropped. For example,
    // the heading " Id" with its leading space reads as "Id", and "  Ph no " reads as "Ph no".
    QStringList out;
    for (QString line : page.split('\n')) {
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which QTest runs once per row.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void definitions_data();
    void definitions();
    void printedRows_data();
    void printedRows();
    void todaysTotal_data();
    void todaysTotal();
    void pagesRepeatTheHeadingsAndEndWithTheLastRow();
    void rowsAfterADeletionKeepTheirOrder();
    void oneWindowPerReport();
    void storeFailureIsShownInTheWindow_data();
    void storeFailureIsShownInTheWindow();
    void previewPagesThroughTheReport();
    void exportPdf();
    void exportPdfRefusesAnUnwritablePlace_data();
    void exportPdfRefusesAnUnwritablePlace();
    void printGoesThroughThePrinterDialog();
    void longWorkShowsItsPagesAndCanBeCancelled_data();
    void longWorkShowsItsPagesAndCanBeCancelled();
    void aPeriodListsItsBillsInTheTablesOrder_data();
    void aPeriodListsItsBillsInTheTablesOrder();
    void theBillsWindowChoosesAPeriodAndEndsWithItsTotals();
};

void TestReports::definitions_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QStringList>("columns");

    // Heading texts keep their leading spaces exactly as defined. printedRows sees them trimmed
    // through lines().
    QTest::newRow("employees") << 1 << "Employee Details"
                               << QStringList{" Id", " Name", "Desig", "Ph no", " Salary"}
                               << QList<int>{0, 1134, 3402, 5102, 6803}
                               << QStringList{"Id", "Name", "Desig", "Phno", "Sal"};
    QTest::newRow("customers") << 2 << "Customer Details"
                               << QStringList{"Cust ID", "Name", "Addr", "Phone No"}
                               << QList<int>{0, 2268, 5102, 6803}
                               << QStringList{"Cust_ID", "Cust Name", "Cust Add", "Phone"};
    QTest::newRow("food") << 3 << "Food Details" << QStringList{"Id", "Items", "Price"}
                          << QList<int>{0, 2835, 5669} << QStringList{"ID", "Items", "Price"};
    QTest::newRow("bills") << 4 << "Bill" << QStringList{"Bill No", "Date", "Amount"}
                           << QList<int>{0, 2268, 5102} << QStringList{"Bno", "bdate", "amt"};
    // Report 5 has no title, a single heading, and one bound column named Expr1000, which holds a
    // computed value rather than a table column.
    QTest::newRow("today") << 5 << QString() << QStringList{"Today's Total Business Is Rupees"}
                           << QList<int>{567} << QStringList{"Expr1000"};
}

void TestReports::definitions()
{
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, lefts);
    QFETCH(QStringList, columns);

    // Reports are looked up by number, 1 to 5. Each definition's name is "DataReport" followed by
    // its number, and its title repeats that name.
    const ReportDefinition &d = reportDefinition(number);
    QCOMPARE(d.name, QString("DataReport%1").arg(number));
    QCOMPARE(d.title, d.name);
    QCOMPARE(d.margin, 1440);
    QCOMPARE(::headings(d), headings);
    QCOMPARE(d.boundColumns(), columns);
    // Left edges of the detail text boxes, in definition order. Their count and order must match
    // the bound columns listed in the data row.
    QList<int> boxLefts;
    for (const ReportControl &c : d.detail.controls)
        if (c.kind == ReportControl::Kind::TextBox)
            boxLefts << c.place.left();
    QCOMPARE(boxLefts, lefts);
    QCOMPARE(d.pageFooter.height, 360);
    // Reports 1 to 4 share one layout. The report header holds a picture at index 0 and the
    // underlined title at index 1.
    if (number < 5) {
        QCOMPARE(d.pageHeader.height, 1140);
        QCOMPARE(d.detail.height, 1140);
        const QList<ReportControl> &header = d.reportHeader.controls;
        QCOMPARE(header.at(1).text, title);
        QCOMPARE(header.at(1).place.topLeft().y(), 567);
        QVERIFY(header.at(1).font.underline);
        QCOMPARE(header.at(0).kind, ReportControl::Kind::Picture);
        // The picture control's text is a file path, and it must exist. QVERIFY2 prints that path
        // if it does not.
        QVERIFY2(QFile::exists(header.at(0).text), qPrintable(header.at(0).text));
        // A rule under every detail row, uprights at every column's edge and the right edge.
        int uprights = 0, across = 0;
        // A line whose left equals its right is counted as an upright. A horizontal line counts
        // only at top 1140, the detail's height, that is, the rule along the bottom of each row.
        for (const ReportControl &c : d.detail.controls) {
            if (c.kind != ReportControl::Kind::Line)
                continue;
            if (c.place.left() == c.place.right())
                ++uprights;
            else if (c.place.top() == 1140)
                ++across;
        }
        // One upright per column plus one for the right edge. For example, the five employee
        // columns need six.
        QCOMPARE(uprights, columns.size() + 1);
        QCOMPARE(across, 1);
    } else {
        QCOMPARE(d.reportHeader.height, 0);
        QCOMPARE(d.pageHeader.height, 1710);
        QCOMPARE(d.detail.height, 2280);
    }
}

void TestReports::printedRows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected"); // the page's lines, in order

    QTest::newRow("employees") << 1
                               << QStringList{"Employee Details", "Id Name Desig Ph no Salary",
                                              "7 Meera Cook 98290 11111 18000",
                                              "3 Arjun Waiter 98290 22222 12500",
                                              "5 Kavya Cashier 98290 33333 15000"};
    QTest::newRow("customers") << 2
                               << QStringList{"Customer Details", "Cust ID Name Addr Phone No",
                                              "12 Rohan Lake Road 9414000001",
                                              "4 Ishita Fateh Sagar 9414000002"};
    QTest::newRow("food") << 3
                          << QStringList{"Food Details", "Id Items Price", "2 Paneer Tikka 120",
                                         "1 Masala Dosa 85.5", "3 Dal Makhani 140"};
    // Bill 4 is inserted with only its number, so its date and amount are null and the row prints
    // "not settled".
    QTest::newRow("bills") << 4
                           << QStringList{"Bill",
                                          "Bill No Date Amount",
                                          "1 11/12/2026 300.75",
                                          "2 12/12/2026 525",
                                          "3 12/12/2026 99.5",
                                          "4 not settled"};
    // The default FixedClock's day must be 12 December for this to equal 525 + 99.5.
    QTest::newRow("today") << 5 << QStringList{"Today's Total Business Is Rupees", "624.5"};
}

void TestReports::printedRows()
{
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    // The PDF text is read with pdftotext, so tests that check printed text skip when it is
    // absent.
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    TempStore data;
    QVERIFY2(data.ok(), qPrintable(data.error()));
    fillFixture(data);
    // A bill numbered and left before it was settled: it says so rather than show blank.
    data.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (4)");
    FixedClock clock;
    const QStringList pages = printedPages(reportDefinition(number), data.store(), clock);
    // Every fixture report fits on a single page.
    QCOMPARE(pages.size(), 1);
    // Each report lists exactly these lines: no totals, counts or other rows.
    QCOMPARE(lines(pages.first()), expected);
}

void TestReports::todaysTotal_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("total");
    // Times are set to 23:59 so that a bill dated that day still counts late in the day. A day
    // with no bills gives "0", not an empty row.
    QTest::newRow("bills today") << QDate(2026, 12, 12) << "624.5";
    QTest::newRow("one bill today") << QDate(2026, 12, 11) << "300.75";
    QTest::newRow("no bill today") << QDate(2026, 12, 13) << "0";
}

void TestReports::todaysTotal()
{
    QFETCH(QDate, today);
    QFETCH(QString, total);
    TempStore data;
    fillFixture(data);
    FixedClock clock(QDateTime(today, QTime(23, 59)));
    auto report = createReportData(reportDefinition(5), data.store(), clock);
    QString error;
    QVERIFY2(report->refresh(&error), qPrintable(error));
    // The total report always yields exactly one row, even when no bill matches.
    QCOMPARE(report->rowCount(), qint64(1));
    QList<QStringList> rows;
    // The call asks for up to ten rows from row 0 and gets only the one row there is.
    QVERIFY(report->rows(0, 10, &rows, &error));
    QCOMPARE(rows, (QList<QStringList>{{total}}));
}

void TestReports::pagesRepeatTheHeadingsAndEndWithTheLastRow()
{
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    TempStore data;
    // 25 bills are laid out as 9 on the first page, 10 on the second, and 6 on the third.
    addBills(data, 1, 25);
    FixedClock clock;
    // On A4 with one-inch margins the bills report holds 9 rows under its header on the
    // first page and 10 on every later one.
    const QStringList pages = printedPages(reportDefinition(4), data.store(), clock);
    QCOMPARE(pages.size(), 3);
    int next = 1;
    for (int page = 0; page < pages.size(); ++page) {
        const QStringList text = lines(pages[page]);
        // The title "Bill" belongs to the report header, so it appears only on page 0. The page
        // header with the column headings repeats on every page.
        QCOMPARE(text.first() == "Bill", page == 0);
        QCOMPARE(text.at(page == 0 ? 1 : 0), QString("Bill No Date Amount"));
        const QStringList rows = text.mid(page == 0 ? 2 : 1);
        QCOMPARE(rows.size(), page == 0 ? 9 : page == 1 ? 10 : 6);
        for (const QString &row : rows) {
            // Dates print day first. For example, row 7 reads "7 10/12/2026 70".
            QCOMPARE(row, QString("%1 10/12/2026 %2").arg(next).arg(next * 10));
            ++next;
        }
    }
    // next ends at 26, which proves that all 25 bills were printed once each and in order across
    // the pages.
    QCOMPARE(next, 26);
}

void TestReports::rowsAfterADeletionKeepTheirOrder()
{
    TempStore data;
    fillFixture(data);
    // Deleting Id 3 and then adding 9 leaves the table order 7, 5, 9. rows(1, 2) reads indices 1
    // and 2, giving "5" and "9".
    data.exec(Database::Employee, "DELETE FROM Emp WHERE Id = 3");
    data.exec(Database::Employee,
              "INSERT INTO Emp (Id, Name, Desig, Phno, Sal) VALUES (9, 'Zoya', 'Cook', '1', 1)");
    FixedClock clock;
    auto report = createReportData(reportDefinition(1), data.store(), clock);
    QString error;
    QVERIFY2(report->refresh(&error), qPrintable(error));
    QCOMPARE(report->rowCount(), qint64(3));
    QList<QStringList> rows;
    QVERIFY(report->rows(1, 2, &rows, &error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].first(), QString("5"));
    QCOMPARE(rows[1].first(), QString("9"));
}

void TestReports::oneWindowPerReport()
{
    FlowFixture f;
    fillFixture(f.data);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport1);
    auto *window = qobject_cast<ReportWindow *>(f.flow->screen(ScreenId::DataReport1));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QString("DataReport1"));
    QCOMPARE(window->pageCount(), 1);

    // The count is taken across all visible top-level windows with that title, adding each match's
    // bool as 0 or 1.
    auto windowsTitled = [](const QString &title) {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == title;
        return n;
    };
    // A second press refreshes the same window.
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport1);
    QCOMPARE(f.flow->screen(ScreenId::DataReport1), window);
    QCOMPARE(windowsTitled("DataReport1"), 1);

    // Closed by the operator, the button shows it again.
    window->close();
    FlowFixture::settle();
    QCOMPARE(windowsTitled("DataReport1"), 0);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport1);
    FlowFixture::settle();
    QCOMPARE(windowsTitled("DataReport1"), 1);

    // Another report opens its own window beside it.
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    QCOMPARE(windowsTitled("DataReport4"), 1);
    QCOMPARE(windowsTitled("DataReport1"), 1);

    // Each stands inside the screen, wide enough for its tool bars: its close box in view. It
    // is as tall as the screen lets it be, so the preview shows most of a page, not a strip.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (ScreenId id : {ScreenId::DataReport1, ScreenId::DataReport2, ScreenId::DataReport3,
                        ScreenId::DataReport4, ScreenId::DataReport5}) {
        f.flow->fire(Transition::ReportChosen, id);
        QWidget *report = f.flow->screen(id);
        QVERIFY2(room.contains(report->geometry()), qPrintable(report->windowTitle()));
        QVERIFY2(report->width() >= report->minimumSizeHint().width(),
                 qPrintable(report->windowTitle()));
        // The window must be at least 90% of the available height, minus 40. For example, an
        // available height of 1040 requires at least 896.
        QVERIFY2(report->height() >= room.height() * 9 / 10 - 40,
                 qPrintable(QString("%1: %2 of %3")
                                .arg(report->windowTitle())
                                .arg(report->height())
                                .arg(room.height())));
        // The scroll area named "preview" must take at least half the available height.
        auto *preview = report->findChild<QScrollArea *>("preview");
        QVERIFY2(preview && preview->height() >= room.height() / 2,
                 qPrintable(report->windowTitle()));
    }

    // Leaving the reports menu leaves the report windows open.
    QVERIFY(f.flow->show(ScreenId::Form9));
    f.flow->fire(Transition::ReportsMenuExited);
    FlowFixture::settle();
    QVERIFY(!f.flow->isOpen(ScreenId::Form9));
    QCOMPARE(windowsTitled("DataReport4"), 1);
    QCOMPARE(windowsTitled("DataReport1"), 1);
    // Nothing in this sequence may raise a dialog box.
    QVERIFY(f.dialogs.shown().isEmpty());
}

void TestReports::storeFailureIsShownInTheWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    // told is a piece of text that the window's failure message must contain: the missing table's
    // name, or a phrase about the server being unreachable.
    QTest::newRow("table gone") << "table gone"
                                << "Billl";
    QTest::newRow("server connection lost") << "connection lost"
                                            << "cannot be reached";
}

void TestReports::storeFailureIsShownInTheWindow()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    // The connection case needs a PostgreSQL server, so it runs only where the tests use one.
    if (fault == "connection lost" && !testsOnServer())
        QSKIP("needs the server");
    FlowFixture f;
    fillFixture(f.data);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    auto *window = qobject_cast<ReportWindow *>(f.flow->screen(ScreenId::DataReport4));
    QVERIFY(window);
    QVERIFY(window->failureText().isEmpty());

    // The refresh says what went wrong instead of showing an empty list.
    if (fault == "table gone")
        f.data.exec(Database::BillS, "ALTER TABLE Billl RENAME TO Gone");
    else // the server drops every connection of this database but the one that asks
        f.data.exec(Database::BillS, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                     "datname = current_database() AND pid <> pg_backend_pid()");
    // Choosing the report again refreshes the open window, and that refresh meets the fault.
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    QCOMPARE(f.flow->screen(ScreenId::DataReport4), window);
    QVERIFY(window->failureText().contains("could not be read from the store"));
    QVERIFY2(window->failureText().contains(told), qPrintable(window->failureText()));
    // While a failure is shown there are no pages, and export and print are disabled.
    QCOMPARE(window->pageCount(), 0);
    QVERIFY(!window->findChild<QPushButton *>("exportPdf")->isEnabled());
    QVERIFY(!window->findChild<QPushButton *>("print")->isEnabled());

    // Mended: the next refresh shows the rows.
    if (fault == "table gone")
        f.data.exec(Database::BillS, "ALTER TABLE Gone RENAME TO Billl");
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    QVERIFY(window->failureText().isEmpty());
    QCOMPARE(window->pageCount(), 1);
    // The failure appears only inside the window, never as a message box.
    QVERIFY(f.dialogs.shown().isEmpty());
}

void TestReports::previewPagesThroughTheReport()
{
    FlowFixture f;
    // 25 bills make 3 pages, as in pagesRepeatTheHeadingsAndEndWithTheLastRow.
    addBills(f.data, 1, 25);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    auto *window = qobject_cast<ReportWindow *>(f.flow->screen(ScreenId::DataReport4));
    QVERIFY(window);
    auto *count = window->findChild<QLabel *>("pageCount");
    QCOMPARE(count->text(), QString("Page 1 of 3"));
    // Previous is disabled on the first page, and Next is disabled on the last.
    QVERIFY(!window->findChild<QPushButton *>("previousPage")->isEnabled());
    QTest::mouseClick(window->findChild<QPushButton *>("nextPage"), Qt::LeftButton);
    QCOMPARE(count->text(), QString("Page 2 of 3"));
    QTest::mouseClick(window->findChild<QPushButton *>("lastPage"), Qt::LeftButton);
    QCOMPARE(count->text(), QString("Page 3 of 3"));
    QVERIFY(!window->findChild<QPushButton *>("nextPage")->isEnabled());
    QTest::mouseClick(window->findChild<QPushButton *>("firstPage"), Qt::LeftButton);
    // currentPage counts from 0, while the label counts from 1.
    QCOMPARE(window->currentPage(), 0);

    auto *sheet = window->findChild<QLabel *>("page");
    // At double zoom the rendered sheet must be wider than 1.5 times its width at full size. The
    // margin below exactly 2× allows for rounding.
    window->setZoom(1.0);
    const int atFull = sheet->pixmap().width();
    window->setZoom(2.0);
    QVERIFY(sheet->pixmap().width() > atFull * 3 / 2);

    // A refresh that finds more rows counts the pages afresh.
    addBills(f.data, 26, 39);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    QCOMPARE(count->text(), QString("Page 1 of 4"));
}

void TestReports::exportPdf()
{
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    FlowFixture f;
    fillFixture(f.data);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport3);
    auto *window = f.flow->screen(ScreenId::DataReport3);
    QVERIFY(window);
    QTemporaryDir dir;
    // The answered name has no extension, and the expected message names "food.pdf", so the export
    // adds ".pdf".
    f.dialogs.answerSaveFile(dir.filePath("food"));
    QTest::mouseClick(window->findChild<QPushButton *>("exportPdf"), Qt::LeftButton);
    // Said where it went, once it is there.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].icon, MessageIcon::Information);
    QCOMPARE(f.dialogs.messages()[0].text,
             QString("The report was written to \"%1\".")
                 .arg(QDir::toNativeSeparators(dir.filePath("food.pdf"))));
    const QStringList pages = pdfPages(dir.filePath("food.pdf"));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(lines(pages.first()),
             (QStringList{"Food Details", "Id Items Price", "2 Paneer Tikka 120",
                          "1 Masala Dosa 85.5", "3 Dal Makhani 140"}));
}

void TestReports::exportPdfRefusesAnUnwritablePlace_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("missing folder") << "missing/report.pdf";
    QTest::newRow("a folder") << "folder.pdf";
    QTest::newRow("read-only folder") << "locked/report.pdf";
    // A name that is taken is never written over, nor followed where it leads.
    QTest::newRow("an older file") << "older.pdf";
    // dangling.pdf points at nowhere.pdf, which does not exist, and link.pdf points at older.pdf.
    // Both must be refused.
    QTest::newRow("a dangling link") << "dangling.pdf";
    QTest::newRow("a link to a file") << "link.pdf";
}

void TestReports::exportPdfRefusesAnUnwritablePlace()
{
    QFETCH(QString, place);
    FlowFixture f;
    fillFixture(f.data);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport2);
    auto *window = f.flow->screen(ScreenId::DataReport2);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.pdf");
    QDir(dir.path()).mkdir("locked");
    // The owner keeps read and enter rights but loses write. Write is given back at the end so
    // that the temporary folder can be removed.
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    // A user who can still write into the locked folder, such as root, would make the "locked" row
    // pass for the wrong reason, so only that row is skipped.
    if (QFileInfo(dir.filePath("locked")).isWritable() && place.startsWith("locked"))
        QSKIP("running as a user who writes into read-only folders");
    QFile older(dir.filePath("older.pdf"));
    // older.pdf holds the 5 bytes "older". These are read again after the export to show they were
    // not overwritten or written through a link.
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
    older.close();
    QVERIFY(QFile::link(dir.filePath("nowhere.pdf"), dir.filePath("dangling.pdf")));
    QVERIFY(QFile::link(dir.filePath("older.pdf"), dir.filePath("link.pdf")));
    const QString path = dir.filePath(place);
    f.dialogs.answerSaveFile(path);
    QTest::mouseClick(window->findChild<QPushButton *>("exportPdf"), Qt::LeftButton);
    const QList<ShownBox> boxes = f.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, MessageIcon::Critical);
    QVERIFY2(boxes.first().text.contains("cannot be saved as"), qPrintable(boxes.first().text));
    QVERIFY(boxes.first().text.contains(QDir::toNativeSeparators(path)));
    // nowhere.pdf must not exist afterwards, which proves the dangling link was not followed to
    // create it.
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere.pdf")));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
    // Links and the older file are checked above. For the other places nothing may become a file,
    // and for folder.pdf the folder stays a folder.
    if (!QFileInfo(path).isSymLink() && place != "older.pdf")
        QVERIFY(!QFileInfo(path).isFile());
    QFile::setPermissions(dir.filePath("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestReports::printGoesThroughThePrinterDialog()
{
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    FlowFixture f;
    fillFixture(f.data);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport5);
    auto *window = f.flow->screen(ScreenId::DataReport5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("today.pdf");
    // A refused printer dialog prints nothing and leaves no file.
    f.dialogs.answerPrinter(false);
    QTest::mouseClick(window->findChild<QPushButton *>("print"), Qt::LeftButton);
    QVERIFY(!QFile::exists(pdf));
    // An accepted dialog whose printer is pointed at a PDF file, so the printed text can be read
    // back.
    f.dialogs.answerPrinter(true, [pdf](QPrinter *p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
    });
    QTest::mouseClick(window->findChild<QPushButton *>("print"), Qt::LeftButton);
    // Unlike export, a print that succeeds shows no message.
    QVERIFY(f.dialogs.messages().isEmpty());
    QCOMPARE(lines(pdfPages(pdf).value(0)),
             (QStringList{"Today's Total Business Is Rupees", "624.5"}));

    // Pages chosen in the printer dialog: the second and third of the bills.
    addBills(f.data, 4, 40);
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    auto *bills = f.flow->screen(ScreenId::DataReport4);
    const QString range = dir.filePath("range.pdf");
    f.dialogs.answerPrinter(true, [range](QPrinter *p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(range);
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(2, 3);
    });
    QTest::mouseClick(bills->findChild<QPushButton *>("print"), Qt::LeftButton);
    const QStringList pages = pdfPages(range);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(lines(pages[0]).value(1), QString("10 10/12/2026 100"));
    QCOMPARE(lines(pages[1]).value(1), QString("20 10/12/2026 200"));
}

void TestReports::longWorkShowsItsPagesAndCanBeCancelled_data()
{
    QTest::addColumn<bool>("print");      // else Export PDF
    QTest::addColumn<int>("cancelAfter"); // pages; -1: not cancelled
    QTest::addColumn<bool>("fileBefore"); // a file of the chosen name is there already
    QTest::addColumn<int>("pagesAfter");  // in the file afterwards; -1: no file

    // An export that is cancelled at any point leaves no file. A print cancelled after one page
    // keeps the page it had sent.
    QTest::newRow("export done") << false << -1 << false << 3;
    QTest::newRow("export cancelled at once") << false << 0 << false << -1;
    QTest::newRow("export cancelled midway") << false << 1 << false << -1;
    QTest::newRow("export cancelled at the last page") << false << 3 << false << -1;
    QTest::newRow("print done") << true << -1 << false << 3;
    QTest::newRow("print cancelled midway") << true << 1 << false << 1;
}

void TestReports::longWorkShowsItsPagesAndCanBeCancelled()
{
    QFETCH(bool, print);
    QFETCH(int, cancelAfter);
    QFETCH(bool, fileBefore);
    QFETCH(int, pagesAfter);
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    FlowFixture f;
    addBills(f.data, 1, 25); // three pages
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    auto *window = f.flow->screen(ScreenId::DataReport4);
    QVERIFY(window);
    QTemporaryDir dir;
    const QString path = dir.filePath("bills.pdf");
    if (fileBefore) {
        QPdfWriter older(path);
        QPainter(&older).drawText(100, 100, "older");
    }
    if (cancelAfter >= 0)
        f.dialogs.cancelProgressAfter(cancelAfter);
    if (print) {
        f.dialogs.answerPrinter(true, [path](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(path);
        });
    } else {
        f.dialogs.answerSaveFile(path);
    }
    QTest::mouseClick(window->findChild<QPushButton *>(print ? "print" : "exportPdf"),
                      Qt::LeftButton);

    // Only an export that ran to its end says so, and where it went; nothing else is told.
    const bool written = !print && cancelAfter < 0;
    QCOMPARE(f.dialogs.messages().size(), written ? 1 : 0);
    if (written)
        QCOMPARE(f.dialogs.messages().first().icon, MessageIcon::Information);
    // One box, told the pages there are, shown each page as it is done until the cancel.
    QCOMPARE(f.dialogs.progressSteps().size(), 1);
    // The progress box is first given the page count 3, and then each finished count from 0. For
    // example, cancelling after 1 gives {3, 0, 1}, and not cancelling gives {3, 0, 1, 2, 3}.
    const int last = cancelAfter >= 0 ? cancelAfter : 3;
    QList<int> expected{3};
    for (int done = 0; done <= last; ++done)
        expected << done;
    QCOMPARE(f.dialogs.progressSteps().first(), expected);
    // The progress box is the last box shown, or the one before the information message that
    // follows a completed export. Its text names the last page reached, for example "Writing page
    // 1 of 3".
    const ShownBox box = f.dialogs.shown().value(f.dialogs.shown().size() - (written ? 2 : 1));
    QCOMPARE(box.kind, ShownBox::Progress);
    QCOMPARE(box.text, QString(print ? "Printing page %1 of 3" : "Writing page %1 of 3").arg(last));

    if (pagesAfter < 0)
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(pdfPages(path).size(), pagesAfter);
    if (fileBefore && cancelAfter >= 0)
        QCOMPARE(lines(pdfPages(path).value(0)), QStringList{"older"});
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             pagesAfter < 0 ? QStringList() : QStringList{"bills.pdf"});
}

void TestReports::aPeriodListsItsBillsInTheTablesOrder_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<qint64>("first"); // the rows read, from 0
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QStringList>("numbers");
    // Bills 1-12 dated in turn 10, 11 and 12 December; bill 5 deleted.
    QTest::newRow("one day") << QDate(2026, 12, 11) << QDate(2026, 12, 11) << qint64(0)
                             << qint64(10) << QStringList{"2", "8", "11"};
    // 10 and 11 December hold 1, 2, 4, 7, 8, 10 and 11. From index 2, three rows give 4, 7 and 8.
    QTest::newRow("a middle stretch") << QDate(2026, 12, 10) << QDate(2026, 12, 11) << qint64(2)
                                      << qint64(3) << QStringList{"4", "7", "8"};
    // 12 December onwards holds 3, 6, 9 and 12. From index 2, only two remain of the five asked
    // for.
    QTest::newRow("past the end") << QDate(2026, 12, 12) << QDate(2026, 12, 31) << qint64(2)
                                  << qint64(5) << QStringList{"9", "12"};
    QTest::newRow("no bills") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << qint64(0) << qint64(5)
                              << QStringList{};
    // Invalid dates mean no period, so all 11 remaining bills are listed. Indices 9 and 10 are
    // bills 11 and 12.
    QTest::newRow("every bill again")
        << QDate() << QDate() << qint64(9) << qint64(5) << QStringList{"11", "12"};
}

void TestReports::aPeriodListsItsBillsInTheTablesOrder()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(qint64, first);
    QFETCH(qint64, count);
    QFETCH(QStringList, numbers);
    TempStore data;
    QList<TestBill> bills;
    for (int n = 1; n <= 12; ++n)
        bills << TestBill{n, QDate(2026, 12, 10 + (n - 1) % 3), {{"Lassi", n, 45}}};
    storeBills(data, bills);
    data.exec(Database::BillS, "DELETE FROM Billl WHERE Bno = 5");
    FixedClock clock;
    auto report = createReportData(reportDefinition(4), data.store(), clock);
    // This period must be replaced outright by the next call and not combined with it. Otherwise
    // "past the end" would find no rows.
    report->setPeriod(QDate(2026, 12, 10), QDate(2026, 12, 10)); // replaced by the next
    report->setPeriod(from, to);
    QString error;
    QVERIFY2(report->refresh(&error), qPrintable(error));
    QList<QStringList> rows;
    QVERIFY2(report->rows(first, count, &rows, &error), qPrintable(error));
    QStringList got;
    for (const QStringList &row : rows)
        got << row.first();
    QCOMPARE(got, numbers);
    // Totals come with a period only.
    QCOMPARE(report->totals().has_value(), from.isValid());
    if (from.isValid())
        QCOMPARE(report->totals()->figures.bills,
                 report->rowCount()); // the same bills as listed
}

void TestReports::theBillsWindowChoosesAPeriodAndEndsWithItsTotals()
{
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    FlowFixture f;
    storeBills(f.data, {TestBill{1, QDate(2026, 11, 30), {{"Lassi", 2, 45}}},
                        TestBill{2, QDate(2026, 12, 1), {}, 0, false, false, 300.5},
                        TestBill{3, QDate(2026, 12, 1), {{"Lassi", 2, 45}}, 10},
                        TestBill{4, QDate(2026, 12, 2), {{"Dal Makhani", 1, 140}}, 20, true},
                        TestBill{5, QDate(2026, 12, 3), {{"Lassi", 1, 45}}}});
    f.flow->fire(Transition::ReportChosen, ScreenId::DataReport4);
    auto *window = qobject_cast<ReportWindow *>(f.flow->screen(ScreenId::DataReport4));
    QVERIFY(window);
    QTemporaryDir dir;
    int exported = 0;
    // Each call exports to a new name (bills1.pdf, bills2.pdf, and so on), since export refuses a
    // name that is already taken. It returns the lines of every page joined together.
    auto pdfLines = [&] {
        const QString file = dir.filePath(QString("bills%1.pdf").arg(++exported));
        f.dialogs.answerSaveFile(file);
        QTest::mouseClick(window->findChild<QPushButton *>("exportPdf"), Qt::LeftButton);
        // Each export says where it went (see exportPdf); only the other boxes matter here.
        f.dialogs.clear();
        QStringList all;
        for (const QString &page : pdfPages(file))
            all << lines(page);
        return all;
    };
    const QStringList everyBill{"Bill",
                                "Bill No Date Amount",
                                "1 30/11/2026 94.5",
                                "2 01/12/2026 300.5",
                                "3 01/12/2026 84.5",
                                "4 02/12/2026 126",
                                "5 03/12/2026 47.25"};
    // At first every bill, as the report always was: no totals.
    auto *period = window->findChild<QComboBox *>("period");
    QCOMPARE(period->currentText(), QString("All bills"));
    QVERIFY(!window->findChild<QDateEdit *>("periodFrom")->isEnabled());
    // With "All bills" the date fields are disabled and no totals lines follow the rows.
    QCOMPARE(pdfLines(), everyBill);
    // Tab goes from the tool bar's last button to the period on the row below.
    auto *exportPdf = window->findChild<QPushButton *>("exportPdf");
    exportPdf->setFocus();
    QTest::keyClick(exportPdf, Qt::Key_Tab);
    QCOMPARE(window->focusWidget(), period);

    // Dates chosen: the bills of those days, then their totals.
    period->setFocus();
    // One step down in the combo box selects "Bills dated", which enables both date fields.
    QTest::keyClick(period, Qt::Key_Down);
    QCOMPARE(period->currentText(), QString("Bills dated"));
    auto *from = window->findChild<QDateEdit *>("periodFrom");
    auto *to = window->findChild<QDateEdit *>("periodTo");
    QVERIFY(from->isEnabled() && to->isEnabled());
    from->setDate(QDate(2026, 12, 1));
    to->setDate(QDate(2026, 12, 2));
    QTest::mouseClick(window->findChild<QPushButton *>("periodShow"), Qt::LeftButton);
    // Bills 2, 3 and 4 fall in the period. Their net total is 300.5 + 84.5 + 126 = 511.00, and the
    // totals lines follow the last row.
    QCOMPARE(pdfLines(),
             (QStringList{"Bill", "Bill No Date Amount", "2 01/12/2026 300.5", "3 01/12/2026 84.5",
                          "4 02/12/2026 126", "Period 01/12/2026 to 02/12/2026", "Bills 3",
                          "Net total 511.00", "Bills with details 2", "Gross 230.00", "CGST 5.25",
                          "SGST 5.25", "Discount 30.00"}));

    // A last day before the first is refused; the report stays as it is.
    to->setDate(QDate(2026, 11, 1));
    QTest::mouseClick(window->findChild<QPushButton *>("periodShow"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages().first().icon, MessageIcon::Critical);
    QVERIFY2(f.dialogs.messages().first().text.contains("01/11/2026"),
             qPrintable(f.dialogs.messages().first().text));
    QCOMPARE(pdfLines().value(4), QString("4 02/12/2026 126"));

    // All bills again: the report as it always was.
    QTest::keyClick(period, Qt::Key_Up);
    QCOMPARE(pdfLines(), everyBill);
}

// QTEST_MAIN creates the application and runs the test class. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
