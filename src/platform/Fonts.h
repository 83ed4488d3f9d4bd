#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace platform {

// The windows are laid out in pixels for a platform where a text size N is N pixels high, and whose
// "System" font is 13 and "SmallSystem" font 11 at the default size. Qt's point sizes would grow every
// text by a third at 96 dpi and clip it; these fonts keep the designed sizes in pixels instead.
class Fonts
{
public:
    // Size 0 is the font's default size.
    static QFont system(int size = 0);
    static QFont boldSystem(int size = 0);
    static QFont smallSystem(int size = 0);
};

// Gives a widget's text (or another role of its palette) a colour of the design.
void setTextColour(QWidget *widget, const QColor &colour, QPalette::ColorRole role = QPalette::WindowText);

} // namespace platform
