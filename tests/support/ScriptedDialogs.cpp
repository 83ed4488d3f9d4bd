#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

const char *kindName(int kind)
{
    static const char *const names[] = { "message box", "open-file dialog", "open-folder dialog", "save dialog" };
    return names[kind];
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
    : m_previous(platform::Dialogs::setInstance(this))
{ }

ScriptedDialogs::~ScriptedDialogs()
{
    platform::Dialogs::setInstance(m_previous);
    for (const Answer &answer : m_answers)
        ADD_FAILURE() << "A scripted answer for a " << kindName(int(answer.kind)) << " was never asked for";
}

void ScriptedDialogs::answerMessage(platform::MessageButton button)
{
    m_answers.push_back({ Kind::Message, button });
}

void ScriptedDialogs::answerOpenFile(const QString &path)
{
    m_answers.push_back({ Kind::OpenFile, path });
}

void ScriptedDialogs::answerOpenFolder(const QString &path)
{
    m_answers.push_back({ Kind::OpenFolder, path });
}

void ScriptedDialogs::answerSaveFile(const QString &path, std::function<void()> whileShown)
{
    m_answers.push_back({ Kind::SaveFile, path, std::move(whileShown) });
}

const ScriptedDialogs::Answer *ScriptedDialogs::take(Kind kind, const QString &what)
{
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unscripted " << kindName(int(kind)) << ": " << what.toStdString();
        return nullptr;
    }
    if (m_answers.front().kind != kind) {
        ADD_FAILURE() << "A " << kindName(int(kind)) << " came where the script expected a "
                      << kindName(int(m_answers.front().kind)) << ": " << what.toStdString();
        return nullptr;
    }
    m_taken = m_answers.front();
    m_answers.pop_front();
    return &m_taken;
}

platform::MessageButton ScriptedDialogs::showMessage(const platform::MessageBox &box)
{
    messages.append(box);
    const Answer *answer = take(Kind::Message, box.message + QStringLiteral(" / ") + box.explanation);
    if (answer)
        return std::get<platform::MessageButton>(answer->value);
    return box.cancelButton.isEmpty() ? platform::MessageButton::Action : platform::MessageButton::Cancel;
}

QString ScriptedDialogs::fileAnswer(Kind kind, const platform::FileRequest &request)
{
    fileRequests.append(request);
    const Answer *answer
        = take(kind, request.title + QStringLiteral(" (") + request.suggestedName + QStringLiteral(")"));
    if (!answer)
        return QString();
    // Copied first: what runs meanwhile may take further answers.
    const Answer taken = *answer;
    if (taken.whileShown)
        taken.whileShown();
    return std::get<QString>(taken.value);
}

QString ScriptedDialogs::openFile(const platform::FileRequest &request)
{
    return fileAnswer(Kind::OpenFile, request);
}

QString ScriptedDialogs::openFolder(const platform::FileRequest &request)
{
    return fileAnswer(Kind::OpenFolder, request);
}

QString ScriptedDialogs::saveFile(const platform::FileRequest &request)
{
    return fileAnswer(Kind::SaveFile, request);
}
