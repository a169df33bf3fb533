/*
 * Builds the splash out of fixed design-surface pieces and drives it with a 250 ms timer. load
 * starts the timer. Each tick adds 5 to the bar and rewrites both status labels. When the bar
 * reaches its maximum, the timer stops and the navigator is told the splash has finished, so the
 * timer alone decides when the screen hands over.
 */
#include "splash.h"

#include "core/designsurface.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrano {

Splash::Splash(ScreenContext &context, QWidget *parent) : Screen(ScreenId::Form2, context, parent)
{
    setWindowTitle(QStringLiteral(" "));
    auto *surface = new DesignSurface(QSize(23040, 12960), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    surface->addShape(QStringLiteral("Shape1"), QRect(6600, 3000, 9015, 6375));
    surface->addLabel(QStringLiteral("Label3"), QStringLiteral("Kovrano"),
                      QRect(5640, 3240, 8175, 735), semibold(20.25),
                      Qt::AlignHCenter | Qt::AlignTop);
    surface->addLabel(QStringLiteral("Label4"), QStringLiteral("Version 1.0"),
                      QRect(13680, 3240, 1935, 375), semibold(9.75),
                      Qt::AlignHCenter | Qt::AlignTop);
    surface->addPicture(QStringLiteral("Image1"), QStringLiteral(":/pictures/splash.svg"),
                        QRect(6840, 3840, 8535, 4575));
    m_bar = surface->place(new QProgressBar, QStringLiteral("ProgressBar1"),
                           QRect(6960, 8520, 8295, 495));
    // With a range of 0 to 105 and steps of 5, the bar lands exactly on 105 after 21 ticks, about
    // 5.25 s. The equality test in tick needs the maximum to be a multiple of the step.
    m_bar->setRange(0, 105);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_label1 = surface->addLabel(QStringLiteral("Label1"), QString(), QRect(7080, 9120, 2655, 375),
                                 semibold(9.75));
    m_label2 = surface->addLabel(QStringLiteral("Label2"), QString(), QRect(9720, 9120, 1335, 375),
                                 semibold(9.75));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &Splash::tick);
}

bool Splash::load()
{
    m_timer->start();
    // The timer starts before false is passed to the navigator's setStartPanel, and load reports
    // success every time.
    navigator().setStartPanel(false);
    return true;
}

void Splash::tick()
{
    m_bar->setValue(m_bar->value() + 5);
    m_label1->setText(QStringLiteral("Loding Please Wait...."));
    m_label2->setText(QString::number(m_bar->value()) + QStringLiteral("%"));
    // The timer stops before the transition fires. Otherwise a later tick, whose setValue beyond
    // the maximum leaves 105 in place, would fire it again.
    if (m_bar->maximum() == m_bar->value()) {
        m_timer->stop();
        navigator().fire(Transition::SplashFinished);
    }
}

} // namespace kovrano
