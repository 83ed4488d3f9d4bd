#include "ftpkit/FTPReplyReader.h"

namespace ftpkit {

bool FTPReplyReader::feed(QByteArrayView bytes, QList<FTPResponse> &replies)
{
    m_done.clear();
    const bool ok = m_parser.feed(std::string_view(bytes.data(), size_t(bytes.size())), m_done);
    for (ReplyParser::Reply &reply : m_done)
        replies.append({ reply.code, QString::fromStdString(reply.text) });
    return ok;
}

QString FTPReplyReader::errorText() const
{
    switch (m_parser.error()) {
    case ReplyParser::Error::LineTooLong:
        return QStringLiteral("The server sent a reply line that is too long.");
    case ReplyParser::Error::ReplyTooLong:
        return QStringLiteral("The server sent a reply that is too long.");
    case ReplyParser::Error::None:
        break;
    }
    return QString();
}

} // namespace ftpkit
