// The digits-only and letters-only filters on a real line edit, driven by simulated keys.

#include "core/keystrokefilter.h"

#include "scripteddialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace kovrano;
using kovrano::test::ScriptedDialogs;

// KeyRule is a column type in several data functions and is read back with QFETCH.
Q_DECLARE_METATYPE(KeyRule)

namespace {

// The exact texts the refusal box must show for the digit rules and for the letters rule.
const QString Digits = QStringLiteral("Enter Numbers Only 0 To 9");
const QString Letters = QStringLiteral("Enter Alphabets Only");

// The message a refusal under the given rule should show: PhoneNumber's is taken from
// refusalMessage itself, LettersOnly gets the letters text, and every other rule,
// DigitsAndOnePoint included, gets the digits text.
QString messageOf(KeyRule rule)
{
    if (rule == KeyRule::PhoneNumber)
        return refusalMessage(rule);
    return rule == KeyRule::LettersOnly ? Letters : Digits;
}

} // namespace

class TestKeystrokeFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void codesThatPass_data();
    void codesThatPass();
    void messages();
    void characterCode_data();
    void characterCode();
    void typing_data();
    void typing();
    void letterDroppedBeforeMessage();
    void accentedLetterRefused();
    void keys_data();
    void keys();
    void pasteKeysPasteNothing_data();
    void pasteKeysPasteNothing();
    void keyEventWithSeveralCharacters_data();
    void keyEventWithSeveralCharacters();
    void inputMethodText_data();
    void inputMethodText();
    void noPastingByMouse();

private:
    QLineEdit *filteredBox(KeyRule rule, const QString &text = QString());

    // m_dialogs records message boxes instead of showing them, and the filter is attached with it,
    // so it must outlive m_box.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QLineEdit> m_box;
};

void TestKeystrokeFilter::init()
{
    // A fresh recorder for every test function and every data row, so message counts always start
    // at 0.
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestKeystrokeFilter::cleanup()
{
    // The box goes first because the filter attached to it uses m_dialogs.
    m_box.reset();
    m_dialogs.reset();
}

QLineEdit *TestKeystrokeFilter::filteredBox(KeyRule rule, const QString &text)
{
    // Any previous box is destroyed here, so each call gives a new box with its own filter.
    m_box = std::make_unique<QLineEdit>(text);
    KeystrokeFilter::attach(m_box.get(), rule, *m_dialogs);
    // The cursor is put at the end, so typed keys are added after the text already there.
    m_box->setCursorPosition(int(text.size()));
    return m_box.get();
}

void TestKeystrokeFilter::codesThatPass_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("letters");

    const struct
    {
        int code;
        bool digits;
        bool letters;
    } table[] = {{0, false, false},   {1, false, false},   {8, true, true},     {13, false, false},
                 {22, false, false},  {31, false, false},  {32, true, true},    {47, false, false},
                 {48, true, false},   {57, true, false},   {58, false, false},  {64, false, false},
                 {65, false, true},   {90, false, true},   {91, false, false},  {96, false, false},
                 {97, false, true},   {122, false, true},  {123, false, false}, {127, false, false},
                 {128, false, false}, {233, false, false}, {-1, false, false}};
    // Each row is named after its code, for example "48".
    for (const auto &row : table)
        QTest::addRow("%d", row.code) << row.code << row.digits << row.letters;
}

void TestKeystrokeFilter::codesThatPass()
{
    QFETCH(int, code);
    QFETCH(bool, digits);
    QFETCH(bool, letters);
    QCOMPARE(keyPasses(KeyRule::DigitsOnly, code), digits);
    QCOMPARE(keyPasses(KeyRule::LettersOnly, code), letters);
}

void TestKeystrokeFilter::messages()
{
    QCOMPARE(refusalMessage(KeyRule::DigitsOnly), Digits);
    QCOMPARE(refusalMessage(KeyRule::LettersOnly), Letters);
}

