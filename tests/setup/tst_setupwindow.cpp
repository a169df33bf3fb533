// Kovrano Set-up on real widgets with the scripted dialogs: the administrator gate, the
// restaurant's details with their refusals and a store that refuses them, the tables editor,
// this PC's printer, the password change that the reports gate then takes, and the data page's
// work off the window's thread.

#include "core/billprinter.h"
#include "data/adminpassword.h"
#include "data/restaurantheader.h"
#include "data/restauranttables.h"
#include "data/storebackup.h"
#include "data/taxscheme.h"
#include "fixtures.h"
#include "pdftext.h"
#include "setup/setuppages.h"
#include "setup/setupwindow.h"
#include "setup/storework.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A fresh store's gate takes this password. The "wrong" row of gate_data differs from it only in
// letter case, so the tests expect a case-sensitive check.
const QString kDefaultPassword = QStringLiteral("Gr33nT1p");

// The window over a fresh store, the screen flow beside it for the reports gate.
struct SetupFixture
{
    FlowFixture f;
    // Built from the flow fixture's dialogs, clock, store and settings. It must stay declared
    // after f, because members are constructed in declaration order and f has to exist first.
    SetupContext context{f.dialogs, f.clock, f.data.store(), f.settings};
    // Stays null until a call to open() gets past the gate; each later open() replaces and
    // destroys the window held here.
    std::unique_ptr<SetupWindow> window;

    // Queues the password before opening, so the gate's masked input box takes it from the
    // scripted dialogs. The default works only while the store still holds the default password.
    bool open(const QString &password = kDefaultPassword)
    {
        f.dialogs.answerInput(password);
        window = SetupWindow::open(context);
        return bool(window);
    }
    // Searches the whole window tree by object name. It warns and returns null when nothing
    // matches, and callers such as click() and text() use the result without checking it.
    template <class W = QWidget> W *find(const QString &name) const
    {
        W *w = window->findChild<W *>(name);
        if (!w)
            qWarning("no %s in the window", qPrintable(name));
        return w;
    }
    void click(const QString &button)
    {
        // A real mouse click through QTest, so the button emits clicked() as it would for a user.
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
    }
    void type(const QString &box, const QString &text)
    {
        // Selecting all and pressing Delete empties the box before the new text is typed. Each key
        // goes through the line edit's own editing, which fires the per-keystroke refusals and the
        // "Not saved yet." line these tests check.
        QLineEdit *edit = find<QLineEdit>(box);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    QString text(const QString &label) const { return find<QLabel>(label)->text(); }
    TaxScheme scheme()
    {
        QString error;
        const std::optional<TaxScheme> stored = readTaxScheme(f.data.store(), &error);
        if (!stored)
            qWarning("%s", qPrintable(error));
        // When the read fails it falls back to a default-constructed TaxScheme after the warning,
        // so callers always get a value.
        return stored.value_or(TaxScheme());
    }
    // Presses the work's Cancel once it has told a step of at least `at`, holding the work
    // there until the press is done; checks, as it is pressed, that the bar shows the fraction.
    // enabled receives whether Cancel could still be pressed then.
    void cancelAtStep(qint64 at, bool *enabled)
    {
        auto *work = find<StoreWork>("work");
        auto *cancel = find<QPushButton>("cancelWork");
        auto *bar = work->findChild<QProgressBar *>("progress");
        // The watcher lambda captures by value. A shared flag lets every copy see one press and
        // keeps the flag alive for as long as the watcher is kept.
        auto pressed = std::make_shared<bool>(false);
        work->setStepWatcher([=](qint64 done, qint64 total) {
            // Only the first report of a step at or past `at` acts. Later reports return at once,
            // so Cancel is pressed exactly once.
            if (done < at || *pressed)
                return;
            *pressed = true;
            // BlockingQueuedConnection runs the lambda on the button's thread and holds the
            // reporting thread until it returns, so the work cannot move past this step before
            // Cancel is clicked. Qt deadlocks if this is called from the button's own thread, so
            // the watcher must report from the work's thread.
            QMetaObject::invokeMethod(
                cancel,
                [=] {
                    *enabled = cancel->isEnabled() && !cancel->isHidden();
                    QCOMPARE(bar->maximum(), 1000);
                    // The bar counts in thousandths. For example, step 600 of 1000 gives 600, and
                    // step 3 of 4 gives 3 * 1000 / 4 = 750, with integer division throwing away
                    // any remainder.
                    QCOMPARE(bar->value(), int(done * 1000 / total));
                    cancel->click();
                },
                Qt::BlockingQueuedConnection);
        });
    }
    RestaurantHeader stored()
    {
        RestaurantHeader header;
        QString error;
        // The default header is passed to the read, and on failure the warning is given and
        // whatever the header holds is returned.
        if (!readRestaurantHeader(f.data.store(), defaultRestaurantHeader(), &header, &error))
            qWarning("%s", qPrintable(error));
        return header;
    }
    // Waits for the data page's work to end (it signals; nothing sleeps for a timer).
    bool workEnds()
    {
        StoreWork *work = find<StoreWork>("work");
        // If the work has already ended, a spy made now would never see the signal and would wait
        // out the full minute, so this returns at once.
        if (!work->busy())
            return true;
        // The spy is made before waiting so that an ended() emitted during the wait is caught.
        // wait() returns false only when 60 seconds pass without it.
        QSignalSpy ended(work, &StoreWork::ended);
        return ended.wait(60000);
    }
};

} // namespace

// QtTest runs each private slot as a test. Each `_data` slot supplies the rows for the slot of the
// same name, and QFETCH reads those rows by column name.
class TestSetupWindow : public QObject
{
    Q_OBJECT
private slots:
    void gate_data();
    void gate();
    void gateAsksAgainAfterAWrongPassword_data();
    void gateAsksAgainAfterAWrongPassword();
    void defaultPasswordIsPointedOut();
    void everyLetterLeadsToOnePlace();
    void escapeClosesTheWindowButNotAnOpenList();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void statusLinesTellWhatIsTrueNow();
    void restaurantRefusals_data();
    void restaurantRefusals();
    void restaurantSaveAndPreview();
    void restaurantSaveTheStoreRefuses();
    void restaurantTaxScheme();
    void tablesEditor();
    void tablesSaveTheStoreRefuses();
    void printerChoiceAndSample();
    void chosenPaperIsWhatPrints_data();
    void chosenPaperIsWhatPrints();
    void passwordChangeOpensTheReports();
    void passwordRefusals_data();
    void passwordRefusals();
    void backupRestoreAndExport();
    void folderDialogsStartOnAFolderThatIsThere();
    void everyTextBoxIsNamed();
    void backupAndExportCancelled_data();
    void backupAndExportCancelled();
    void restoreCancelled_data();
    void restoreCancelled();
};

