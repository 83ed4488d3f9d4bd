#include "session/ReplaceQuestion.h"

#include "platform/Dialogs.h"
#include "platform/ShownName.h"

#include <QFileInfo>

namespace ReplaceQuestion {

Answer ask(const QString &name, const QString &explanation)
{
    platform::MessageBox box;
    const QString shown = platform::shownName(name, platform::MessageNameLength);
    box.message = shown + QStringLiteral(" already exists at this location. Are you sure you want to replace it?");
    if (const QString whole = platform::shownName(name); shown != whole)
        box.details = whole;
    box.explanation = explanation;
    box.actionButton = QStringLiteral("Replace");
    box.cancelButton = QStringLiteral("Cancel");
    box.alternateButton = QStringLiteral("Replace All");
    switch (platform::Dialogs::instance().showMessage(box)) {
    case platform::MessageButton::Action:
        return Answer::Replace;
    case platform::MessageButton::Alternate:
        return Answer::ReplaceAll;
    case platform::MessageButton::Cancel:
        break;
    }
    return Answer::Cancel;
}

QString downloadExplanation(const QString &localFile)
{
    return QStringLiteral("The file in \u201c%1\u201d is replaced by the downloaded one, and no copy of it is kept.")
        .arg(QFileInfo(localFile).path());
}

} // namespace ReplaceQuestion
