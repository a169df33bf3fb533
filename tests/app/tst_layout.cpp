// Every screen of the application on a 1366 x 768 display: every control lies inside the
// screen, every text box is named by its caption label, and every button by its caption.

#include "app/screenflow.h"
#include "app/startpage.h"
#include "core/designsurface.h"
#include "fixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

Q_DECLARE_METATYPE(kovrano::ScreenId)

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void everyControlFitsAndIsNamed_data();
    void everyControlFitsAndIsNamed();
    void screensFitTheWorkspaceTheyHave_data();
    void screensFitTheWorkspaceTheyHave();
};

void TestLayout::everyControlFitsAndIsNamed_data()
{
    QTest::addColumn<ScreenId>("id");
    for (ScreenId id :
         {ScreenId::Form1, ScreenId::Form2, ScreenId::Form3, ScreenId::Form4, ScreenId::Form5,
          ScreenId::Form6, ScreenId::Form7, ScreenId::Form8, ScreenId::Form9})
        QTest::newRow(qPrintable(screenName(id))) << id;
}

void TestLayout::everyControlFitsAndIsNamed()
{
    QFETCH(ScreenId, id);
    FlowFixture f;
    // The room a maximised screen has on a 1366 x 768 display below a title bar.
    const QSize room(1366, 768 - 32);
    std::unique_ptr<Screen> screen(createApplicationScreen(id, f.flow->context()));
    QVERIFY(screen);
    screen->resize(room);
    screen->show();
    QVERIFY(screen->load());
    QCoreApplication::processEvents();

    const QRect inside = screen->rect();
    const QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    QVERIFY(!widgets.isEmpty());
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(screen.get()) || w->objectName().isEmpty() ||
            w->objectName().startsWith("qt_"))
            continue;
        const QRect at(w->mapTo(screen.get(), QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(at), qPrintable(QString("%1 at %2,%3 %4x%5 is outside the screen")
                                                     .arg(w->objectName())
                                                     .arg(at.x())
                                                     .arg(at.y())
                                                     .arg(at.width())
                                                     .arg(at.height())));
        QVERIFY2(at.width() > 0 && at.height() > 0, qPrintable(w->objectName()));
        if (auto *box = qobject_cast<QLineEdit *>(w)) {
            bool named = !box->accessibleName().isEmpty();
            for (QLabel *label : screen->findChildren<QLabel *>())
                named = named || label->buddy() == box;
            QVERIFY2(named, qPrintable(box->objectName() + " has no caption label as its buddy"));
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            QVERIFY2(!button->accessibleName().isEmpty() || !button->text().isEmpty(),
                     qPrintable(button->objectName()));
    }
    // Pictures of the screens for a look by eye: KOVRANO_GRAB_DIR=/tmp/screens
    const QString grabDir = qEnvironmentVariable("KOVRANO_GRAB_DIR");
    if (!grabDir.isEmpty())
        screen->grab().save(grabDir + "/" + screenName(id) + ".png");
    screen->prepareClose();
}

namespace {
// The frame of a screen in the workspace, and the scale its design surface is drawn at.
QMdiSubWindow *frameOf(FlowFixture &f, ScreenId id)
{
    QWidget *screen = f.flow->screen(id);
    return screen ? qobject_cast<QMdiSubWindow *>(screen->parentWidget()) : nullptr;
}
double scaleOf(FlowFixture &f, ScreenId id)
{
    auto *surface = f.flow->screen(id)->findChild<DesignSurface *>();
    return surface ? surface->scale() : 0;
}
} // namespace

void TestLayout::screensFitTheWorkspaceTheyHave_data()
{
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("settled");

    // The window manager settles the start page below its title bar after it is first shown.
    QTest::newRow("settles smaller") << QSize(1366, 768) << QSize(1366, 749);
    QTest::newRow("settles larger") << QSize(1024, 600) << QSize(1366, 749);
    QTest::newRow("smaller than the design") << QSize(1366, 768) << QSize(900, 560);
}

void TestLayout::screensFitTheWorkspaceTheyHave()
{
    QFETCH(QSize, first);
    QFETCH(QSize, settled);

    FlowFixture f;
    f.flow->start();
    StartPage *page = f.flow->startPage();
    page->setWindowState(Qt::WindowNoState);
    page->resize(first);
    QCoreApplication::processEvents();
    page->resize(settled);
    QCoreApplication::processEvents();
    QWidget *viewport = page->workspace()->viewport();

    // The login screen of the start, opened in the first room, fits the settled one...
    f.flow->setStartPanel(false);
    QMdiSubWindow *login = frameOf(f, ScreenId::Form1);
    QVERIFY(login);
    QVERIFY2(viewport->rect().contains(login->geometry()),
             qPrintable(QString("%1x%2 in %3x%4")
                            .arg(login->width())
                            .arg(login->height())
                            .arg(viewport->width())
                            .arg(viewport->height())));
    // ...at the scale of every later opening.
    const double startScale = scaleOf(f, ScreenId::Form1);
    f.flow->fire(Transition::LoginSucceeded);
    QCOMPARE(frameOf(f, ScreenId::Form5)->geometry(), viewport->rect());
    f.flow->fire(Transition::MainMenuExited);
    QCOMPARE(scaleOf(f, ScreenId::Form1), startScale);

    // A workspace that changes size takes its screens along.
    f.flow->fire(Transition::LoginSucceeded);
    page->resize(first);
    QCoreApplication::processEvents();
    QCOMPARE(frameOf(f, ScreenId::Form5)->geometry(), viewport->rect());
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
