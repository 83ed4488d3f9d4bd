#include "platform/Fonts.h"

#include <QApplication>
#include <QWidget>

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

QFont Fonts::boldSystem(int size)
{
    QFont font = system(size);
    font.setBold(true);
    return font;
}

QFont Fonts::smallSystem(int size)
{
    return sized(size > 0 ? size : SmallSystemSize);
}

void setTextColour(QWidget *widget, const QColor &colour, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace platform
