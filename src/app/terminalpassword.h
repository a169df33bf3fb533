#pragma once
// A password typed on the terminal.

#include <QString>
#include <optional>

namespace kovrano {

// One line of standard input without its line end, not echoed when it comes from a terminal,
// after the prompt on standard error. Nothing at the end of the input. The terminal's echo is
// put back on every way out, an interrupt included.
std::optional<QString> readPasswordLine(const char *prompt);

} // namespace kovrano
