// The employee, food item and customer screens on the real application screens: what the three
// share (opening, the ring of moves, Add, Update, Delete, Load, the saving rules), how they
// differ, search and reload, Delete among rows with the same number, the employee photo, a store
// that refuses to save, and the food item that reaches the bill screen.

#include "data/recordsource.h"
#include "fixtures.h"
#include "masters/masterscreen.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace kovrano;
using namespace kovrano::test;

namespace {

using S = ScreenId;

// What a test needs to know of each screen.
struct Info
{
    // The screen this entry describes, and the database and table behind it.
    ScreenId id;
    Database database;
    QString table;
    QStringList columns; // bound to Text1, Text2, ... in this order
    // Object names of the Load button, the search button and the search line edit, which differ
    // from screen to screen.
    QString load;
    QString search;
    QString searchBox;
    // The customer screen is the one whose Update and Delete show no message.
    bool announces; // messages after Update and Delete
    // Sample rows as typed: number, then the other columns.
    QList<QStringList> samples;
};

// The entries are function statics, so a reference to one stays valid for the whole run. Any
// screen other than Form3 or Form7 gets the customer entry.
const Info &info(int screen)
{
    static const Info employee{S::Form3,
                               Database::Employee,
                               "Emp",
                               {"Id", "Name", "Desig", "Phno", "Sal"},
                               "Command10",
                               "Command11",
                               "Text6",
                               true,
                               {{"1", "Asha", "Cook", "9876543210", "15000"},
                                {"2", "Ravi", "Waiter", "029-41234567", "9000"},
                                {"3", "Meena", "Cashier", "9988776655", "12000"},
                                {"4", "Kiran", "Helper", "9123456780", "8000"}}};
    static const Info food{S::Form7,
                           Database::Table,
                           "Food",
                           {"ID", "Items", "Price"},
                           "Command9",
                           "Command10",
                           "Text4",
                           true,
                           {{"1", "Paneer Tikka", "120"},
                            {"2", "Dal Makhani", "85.5"},
                            {"3", "Masala Dosa", "60"},
                            {"4", "Veg Biryani", "99.5"}}};
    static const Info customer{S::Form8,
                               Database::Customer,
                               "Cust",
                               {"Cust_ID", "Cust Name", "Cust Add", "Phone"},
                               "Command9",
                               "Command10",
                               "Text5",
                               false,
                               {{"1", "Asha", "Market Road", "9876543210"},
                                {"2", "Ravi", "Lake View", "0141-2345678"},
                                {"3", "Meena", "Station Road", "9988776655"},
                                {"4", "Kiran", "Hill Top", "9123456780"}}};
    switch (S(screen)) {
    case S::Form3:
        return employee;
    case S::Form7:
        return food;
    default:
        return customer;
    }
}

// Column names such as "Cust Name" contain blanks, so they are double-quoted in SQL.
QString quoted(const QString &column)
{
    return '"' + column + '"';
}

// One master screen in the whole flow, over a store of its own.
class Master
{
public:
    // Holds a reference to one of the static entries; FlowFixture gives each Master its own store.
    explicit Master(int screen) : in(info(screen)) {}