void TestSetupWindow::gate_data()
{
    // An empty optional stands for Cancel pressed in the password box, which is kept apart from an
    // empty string typed and accepted.
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("told");
    QTest::newRow("right") << std::optional<QString>(kDefaultPassword) << true << QString();
    QTest::newRow("wrong") << std::optional<QString>("gr33nt1p") << false
                           << "not the administrator password";
    QTest::newRow("empty") << std::optional<QString>("") << false
                           << "not the administrator password";
    // Cancel opens nothing and tells nothing, while an empty password counts as a wrong one.
    QTest::newRow("cancelled") << std::optional<QString>() << false << QString();
}

void TestSetupWindow::gate()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, opens);
    QFETCH(QString, told);
    SetupFixture s;
    s.f.dialogs.answerInput(typed);
    s.window = SetupWindow::open(s.context);
    QCOMPARE(bool(s.window), opens);
    // The first box shown is always the gate's prompt, whatever was answered. It must be masked
    // and carry the window's title.
    const ShownBox asked = s.f.dialogs.shown().first();
    QCOMPARE(asked.kind, ShownBox::Input);
    QVERIFY(asked.masked);
    QCOMPARE(asked.shownTitle(), QStringLiteral("Kovrano Set-up"));
    const QList<ShownBox> messages = s.f.dialogs.messages();
    // A message is expected only for a wrong or empty password, and then exactly one, shown as
    // critical.
    QCOMPARE(messages.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QVERIFY2(messages[0].text.contains(told), qPrintable(messages[0].text));
        QCOMPARE(messages[0].icon, MessageIcon::Critical);
    }
}

void TestSetupWindow::gateAsksAgainAfterAWrongPassword_data()
{
    QTest::addColumn<int>("wrong");
    QTest::addColumn<bool>("thenRight");
    // The pause lengths the gate is expected to ask for, in order. An empty list means no pause at
    // all.
    QTest::addColumn<QList<int>>("pauses");
    const int pause = SetupWindow::PauseAfterWrongTry;
    QTest::newRow("one wrong, then right") << 1 << true << QList<int>();
    QTest::newRow("one wrong, then Cancel") << 1 << false << QList<int>();
    QTest::newRow("two wrong, then right") << 2 << true << QList<int>();
    // Per the check at the end of the test, the first pause comes before the third wrong try is
    // told and another before each wrong try after it. So four wrong tries give two pauses and one
    // or two give none.
    QTest::newRow("four wrong, then right") << 4 << true << QList<int>{pause, pause};
    QTest::newRow("three wrong, then Cancel") << 3 << false << QList<int>{pause};
}

void TestSetupWindow::gateAsksAgainAfterAWrongPassword()
{
    QFETCH(int, wrong);
    QFETCH(bool, thenRight);
    QFETCH(QList<int>, pauses);
    SetupFixture s;
    QList<int> paused;
    QList<int> messagesBeforePause;
    // The real pause is swapped for a recorder so the test never sleeps. The recorder also notes
    // how many messages were already shown when each pause began.
    s.context.pause = [&](int ms) {
        paused << ms;
        messagesBeforePause << int(s.f.dialogs.messages().size());
    };
    // Every answer is queued before open(): the wrong ones in turn, then either the right password
    // or Cancel.
    for (int i = 0; i < wrong; ++i)
        s.f.dialogs.answerInput(QStringLiteral("wrong %1").arg(i));
    s.f.dialogs.answerInput(thenRight ? std::optional<QString>(kDefaultPassword) : std::nullopt);
    s.window = SetupWindow::open(s.context);

    QCOMPARE(bool(s.window), thenRight);
    // Zero unused answers shows the gate asked exactly as many times as answers were queued, no
    // fewer.
    QCOMPARE(s.f.dialogs.unusedAnswers(), 0);
    QList<ShownBox> asked;
    for (const ShownBox &box : s.f.dialogs.shown())
        if (box.kind == ShownBox::Input)
            asked << box;
    // One prompt for each wrong try plus the closing answer, and each wrong try tells exactly one
    // "Try again" message.
    QCOMPARE(asked.size(), wrong + 1);
    const QList<ShownBox> messages = s.f.dialogs.messages();
    QCOMPARE(messages.size(), wrong);
    for (const ShownBox &m : messages) {
        QVERIFY2(m.text.contains("not the administrator password"), qPrintable(m.text));
        QVERIFY2(m.text.contains("Try again"), qPrintable(m.text));
        QCOMPARE(m.icon, MessageIcon::Critical);
    }
    // The pause comes before the third wrong try is told, and before each one after it.
    QCOMPARE(paused, pauses);
    // For example, with four wrong tries the pauses begin after WrongTriesBeforePause - 1 and then
    // WrongTriesBeforePause messages, so the second pause comes one told try after the first.
    for (int i = 0; i < messagesBeforePause.size(); ++i)
        QCOMPARE(messagesBeforePause[i], SetupWindow::WrongTriesBeforePause - 1 + i);
}

void TestSetupWindow::defaultPasswordIsPointedOut()
{
    SetupFixture s;
    QVERIFY(s.open());
    // With the default password the note shows and the window opens on the password page. Once
    // another password is set, the note hides and the window opens on the restaurant page.
    QVERIFY(!s.find("defaultPasswordNote")->isHidden());
    QVERIFY(qobject_cast<PasswordPage *>(s.window->pages()->currentWidget()));

    QString error;
    QVERIFY2(AdminPassword(s.f.data.store()).set("Kitchen#42", &error), qPrintable(error));
    // Opening a second time replaces the first window in the fixture, which destroys it.
    QVERIFY(s.open("Kitchen#42"));
    QVERIFY(s.find("defaultPasswordNote")->isHidden());
    QVERIFY(qobject_cast<RestaurantPage *>(s.window->pages()->currentWidget()));
}

