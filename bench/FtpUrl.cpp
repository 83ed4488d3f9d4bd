#include "FtpUrl.h"

#include <QUrl>

QString remotePath(const QUrl &url, const QString &loginFolder)
{
    // Decoded only now, so that an encoded "/" after the host's own stays told apart from it.
    const QString encoded = url.path(QUrl::FullyEncoded);
    const QString path = QUrl::fromPercentEncoding(encoded.mid(encoded.startsWith(QLatin1Char('/')) ? 1 : 0).toUtf8());
    if (path.startsWith(QLatin1Char('/')))
        return path;
    const QString base = loginFolder.isEmpty() ? QStringLiteral("/") : loginFolder;
    return base.endsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}
