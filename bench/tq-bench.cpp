// tq-bench: a headless driver of the FTP kit, for measuring it beside other clients.
//
//   tq-bench [--active] [--cacert FILE] [--stats] list URL
//   tq-bench [--active] [--cacert FILE] get URL FILE
//   tq-bench [--active] [--cacert FILE] put FILE URL
//   tq-bench [--active] [--cacert FILE] mget URL DIR
//   tq-bench [--active] [--cacert FILE] mput DIR URL
//
// URL is ftp://user:password@host:port/path (plain) or ftpes://... (explicit TLS). As with curl and lftp, the
// path is relative to the login folder; "%2F" at its start makes it absolute (ftp://host/%2Fsrv/file).
// Exit 0 on success; otherwise one line on stderr and a non-zero exit. --stats prints, on success, the peak
// resident size growth and the longest event-loop stall to stderr.

#include "FtpUrl.h"
#include "LoopProbe.h"
#include "ftpkit/FTPModule.h"
#include "ftpkit/FTPSocket.h"
#include "ftpkit/HeapTuning.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace {

using ftpkit::FTPQueue;
using ftpkit::FTPSocket;

[[noreturn]] void fail(const QString &reason, int code = 1)
{
    std::fprintf(stderr, "tq-bench: %s\n", qPrintable(reason));
    std::fflush(stdout);
    std::_Exit(code);
}

void usage()
{
    fail(QStringLiteral("usage: tq-bench [--active] [--cacert FILE] [--stats] list URL | get URL FILE | "
                        "put FILE URL | mget URL DIR | mput DIR URL"),
        2);
}

QUrl parseUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftpes")))
        fail(QStringLiteral("not an ftp:// or ftpes:// URL: %1").arg(text), 2);
    return url;
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Every item of a finished queue must have succeeded.
void requireSuccess(const FTPQueue &queue)
{
    for (int i = 0; i < queue.Count(); ++i) {
        const ftpkit::FTPQueueItem &item = queue.Item(i);
        if (!item.Succeeded())
            fail(QStringLiteral("%1: %2").arg(item.remotePath, item.failure));
    }
}

} // namespace

