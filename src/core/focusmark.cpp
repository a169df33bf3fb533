/*
 * Draws a frame in the highlight colour around whichever widget has the focus. FocusMark follows
 * the application's focusChanged signal and also watches the focused widget's move, resize, show,
 * hide and stacking events. On each of these it places a single FocusFrame as a sibling of that
 * widget, moving the frame to another parent when the focus does. The frame is hidden while the
 * focus is on a window, on nothing, or on a hidden widget.
 */
#include "focusmark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace kovrano {

namespace {

constexpr int kGap = 3; // between the control and the frame's outer edge
constexpr int kWidth = 2;

// The frame itself: a sibling of the focused control, on top of it, passing every mouse press
// through.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        // The pen is centred on the path, so insetting by half its width keeps the 2-pixel stroke
        // inside the frame. With kGap 3, that leaves 1 pixel clear around the control.
        p.drawRect(
            QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    }
};

class FocusMark : public QObject
{
public:
    explicit FocusMark(QObject *owner) : QObject(owner)
    {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { follow(now); });
        follow(QApplication::focusWidget());
    }
    // The frame is a child of the focused widget's parent, not of the mark, so it must be deleted
    // here or it would outlive the mark.
    ~FocusMark() override { delete m_frame.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void follow(QWidget *widget)
    {
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = widget;
        if (m_target)
            m_target->installEventFilter(this);
        place();
    }

    void place()
    {
        QWidget *parent = m_target && !m_target->isWindow() ? m_target->parentWidget() : nullptr;
        if (!parent || !m_target->isVisible()) {
            if (m_frame)
                m_frame->hide();
            return;
        }
        if (!m_frame) {
            m_frame = new FocusFrame(parent);
        } else if (m_frame->parentWidget() != parent) {
            m_frame->setParent(parent);
        }
        // Around the control, within its parent's room.
        m_frame->setGeometry(m_target->geometry().adjusted(-kGap, -kGap, kGap, kGap) &
                             parent->rect());
        m_frame->raise();
        m_frame->show();
    }

    QPointer<QWidget> m_target;
    QPointer<FocusFrame> m_frame;
};

} // namespace

void installFocusMark(QObject *owner)
{
    new FocusMark(owner);
}

} // namespace kovrano