    // Stores sample rows (by their place in the samples), optionally all with one number.
    void store(const QList<int> &samples, const QString &number = QString())
    {
        QStringList marks, cols;
        for (const QString &c : in.columns) {
            cols << quoted(c);
            marks << "?";
        }
        for (int i : samples) {
            QStringList typed = in.samples[i];
            if (!number.isEmpty())
                typed[0] = number;
            QVariantList values;
            for (const QString &t : typed)
                values << t;
            f.data.exec(in.database,
                        QString("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(in.table, cols.join(", "), marks.join(", ")),
                        values);
        }
    }

    // Opens the screen as the main menu does, the start panel long gone.
    bool open()
    {
        // The screen is shown first and the start panel turned off after, and the result of show()
        // is what is returned.
        const bool opened = f.flow->show(in.id);
        f.flow->setStartPanel(false);
        return opened;
    }
    MasterScreen *screen() const { return qobject_cast<MasterScreen *>(f.flow->screen(in.id)); }

    // A missing control stops the run at once with its name, rather than failing later on a null
    // pointer.
    template <class W = QWidget> W *w(const QString &name) const
    {
        W *widget = f.find<W>(in.id, name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    // Labels and line edits both count as boxes here.
    QString text(const QString &name) const
    {
        if (auto *label = qobject_cast<QLabel *>(w(name)))
            return label->text();
        return w<QLineEdit>(name)->text();
    }
    // Box i is Text(i+1), which is bound to column i.
    QString box(int i) const { return text(QString("Text%1").arg(i + 1)); }
    // What the bound boxes show.
    QStringList boxes() const
    {
        QStringList out;
        for (int i = 0; i < in.columns.size(); ++i)
            out << box(i);
        return out;
    }
    // True only when every bound box is empty.
    bool allEmpty() const { return boxes().join("").isEmpty(); }

    void press(const QString &button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
    // Clears the box with select-all and Backspace, then types through key events, so the box's
    // own limits apply; the differences test relies on this when 14 digits are cut to 13.
    void type(const QString &name, const QString &text)
    {
        auto *edit = w<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Fills Text1, Text2 … in order; a shorter list leaves the later boxes as they were.
    void typeRow(const QStringList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            type(QString("Text%1").arg(i + 1), values[i]);
    }
    // Sets the search text directly instead of typing it, then presses the screen's search button.
    void search(const QString &text)
    {
        w<QLineEdit>(in.searchBox)->setText(text);
        press(in.search);
    }

    bool traversingEnabled() const
    {
        // The four move buttons must be all on or all off. Any mix stops the run, because all
        // differs from any only in that case.
        bool all = true, any = false;
        for (const char *b : {"Command5", "Command6", "Command7", "Command8"}) {
            all = all && w(b)->isEnabled();
            any = any || w(b)->isEnabled();
        }
        if (all != any)
            qFatal("the traversing buttons disagree");
        return all;
    }

    // The stored rows, as the boxes would show them.
    QList<QStringList> rows()
    {
        QStringList cols;
        for (const QString &c : in.columns)
            cols << quoted(c);
        QList<QStringList> out;
        const auto stored = f.data.rows(
            in.database, QString("SELECT %1 FROM %2 ORDER BY _key").arg(cols.join(", "), in.table));
        const TableDef *table = catalogue::table(in.table);
        for (const QVariantList &r : stored) {
            QStringList shown;
            for (int i = 0; i < r.size(); ++i)
                shown << RecordSource::displayText(table->columns[i].type, r[i]);
            out << shown;
        }
        return out;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const ShownBox &b : f.dialogs.messages())
            out << b.text;
        return out;
    }

    const Info &in;
    FlowFixture f;
};

// One data column, screen, with a row for each of the three master screens.
void addScreens()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("employee") << int(S::Form3);
    QTest::newRow("food") << int(S::Form7);
    QTest::newRow("customer") << int(S::Form8);
}

// The picture's colour at its centre, or an invalid colour when the box shows none.
QColor photoColour(const Master &m)
{
    const QPixmap p = m.w<QLabel>("Image1")->pixmap();
    if (p.isNull())
        return QColor();
    return p.toImage().pixelColor(p.width() / 2, p.height() / 2);
}

// JPEG compression moves a pure red or blue away from exact values, so the colour is checked
// against broad bounds.
bool reddish(const QColor &c)
{
    return c.isValid() && c.red() > 180 && c.green() < 80 && c.blue() < 80;
}
bool bluish(const QColor &c)
{
    return c.isValid() && c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

} // namespace

class TestMasterScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void sharedOperations_data() { addScreens(); }
    void sharedOperations();
    void differences_data();
    void differences();
    void noCurrentRow_data() { addScreens(); }
    void noCurrentRow();

    void search_data();
    void search();
    void enterInTheSearchBoxSearches_data() { addScreens(); }
    void enterInTheSearchBoxSearches();
    void searchResultIsARing_data() { addScreens(); }
    void searchResultIsARing();
    void traversingStaysOffThroughSearchesAfterAdd_data() { addScreens(); }
    void traversingStaysOffThroughSearchesAfterAdd();

    void deleteAmongRowsWithOneNumber_data();
    void deleteAmongRowsWithOneNumber();

    void photoFollowsTheRow();
    void loadPicture_data();
    void loadPicture();
    void newEmployeeGetsPhoto();
    void pictureFilterTakesEitherCase();

    void storeRefusal_data();
    void storeRefusal();

    void dishReachesTheBillScreen();
    void onlyWholeRecordsWithUnusedNumbersAreStored_data();
    void onlyWholeRecordsWithUnusedNumbersAreStored();
    void storedRowsSharingANumberStayChangeable_data() { addScreens(); }
    void storedRowsSharingANumberStayChangeable();
    void phoneIsAPhoneNumber_data();
    void phoneIsAPhoneNumber();

private:
    // Holds the picture files made in initTestCase for the whole run.
    QTemporaryDir m_pictures;
    QString picture(const QString &name) const { return m_pictures.filePath(name); }
};

// Makes red and blue JPEGs, one of them with an upper-case .JPEG name, and a text file named
// notes.jpg. gone.jpg is never written, so it serves as a missing file.
void TestMasterScreens::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    auto save = [&](const QString &name, Qt::GlobalColor colour, const char *format) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(picture(name), format));
    };
    save("red.jpg", Qt::red, "JPG");
    save("blue.jpg", Qt::blue, "JPG");
    save("BLUE.JPEG", Qt::blue, "JPG");
    QFile text(picture("notes.jpg"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture\n");
}

// Three stored rows numbered 1 to 3; sample 3, numbered 4, is what Add later types.
void TestMasterScreens::sharedOperations()
{
    QFETCH(int, screen);
    Master m(screen);
    const Info &in = m.in;
    m.store({0, 1, 2});
    QVERIFY(m.open());

    // Opening: the first row, the traversing buttons on, the record source out of sight.
    QCOMPARE(m.boxes(), in.samples[0]);
    QVERIFY(m.traversingEnabled());
    QVERIFY(!m.screen()->recordSource()->isVisible());

    // Next and Previous go round a ring; First and Last reach the ends.
    const QList<std::pair<const char *, int>> moves = {
        {"Command6", 1}, {"Command6", 2}, {"Command6", 0}, {"Command7", 2},
        {"Command7", 1}, {"Command5", 0}, {"Command8", 2}};
    for (const auto &[button, row] : moves) {
        m.press(button);
        QCOMPARE(m.boxes(), in.samples[row]);
    }
    QVERIFY(m.messages().isEmpty());

    // Add: empty boxes, the focus in Text1, and no word of a record inserted, as none is yet.
    m.press("Command1");
    QVERIFY(m.messages().isEmpty());
    QVERIFY(m.allEmpty());
    QCOMPARE(m.screen()->window()->focusWidget(), m.w("Text1"));
    QVERIFY(!m.traversingEnabled());

    // Update stores the typed row and says so, on every screen.
    m.typeRow(in.samples[3]);
    // Command2 is Update, which inserts the typed row as the fourth; the move buttons stay off
    // after it.
    m.press("Command2");
    QCOMPARE(m.rows().size(), 4);
    QCOMPARE(m.rows().last(), in.samples[3]);
    QCOMPARE(m.f.dialogs.messages().size(), 1);
    const ShownBox added = m.f.dialogs.messages().first();
    QCOMPARE(added.text, QString("Successfully Inserted New Record"));
    QCOMPARE(added.title, QString("Record Inserted"));
    QCOMPARE(added.icon, MessageIcon::Information);
    QVERIFY(!m.traversingEnabled());
    m.f.dialogs.clear();

    // A changed row is stored by Update too; the customer screen says nothing.
    m.type("Text2", "Changed");
    m.press("Command2");
    QCOMPARE(m.rows().last()[1], QString("Changed"));
    if (in.announces) {
        QCOMPARE(m.f.dialogs.messages().size(), 1);
        QCOMPARE(m.messages().first(), QString("Successfully Updated Record"));
        QCOMPARE(m.f.dialogs.messages().first().title, QString("Record Updated"));
        QCOMPARE(m.f.dialogs.messages().first().icon, MessageIcon::Information);
    } else {
        QVERIFY(m.messages().isEmpty());
    }
    m.f.dialogs.clear();

    // Delete removes the row shown, at once; the boxes stay empty until the next move.
    m.press("Command3");
    QCOMPARE(m.rows().size(), 3);
    QVERIFY(m.allEmpty());
    if (in.announces) {
        QCOMPARE(m.messages(), QStringList{"Successfully Deleted Record"});
        QCOMPARE(m.f.dialogs.messages().first().title, QString("Record Deleted"));
        QCOMPARE(m.f.dialogs.messages().first().icon, MessageIcon::Information);
    } else {
        QVERIFY(m.messages().isEmpty());
    }
    QVERIFY(!m.traversingEnabled());
    m.f.dialogs.clear();

    // Load brings back the whole table and the traversing buttons.
    m.press(in.load);
    QVERIFY(m.traversingEnabled());
    QCOMPARE(m.boxes(), in.samples[0]);

    // Moving off a changed row stores it.
    m.type("Text2", "Moved");
    m.press("Command6");
    QCOMPARE(m.rows().first()[1], QString("Moved"));
    QCOMPARE(m.boxes(), in.samples[1]);

    // Add pressed again stores the row begun before it, and says so.
    m.f.dialogs.clear();
    // The first Add begins a row; the second Add stores that row before beginning another.
    m.press("Command1");
    QVERIFY(m.messages().isEmpty());
    m.typeRow(in.samples[3]);
    m.press("Command1");
    QCOMPARE(m.rows().size(), 4);
    QCOMPARE(m.rows().last(), in.samples[3]);
    QCOMPARE(m.messages(), QStringList{"Successfully Inserted New Record"});

    // Exit stores the row being added and goes back to the main menu.
    QStringList fifth = in.samples[2];
    fifth[0] = "5";
    m.typeRow(fifth);
    m.press("Command4");
    // Lets the flow finish its change of screen before the checks.
    FlowFixture::settle();
    QVERIFY(!m.f.flow->isOpen(in.id));
    QVERIFY(m.f.flow->isOpen(S::Form5));
    QCOMPARE(m.rows().size(), 5);
    QCOMPARE(m.rows().last(), fifth);
    // An Add left empty stores nothing.
    QVERIFY(m.open());
    m.press("Command1");
    m.press("Command4");
    FlowFixture::settle();
    QCOMPARE(m.rows().size(), 5);
}

// Per screen: window title, search button caption, search heading and the label that shows it,
// whether there is a photo, Text4's length limit and the expected Tab order.
void TestMasterScreens::differences_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("searchCaption");
    QTest::addColumn<QString>("searchHeading");
    QTest::addColumn<QString>("headingName");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<int>("phoneLimit"); // of Text4: 0 for none
    QTest::addColumn<QStringList>("keyboardOrder");

    QTest::newRow("employee") << int(S::Form3) << "Employee Master"
                              << "Search"
                              << "Search By  ID"
                              << "Label10" << true << 13
                              << QStringList{"Text1",    "Text2",    "Text3",     "Text4",
                                             "Text5",    "Command1", "Command2",  "Command3",
                                             "Command4", "Command5", "Command6",  "Command7",
                                             "Command8", "Command9", "Command10", "Command11",
                                             "Text6"};
    QTest::newRow("food") << int(S::Form7) << "Food Details"
                          << "Search"
                          << "Search By Id"
                          << "Label5" << false << 0
                          << QStringList{"Text1",     "Text2",    "Text3",    "Command1",
                                         "Command2",  "Command3", "Command4", "Command5",
                                         "Command6",  "Command7", "Command8", "Command9",
                                         "Command10", "Text4"};
    // The customer screen's search button caption is checked exactly as given here.
    QTest::newRow("customer") << int(S::Form8) << "Customer's Details"
                              << "Serach"
                              << "Search By Id"
                              << "Label6" << false << 13
                              << QStringList{"Text1",    "Text2",     "Text3",    "Text4",
                                             "Command1", "Command2",  "Command3", "Command4",
                                             "Command5", "Command6",  "Command7", "Command8",
                                             "Command9", "Command10", "Text5"};
}

void TestMasterScreens::differences()
{
    QFETCH(int, screen);
    QFETCH(QString, caption);
    QFETCH(QString, searchCaption);
    QFETCH(QString, searchHeading);
    QFETCH(QString, headingName);
    QFETCH(bool, photo);
    QFETCH(int, phoneLimit);
    QFETCH(QStringList, keyboardOrder);

    Master m(screen);
    m.store({0});
    QVERIFY(m.open());
    QCOMPARE(m.screen()->windowTitle(), caption);
    QCOMPARE(m.w<QPushButton>(m.in.search)->text(), searchCaption);
    QCOMPARE(m.w<QPushButton>(m.in.load)->text(), QString("Load"));
    QCOMPARE(m.text(headingName), searchHeading);

    // Image1 and Label9 exist only on the employee screen; Label9 holds the photo's path and stays
    // hidden.
    QCOMPARE(m.screen()->findChild<QLabel *>("Image1") != nullptr, photo);
    QCOMPARE(m.screen()->findChild<QLabel *>("Label9") != nullptr, photo);
    if (photo) {
        QCOMPARE(m.w<QPushButton>("Command9")->text(), QString("Load Picture"));
        QVERIFY(!m.w("Label9")->isVisible());
        QVERIFY(m.w("Image1")->isVisible());
    }

    // The phone box takes a landline's 13 characters at most; the food screen's Text4 is its
    // search box, unlimited.
    m.type("Text4", "12345678901234");
    QCOMPARE(m.text("Text4").size(), phoneLimit ? phoneLimit : 14);
    QVERIFY(m.messages().isEmpty());

    // The keyboard order, as Tab walks it.
    QStringList order;
    // Walks the focus chain from Text1, collecting named widgets that are visible, take Tab focus
    // and lie in the screen. The walk stops on returning to Text1, or after 40 names so that a
    // broken chain cannot loop forever.
    QWidget *w = m.w("Text1");
    do {
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
            m.screen()->isAncestorOf(w))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != m.w("Text1") && order.size() < 40);
    QCOMPARE(order, keyboardOrder);
}