int main(int argc, char **argv)
{
    ftpkit::tuneHeapForTransfers();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool active = false;
    std::optional<LoopProbe> probe;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--active")) {
            active = true;
        } else if (option == QLatin1String("--stats")) {
            probe.emplace();
        } else if (option == QLatin1String("--cacert") && !args.isEmpty()) {
            const QString file = args.takeFirst();
            if (!FTPSocket::setTrustedCertificates(file))
                fail(QStringLiteral("no certificate could be read from %1").arg(file), 2);
        } else {
            usage();
        }
    }
    if (args.size() < 2)
        usage();
    const QString command = args.takeFirst();
    const bool urlFirst
        = command == QLatin1String("list") || command == QLatin1String("get") || command == QLatin1String("mget");
    const bool urlSecond = command == QLatin1String("put") || command == QLatin1String("mput");
    if ((!urlFirst && !urlSecond) || (command == QLatin1String("list") ? args.size() != 1 : args.size() != 2))
        usage();
    const QUrl url = parseUrl(urlFirst ? args.at(0) : args.at(1));
    const QString local = command == QLatin1String("list") ? QString() : (urlFirst ? args.at(1) : args.at(0));
    QString path; // known once the login has led to its folder

    FTPSocket socket;
    socket.setUsePassive(!active);
    socket.setEncoding(QStringConverter::Utf8);
    if (url.scheme().toLower() == QLatin1String("ftpes"))
        socket.setConnectionType(FTPSocket::SecuredConnection);

    QObject::connect(&socket, &FTPSocket::LoginFailed,
        [](const ftpkit::FTPResponse &reply) { fail(QStringLiteral("login failed: ") + reply.Text); });
    QObject::connect(&socket, &FTPSocket::ProtocolError, [](const ftpkit::FTPResponse &reply) { fail(reply.Text); });
    QObject::connect(&socket, &FTPSocket::TCPError,
        [](int number) { fail(QStringLiteral("connection lost (TCP error %1)").arg(number)); });
    QObject::connect(&socket, &FTPSocket::TimedOut,
        [&socket] { fail(QStringLiteral("the server exceeded the %1 second timeout").arg(socket.Timeout())); });
    QObject::connect(&socket, &FTPSocket::QueueCompleted, [](const FTPQueue &queue) {
        requireSuccess(queue);
        QCoreApplication::exit(0);
    });
    QObject::connect(&socket, &FTPSocket::FileComplete, [] { QCoreApplication::exit(0); });

    QObject::connect(&socket, &FTPSocket::ListReceived, [&](const ftpkit::FTPListing &listing, bool) {
        if (command == QLatin1String("list")) {
            // Encoded straight into one buffer and written at once: no allocation per line.
            QStringEncoder toUtf8(QStringConverter::Utf8);
            const QString other = QStringLiteral("Other");
            QByteArray out;
            char *end = out.data();
            for (const ftpkit::FTPListItem &item : listing.items()) {
                const QString type = item.Type().isEmpty() ? other : item.Type();
                const qsizetype need = toUtf8.requiredSpace(type.size() + item.Name.size()) + 32;
                if (out.size() - (end - out.data()) < need) {
                    const qsizetype used = end - out.data();
                    out.resize(std::max(2 * out.size(), used + need));
                    end = out.data() + used;
                }
                end = toUtf8.appendToBuffer(end, type);
                *end++ = '\t';
                end = std::to_chars(end, out.data() + out.size(), item.Size).ptr;
                *end++ = '\t';
                end = toUtf8.appendToBuffer(end, item.Name);
                *end++ = '\n';
            }
            out.truncate(end - out.data());
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        // mget: every file of the folder in one queue.
        if (!QDir().mkpath(local))
            fail(QStringLiteral("cannot make %1").arg(local));
        FTPQueue queue;
        for (const ftpkit::FTPListItem &item : listing.items()) {
            if (item.IsFile() && ftpkit::IsSafeLocalName(item.Name))
                queue.DownloadFile(listing.pathOf(item), QDir(local).filePath(item.Name), true, false);
        }
        if (queue.IsEmpty()) {
            QCoreApplication::exit(0);
            return;
        }
        QMetaObject::invokeMethod(
            &socket, [&socket, queue] { socket.Perform(queue); }, Qt::QueuedConnection);
    });

    QObject::connect(&socket, &FTPSocket::LoggedIn, [&] {
        path = remotePath(url, socket.CurrentDirectory());
        if (command == QLatin1String("list") || command == QLatin1String("mget")) {
            socket.ListFiles(path, false);
        } else if (command == QLatin1String("get")) {
            socket.DownloadFile(path, local, true, false);
        } else if (command == QLatin1String("put")) {
            if (!QFileInfo(local).isFile())
                fail(QStringLiteral("no such file: %1").arg(local));
            FTPQueue queue;
            const bool intoFolder = path.endsWith(QLatin1Char('/'));
            queue.UploadFile(local, intoFolder ? path : ftpkit::ParentDirectory(path),
                intoFolder ? QFileInfo(local).fileName() : nameOf(path), true, false);
            socket.Perform(queue);
        } else {
            const QFileInfoList files = QDir(local).entryInfoList(QDir::Files, QDir::Name);
            if (!QFileInfo(local).isDir())
                fail(QStringLiteral("no such folder: %1").arg(local));
            FTPQueue queue;
            for (const QFileInfo &file : files)
                queue.UploadFile(file.filePath(), path, file.fileName(), true, false);
            if (queue.IsEmpty()) {
                QCoreApplication::exit(0);
                return;
            }
            socket.Perform(queue);
        }
    });

    socket.Login(url.host(), url.port(21), url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
    const int code = app.exec();
    if (probe)
        probe->report();
    socket.Disconnect();
    return code;
}
