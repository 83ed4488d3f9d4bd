#include "ftpkit/FTPModule.h"

#include "ftpkit/SafeName.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace ftpkit {

QString FormatBytes(double bytes)
{
    static constexpr double kilo = 1024.0;
    static constexpr double mega = 1048576.0;
    static constexpr double giga = 1073741824.0;
    if (!std::isfinite(bytes))
        bytes = 0;
    QLocale locale;
    if (bytes < kilo)
        return locale.toString(qint64(std::llround(bytes))) + QLatin1Char('B');
    if (bytes < mega)
        return QString::number(qint64(std::llround(bytes / kilo))) + QLatin1Char('K');
    // One decimal and no grouping, so 1023.9MB does not read "1,023.9MB".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (bytes < giga)
        return locale.toString(bytes / mega, 'f', 1) + QLatin1String("MB");
    return locale.toString(bytes / giga, 'f', 1) + QLatin1String("GB");
}

QString FormatTransfer(double done, double total)
{
    if (total < done)
        return FormatBytes(done) + QStringLiteral(" transferred");
    return FormatBytes(done) + QStringLiteral(" of ") + FormatBytes(total);
}

QString ParentDirectory(const QString &path, const QString &base)
{
    QStringView p(path);
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype lastSlash = p.lastIndexOf(QLatin1Char('/'));
    if (lastSlash < 0)
        return base;
    // Two fields, the first empty: a top-level folder such as "/pub".
    if (lastSlash == 0 && p.count(QLatin1Char('/')) == 1)
        return QStringLiteral("/");
    const QStringView parent = p.left(lastSlash);
    if (parent.startsWith(QLatin1Char('/')))
        return parent.toString();
    const QString separator = base.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return base + separator + parent.toString();
}

QString ParentDirectory(const QString &path)
{
    return ParentDirectory(path, QStringLiteral("/"));
}

bool IsTextTransfer(const QString &fileName)
{
    static const QStringList textExtensions
        = QStringLiteral("txt cgi htm html shtml xml xsl php php3 js css asp java c cp cpp m h pl py rb sh")
              .split(QLatin1Char(' '));
    const QString last = fileName.section(QLatin1Char('.'), -1);
    return !last.isEmpty() && textExtensions.contains(last, Qt::CaseInsensitive);
}

bool IsSafeLocalName(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    return isSafeName(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace ftpkit