// Alt and a letter reaches one page, box or button: on every page, the pages' own letters and
// that page's letters are all different.
void TestSetupWindow::everyLetterLeadsToOnePlace()
{
    SetupFixture s;
    QVERIFY(s.open());
    // Takes the character after the first '&' in lower case, so "&Tables" gives 't'. It gives a
    // null QChar when there is no '&' or when '&' is the last character.
    const auto letter = [](const QString &text) {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QTabWidget *pages = s.window->pages();
    QStringList tabs;
    // Each entry starts with its letter so that sorting puts clashing entries next to each other.
    // The text follows so a failure can name both sides.
    for (int i = 0; i < pages->count(); ++i)
        tabs << QString(letter(pages->tabText(i))) + " " + pages->tabText(i);
    for (int i = 0; i < pages->count(); ++i) {
        // Each page is checked against all the tab letters, because Alt and a tab's letter works
        // from any page.
        QStringList used = tabs;
        for (QLabel *l : pages->widget(i)->findChildren<QLabel *>())
            if (l->buddy() && !letter(l->text()).isNull())
                used << QString(letter(l->text())) + " " + l->text();
        for (QAbstractButton *b : pages->widget(i)->findChildren<QAbstractButton *>())
            if (!letter(b->text()).isNull())
                used << QString(letter(b->text())) + " " + b->text();
        used.sort();
        // After sorting, equal letters sit side by side, so one pass comparing neighbours finds
        // any clash. For example, "s Save" followed by "s Scheme:" fails and reports both.
        for (int j = 1; j < used.size(); ++j)
            QVERIFY2(used[j].at(0) != used[j - 1].at(0),
                     qPrintable(pages->tabText(i) + ": " + used[j - 1] + " / " + used[j]));
    }
}

// Escape closes the window, but one that closes an open list of choices leaves it open.
void TestSetupWindow::escapeClosesTheWindowButNotAnOpenList()
{
    SetupFixture s;
    QVERIFY(s.open());
    s.window->show();
    // Keys reach the window only once it is exposed on screen.
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->pages()->setCurrentIndex(0);
    auto *scheme = s.find<QComboBox>("scheme");
    scheme->setFocus();
    // Opening the list makes it the application's active popup, which the next key goes to first.
    scheme->showPopup();
    QVERIFY(QApplication::activePopupWidget());
    // The key comes from the window system to the window, as a keyboard's does.
    QTest::keyClick(s.window->windowHandle(), Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(s.window->isVisible());
    // The headless platform does not give the window its activation back when the list closes.
    QApplication::setActiveWindow(s.window.get());
    // Escape pressed in a plain text box still closes the window, which shows the window itself
    // handles the key and not just one widget.
    QTest::keyClick(s.find<QLineEdit>("name"), Qt::Key_Escape);
    QVERIFY(!s.window->isVisible());
}

void TestSetupWindow::closingAsksAboutUnsavedChanges_data()
{
    // "changedBack" types a new name and then the old one again, so nothing differs from the store
    // at closing time.
    QTest::addColumn<QString>("change"); // restaurant, tables, both, nothing, badMobile
    QTest::addColumn<QString>("closer"); // escape, button, closeBox
    QTest::addColumn<std::optional<SaveAnswer>>("answer"); // none: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stored");
    using A = std::optional<SaveAnswer>;
    QTest::newRow("restaurant, Escape, go back")
        << "restaurant"
        << "escape" << A(SaveAnswer::GoBack) << false << false;
    QTest::newRow("restaurant, close box, save")
        << "restaurant"
        << "closeBox" << A(SaveAnswer::Save) << true << true;
    QTest::newRow("restaurant, Close, discard")
        << "restaurant"
        << "button" << A(SaveAnswer::Discard) << true << false;
    QTest::newRow("tables, Escape, save") << "tables"
                                          << "escape" << A(SaveAnswer::Save) << true << true;
    QTest::newRow("tables, close box, go back")
        << "tables"
        << "closeBox" << A(SaveAnswer::GoBack) << false << false;
    QTest::newRow("both, Close, save") << "both"
                                       << "button" << A(SaveAnswer::Save) << true << true;
    // The Save answer is given, but a refused mobile keeps the window open with nothing stored and
    // the refusal still showing.
    QTest::newRow("a refused mobile is not saved and stays")
        << "badMobile"
        << "button" << A(SaveAnswer::Save) << false << false;
    QTest::newRow("nothing changed") << "nothing"
                                     << "escape" << A() << true << false;
    QTest::newRow("changed back") << "changedBack"
                                  << "button" << A() << true << false;
}

void TestSetupWindow::closingAsksAboutUnsavedChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, closer);
    QFETCH(std::optional<SaveAnswer>, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stored);
    SetupFixture s;
    QString error;
    // Tables 1 and 2 are stored before opening, so the tables page starts with them and any
    // addition shows up as a change.
    QVERIFY(replaceTableNumbers(s.f.data.store(), {1, 2}, &error));
    QVERIFY(s.open());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    const QString oldName = s.stored().name;
    s.window->pages()->setCurrentIndex(0);
    if (change == "restaurant" || change == "both" || change == "changedBack")
        s.type("name", "Velmora Garden");
    if (change == "changedBack")
        s.type("name", oldName);
    if (change == "badMobile")
        s.type("mobile", "98765");
    if (change == "tables" || change == "both") {
        s.type("newTables", "7");
        s.click("addTable");
    }
    // Closing is done from the page at index 3, so after Go back the window is expected to return
    // to the page that holds the changes.
    s.window->pages()->setCurrentIndex(3); // leaves from another page
    // An answer is queued only where a question is expected. The unused-answer check after closing
    // then shows the question was really asked.
    if (answer)
        s.f.dialogs.answerSaveQuestion(*answer);

    if (closer == "escape") {
        QApplication::setActiveWindow(s.window.get());
        QTest::keyClick(s.window->pages()->currentWidget(), Qt::Key_Escape);
    } else if (closer == "button") {
        s.click("closeSetup");
    } else {
        s.window->close(); // as the window manager's close box does
    }

    QCOMPARE(s.f.dialogs.unusedAnswers(), 0);
    QList<ShownBox> asked;
    for (const ShownBox &box : s.f.dialogs.shown())
        if (box.kind == ShownBox::SaveQuestion)
            asked << box;
    // Even with both pages changed there is a single question, and it names each changed page:
    // Restaurant unless only tables changed, and Tables for tables or both.
    QCOMPARE(asked.size(), answer ? 1 : 0);
    if (answer) {
        const QString &text = asked.first().text;
        QCOMPARE(text.contains("Restaurant"), change != "tables");
        QCOMPARE(text.contains("Tables"), change == "tables" || change == "both");
        QCOMPARE(asked.first().shownTitle(), QStringLiteral("Kovrano Set-up"));
    }
    QCOMPARE(s.window->isVisible(), !closes);
    if (!closes) // back at the changes
        QCOMPARE(s.window->pages()->currentIndex(), change == "tables" ? 1 : 0);
    if (change == "restaurant" || change == "both")
        QCOMPARE(s.stored().name, stored ? QString("Velmora Garden") : oldName);
    QList<qint64> tables;
    QVERIFY(readTableNumbers(s.f.data.store(), &tables, &error));
    // Table 7 is stored only by a Save on the tables or both rows. Discard, Go back and the
    // badMobile refusal leave the stored 1 and 2 as they were.
    QCOMPARE(tables,
             stored && change != "restaurant" ? (QList<qint64>{1, 2, 7}) : (QList<qint64>{1, 2}));
    if (change == "badMobile")
        QVERIFY(!s.text("mobileRefusal").isEmpty());
}