// Nothing is stored, so the screen opens with no row.
void TestMasterScreens::noCurrentRow()
{
    QFETCH(int, screen);
    Master m(screen);
    QVERIFY(m.open());

    // An empty table: nothing to type into, moves say nothing.
    QVERIFY(!m.w("Text1")->isEnabled());
    for (const char *move : {"Command5", "Command6", "Command7", "Command8"})
        m.press(move);
    QVERIFY(m.messages().isEmpty());

    // Update and Delete say that there is no record, never that one was stored or deleted.
    m.press("Command2");
    m.press("Command3");
    // Exactly two messages, one from Update and one from Delete, both critical.
    QCOMPARE(m.f.dialogs.messages().size(), 2);
    QVERIFY(m.messages()[0].startsWith("There is no record on the screen to update."));
    QVERIFY(m.messages()[1].startsWith("There is no record on the screen to delete."));
    for (const ShownBox &b : m.f.dialogs.messages())
        QCOMPARE(b.icon, MessageIcon::Critical);
    m.f.dialogs.clear();

    // An Add into which nothing is typed is not stored, and Update says so.
    m.press("Command1");
    QVERIFY(m.w("Text1")->isEnabled());
    m.f.dialogs.clear();
    m.press("Command2");
    QCOMPARE(m.messages(),
             QStringList{"Nothing was typed into the new record, so nothing was stored."});
    QVERIFY(m.rows().isEmpty());
    QVERIFY(!m.w("Text1")->isEnabled());
}

