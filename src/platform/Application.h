#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace platform {

// The QApplication of the program: an exception that escapes an event handler is offered to the
// registered handler; when none takes it, one line goes to stderr and the process exits with
// status 70.
class Application : public QApplication
{
    Q_OBJECT
public:
    // Returns true when it handled the exception; given the exception's text.
    using ExceptionHandler = std::function<bool(const QString &what)>;

    Application(int &argc, char **argv);

    static void setExceptionHandler(ExceptionHandler handler);
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs body; an exception it throws goes the way described above. Returns body's result, false
    // after a handled exception.
    static bool guarded(const std::function<bool()> &body);

    static constexpr int UnhandledExitStatus = 70;
};

} // namespace platform
