/*
 * Specialises NameSheet to name a new folder. The focus filter clears the placeholder, and OK
 * emits the typed name and then closes the sheet.
 */
#include "dialogs/NewFolderWindow.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

NewFolderWindow::NewFolderWindow()
    : NameSheet(QStringLiteral("Name the new folder:"))
    , StaticText1(prompt())
    , Canvas1(picture())
{
    // The filter passes the field's FocusIn on to foldername_GotFocus.
    foldername->installEventFilter(this);
}

bool NewFolderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == foldername && event->type() == QEvent::FocusIn)
        foldername_GotFocus();
    return NameSheet::eventFilter(watched, event);
}

void NewFolderWindow::foldername_GotFocus()
{
    // The placeholder name goes as soon as the user is about to type one.
    if (foldername->text().compare(InitialName, Qt::CaseInsensitive) == 0)
        foldername->clear();
}

void NewFolderWindow::okbutton_Action()
{
    // A receiver of createRequested may delete the sheet, so close_me runs only if it still
    // exists.
    const QPointer<NewFolderWindow> self(this);
    hide();
    emit createRequested(foldername->text());
    if (self)
        close_me();
}

void NewFolderWindow::cancelbutton_Action()
{
    close_me();
}

void NewFolderWindow::close_me()
{
    hide();
    close();
}
