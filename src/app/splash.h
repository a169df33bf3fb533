#pragma once
// The loading splash (Form2): a progress bar that fills in 21 ticks of 250 ms, then hands over
// to the registration screen.

#include "core/screen.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kovrano {

class Splash : public Screen
{
    Q_OBJECT
public:
    explicit Splash(ScreenContext &context, QWidget *parent = nullptr);
    bool load() override;

    QTimer *timer() const { return m_timer; }

public slots:
    void tick();

private:
    QProgressBar *m_bar;
    QLabel *m_label1;
    QLabel *m_label2;
    QTimer *m_timer;
};

} // namespace kovrano
