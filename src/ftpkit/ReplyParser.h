#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ftpkit {

// Reads the control connection's bytes into complete replies. A reply whose first line reads "123-" runs
// until a line that begins with "123 " (or is "123" alone); the lines between may hold anything. Lines end
// with LF, an optional CR before it is dropped. Memory is bounded: a line or a reply longer than its limit
// stops the parser with an error, and the connection should then be closed.
class ReplyParser
{
public:
    struct Reply
    {
        int code = 0; // the first three characters when numeric, else 0
        std::string text; // valid UTF-8: "code message", "code-message" for a multi-line reply, or the line
    };

    enum class Error { None, LineTooLong, ReplyTooLong };

    static constexpr size_t defaultMaxLine = 16 * 1024;
    static constexpr size_t defaultMaxReply = 1024 * 1024;

    explicit ReplyParser(size_t maxLine = defaultMaxLine, size_t maxReply = defaultMaxReply);

    // Takes the next bytes as they came; appends each reply completed by them to `out`. Returns false once
    // a limit was broken; from then on nothing more is read until reset().
    bool feed(std::string_view bytes, std::vector<Reply> &out);

    Error error() const { return m_error; }
    // True while part of a line or of a multi-line reply waits for more bytes.
    bool pending() const { return !m_line.empty() || m_inReply; }
    void reset();

private:
    void takeLine(std::string_view line, std::vector<Reply> &out);
    void appendMessage(std::string_view message);

    size_t m_maxLine;
    size_t m_maxReply;
    Error m_error = Error::None;
    std::string m_line; // bytes of the line not yet ended
    bool m_inReply = false;
    Reply m_reply; // the multi-line reply being gathered; its text still raw bytes
};

} // namespace ftpkit
