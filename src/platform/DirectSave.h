#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The source side of the X Direct Save protocol (XdndDirectSave0) on top of Qt's own XDND drag: the drag
// offers the format, the source window carries the file name, and a file manager that answers writes
// the file URI it chose into the same window property before it asks for the format.
class DirectSave
{
public:
    DirectSave() = default;
    DirectSave(const DirectSave &) = delete;
    DirectSave &operator=(const DirectSave &) = delete;
    ~DirectSave();

    // The format the drag offers; asking for it is the file manager's answer.
    static QString format();
    // Whether the program runs on X11, where the protocol exists.
    static bool isAvailable();

    // Puts name on the window that runs the drag (the owner of the XDND selection). Call once the drag
    // has begun; false when there is no such window.
    bool arm(const QByteArray &name);
    // What the file manager wrote in place of the name: the URI it would save to. Empty when the window
    // holds nothing usable.
    QByteArray answer() const;
    // Takes the name off the window again.
    void disarm();

private:
    quint32 m_window = 0;
};

} // namespace platform