// A status line says what is true now: a refusal to save goes once all is put right, "Saved"
// once something changes again, and a print's "sent" once another print is cancelled.
void TestSetupWindow::statusLinesTellWhatIsTrueNow()
{
    SetupFixture s;
    QVERIFY(s.open());
    // Every page has its own label named "said", so the lookup is made per page index.
    const auto said = [&s](int page) {
        return s.window->pages()->widget(page)->findChild<QLabel *>("said")->text();
    };
    // Restaurant: refused, still red, put right, saved, changed again.
    const QString mobile = s.find<QLineEdit>("mobile")->text();
    s.type("mobile", "98765");
    s.click("saveRestaurant");
    QVERIFY2(said(0).contains("put right"), qPrintable(said(0)));
    s.type("address", "13 Lake Road");
    // Changing a different box does not clear the refusal while the mobile is still refused.
    QVERIFY2(said(0).contains("put right"), qPrintable(said(0))); // the mobile is still red
    s.type("mobile", mobile);
    // Once nothing is refused, the line moves straight from the refusal to "Not saved yet." with
    // no Save needed.
    QCOMPARE(said(0), QStringLiteral("Not saved yet."));
    s.click("saveRestaurant");
    QVERIFY2(said(0).startsWith("Saved."), qPrintable(said(0)));
    s.type("address", "14 Lake Road");
    QCOMPARE(said(0), QStringLiteral("Not saved yet."));
    s.type("address", "13 Lake Road"); // as stored
    // Typing the stored address back leaves nothing unsaved, so the line goes empty rather than
    // staying "Not saved yet."
    QCOMPARE(said(0), QString());
    // A change in a combo box counts as a change just as typing does.
    s.find<QComboBox>("rounding")->setCurrentIndex(1);
    QCOMPARE(said(0), QStringLiteral("Not saved yet."));

    // Tables: saved, then a table removed.
    s.type("newTables", "5");
    s.click("addTable");
    s.click("saveTables");
    QVERIFY2(said(1).startsWith("Saved"), qPrintable(said(1)));
    s.find<QListWidget>("tables")->setCurrentRow(0);
    s.click("removeTable");
    QCOMPARE(said(1), QStringLiteral("Not saved yet."));

    // Printing: a sample sent, then one cancelled; the paper changed after a Save.
    QTemporaryDir dir;
    // Accepting the printer dialog with this callback sends the sample to a PDF in the temporary
    // folder instead of a real printer.
    s.f.dialogs.answerPrinter(true, [&dir](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath("sample.pdf"));
    });
    s.click("printSample");
    QVERIFY2(said(2).contains("sent to the printer"), qPrintable(said(2)));
    // A cancelled printer dialog clears the earlier "sent to the printer" line, so that line never
    // describes an earlier print.
    s.f.dialogs.answerPrinter(false);
    s.click("printSample");
    QCOMPARE(said(2), QString());
    s.click("savePrinting");
    QVERIFY2(said(2).startsWith("Saved"), qPrintable(said(2)));
    auto *paper = s.find<QComboBox>("paper");
    // Moves to the next paper and wraps around with the modulo. With three papers and index 2
    // chosen, the next index is 0.
    paper->setCurrentIndex((paper->currentIndex() + 1) % paper->count());
    QCOMPARE(said(2), QStringLiteral("Not saved yet."));
}

void TestSetupWindow::restaurantRefusals_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("name blank") << "name"
                                << "   "
                                << "restaurant's name cannot be empty";
    QTest::newRow("address empty") << "address"
                                   << ""
                                   << "address cannot be empty";
    QTest::newRow("city empty") << "city"
                                << ""
                                << "city line cannot be empty";
    QTest::newRow("mobile short") << "mobile"
                                  << "98765"
                                  << "is not 10 digits";
    QTest::newRow("mobile letters") << "mobile"
                                    << "98765abcde"
                                    << "is not 10 digits";
    // The row's name shows the case being refused: a landline written without a hyphen.
    QTest::newRow("landline no hyphen") << "landline"
                                        << "02941234567"
                                        << "2 to 4 digits";
    QTest::newRow("gstin form") << "gstin"
                                << "27AAPFU0939F1Z"
                                << "not of the right form";
    // This differs only in its last character from the GSTIN that restaurantSaveAndPreview types
    // and has accepted.
    QTest::newRow("gstin check") << "gstin"
                                 << "27aapfu0939f1zw"
                                 << "wrong check character";
}

void TestSetupWindow::restaurantRefusals()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    SetupFixture s;
    QVERIFY(s.open());
    s.window->pages()->setCurrentIndex(0);
    const RestaurantHeader before = s.stored();
    s.type(box, typed);
    // Told beside the box as it is typed, and again on Save, which stores nothing.
    QVERIFY2(s.text(box + "Refusal").contains(refusal), qPrintable(s.text(box + "Refusal")));
    // The label is cleared by hand, so its text after Save shows that Save checked the box again
    // on its own.
    s.find<QLabel>(box + "Refusal")->clear();
    s.click("saveRestaurant");
    QVERIFY2(s.text(box + "Refusal").contains(refusal), qPrintable(s.text(box + "Refusal")));
    // A refused Save stores nothing, keeps the typed text for correcting, and shows no message
    // box.
    QCOMPARE(s.stored(), before);
    QCOMPARE(s.find<QLineEdit>(box)->text(), typed);
    QVERIFY(s.f.dialogs.messages().isEmpty());
    // Only the box that was typed into shows a refusal, and every other box's refusal label stays
    // empty.
    for (const char *other : {"name", "address", "city", "mobile", "landline", "gstin"})
        if (box != QLatin1String(other))
            QVERIFY2(s.text(QLatin1String(other) + "Refusal").isEmpty(), other);
}