// found is the sample shown after the search, or -1 for empty boxes. message is a part the message
// must contain, and title its title; both are empty when no message is expected.
void TestMasterScreens::search_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found"); // sample shown after; -1: none, the boxes empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    const QString notANumber = "is not a record number. Please type the number to search for";
    for (int screen : {int(S::Form3), int(S::Form7), int(S::Form8)}) {
        const QByteArray name = screen == int(S::Form3)   ? "employee"
                                : screen == int(S::Form7) ? "food"
                                                          : "customer";
        // Prefixes each row name with the screen's name.
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(name + ", " + what);
        };
        // "3" finds sample 2, whose number is 3; blanks around it and "3.0" find the same row.
        row("number") << screen << "3" << 2 << ""
                      << "";
        row("blanks around") << screen << "  3 " << 2 << ""
                             << "";
        // An empty search box gives a message and leaves the first row shown.
        row("empty box") << screen << "" << 0 << "Please Insert Value"
                         << "No vlaue";
        row("not present") << screen << "99" << -1 << "Record Is Not Present In Database"
                           << "No Rows";
        row("whole, with a point") << screen << "3.0" << 2 << ""
                                   << "";
        // A fraction, a number too large for any column, blanks only, letters or query text are
        // all refused as not a number, and the first row stays.
        row("fraction") << screen << "2.5" << 0 << notANumber << "";
        row("beyond any number") << screen << "123456789012345678901234" << 0 << notANumber << "";
        row("blanks only") << screen << "   " << 0 << notANumber << "";
        row("letters") << screen << "3a" << 0 << notANumber << "";
        row("query text") << screen << "3 or 1=1" << 0 << notANumber << "";
    }
}

void TestMasterScreens::search()
{
    QFETCH(int, screen);
    QFETCH(QString, typed);
    QFETCH(int, found);
    QFETCH(QString, message);
    QFETCH(QString, title);

    Master m(screen);
    m.store({0, 1, 2});
    QVERIFY(m.open());
    m.search(typed);
    if (found < 0)
        QVERIFY(m.allEmpty());
    else
        QCOMPARE(m.boxes(), m.in.samples[found]);
    if (message.isEmpty()) {
        QVERIFY(m.messages().isEmpty());
    } else {
        QCOMPARE(m.f.dialogs.messages().size(), 1);
        const ShownBox shown = m.f.dialogs.messages().first();
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.icon, MessageIcon::Critical);
    }
    // Whatever the outcome, the search box keeps the text as typed.
    QCOMPARE(m.text(m.in.searchBox), typed); // the search box keeps what was typed

    // Load brings back the whole table from the first row.
    m.f.dialogs.clear();
    // Load shows row 0 again, and Last then reaches sample 2, so Load restores the full three-row
    // ring.
    m.press(m.in.load);
    QCOMPARE(m.boxes(), m.in.samples[0]);
    m.press("Command8");
    QCOMPARE(m.boxes(), m.in.samples[2]);
    QVERIFY(m.messages().isEmpty());
}

