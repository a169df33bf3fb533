// The real message box: at least as wide as its title needs, so the window manager never cuts
// the title short. A folder dialog starts on a folder that is there.

#include "core/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxIsAsWideAsItsTitle_data();
    void messageBoxIsAsWideAsItsTitle();
    void folderDialogStartsOnAFolderThatIsThere_data();
    void folderDialogStartsOnAFolderThatIsThere();
};

void TestDialogs::messageBoxIsAsWideAsItsTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // The leading blank is part of the text, and the box must show the text exactly as it was
    // given.
    QTest::newRow("login granted") << " Login Successful."
                                   << "Permission Granted";
    QTest::newRow("login refused") << "Login Failed Please Try Again....!"
                                   << "Incorrect Username Or Password";
    // An empty title means the box is expected to use applicationTitle() as its title.
    QTest::newRow("application title") << "Authentication Complated..... Permission Granted"
                                       << "";
    QTest::newRow("long title") << "Saved."
                                << "A title far longer than the one line of text under it";
}

void TestDialogs::messageBoxIsAsWideAsItsTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);

    // The title the box is expected to show, with an empty title replaced by applicationTitle().
    const QString shown = title.isEmpty() ? applicationTitle() : title;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The title in bold, with room for the window's icon and its three buttons.
    QVERIFY(widthForTitle(shown) >= QFontMetrics(bold).horizontalAdvance(shown) + 100);

    // The same title argument is passed, empty or not, so the box itself must put in the
    // application title.
    std::unique_ptr<QMessageBox> box =
        QtDialogs::messageBox(nullptr, text, title, MessageIcon::Information);
    QCOMPARE(box->windowTitle(), shown);
    QCOMPARE(box->text(), text);
    box->show();
    // Processing events lets the show and any resize take effect before the width is read.
    QCoreApplication::processEvents();
    QVERIFY2(box->width() >= widthForTitle(shown),
             qPrintable(QString("%1 < %2").arg(box->width()).arg(widthForTitle(shown))));
    box->hide();
}

void TestDialogs::folderDialogStartsOnAFolderThatIsThere_data()
{
    // "T" stands for the temporary folder's path and "HOME" for the home folder; place() turns
    // both into native paths.
    QTest::addColumn<QString>("start"); // under the temporary folder T
    QTest::addColumn<QString>("startsOn");
    QTest::newRow("there") << "T/backups"
                           << "T/backups";
    QTest::newRow("not there") << "T/Documents"
                               << "T";
    QTest::newRow("two levels not there") << "T/usb/kovrano"
                                          << "T";
    // notes.txt is a file, so no folder can lie below it, and the start falls back to T.
    QTest::newRow("below a file") << "T/notes.txt/more"
                                  << "T";
    // An empty or relative start gives the home folder.
    QTest::newRow("empty") << ""
                           << "HOME";
    QTest::newRow("relative") << "Documents"
                              << "HOME";
}

void TestDialogs::folderDialogStartsOnAFolderThatIsThere()
{
    QFETCH(QString, start);
    QFETCH(QString, startsOn);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("backups"));
    QFile file(dir.filePath("notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const auto place = [&dir](const QString &path) {
        if (path == "HOME")
            return QDir::toNativeSeparators(QDir::homePath());
        // mid(1) drops the T, so "T/backups" becomes the temporary path followed by "/backups".
        return QDir::toNativeSeparators(dir.path() + path.mid(1));
    };
    // Only starts beginning with T are expanded; "" and "Documents" are passed as they are.
    const QString given = start.startsWith('T') ? place(start) : start;
    // Both sides use native separators, so existingFolder is expected to return native separators
    // too.
    QCOMPARE(existingFolder(given), place(startsOn));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
