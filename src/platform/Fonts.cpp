#include "platform/Fonts.h"

#include <QApplication>

namespace platform {

namespace {

constexpr int SystemSize = 13;
constexpr int SmallSystemSize = 11;

QFont sized(int size)
{
    QFont font = QApplication::font();
    font.setPixelSize(size);
    return font;
}

} // namespace

QFont Fonts::system(int size)
{
    return sized(size > 0 ? size : SystemSize);
}

QFont Fonts::smallSystem(int size)
{
    return sized(size > 0 ? size : SmallSystemSize);
}

} // namespace platform
