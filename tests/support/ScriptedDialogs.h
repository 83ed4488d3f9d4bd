#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <variant>

// Answers the program's dialogs from a script while it is alive (it makes itself the current
// Dialogs). A dialog with no answer queued, or a different kind of dialog than the next answer, fails
// the test with the dialog's text and is cancelled, so a test never hangs on one. Answers left over
// at the end fail the test too.
class ScriptedDialogs : public platform::Dialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answerMessage(platform::MessageButton button);
    // An empty path answers as Cancel does.
    void answerOpenFile(const QString &path);
    void answerOpenFolder(const QString &path);
    // whileShown runs while the dialog is up, as the event loop of a real one would run timers.
    void answerSaveFile(const QString &path, std::function<void()> whileShown = {});

    int pendingAnswers() const { return int(m_answers.size()); }
    // Every dialog shown, in order.
    QList<platform::MessageBox> messages;
    QList<platform::FileRequest> fileRequests;

    platform::MessageButton showMessage(const platform::MessageBox &box) override;
    QString openFile(const platform::FileRequest &request) override;
    QString openFolder(const platform::FileRequest &request) override;
    QString saveFile(const platform::FileRequest &request) override;

private:
    enum class Kind { Message, OpenFile, OpenFolder, SaveFile };
    struct Answer
    {
        Kind kind;
        std::variant<platform::MessageButton, QString> value;
        std::function<void()> whileShown = {};
    };

    // The next answer when it is of that kind; fails the test otherwise.
    const Answer *take(Kind kind, const QString &what);
    QString fileAnswer(Kind kind, const platform::FileRequest &request);

    std::deque<Answer> m_answers;
    Answer m_taken;
    platform::Dialogs *m_previous = nullptr;
};