// Key events as different platforms deliver them: some put the control character in the text,
// some only the letter, some nothing at all.
void TestKeystrokeFilter::characterCode_data()
{
    // code is the number the filter judges. A printable key gives its character, Ctrl with a
    // letter gives the control code whether or not the text holds it (Ctrl+V is 22), and
    // Backspace, Return and Escape give 8, 13 and 27; keys that type nothing give −1.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

    QTest::newRow("digit") << int(Qt::Key_5) << none << "5" << 53;
    QTest::newRow("keypad digit") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "5" << 53;
    QTest::newRow("small letter") << int(Qt::Key_A) << none << "a" << 97;
    QTest::newRow("capital letter") << int(Qt::Key_A) << shift << "A" << 65;
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << 32;
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << none << QString(QChar(0xE9)) << 233;
    QTest::newRow("backspace with text") << int(Qt::Key_Backspace) << none << "\b" << 8;
    QTest::newRow("backspace without text") << int(Qt::Key_Backspace) << none << "" << 8;
    // Ctrl+Backspace gives 127, so it is treated differently from a plain Backspace, which gives
    // 8.
    QTest::newRow("ctrl+backspace") << int(Qt::Key_Backspace) << ctrl << "\x7f" << 127;
    QTest::newRow("ctrl+backspace without text") << int(Qt::Key_Backspace) << ctrl << "" << 127;
    QTest::newRow("return without text") << int(Qt::Key_Return) << none << "" << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "\r" << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << 27;
    QTest::newRow("ctrl+v with control text") << int(Qt::Key_V) << ctrl << "\x16" << 22;
    QTest::newRow("ctrl+v with letter text") << int(Qt::Key_V) << ctrl << "v" << 22;
    QTest::newRow("ctrl+v without text") << int(Qt::Key_V) << ctrl << "" << 22;
    // Ctrl+Shift+A gives 1 from the key, though its text is "A".
    QTest::newRow("ctrl+shift+a") << int(Qt::Key_A) << (ctrl | shift) << "A" << 1;
    QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "" << 26;
    QTest::newRow("ctrl+[") << int(Qt::Key_BracketLeft) << ctrl << "" << 27;
    QTest::newRow("ctrl+_") << int(Qt::Key_Underscore) << (ctrl | shift) << "" << 31;
    // Shift+Insert gives 22, the same code as Ctrl+V, so both paste keys are judged alike.
    QTest::newRow("shift+insert pastes") << int(Qt::Key_Insert) << shift << "" << 22;
    // With Ctrl and Alt together, as AltGr arrives, the text wins: "@" gives 64, not a control
    // code.
    QTest::newRow("altgr letter types its text")
        << int(Qt::Key_Q) << (ctrl | Qt::AltModifier) << "@" << 64;
    QTest::newRow("alt+letter types its text")
        << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::AltModifier) << "a" << 97;

    // Delete gives −1 even with DEL as its text, while Ctrl+Backspace with the same text gives
    // 127.
    QTest::newRow("delete with DEL text") << int(Qt::Key_Delete) << none << "\x7f" << -1;
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << -1;
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << shift << "" << -1;
    QTest::newRow("left") << int(Qt::Key_Left) << none << "" << -1;
    QTest::newRow("home") << int(Qt::Key_Home) << none << "" << -1;
    QTest::newRow("end") << int(Qt::Key_End) << none << "" << -1;
    QTest::newRow("f5") << int(Qt::Key_F5) << none << "" << -1;
    QTest::newRow("bare shift") << int(Qt::Key_Shift) << shift << "" << -1;
    // Ctrl+Insert copies and gives −1, so copying never counts as a character.
    QTest::newRow("ctrl+insert copies") << int(Qt::Key_Insert) << ctrl << "" << -1;
}

void TestKeystrokeFilter::characterCode()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, code);
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCOMPARE(KeystrokeFilter::characterCode(event), code);
}