void TestMasterScreens::enterInTheSearchBoxSearches()
{
    QFETCH(int, screen);
    Master m(screen);
    m.store({0, 1, 2});
    QVERIFY(m.open());
    m.type(m.in.searchBox, "3");
    // Both Return and the keypad Enter start the search.
    QTest::keyClick(m.w(m.in.searchBox), Qt::Key_Return);
    QCOMPARE(m.boxes(), m.in.samples[2]);
    QVERIFY(m.messages().isEmpty());
    m.type(m.in.searchBox, "99");
    QTest::keyClick(m.w(m.in.searchBox), Qt::Key_Enter);
    QCOMPARE(m.messages(), QStringList{"Record Is Not Present In Database"});
    QVERIFY(m.allEmpty());
}

void TestMasterScreens::searchResultIsARing()
{
    QFETCH(int, screen);
    Master m(screen);
    // Stored in order: sample 0 as 1, samples 1 and 2 both as 7, and sample 3 as 4.
    m.store({0});
    m.store({1, 2}, "7"); // two rows with the number 7
    m.store({3});
    QVERIFY(m.open());

    QStringList second = m.in.samples[2];
    second[0] = "7";
    QStringList first = m.in.samples[1];
    first[0] = "7";
    m.search("7");
    QCOMPARE(m.boxes(), first);
    // A search for 7 finds two rows, forming a ring of two: Next and Previous alternate and wrap,
    // Last gives the second and First the first.
    const QList<std::pair<const char *, QStringList>> moves = {
        {"Command6", second}, {"Command6", first},  {"Command7", second},
        {"Command7", first},  {"Command8", second}, {"Command5", first}};
    for (const auto &[button, shown] : moves) {
        m.press(button);
        QCOMPARE(m.boxes(), shown);
    }

    // One row found: every move stays on it.
    m.search("4");
    for (const char *move : {"Command5", "Command6", "Command7", "Command8"}) {
        m.press(move);
        QCOMPARE(m.boxes(), m.in.samples[3]);
    }
    QVERIFY(m.messages().isEmpty());
}

void TestMasterScreens::traversingStaysOffThroughSearchesAfterAdd()
{
    QFETCH(int, screen);
    Master m(screen);
    m.store({0, 1});
    QVERIFY(m.open());

    // Add and Update store sample 3, numbered 4; the move buttons stay off from then on.
    m.press("Command1");
    m.typeRow(m.in.samples[3]);
    m.press("Command2");
    m.f.dialogs.clear();
    // Searches that find a row, find nothing, or have an empty box all keep the move buttons off.
    for (const char *number : {"1", "99", "", "4"}) {
        m.search(number);
        QVERIFY(!m.traversingEnabled());
    }
    // The last search found the new row.
    QCOMPARE(m.boxes(), m.in.samples[3]);
    // Only Load turns them on again. The new row is the third stored row, so Last reaches it.
    m.press(m.in.load);
    QVERIFY(m.traversingEnabled());
    QCOMPARE(m.boxes(), m.in.samples[0]);
    m.press("Command8");
    QCOMPARE(m.boxes(), m.in.samples[3]);
}

// Three rows, all numbered 5. deleted is the place of the row removed; shown is the sample Next or
// Previous shows afterwards. Deleting the middle row leaves Next on 2 and Previous on 0; deleting
// the last, Next wraps to 0; deleting the first, Previous wraps to 2.
void TestMasterScreens::deleteAmongRowsWithOneNumber_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("deleted"); // place among the rows with the number 5
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("shown"); // sample shown after the move
    for (int screen : {int(S::Form3), int(S::Form7), int(S::Form8)}) {
        const QByteArray name = screen == int(S::Form3)   ? "employee"
                                : screen == int(S::Form7) ? "food"
                                                          : "customer";
        QTest::newRow(name + ", middle, Next") << screen << 1 << "Command6" << 2;
        QTest::newRow(name + ", middle, Previous") << screen << 1 << "Command7" << 0;
        QTest::newRow(name + ", last, Next wraps") << screen << 2 << "Command6" << 0;
        QTest::newRow(name + ", first, Previous wraps") << screen << 0 << "Command7" << 2;
    }
}

void TestMasterScreens::deleteAmongRowsWithOneNumber()
{
    QFETCH(int, screen);
    QFETCH(int, deleted);
    QFETCH(QString, move);
    QFETCH(int, shown);

    Master m(screen);
    m.store({0, 1, 2}, "5");
    QVERIFY(m.open());
    // Pressing Next deleted times reaches the row to delete.
    for (int i = 0; i < deleted; ++i)
        m.press("Command6");
    m.press("Command3");

    // Exactly that row went; the others with the same number stay.
    QList<QStringList> left;
    for (int i = 0; i < 3; ++i) {
        if (i == deleted)
            continue;
        QStringList r = m.in.samples[i];
        r[0] = "5";
        left << r;
    }
    QCOMPARE(m.rows(), left);
    QVERIFY(m.allEmpty());

    m.press(move);
    QStringList expected = m.in.samples[shown];
    expected[0] = "5";
    QCOMPARE(m.boxes(), expected);
}

