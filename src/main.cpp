#include "ftpkit/HeapTuning.h"
#include "platform/Application.h"
#include "platform/DocumentHandOver.h"
#include "platform/QuitSignals.h"
#include "shell/Startup.h"

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the user reads as "File too
    // large"; the signal's default would end the process, and every open session with it.
    std::signal(SIGXFSZ, SIG_IGN);
    ftpkit::tuneHeapForTransfers();
    platform::Application application(argc, argv);
    // The program runs on with no document window open: the menu host keeps the menus; it ends only by
    // quitting.
    application.setQuitOnLastWindowClosed(false);
    // Taken over first, so a logout during start-up still ends in an orderly quit.
    platform::QuitSignals::install(&application);

    // One instance per user: a second launch hands its documents to the running one and ends, so two
    // instances never write the same settings file. Without documents it asks the running one to come
    // to the front.
    const QStringList documents = launchDocuments(application.arguments().mid(1));
    using HandOver = platform::DocumentHandOver;
    HandOver handOver(QStringLiteral("TarvelQuenby"));
    if (!handOver.errorText().isEmpty())
        std::fprintf(stderr, "Tarvel Quenby: %s\n", qPrintable(handOver.errorText()));
    // Written to an instance still busy starting counts too: it reads them once its event loop runs.
    if (handOver.send(documents) != HandOver::Sent::NoInstance)
        return 0;
    switch (handOver.listen()) {
    case HandOver::Listening::Started:
        break;
    case HandOver::Listening::AnotherInstance:
        // A launch at the same moment got there first: it takes the documents once it listens.
        if (handOver.sendWhenListening(documents, 20000) != HandOver::Sent::NoInstance)
            return 0;
        std::fprintf(
            stderr, "Tarvel Quenby: Another instance is starting, but the documents could not be handed to it.\n");
        return 1;
    case HandOver::Listening::Failed:
        // Runs all the same: the user asked for the program, and no instance could be found to hand over to.
        if (handOver.errorText().isEmpty())
            std::fprintf(stderr, "Tarvel Quenby: Documents opened later are not handed to this instance.\n");
        break;
    }

    std::unique_ptr<App> app;
    platform::Application::guarded([&] {
        app = Startup();
        return true;
    });
    if (app)
        receiveDocuments(*app, handOver, documents);
    quitOrderlyAtLoopEnd();
    return application.exec();
}