// refusals is the number of message boxes, one for each refused character: "-3.5" under DigitsOnly
// refuses '-' and '.', leaving "35" and 2 boxes.
void TestKeystrokeFilter::typing_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refusals");

    QTest::newRow("letter in a number") << KeyRule::DigitsOnly << "12a5"
                                        << "125" << 1;
    QTest::newRow("all digits") << KeyRule::DigitsOnly << "0123456789"
                                << "0123456789" << 0;
    // The blank passes in a number because code 32 passes under DigitsOnly.
    QTest::newRow("space in a number") << KeyRule::DigitsOnly << "1 2"
                                       << "1 2" << 0;
    QTest::newRow("decimal point and sign") << KeyRule::DigitsOnly << "-3.5"
                                            << "35" << 2;
    QTest::newRow("price with a point") << KeyRule::DigitsAndOnePoint << "85.5"
                                        << "85.5" << 0;
    // In "-1.2.5" the sign and the second point are refused and the first point kept, giving
    // "1.25".
    QTest::newRow("price, second point and sign") << KeyRule::DigitsAndOnePoint << "-1.2.5"
                                                  << "1.25" << 2;
    QTest::newRow("price, letter and comma") << KeyRule::DigitsAndOnePoint << "9,5x"
                                             << "95" << 2;
    QTest::newRow("landline with its hyphen") << KeyRule::PhoneNumber << "029-41234567"
                                              << "029-41234567" << 0;
    // In "+91 98x" the '+' and the 'x' are refused, while the blank and the digits are kept.
    QTest::newRow("phone, letters and a plus") << KeyRule::PhoneNumber << "+91 98x"
                                               << "91 98" << 2;
    QTest::newRow("name with blank") << KeyRule::LettersOnly << "Ravi Kumar"
                                     << "Ravi Kumar" << 0;
    QTest::newRow("Z and z") << KeyRule::LettersOnly << "Zz"
                             << "Zz" << 0;
    // '[' and ']' are 91 and 93, just past 'Z', so both are refused.
    QTest::newRow("brackets") << KeyRule::LettersOnly << "[a]"
                              << "a" << 2;
    QTest::newRow("digit in an address") << KeyRule::LettersOnly << "Main 5"
                                         << "Main " << 1;
    // '`' is 96 and '{' is 123, the codes just outside 'a' to 'z'.
    QTest::newRow("backquote and brace") << KeyRule::LettersOnly << "`x{"
                                         << "x" << 2;
}

void TestKeystrokeFilter::typing()
{
    QFETCH(KeyRule, rule);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, refusals);

    QLineEdit *box = filteredBox(rule);
    // keyClicks sends one key press for each character, so each one is filtered separately.
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), text);
    const QList<kovrano::test::ShownBox> shown = m_dialogs->messages();
    QCOMPARE(shown.size(), refusals);
    // Each refusal shows the rule's message with the Critical icon under the title Kovrano.
    for (const auto &message : shown) {
        QCOMPARE(message.text, messageOf(rule));
        QCOMPARE(message.icon, MessageIcon::Critical);
        QCOMPARE(message.shownTitle(), QStringLiteral("Kovrano"));
    }
}

void TestKeystrokeFilter::letterDroppedBeforeMessage()
{
    QLineEdit *box = filteredBox(KeyRule::DigitsOnly);
    QString textWhileShown;
    // The callback runs while the message is being shown, so it records the box's text at that
    // moment.
    m_dialogs->onMessage([&](const kovrano::test::ShownBox &) { textWhileShown = box->text(); });
    QTest::keyClicks(box, QStringLiteral("12a"));
    // "12" shows the refused 'a' had already been dropped when the message was shown.
    QCOMPARE(textWhileShown, QStringLiteral("12"));
}