void TestMasterScreens::photoFollowsTheRow()
{
    Master m(int(S::Form3));
    m.store({0, 1, 2, 3});
    // Employee 1 has red.jpg, employee 2 no photo, employee 3 a missing file and employee 4 a file
    // that is not a picture.
    const QStringList paths{picture("red.jpg"), "", picture("gone.jpg"), picture("notes.jpg")};
    for (int i = 0; i < paths.size(); ++i)
        m.f.data.exec(Database::Employee, "UPDATE Emp SET Photo = ? WHERE Id = ?",
                      {paths[i], i + 1});
    QVERIFY(m.open());
    QVERIFY(reddish(photoColour(m)));

    // Rows without a photo, with a missing file and with a file that holds no picture: an
    // empty box each time, and no message.
    for (int i = 1; i < 4; ++i) {
        m.press("Command6");
        // Label9 shows the stored path even when no picture can be shown from it.
        QCOMPARE(m.text("Label9"), paths[i]);
        QVERIFY(!photoColour(m).isValid());
    }
    // From employee 4, Next wraps to employee 1.
    m.press("Command6"); // round to the first
    QVERIFY(reddish(photoColour(m)));
    m.press("Command8");
    QVERIFY(!photoColour(m).isValid());
    m.press("Command5");
    QVERIFY(reddish(photoColour(m)));
    QVERIFY(m.messages().isEmpty());

    // Search: the row found shows its photo; nothing found leaves the box empty; an empty
    // search box keeps the photo of the row shown.
    m.search("2");
    QVERIFY(!photoColour(m).isValid());
    m.search("1");
    QVERIFY(reddish(photoColour(m)));
    // An empty search box leaves employee 1, the row already shown, with its photo.
    m.search("");
    QVERIFY(reddish(photoColour(m)));
    m.search("99");
    QVERIFY(!photoColour(m).isValid());
    // Command10 is the employee screen's Load button.
    m.press("Command10"); // Load: the first row's photo again
    QVERIFY(reddish(photoColour(m)));

    // Add clears the photo box.
    m.press("Command1");
    QVERIFY(!photoColour(m).isValid());
}

void TestMasterScreens::loadPicture_data()
{
    // An empty name makes the prepared answer cancel the dialog.
    QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("refused"); // with a message
    QTest::newRow("jpg") << "blue.jpg" << true << false;
    QTest::newRow("JPEG") << "BLUE.JPEG" << true << false;
    QTest::newRow("cancelled") << "" << false << false;
    QTest::newRow("not a picture") << "notes.jpg" << false << true;
    QTest::newRow("missing file") << "gone.jpg" << false << true;
}

void TestMasterScreens::loadPicture()
{
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    QFETCH(bool, refused);

    Master m(int(S::Form3));
    m.store({0, 1});
    m.f.data.exec(Database::Employee, "UPDATE Emp SET Photo = ? WHERE Id = 1",
                  {picture("red.jpg")});
    QVERIFY(m.open());
    const QString path = chosen.isEmpty() ? QString() : picture(chosen);
    // The dialog's answer is set before Command9, Load Picture, opens it.
    m.f.dialogs.answerOpenFile(path);
    m.press("Command9");

    // The first thing shown is the open-file dialog, with pictureFilter() as its filter.
    QCOMPARE(m.f.dialogs.shown().first().kind, ShownBox::OpenFile);
    QCOMPARE(m.f.dialogs.shown().first().filter, pictureFilter());
    QCOMPARE(m.messages().size(), refused ? 1 : 0);
    // A refused or cancelled choice keeps the path employee 1 already had.
    const QString kept = taken ? path : picture("red.jpg");
    QCOMPARE(m.text("Label9"), kept);
    QVERIFY(taken ? bluish(photoColour(m)) : reddish(photoColour(m)));

    // Update stores the path; leaving the row and coming back shows the same picture.
    m.press("Command2");
    QCOMPARE(m.f.data.scalar(Database::Employee, "SELECT Photo FROM Emp WHERE Id = 1").toString(),
             kept);
    m.press("Command6");
    QVERIFY(!photoColour(m).isValid());
    m.press("Command5");
    QVERIFY(taken ? bluish(photoColour(m)) : reddish(photoColour(m)));
}

void TestMasterScreens::newEmployeeGetsPhoto()
{
    Master m(int(S::Form3));
    m.store({0});
    QVERIFY(m.open());
    m.press("Command1");
    m.typeRow(m.in.samples[1]);
    // A photo chosen during Add goes with the new row, number 2.
    m.f.dialogs.answerOpenFile(picture("red.jpg"));
    m.press("Command9");
    QVERIFY(reddish(photoColour(m)));
    m.press("Command2");
    QCOMPARE(m.f.data.scalar(Database::Employee, "SELECT Photo FROM Emp WHERE Id = 2").toString(),
             picture("red.jpg"));
    // Load returns to employee 1, who has no photo; Last reaches the new employee.
    m.press("Command10");
    QVERIFY(!photoColour(m).isValid());
    m.press("Command8");
    QVERIFY(reddish(photoColour(m)));
}

