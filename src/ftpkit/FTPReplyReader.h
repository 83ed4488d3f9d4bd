#pragma once

#include "ftpkit/FTPResponse.h"
#include "ftpkit/ReplyParser.h"

#include <QByteArrayView>
#include <QList>

namespace ftpkit {

// The control connection's reply reader at the Qt boundary: bytes in, complete FTPResponses out.
class FTPReplyReader
{
public:
    // Appends the replies completed by these bytes to `replies`. Returns false once the server sent a line or
    // a reply beyond the sane limits; the connection should then be closed (errorText() says why).
    bool feed(QByteArrayView bytes, QList<FTPResponse> &replies);

    QString errorText() const;
    // Forgets everything read, for a new connection.
    void reset() { m_parser.reset(); }

private:
    ReplyParser m_parser;
    std::vector<ReplyParser::Reply> m_done;
};

} // namespace ftpkit