// Codes above 127 are refused even where they are letters.
void TestKeystrokeFilter::accentedLetterRefused()
{
    QLineEdit *box = filteredBox(KeyRule::LettersOnly, QStringLiteral("caf"));
    // The key is sent with é (233) as its text, so the filter judges a code above 127.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Eacute, QString(QChar(0xE9)), Qt::NoModifier);
    QCOMPARE(box->text(), QStringLiteral("caf"));
    QCOMPARE(m_dialogs->messages().size(), 1);
    QCOMPARE(m_dialogs->messages().constFirst().text, Letters);
}

void TestKeystrokeFilter::keys_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refusals");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // The box starts with "123", the cursor at its end.
    QTest::newRow("backspace deletes, digits")
        << KeyRule::DigitsOnly << int(Qt::Key_Backspace) << none << "12" << 0;
    // Backspace passes under LettersOnly as well, because 8 passes under both rules and the digits
    // already in the box are not checked.
    QTest::newRow("backspace deletes, letters")
        << KeyRule::LettersOnly << int(Qt::Key_Backspace) << none << "12" << 0;
    // Ctrl+Backspace is 127 and is refused, so nothing is deleted.
    QTest::newRow("ctrl+backspace refused, digits")
        << KeyRule::DigitsOnly << int(Qt::Key_Backspace)
        << Qt::KeyboardModifiers(Qt::ControlModifier) << "123" << 1;
    QTest::newRow("return refused")
        << KeyRule::DigitsOnly << int(Qt::Key_Return) << none << "123" << 1;
    QTest::newRow("enter refused") << KeyRule::LettersOnly << int(Qt::Key_Enter)
                                   << Qt::KeyboardModifiers(Qt::KeypadModifier) << "123" << 1;
    QTest::newRow("escape refused")
        << KeyRule::DigitsOnly << int(Qt::Key_Escape) << none << "123" << 1;
    // Ctrl+A is code 1 and is refused, so the text is not selected.
    QTest::newRow("ctrl+a refused, nothing selected")
        << KeyRule::DigitsOnly << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << "123" << 1;
    QTest::newRow("home passes untouched")
        << KeyRule::DigitsOnly << int(Qt::Key_Home) << none << "123" << 0;
    QTest::newRow("left passes untouched")
        << KeyRule::LettersOnly << int(Qt::Key_Left) << none << "123" << 0;
    QTest::newRow("f2 passes untouched")
        << KeyRule::DigitsOnly << int(Qt::Key_F2) << none << "123" << 0;
    // Tab gives −1 and goes through untouched, so the box keeps its text and no message is shown.
    QTest::newRow("tab is left to focus")
        << KeyRule::DigitsOnly << int(Qt::Key_Tab) << none << "123" << 0;
}

void TestKeystrokeFilter::keys()
{
    QFETCH(KeyRule, rule);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, refusals);

    QLineEdit *box = filteredBox(rule, QStringLiteral("123"));
    QTest::keyClick(box, Qt::Key(key), modifiers);
    QCOMPARE(box->text(), text);
    QCOMPARE(m_dialogs->messages().size(), refusals);
    if (refusals > 0)
        QCOMPARE(m_dialogs->messages().constFirst().text, messageOf(rule));

    // Ctrl+A must not have selected the text for the next digit to replace.
    QTest::keyClick(box, Qt::Key_4);
    // Only DigitsOnly lets the '4' in, and after Home the cursor is at the start, so there '4'
    // would not end up after the text.
    if (rule == KeyRule::DigitsOnly && key != Qt::Key_Home)
        QCOMPARE(box->text(), text + QStringLiteral("4"));
}

void TestKeystrokeFilter::pasteKeysPasteNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("ctrl+v") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("shift+insert") << int(Qt::Key_Insert)
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestKeystrokeFilter::pasteKeysPasteNothing()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // The clipboard holds digits that DigitsOnly would let through, so an unchanged box shows that
    // the paste key itself was refused.
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    // The same key pastes into a box without a filter, so the clipboard is really there.
    QLineEdit plain;
    QTest::keyClick(&plain, Qt::Key(key), modifiers);
    QCOMPARE(plain.text(), QStringLiteral("999"));

    QLineEdit *box = filteredBox(KeyRule::DigitsOnly, QStringLiteral("12"));
    QTest::keyClick(box, Qt::Key(key), modifiers);
    QCOMPARE(box->text(), QStringLiteral("12"));
    // The paste key is refused with exactly one message, and no text from the clipboard reaches
    // the box.
    QCOMPARE(m_dialogs->messages().size(), 1);
    QCOMPARE(m_dialogs->messages().constFirst().text, Digits);
    QCOMPARE(m_dialogs->messages().constFirst().icon, MessageIcon::Critical);
}