void TestSetupWindow::restaurantSaveAndPreview()
{
    SetupFixture s;
    QVERIFY(s.open());
    // The preview as the page opened, kept to show that it changes with typing before any Save.
    const QImage before = s.find<QLabel>("preview")->pixmap().toImage();
    QVERIFY(!before.isNull());
    s.type("name", "  Hotel   Saffron ");
    s.type("mobile", "9123456780");
    s.type("gstin", "27aapfu0939f1zv");
    QVERIFY(s.find<QLabel>("preview")->pixmap().toImage() != before); // it follows the typing
    s.click("saveRestaurant");
    RestaurantHeader expected = defaultRestaurantHeader();
    // Spaces are trimmed from the ends and runs of spaces inside are cut to one when saved: "
    // Hotel   Saffron " is stored as "Hotel Saffron".
    expected.name = "Hotel Saffron";
    expected.mobile = "9123456780";
    // The GSTIN typed in lower case is stored in upper case, and the boxes then show the stored
    // form.
    expected.gstin = "27AAPFU0939F1ZV";
    QCOMPARE(s.stored(), expected);
    QCOMPARE(s.find<QLineEdit>("name")->text(), expected.name); // as stored
    QVERIFY(s.f.dialogs.messages().isEmpty());
}

void TestSetupWindow::restaurantSaveTheStoreRefuses()
{
    SetupFixture s;
    QVERIFY(s.open());
    // Index 7 of "BEFORE INSERT" and "BEFORE UPDATE" is 'I' and 'U', so the triggers are named
    // failI and failU, the same names dropped further down.
    for (const char *when : {"BEFORE INSERT", "BEFORE UPDATE"})
        s.f.data.addRefusal(Database::Login, QString("fail%1").arg(when[7]), when, "Settings",
                            "disk full");
    s.type("name", "Hotel Saffron");
    s.type("city", "Pune 411001");
    auto *scheme = s.find<QComboBox>("scheme");
    scheme->setCurrentIndex(scheme->findData("composition"));
    s.click("saveRestaurant");
    // A refusal from the store is told once, as critical, and every typed value and choice stays
    // in the page.
    const QList<ShownBox> told = s.f.dialogs.messages();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].icon, MessageIcon::Critical);
    QVERIFY2(told[0].text.contains("could not be saved"), qPrintable(told[0].text));
    QCOMPARE(s.find<QLineEdit>("name")->text(), QString("Hotel Saffron"));
    QCOMPARE(s.find<QLineEdit>("city")->text(), QString("Pune 411001"));
    QCOMPARE(scheme->currentData().toString(), QString("composition"));
    for (const char *when : {"I", "U"})
        s.f.data.dropTrigger(Database::Login, QString("fail%1").arg(when), "Settings");
    // Neither the header nor the tax scheme reached the store, so one Save writes both or neither.
    QCOMPARE(s.stored(), defaultRestaurantHeader()); // all or nothing
    QCOMPARE(s.scheme(), TaxScheme());
    // After the triggers are dropped, the same unchanged page saves with nothing typed again.
    s.click("saveRestaurant");
    QCOMPARE(s.stored().name, QString("Hotel Saffron"));
    QCOMPARE(s.scheme().kind, TaxScheme::Kind::Composition);
}

// The page shows the store's scheme, the preview follows the choice, and Save stores it with
// the header; the sample bill is then a bill of supply.
void TestSetupWindow::restaurantTaxScheme()
{
    SetupFixture s;
    QString error;
    TaxScheme beforeTax;
    // Only the discount differs from a default scheme, so the page showing "before-tax" can only
    // come from the stored scheme.
    beforeTax.discount = TaxScheme::Discount::BeforeTax;
    QVERIFY2(writeTaxScheme(s.f.data.store(), beforeTax, &error), qPrintable(error));
    QVERIFY(s.open());
    auto *scheme = s.find<QComboBox>("scheme");
    auto *discount = s.find<QComboBox>("discountMode");
    auto *rounding = s.find<QComboBox>("rounding");
    QCOMPARE(scheme->currentData().toString(), QString("regular"));
    QCOMPARE(discount->currentData().toString(), QString("before-tax"));
    QCOMPARE(rounding->currentData().toString(), QString("exact"));

    const QImage regular = s.find<QLabel>("preview")->pixmap().toImage();
    scheme->setFocus();
    // One Down press moves the list from regular to composition, so composition must come right
    // after regular in the list.
    QTest::keyClick(scheme, Qt::Key_Down);
    QCOMPARE(scheme->currentData().toString(), QString("composition"));
    QVERIFY(s.find<QLabel>("preview")->pixmap().toImage() != regular);
    rounding->setCurrentIndex(rounding->findData("paise"));
    QCOMPARE(s.scheme(), beforeTax); // nothing stored before Save
    s.click("saveRestaurant");
    QVERIFY(s.f.dialogs.messages().isEmpty());
    TaxScheme expected;
    expected.kind = TaxScheme::Kind::Composition;
    expected.discount = TaxScheme::Discount::BeforeTax;
    expected.round = TaxScheme::Round::Paise;
    QCOMPARE(s.scheme(), expected);
    // Only the scheme was changed, so the header stays at its default after the Save.
    QCOMPARE(s.stored(), defaultRestaurantHeader());

    // The scheme checks above have already run, and only the printed text needs a PDF reader.
    if (!canReadPdf())
        QSKIP("no PDF reader here");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sample.pdf");
    s.f.dialogs.answerPrinter(true, [&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    });
    s.click("printSample");
    const QString printed = pdfPages(pdf).join('\n');
    QVERIFY2(printed.contains("Bill of Supply") &&
                 printed.contains("Composition taxable person, not eligible to collect tax"),
             qPrintable(printed));
    QVERIFY2(printed.contains("450.00"), qPrintable(printed));
}