void TestMasterScreens::pictureFilterTakesEitherCase()
{
    const QRegularExpression inParentheses("\\((.*)\\)");
    // Takes the text between the first "(" and the last ")" of the filter; the patterns inside are
    // separated by blanks.
    const QString patterns = inParentheses.match(pictureFilter()).captured(1);
    QVERIFY(pictureFilter().startsWith("*.jpg"));
    // Each pattern becomes an anchored, case-sensitive expression, so "g.jpg.txt" does not match
    // "*.jpg". Every case of the extension that should be offered must therefore have its own
    // pattern.
    auto offered = [&](const QString &file) {
        for (const QString &p : patterns.split(' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                    .match(file)
                    .hasMatch())
                return true;
        return false;
    };
    for (const char *file : {"a.jpg", "b.JPG", "c.Jpeg", "d.jpeg", "e.JPEG"})
        QVERIFY2(offered(file), file);
    for (const char *file : {"f.png", "g.jpg.txt", "h.jpe"})
        QVERIFY2(!offered(file), file);
}

void TestMasterScreens::storeRefusal_data()
{
    QTest::addColumn<int>("screen");
    // adding: a new row whose number is too large for the store. Otherwise a stored row is changed
    // and a BEFORE UPDATE trigger refuses it.
    QTest::addColumn<bool>("adding");
    // recover: put the cause right and Update again; otherwise leave with Exit.
    QTest::addColumn<bool>("recover"); // or leave with Exit
    for (int screen : {int(S::Form3), int(S::Form7), int(S::Form8)}) {
        const QByteArray name = screen == int(S::Form3)   ? "employee"
                                : screen == int(S::Form7) ? "food"
                                                          : "customer";
        QTest::newRow(name + ", changed row, store back") << screen << false << true;
        QTest::newRow(name + ", changed row, leave") << screen << false << false;
        QTest::newRow(name + ", number too large, corrected") << screen << true << true;
        QTest::newRow(name + ", number too large, leave") << screen << true << false;
    }
}

void TestMasterScreens::storeRefusal()
{
    QFETCH(int, screen);
    QFETCH(bool, adding);
    QFETCH(bool, recover);

    Master m(screen);
    m.store({0, 1});
    QVERIFY(m.open());
    const QList<QStringList> before = m.rows();

    QStringList typed = m.in.samples[adding ? 3 : 0];
    if (adding) {
        m.press("Command1");
        // A 30-digit number, more than any number column holds.
        typed[0] = "123456789012345678901234567890"; // more than any number column holds
    } else {
        typed[1] = "Changed";
        // A trigger named "fail" refuses every update of the table with the text "disk full".
        m.f.data.addRefusal(m.in.database, "fail", "BEFORE UPDATE", m.in.table, "disk full");
    }
    m.typeRow(typed);
    m.f.dialogs.clear();
    // The refusal must leave the move buttons as they were before it.
    const bool traversing = m.traversingEnabled();

    // Update and Load are refused with a clear message; what was typed stays.
    m.press("Command2");
    m.press(m.in.load);
    QCOMPARE(m.f.dialogs.messages().size(), 2);
    for (const ShownBox &b : m.f.dialogs.messages()) {
        QVERIFY2(b.text.startsWith("The record could not be saved"), qPrintable(b.text));
        QVERIFY(b.text.contains("What you typed is kept"));
        QCOMPARE(b.icon, MessageIcon::Critical);
    }
    QCOMPARE(m.boxes(), typed);
    QCOMPARE(m.rows(), before);
    QCOMPARE(m.traversingEnabled(), traversing);
    m.f.dialogs.clear();

    if (recover) {
        if (adding)
            m.type("Text1", typed[0] = "4");
        else
            m.f.data.dropTrigger(m.in.database, "fail", m.in.table);
        m.press("Command2");
        // An insert is always announced; a change only on screens that announce.
        QCOMPARE(m.messages().size(), adding || m.in.announces ? 1 : 0);
        // The added row is stored last; the changed row is row 0.
        QCOMPARE(adding ? m.rows().last() : m.rows().first(), typed);
        return;
    }

    // Exit asks nothing: it says that the row was not stored and that Exit again leaves
    // without it; the screen stays with what was typed.
    m.press("Command4");
    FlowFixture::settle();
    QCOMPARE(m.f.dialogs.messages().size(), 1);
    QVERIFY(m.messages().first().startsWith("The record could not be saved"));
    QVERIFY(m.messages().first().endsWith("To leave without storing it, press Exit again."));
    QVERIFY(m.f.flow->isOpen(m.in.id));
    QVERIFY(!m.f.flow->isOpen(S::Form5));
    QCOMPARE(m.boxes(), typed);

    // The dialogs are not cleared, so a count of 1 means the second Exit left without any new
    // message.
    m.press("Command4");
    FlowFixture::settle();
    QCOMPARE(m.f.dialogs.messages().size(), 1);
    QVERIFY(!m.f.flow->isOpen(m.in.id));
    QVERIFY(m.f.flow->isOpen(S::Form5));
    QCOMPARE(m.rows(), before);
}

void TestMasterScreens::dishReachesTheBillScreen()
{
    Master m(int(S::Form7));
    m.store({0});
    QVERIFY(m.open());
    m.press("Command1");
    // A food item numbered 9, stored and then left with Exit.
    m.typeRow({"9", "Veg Biryani", "85.5"});
    m.press("Command2");
    m.press("Command4");
    FlowFixture::settle();

    // The bill screen's grid must show the new dish as its second row, after the stored sample,
    // with number, name and price.
    QVERIFY(m.f.flow->show(S::Form4));
    auto *grid = m.f.find<QTableView>(S::Form4, "DataGrid1");
    QVERIFY(grid);
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 0).data().toInt(), 9);
    QCOMPARE(model->index(1, 1).data().toString(), QString("Veg Biryani"));
    QCOMPARE(model->index(1, 2).data().toDouble(), 85.5);
}

void TestMasterScreens::onlyWholeRecordsWithUnusedNumbersAreStored_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("blank"); // the box left empty, or -1
    QTest::addColumn<QString>("why");
    // For each screen: the captions its refusals use for the number and the name, and the test
    // name.
    const QList<std::tuple<S, QString, QString, QByteArray>> screens = {
        {S::Form3, "Employee Number", "Employee Name", "employee"},
        {S::Form7, "Food Item Number", "Food Item Name", "food"},
        {S::Form8, "Customer's Number", "Customer's Name", "customer"}};
    for (const auto &[screen, numberCaption, nameCaption, name] : screens) {
        // Number 2 is already taken by stored sample 1.
        QTest::newRow(name + ", number used") << int(screen) << "2" << -1
                                              << numberCaption + " 2 is used by another record "
                                                                 "already. Please give it a "
                                                                 "number no record has.";
        // Number 9 is free, but box 1, the name, is left empty.
        QTest::newRow(name + ", name empty")
            << int(screen) << "9" << 1
            << QString("\"%1\" is empty. Please fill it in.").arg(nameCaption);
        QTest::newRow(name + ", number empty")
            << int(screen) << "" << -1
            << QString("\"%1\" is empty. Please fill it in.").arg(numberCaption);
    }
}

