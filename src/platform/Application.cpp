#include "platform/Application.h"

#include <QThreadPool>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace platform {

namespace {

Application::ExceptionHandler &handler()
{
    static Application::ExceptionHandler registered;
    return registered;
}

bool offer(const QString &what)
{
    if (handler() && handler()(what))
        return true;
    const QByteArray line = "Tarvel Quenby: unhandled exception: " + what.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    // The program's state is unknown here: no destructors, no settings written over good ones.
    ::_exit(Application::UnhandledExitStatus);
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Qt's raster engine splits every fill taller than about a hundred lines (a list's scroll bar, a
    // window's background) across the global pool's threads and waits for them. For windows of this
    // program's size the hand-off costs more than the fill: a session window's whole drawing took 7.3 ms
    // of CPU with eight threads and 4.4 with one. Work of the program's own goes to pools of its own.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void Application::setExceptionHandler(ExceptionHandler exceptionHandler)
{
    handler() = std::move(exceptionHandler);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return guarded([&] { return QApplication::notify(receiver, event); });
}

bool Application::guarded(const std::function<bool()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        offer(QString::fromUtf8(e.what()));
    } catch (...) {
        offer(QStringLiteral("an exception of unknown type"));
    }
    return false;
}

} // namespace platform
