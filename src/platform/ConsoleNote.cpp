#include "platform/ConsoleNote.h"

#include <cstdio>

namespace platform {

void consoleNote(const QString &text)
{
    const QByteArray line = "Tarvel Quenby: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace platform
