#include "ftpkit/ReplyParser.h"

#include "ftpkit/Utf8.h"

#include <cstring>

namespace ftpkit {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The reply code of a line: its first three characters as a number, or 0 when they are not all digits.
int lineCode(std::string_view line)
{
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// The message of a coded line: everything after the code and the character that follows it.
std::string_view lineMessage(std::string_view line)
{
    return line.size() > 4 ? line.substr(4) : std::string_view();
}

} // namespace

ReplyParser::ReplyParser(size_t maxLine, size_t maxReply)
    : m_maxLine(maxLine)
    , m_maxReply(maxReply)
{ }

void ReplyParser::reset()
{
    m_error = Error::None;
    m_line.clear();
    m_inReply = false;
    m_reply = Reply();
}

bool ReplyParser::feed(std::string_view bytes, std::vector<Reply> &out)
{
    while (m_error == Error::None && !bytes.empty()) {
        const void *found = std::memchr(bytes.data(), '\n', bytes.size());
        const size_t end = found ? static_cast<const char *>(found) - bytes.data() : bytes.size();
        if (m_line.size() + end > m_maxLine) {
            m_error = Error::LineTooLong;
            break;
        }
        if (!found) {
            m_line.append(bytes);
            break;
        }
        std::string_view line = bytes.substr(0, end);
        if (!m_line.empty()) {
            m_line.append(line);
            line = m_line;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        takeLine(line, out);
        m_line.clear();
        bytes.remove_prefix(end + 1);
    }
    if (m_error != Error::None) {
        m_line.clear();
        m_reply = Reply();
        m_inReply = false;
    }
    return m_error == Error::None;
}

void ReplyParser::takeLine(std::string_view line, std::vector<Reply> &out)
{
    const int code = lineCode(line);
    if (m_inReply) {
        const bool sameCode = code == m_reply.code && line.size() >= 3;
        const bool last = sameCode && (line.size() == 3 || line[3] == ' ');
        m_reply.text += '\r';
        // Lines of the reply that repeat its code carry the code before their message; others are taken whole.
        appendMessage(sameCode && (last || line[3] == '-') ? lineMessage(line) : line);
        if (m_error != Error::None)
            return;
        if (last) {
            m_inReply = false;
            out.push_back({ m_reply.code, utf8::sanitized(m_reply.text) });
            m_reply = Reply();
        }
        return;
    }
    if (line.empty())
        return; // a stray blank line between replies answers nothing
    if (code == 0) {
        out.push_back({ 0, utf8::sanitized(line) });
        return;
    }
    m_reply.code = code;
    m_reply.text = std::to_string(code);
    m_reply.text += line.size() > 3 && line[3] != ' ' ? '-' : ' ';
    appendMessage(lineMessage(line));
    if (line.size() > 3 && line[3] == '-') {
        m_inReply = true;
        return;
    }
    out.push_back({ code, utf8::sanitized(m_reply.text) });
    m_reply = Reply();
}

void ReplyParser::appendMessage(std::string_view message)
{
    if (m_reply.text.size() + message.size() > m_maxReply) {
        m_error = Error::ReplyTooLong;
        return;
    }
    m_reply.text.append(message);
}

} // namespace ftpkit