// Update, Add and Exit each store a record only whole and with a number no other has; the
// refusal says why and keeps what was typed, and nothing is said to be inserted.
void TestMasterScreens::onlyWholeRecordsWithUnusedNumbersAreStored()
{
    QFETCH(int, screen);
    QFETCH(QString, number);
    QFETCH(int, blank);
    QFETCH(QString, why);
    Master m(screen);
    m.store({0, 1});
    QVERIFY(m.open());
    const QList<QStringList> before = m.rows();

    // Sample 3 is typed into an Add, with the number and blank from the row applied.
    m.press("Command1");
    QStringList typed = m.in.samples[3];
    typed[0] = number;
    if (blank >= 0)
        typed[blank] = QString();
    m.typeRow(typed);
    const QString refusal =
        QString("The record was not stored: %1 What you typed is kept.").arg(why);
    // Update, Add and Exit must each refuse. Each leaves the stored rows and the boxes unchanged,
    // and Exit does not close the screen.
    for (const char *button : {"Command2", "Command1", "Command4"}) {
        m.f.dialogs.clear();
        m.press(button);
        FlowFixture::settle();
        QCOMPARE(m.f.dialogs.messages().size(), 1);
        // Exit adds how to leave without it.
        QVERIFY2(m.messages()[0].startsWith(refusal), qPrintable(m.messages()[0]));
        QCOMPARE(m.f.dialogs.messages()[0].icon, MessageIcon::Critical);
        QCOMPARE(m.rows(), before);
        QCOMPARE(m.boxes(), typed);
        QVERIFY(m.f.flow->isOpen(m.in.id));
    }

    // Put right, the record goes in and is announced.
    m.f.dialogs.clear();
    // Sample 3 again, with its own free number 4 and every box filled.
    m.typeRow(m.in.samples[3]);
    m.press("Command2");
    QCOMPARE(m.messages(), QStringList{"Successfully Inserted New Record"});
    QCOMPARE(m.rows(), before + QList<QStringList>{m.in.samples[3]});

    // A stored record cannot take another's number either.
    m.f.dialogs.clear();
    // After Load, the first row is given number 4, the new row's number, and Update refuses it.
    m.press(m.in.load);
    m.type("Text1", "4");
    m.press("Command2");
    QCOMPARE(m.f.dialogs.messages().size(), 1);
    QVERIFY2(m.messages()[0].contains(" 4 is used by another record already."),
             qPrintable(m.messages()[0]));
    QCOMPARE(m.rows(), before + QList<QStringList>{m.in.samples[3]});
}

// A store from before numbers were unique keeps its repeats, and each such row still changes.
void TestMasterScreens::storedRowsSharingANumberStayChangeable()
{
    QFETCH(int, screen);
    Master m(screen);
    // Two stored rows, both numbered 7.
    m.store({0, 1}, "7");
    QVERIFY(m.open());
    m.type("Text2", "Changed");
    m.press("Command2");
    QCOMPARE(m.messages().size(), m.in.announces ? 1 : 0);
    if (m.in.announces)
        QCOMPARE(m.messages()[0], QString("Successfully Updated Record"));
    QCOMPARE(m.rows().size(), 2);
    // The first row takes the change and the second keeps its number, so the duplicate number did
    // not block the update.
    QCOMPARE(m.rows()[0][1], QString("Changed"));
    QCOMPARE(m.rows()[1][0], QString("7"));
}

// Only the employee and customer screens have a phone box.
void TestMasterScreens::phoneIsAPhoneNumber_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("stored");
    for (S screen : {S::Form3, S::Form8}) {
        const QByteArray name = screen == S::Form3 ? "employee, " : "customer, ";
        QTest::newRow(name + "five digits") << int(screen) << "98765" << false;
        QTest::newRow(name + "nine digits") << int(screen) << "987654321" << false;
        QTest::newRow(name + "eleven digits") << int(screen) << "98765432101" << false;
        QTest::newRow(name + "blank inside") << int(screen) << "98765 43210" << false;
        QTest::newRow(name + "no area code") << int(screen) << "-41234567" << false;
        QTest::newRow(name + "landline too short") << int(screen) << "029-41234" << false;
        // A ten-digit mobile and landlines with an area code and a hyphen are stored; the other
        // forms listed above are refused.
        QTest::newRow(name + "mobile") << int(screen) << "9876543210" << true;
        QTest::newRow(name + "landline") << int(screen) << "029-41234567" << true;
        QTest::newRow(name + "landline, long area code") << int(screen) << "0141-234567" << true;
    }
}

void TestMasterScreens::phoneIsAPhoneNumber()
{
    QFETCH(int, screen);
    QFETCH(QString, phone);
    QFETCH(bool, stored);
    Master m(screen);
    QVERIFY(m.open());
    m.press("Command1");
    // Sample 0, with the phone put at index 3, which is Text4 on both screens.
    QStringList typed = m.in.samples[0];
    typed[3] = phone;
    m.typeRow(typed);
    // Every value here fits in 13 characters, so Text4 shows it whole.
    QCOMPARE(m.text("Text4"), phone);
    m.press("Command2");
    // Exactly one message either way: the insert announcement or the refusal.
    QCOMPARE(m.f.dialogs.messages().size(), 1);
    if (stored) {
        QCOMPARE(m.rows(), QList<QStringList>{typed});
        return;
    }
    const QString message = m.messages()[0];
    // The refusal names the screen's phone caption and quotes the number typed.
    QVERIFY2(message.startsWith(
                 QString("The record was not stored: %1 \"%2\" is not a phone "
                         "number.")
                     .arg(screen == int(S::Form3) ? "Employee Phone Number" : "Customer's Phone No",
                          phone)),
             qPrintable(message));
    QVERIFY(m.rows().isEmpty());
    QCOMPARE(m.boxes(), typed);
}

// The screens are real widgets, so the test needs a full QApplication.
QTEST_MAIN(TestMasterScreens)
#include "tst_masterscreens.moc"