void TestKeystrokeFilter::keyEventWithSeveralCharacters_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refusals");

    // The box starts with "12"; an event passes only when all of its characters pass.
    QTest::newRow("digits pass") << KeyRule::DigitsOnly << int(Qt::Key_4) << "45"
                                 << "1245" << 0;
    // One refused character drops the whole event, the good '4' with it, and shows a single
    // message.
    QTest::newRow("a letter after a digit") << KeyRule::DigitsOnly << int(Qt::Key_4) << "4x"
                                            << "12" << 1;
    QTest::newRow("letters pass") << KeyRule::LettersOnly << int(Qt::Key_A) << "ab c"
                                  << "12ab c" << 0;
    QTest::newRow("a digit after a letter") << KeyRule::LettersOnly << int(Qt::Key_A) << "a1"
                                            << "12" << 1;
    // With an unknown key the filter can only go by the text, and the ';' refuses the whole event.
    QTest::newRow("no key code") << KeyRule::LettersOnly << int(Qt::Key_unknown) << "a;"
                                 << "12" << 1;
}

// One key event that carries several characters is held to the rule character by character.
void TestKeystrokeFilter::keyEventWithSeveralCharacters()
{
    QFETCH(KeyRule, rule);
    QFETCH(int, key);
    QFETCH(QString, sent);
    QFETCH(QString, text);
    QFETCH(int, refusals);

    QLineEdit *box = filteredBox(rule, QStringLiteral("12"));
    // The event carries several characters at once, which keyClicks never sends.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, sent);
    QApplication::sendEvent(box, &event);
    QCOMPARE(box->text(), text);
    QCOMPARE(m_dialogs->messages().size(), refusals);
    if (refusals > 0)
        QCOMPARE(m_dialogs->messages().constFirst().text, messageOf(rule));
}

void TestKeystrokeFilter::inputMethodText_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refusals");

    QTest::newRow("digits pass") << KeyRule::DigitsOnly << "45"
                                 << "1245" << 0;
    QTest::newRow("one letter spoils it") << KeyRule::DigitsOnly << "4x"
                                          << "12" << 1;
    QTest::newRow("composed letter refused")
        << KeyRule::LettersOnly << QString(QChar(0xE9)) << "12" << 1;
}

// Text composed by an input method does not come as key presses, yet is held to the same rule.
void TestKeystrokeFilter::inputMethodText()
{
    QFETCH(KeyRule, rule);
    QFETCH(QString, commit);
    QFETCH(QString, text);
    QFETCH(int, refusals);

    QLineEdit *box = filteredBox(rule, QStringLiteral("12"));
    QInputMethodEvent event;
    // The commit string carries text the way an input method delivers it, outside any key press.
    event.setCommitString(commit);
    QApplication::sendEvent(box, &event);
    QCOMPARE(box->text(), text);
    // A refused commit leaves "12" unchanged and shows one message, just as a refused key event
    // does.
    QCOMPARE(m_dialogs->messages().size(), refusals);
}

void TestKeystrokeFilter::noPastingByMouse()
{
    QLineEdit *box = filteredBox(KeyRule::LettersOnly);
    // With no context menu and no drops accepted, neither a menu's Paste nor a dragged text can
    // put text into the box past the filter.
    QCOMPARE(box->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!box->acceptDrops());
}

QTEST_MAIN(TestKeystrokeFilter)
#include "tst_keystrokefilter.moc"
