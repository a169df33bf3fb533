/*
 * Reads one line from standard input with the terminal's echo switched off. The settings it saves
 * and the echoIsOff flag are shared with signal handlers, so an interrupt puts the echo back
 * before the process stops.
 */
#include "terminalpassword.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace kovrano {

namespace {

// The terminal's settings while a password is typed without echo.
struct termios savedTerminal;
volatile std::sig_atomic_t echoIsOff = 0;

void restoreEcho()
{
    if (echoIsOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        echoIsOff = 0;
    }
}

// The handler goes back to the default action and raises the signal again, so the process still
// ends the way that signal would end it.
void restoreEchoAndStop(int signal)
{
    restoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::optional<QString> readPasswordLine(const char *prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        // If the settings cannot be read, the prompt is still printed but the typing stays
        // visible.
        if (tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
            struct termios quiet = savedTerminal;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL; // the Enter key still moves to the next line
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                std::signal(signal, restoreEchoAndStop);
            // The flag is set before echo goes off, so a signal arriving in between still restores
            // the saved settings.
            echoIsOff = 1;
            // TCSAFLUSH also throws away any input typed before the prompt.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    // Runs before the result is checked, so end of input gets its echo back too.
    restoreEcho();
    if (!got)
        return std::nullopt;
    // Drops the carriage return that Windows-style line ends leave behind.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace kovrano
