#pragma once

#include <QString>

namespace platform {

// One line on stderr, "Tarvel Quenby: text": how the program says what went wrong where no window can.
void consoleNote(const QString &text);

} // namespace platform
