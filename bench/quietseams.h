#pragma once
// The seams a screen needs while it is measured: no box may come up (a message means something
// went wrong, and the run stops), and no screen changes.

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "core/screen.h"

#include <QString>
#include <optional>

namespace kovrano::bench {

class NoDialogs : public Dialogs
{
public:
    void message(QWidget *, const QString &text, const QString &, MessageIcon) override
    {
        qFatal("message while measuring: %s", qPrintable(text));
    }
    std::optional<QString> input(QWidget *, const QString &, const QString &, const QString &,
                                 bool) override
    {
        return std::nullopt;
    }
    QString openFile(QWidget *, const QString &, const QString &) override { return QString(); }
    bool choosePrinter(QWidget *, QPrinter *) override { return false; }
};

class NoNavigator : public Navigator
{
public:
    void fire(Transition, ScreenId) override {}
    void setStartPanel(bool) override {}
};

// A screen's context over the store with the quiet seams, a fixed clock and settings kept in
// memory.
struct QuietContext
{
    explicit QuietContext(Store &store) : context{dialogs, clock, store, navigator, settings} {}
    QuietContext(const QuietContext &) = delete;
    QuietContext &operator=(const QuietContext &) = delete;
    NoDialogs dialogs;
    FixedClock clock;
    NoNavigator navigator;
    MemorySettings settings;
    ScreenContext context;
};

} // namespace kovrano::bench
