#include "dialogs/RenameWindow.h"

#include <QLineEdit>
#include <QPointer>

RenameWindow::RenameWindow()
    : NameSheet(QStringLiteral("Rename this item:"))
    , titletext(prompt())
    , iconimg(picture())
{ }

void RenameWindow::okbutton_Action()
{
    const QPointer<RenameWindow> self(this);
    hide();
    emit renameRequested(OriginalName, foldername->text());
    // Done with: a confirmed sheet is never shown again.
    if (self)
        close();
}
