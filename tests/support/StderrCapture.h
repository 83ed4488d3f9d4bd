#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// What this process writes to stderr while it lives, for the cases where the program can speak nowhere else.
// A pipe, not a file: a file-size limit that a test sets must not cut what is said under it.
class StderrCapture
{
public:
    StderrCapture()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_read = ends[0];
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
    }
    ~StderrCapture()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        if (m_read >= 0)
            ::close(m_read);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Everything written so far.
    QString text()
    {
        std::fflush(stderr);
        char buffer[4096];
        ssize_t n = 0;
        while (m_read >= 0 && (n = ::read(m_read, buffer, sizeof buffer)) > 0)
            m_text.append(buffer, qsizetype(n));
        return QString::fromUtf8(m_text);
    }

private:
    int m_read = -1;
    int m_saved = -1;
    QByteArray m_text;
};
