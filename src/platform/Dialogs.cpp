#include "platform/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QtDialogs &qtDialogs()
{
    static QtDialogs dialogs;
    return dialogs;
}

Dialogs *&current()
{
    static Dialogs *dialogs = nullptr;
    return dialogs;
}

QString startPath(const FileRequest &request)
{
    if (request.suggestedName.isEmpty())
        return request.startFolder();
    return request.startFolder() + QLatin1Char('/') + request.suggestedName;
}

} // namespace

QString FileRequest::startFolder() const
{
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString withExtension(const QString &path, QLatin1String extension)
{
    if (path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    return path + extension;
}

Dialogs &Dialogs::instance()
{
    return current() ? *current() : qtDialogs();
}

Dialogs *Dialogs::setInstance(Dialogs *dialogs)
{
    Dialogs *before = current();
    current() = dialogs;
    return before;
}

MessageButton QtDialogs::showMessage(const MessageBox &box)
{
    QMessageBox dialog(box.parent);
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(box.message);
    dialog.setInformativeText(box.explanation);
    // Names and replies from servers and files reach both texts; the box's text format covers only the first.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *action = dialog.addButton(box.actionButton, QMessageBox::AcceptRole);
    QPushButton *cancel
        = box.cancelButton.isEmpty() ? nullptr : dialog.addButton(box.cancelButton, QMessageBox::RejectRole);
    QPushButton *alternate
        = box.alternateButton.isEmpty() ? nullptr : dialog.addButton(box.alternateButton, QMessageBox::DestructiveRole);
    dialog.setDefaultButton(action);
    dialog.setEscapeButton(cancel ? cancel : action);
    if (box.parent)
        dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
    QAbstractButton *clicked = dialog.clickedButton();
    if (clicked && clicked == alternate)
        return MessageButton::Alternate;
    if (clicked == action || !cancel)
        return MessageButton::Action;
    return MessageButton::Cancel;
}

QString QtDialogs::openFile(const FileRequest &request)
{
    return QFileDialog::getOpenFileName(
        request.parent, request.title, request.startFolder(), request.filters.join(QStringLiteral(";;")));
}

QString QtDialogs::openFolder(const FileRequest &request)
{
    return QFileDialog::getExistingDirectory(request.parent, request.title, request.startFolder());
}

QString QtDialogs::saveFile(const FileRequest &request)
{
    return QFileDialog::getSaveFileName(
        request.parent, request.title, startPath(request), request.filters.join(QStringLiteral(";;")));
}

} // namespace platform