void TestSetupWindow::tablesEditor()
{
    SetupFixture s;
    QString error;
    QVERIFY(replaceTableNumbers(s.f.data.store(), {1, 2, 3}, &error));
    QVERIFY(s.open());
    auto *list = s.find<QListWidget>("tables");
    // Joins the list's rows with commas, so the whole order can be compared in one string.
    const auto listed = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts.join(',');
    };
    QCOMPARE(listed(), QString("1,2,3"));

    // Refused: a range under Add, one number under Add a range, a table already there.
    const std::tuple<const char *, const char *, const char *> refused[] = {
        {"addTable", "7-9", "Add a range"},
        {"addRange", "7", "first and the last"},
        {"addRange", "3-5", "Table 3 is in the list already"},
        {"addRange", "9-7", "smaller number to the larger"},
        {"addTable", "x", "not a table number"}};
    for (const auto &[button, typed, why] : refused) {
        s.type("newTables", typed);
        s.click(button);
        QVERIFY2(s.text("tablesRefusal").contains(why), qPrintable(s.text("tablesRefusal")));
        QCOMPARE(listed(), QString("1,2,3"));
    }
    s.type("newTables", "10");
    s.click("addTable");
    s.type("newTables", "20-22");
    s.click("addRange");
    QCOMPARE(listed(), QString("1,2,3,10,20,21,22"));
    QVERIFY(s.text("tablesRefusal").isEmpty());

    // Removing row 0 takes out 1 and leaves 2,3,10,20,21,22.
    list->setCurrentRow(0);
    s.click("removeTable");
    // Two moves up carry 20 from row 3 to row 1: 2,3,20,10 and then 2,20,3,10.
    list->setCurrentRow(3); // 20
    s.click("moveUp");
    s.click("moveUp");
    list->setCurrentRow(0); // 2
    // Down and then Up bring 2 back to the top, so the selection follows the moved row. The last
    // Up at row 0 changes nothing.
    s.click("moveDown");
    s.click("moveUp");
    s.click("moveUp"); // stays first
    QCOMPARE(listed(), QString("2,20,3,10,21,22"));

    QList<qint64> stored;
    QVERIFY(readTableNumbers(s.f.data.store(), &stored, &error));
    QCOMPARE(stored, (QList<qint64>{1, 2, 3})); // nothing stored before Save
    s.click("saveTables");
    QVERIFY(readTableNumbers(s.f.data.store(), &stored, &error));
    // The order is stored as the list shows it, not sorted by number.
    QCOMPARE(stored, (QList<qint64>{2, 20, 3, 10, 21, 22}));
}

void TestSetupWindow::tablesSaveTheStoreRefuses()
{
    SetupFixture s;
    QVERIFY(s.open());
    // A trigger on inserts into REST_TABLE makes the tables Save fail inside the store.
    s.f.data.addRefusal(Database::Table, "fail", "BEFORE INSERT", "REST_TABLE", "disk full");
    s.type("newTables", "1-4");
    s.click("addRange");
    s.click("saveTables");
    QCOMPARE(s.f.dialogs.messages().size(), 1);
    QCOMPARE(s.f.dialogs.messages()[0].icon, MessageIcon::Critical);
    // After one critical message the four tables added from 1-4 remain in the list, ready to save
    // again.
    QCOMPARE(s.find<QListWidget>("tables")->count(), 4);
}

void TestSetupWindow::printerChoiceAndSample()
{
    SetupFixture s;
    QVERIFY(s.open());
    auto *paper = s.find<QComboBox>("paper");
    paper->setCurrentIndex(paper->findText("80 mm roll"));
    s.click("savePrinting");
    // The paper is stored in this PC's settings, not in the store.
    QCOMPARE(readBillPrinter(s.f.settings).paper, BillPaper::Roll80);

    // The sample starts from the chosen paper and prints the store's header.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sample.pdf");
    QSizeF started;
    s.f.dialogs.answerPrinter(true, [&](QPrinter *printer) {
        // Read before the callback changes anything, so it is the page size the print started
        // with. The 80 mm roll shows up as a width of 80.
        started = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    });
    s.click("printSample");
    QCOMPARE(qRound(started.width()), 80);
    QVERIFY(s.f.dialogs.messages().isEmpty());

    // The bill screen's Print starts with it too.
    s.f.flow->start();
    s.f.flow->setStartPanel(false);
    s.f.flow->fire(Transition::LoginSucceeded);
    s.f.flow->fire(Transition::BillChosen);
    QSizeF billStarted;
    s.f.dialogs.answerPrinter(true, [&](QPrinter *printer) {
        billStarted = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath("bill.pdf"));
    });
    auto *print = s.f.find<QPushButton>(ScreenId::Form4, "Command17");
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(qRound(billStarted.width()), 80);
    // The page-width checks have already passed, and only reading the header text needs a PDF
    // reader.
    if (!canReadPdf())
        QSKIP("no PDF reader here");
    const QString printed = pdfPages(pdf).join('\n');
    QVERIFY2(printed.contains("Hotel Velmora"), qPrintable(printed));
}

void TestSetupWindow::chosenPaperIsWhatPrints_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QSize>("millimetres");
    QTest::addColumn<QString>("layout"); // a text only that layout prints
    QTest::newRow("58 mm roll") << "58 mm roll" << QSize(58, 297) << "x 2";
    QTest::newRow("80 mm roll") << "80 mm roll" << QSize(80, 297) << "x 2";
    QTest::newRow("A4") << "A4" << QSize(210, 297) << "Item No";
}

// The printer dialog puts the file printer on its own default paper (US Letter where the locale
// says so); the sample and the bill screen's Print still come out on the paper chosen here.
void TestSetupWindow::chosenPaperIsWhatPrints()
{
    QFETCH(QString, paper);
    QFETCH(QSize, millimetres);
    QFETCH(QString, layout);
    if (!canReadPdf())
        QSKIP("no PDF reader here");
    SetupFixture s;
    QVERIFY(s.open());
    auto *papers = s.find<QComboBox>("paper");
    papers->setCurrentIndex(papers->findText(paper));
    s.click("savePrinting");

    QTemporaryDir dir;
    // Builds a printer callback that writes to the given PDF and sets Letter, acting like a dialog
    // that switched to its own default paper.
    auto toFileOnLetter = [](const QString &pdf) {
        return [pdf](QPrinter *printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            printer->setPageSize(QPageSize(QPageSize::Letter));
        };
    };
    const QString sample = dir.filePath("sample.pdf");
    s.f.dialogs.answerPrinter(true, toFileOnLetter(sample));
    s.click("printSample");
    QVERIFY(s.f.dialogs.messages().isEmpty());
    // The page must still have the size of the chosen paper, for example 80 by 297 mm for the 80
    // mm roll, despite Letter being set.
    QCOMPARE(pdfPageMillimetres(sample), millimetres);
    const QString printed = pdfPages(sample).join('\n');
    QVERIFY2(printed.contains("SAMPLE - not a bill"), qPrintable(printed));
    QVERIFY2(printed.contains(layout), qPrintable(printed));

    s.f.flow->start();
    s.f.flow->setStartPanel(false);
    s.f.flow->fire(Transition::LoginSucceeded);
    s.f.flow->fire(Transition::BillChosen);
    const QString bill = dir.filePath("bill.pdf");
    s.f.dialogs.answerPrinter(true, toFileOnLetter(bill));
    QTest::mouseClick(s.f.find<QPushButton>(ScreenId::Form4, "Command17"), Qt::LeftButton);
    QCOMPARE(pdfPageMillimetres(bill), millimetres);
    // The bill screen's output has the chosen size but not the sample's marking.
    QVERIFY(!pdfPages(bill).join('\n').contains("SAMPLE"));
}

