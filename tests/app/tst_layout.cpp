// Every screen of the application on a 1366 x 768 display: every control lies inside the
// screen, every text box is named by its caption label, and every button by its caption.

#include "app/screenflow.h"
#include "fixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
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

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