void TestSetupWindow::passwordChangeOpensTheReports()
{
    SetupFixture s;
    QVERIFY(s.open());
    s.type("currentPassword", kDefaultPassword);
    s.type("newPassword", "Tandoor*7");
    s.type("newPasswordAgain", "Tandoor*7");
    s.click("changePassword");
    QVERIFY2(s.text("passwordRefusal").isEmpty(), qPrintable(s.text("passwordRefusal")));
    QVERIFY(s.find("defaultPasswordNote")->isHidden());
    // The new-password box stays masked.
    QCOMPARE(s.find<QLineEdit>("newPassword")->echoMode(), QLineEdit::Password);

    // The reports gate of the main menu takes the new password and no longer the old one.
    s.f.flow->start();
    s.f.flow->setStartPanel(false);
    s.f.flow->fire(Transition::LoginSucceeded);
    // The old password is queued first and the new one second, for the two clicks below in that
    // order.
    s.f.dialogs.answerInput(kDefaultPassword);
    s.f.dialogs.answerInput(QString("Tandoor*7"));
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(s.f.find<QPushButton>(ScreenId::Form5, "Command6"), Qt::LeftButton);
        // Each click is settled before the next, so the first answer is judged and told before the
        // second prompt.
        FlowFixture::settle();
    }
    const QList<ShownBox> told = s.f.dialogs.messages();
    QCOMPARE(told.size(), 2);
    QVERIFY(told[0].text.startsWith("Authentication Failed"));
    QVERIFY(told[1].text.startsWith("Authentication Complated"));
    // Only the second try, with the new password, gets through, and the reports screen is in front
    // afterwards.
    QCOMPARE(s.f.flow->front(), ScreenId::Form9);
}

void TestSetupWindow::passwordRefusals_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("refusal");
    // Differs from the current password only in the case of its last letter, so the current
    // password is checked case-sensitively.
    QTest::newRow("wrong current") << "Gr33nT1P"
                                   << "Tandoor*7"
                                   << "Tandoor*7"
                                   << "current password is not right";
    // Blanks alone are refused the same way as an empty password.
    QTest::newRow("blanks") << kDefaultPassword << "   "
                            << "   "
                            << "empty or blanks only";
    QTest::newRow("empty") << kDefaultPassword << ""
                           << ""
                           << "empty or blanks only";
    QTest::newRow("differ") << kDefaultPassword << "Tandoor*7"
                            << "tandoor*7"
                            << "not the same";
}

void TestSetupWindow::passwordRefusals()
{
    QFETCH(QString, current);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, refusal);
    SetupFixture s;
    QVERIFY(s.open());
    s.type("currentPassword", current);
    s.type("newPassword", first);
    s.type("newPasswordAgain", second);
    s.click("changePassword");
    QVERIFY2(s.text("passwordRefusal").contains(refusal), qPrintable(s.text("passwordRefusal")));
    QVERIFY(s.f.dialogs.messages().isEmpty());
    bool isDefault = false;
    QString error;
    // After a refusal the store still holds the default password.
    QVERIFY(AdminPassword(s.f.data.store()).isDefault(&isDefault, &error));
    QVERIFY(isDefault);
    QCOMPARE(s.find<QLineEdit>("newPassword")->text(), first); // kept to put right
}

void TestSetupWindow::backupRestoreAndExport()
{
    SetupFixture s;
    QString error;
    // Tables 5 and 6 are stored before the backup so that the restore later has something to bring
    // back.
    QVERIFY(replaceTableNumbers(s.f.data.store(), {5, 6}, &error));
    QVERIFY(s.open());
    QTemporaryDir dir;
    const QString file = dir.filePath("now.kovrano-backup");
    s.f.dialogs.answerSaveFile(file);
    // Index 4 is the data page, where the backup, restore and export buttons are.
    s.window->pages()->setCurrentIndex(4);
    s.click("backUpNow");
    // The keyboard is at Cancel while the work runs, and back at the button when it ends.
    QCOMPARE(s.window->focusWidget(), s.find<QPushButton>("cancelWork"));
    QVERIFY(s.workEnds());
    QCOMPARE(s.window->focusWidget(), s.find<QPushButton>("backUpNow"));
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(s.f.dialogs.messages().isEmpty());

    // Restore names what it replaces; No leaves the store as it is, Yes puts the backup back.
    QVERIFY(replaceTableNumbers(s.f.data.store(), {9}, &error));
    s.f.dialogs.answerOpenFile(file);
    s.click("restore");
    const ShownBox question = s.f.dialogs.shown().last();
    QCOMPARE(question.kind, ShownBox::Question);
    // The count is the store's own: one table now, where the backup has two.
    QVERIFY2(question.text.contains("holds 1 row of"), qPrintable(question.text));
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(file)), qPrintable(question.text));
    // No answer to the question was queued for this first try, and the work has not started, so
    // the store is left alone.
    QVERIFY(!s.find<StoreWork>("work")->busy());
    s.f.dialogs.answerOpenFile(file);
    s.f.dialogs.answerQuestion(true);
    s.click("restore");
    QVERIFY(s.workEnds());
    QVERIFY2(s.f.dialogs.messages().isEmpty(), qPrintable(s.f.dialogs.messages().value(0).text));
    QList<qint64> tables;
    QVERIFY(readTableNumbers(s.f.data.store(), &tables, &error));
    QCOMPARE(tables, (QList<qint64>{5, 6}));
    // The tables page already shows the two restored tables without being opened again.
    QCOMPARE(s.find<QListWidget>("tables")->count(), 2); // the pages show the restored store

    s.f.dialogs.answerFolder(dir.filePath("csv"));
    s.click("exportCsv");
    QVERIFY(s.workEnds());
    // The export writes one CSV file per table, named after the table, into the chosen folder.
    QVERIFY(QFileInfo::exists(dir.filePath("csv/REST_TABLE.csv")));
}

void TestSetupWindow::folderDialogsStartOnAFolderThatIsThere()
{
    // A home without a Documents folder, as a new PC's often is.
    QTemporaryDir home;
    // Both variables are saved so the guard can put them back. A null value means XDG_CONFIG_HOME
    // was not set and must be unset again.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    // The guard runs on every exit, including the early return of a failed QVERIFY, so later tests
    // get the real home back.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    SetupFixture s;
    QVERIFY(s.open());
    // No folder answer is queued here, so only the dialog's start folder is recorded.
    s.click("exportCsv");
    // A folder that does not exist yet is typed into the box.
    s.type("backupFolder", QDir::toNativeSeparators(home.filePath("usb/kovrano")));
    s.click("chooseBackupFolder");
    // Both dialogs start at the home folder, which does exist, rather than at a missing Documents
    // folder or the typed path.
    QCOMPARE(s.f.dialogs.folderStarts(), QStringList(2, QDir::toNativeSeparators(home.path())));
}

// Assistive technology reads every text box of every page by its caption, boxes in a row with
// their buttons too.
void TestSetupWindow::everyTextBoxIsNamed()
{
    SetupFixture s;
    QVERIFY(s.open());
    int boxes = 0;
    for (QLineEdit *box : s.window->findChildren<QLineEdit *>()) {
        // Line edits inside spin boxes and combo boxes are skipped, since these are reached
        // through their owning control.
        if (qobject_cast<QAbstractSpinBox *>(box->parentWidget()) ||
            qobject_cast<QComboBox *>(box->parentWidget()))
            continue;
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(box);
        QVERIFY(spoken);
        QVERIFY2(!spoken->text(QAccessible::Name).isEmpty(), qPrintable(box->objectName()));
        ++boxes;
    }
    // At least ten boxes must be checked, so the test cannot pass by finding none.
    QVERIFY(boxes >= 10);
    QCOMPARE(QAccessible::queryAccessibleInterface(s.find<QLineEdit>("backupFolder"))
                 ->text(QAccessible::Name),
             QStringLiteral("Folder:"));
}

void TestSetupWindow::backupAndExportCancelled_data()
{
    QTest::addColumn<QString>("button");
    // The rows press Cancel at the first step and near the end, so both early and late cancelling
    // are covered.
    QTest::addColumn<int>("at"); // the step (of 1000) at which Cancel is pressed
    QTest::newRow("backup, copying") << "backUpNow" << 1;
    QTest::newRow("backup, writing the file") << "backUpNow" << 600;
    QTest::newRow("CSV, writing") << "exportCsv" << 1;
    QTest::newRow("CSV, every row written") << "exportCsv" << 990;
}

// Cancel stops a backup or a CSV export in the middle and leaves no file and no folder.
void TestSetupWindow::backupAndExportCancelled()
{
    QFETCH(QString, button);
    QFETCH(int, at);
    SetupFixture s;
    QString error;
    QVERIFY(replaceTableNumbers(s.f.data.store(), {5, 6}, &error));
    QVERIFY(s.open());
    QTemporaryDir dir;
    if (button == "backUpNow")
        s.f.dialogs.answerSaveFile(dir.filePath("now.kovrano-backup"));
    else
        s.f.dialogs.answerFolder(dir.filePath("csv"));
    // The flag stays false unless the watcher pressed Cancel. When true, it shows Cancel was
    // pressed while it was enabled and shown.
    bool enabled = false;
    s.cancelAtStep(at, &enabled);
    s.click(button);
    QVERIFY(s.workEnds());
    QVERIFY(enabled);
    QCOMPARE(s.text("said"), QString("Cancelled: nothing was written."));
    QVERIFY(s.f.dialogs.messages().isEmpty());
    // Hidden entries are listed too, so no partial file, temporary file or half-made folder can
    // remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // Once the work ends, the button that started it can be pressed again.
    QVERIFY(s.find<QPushButton>(button)->isEnabled());
}

void TestSetupWindow::restoreCancelled_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("checking the backup") << 1 << true;
    QTest::newRow("taking out the copies") << 2 << true;
    // The steps are counted one by one here. From step 3 on, Cancel is taken away and the restore
    // runs to its end.
    QTest::newRow("about to replace the store") << 3 << false;
}

// Restore's Cancel leaves the store as it was; once the store is about to be replaced, Cancel
// is taken away and the restore goes to its end.
void TestSetupWindow::restoreCancelled()
{
    QFETCH(int, at);
    QFETCH(bool, cancellable);
    SetupFixture s;
    QString error;
    QVERIFY(replaceTableNumbers(s.f.data.store(), {5, 6}, &error));
    QTemporaryDir dir;
    const QString file = dir.filePath("before.kovrano-backup");
    // The backup holds tables 5 and 6, and the store is then changed to table 9, so the final
    // tables show which store won.
    QVERIFY(backupStore(s.f.data.store(), file, &error) == StoreCopyResult::Done);
    QVERIFY(replaceTableNumbers(s.f.data.store(), {9}, &error));
    QVERIFY(s.open());

    s.f.dialogs.answerOpenFile(file);
    s.f.dialogs.answerQuestion(true);
    bool enabled = false;
    s.cancelAtStep(at, &enabled);
    s.click("restore");
    QVERIFY(s.workEnds());
    // Cancel is expected to be pressable at steps 1 and 2 but not at step 3.
    QCOMPARE(enabled, cancellable);
    QVERIFY2(s.f.dialogs.messages().isEmpty(), qPrintable(s.f.dialogs.messages().value(0).text));
    QList<qint64> tables;
    QVERIFY(readTableNumbers(s.f.data.store(), &tables, &error));
    // A cancelled restore leaves table 9 and says so. A restore past the last cancellable step
    // brings back 5 and 6.
    if (cancellable) {
        QCOMPARE(s.text("said"), QString("Cancelled: the store is as it was."));
        QCOMPARE(tables, QList<qint64>{9});
    } else {
        QVERIFY2(s.text("said").contains("was restored"), qPrintable(s.text("said")));
        QCOMPARE(tables, (QList<qint64>{5, 6}));
    }
}

// Creates the application object the widgets need and runs every slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSetupWindow)
#include "tst_setupwindow.moc"
