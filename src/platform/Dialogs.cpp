#include "platform/Dialogs.h"

#include "platform/Sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

QString withExtension(const QString &path, const QString &extension)
{
    if (extension.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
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
    if (!box.details.isEmpty())
        dialog.setDetailedText(box.details);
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
    // Titled as the window it is asked on, else by the program's name: never the window manager's "Untitled".
    dialog.setWindowTitle(box.parent ? box.parent->window()->windowTitle() : QCoreApplication::applicationName());
    if (box.parent)
        dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
    if (box.parent)
        giveKeyboardBack(box.parent->window());
    QAbstractButton *clicked = dialog.clickedButton();
    if (clicked && clicked == alternate)
        return MessageButton::Alternate;
    if (clicked == action || !cancel)
        return MessageButton::Action;
    return MessageButton::Cancel;
}

QString QtDialogs::openFile(const FileRequest &request)
{
    const QString chosen = QFileDialog::getOpenFileName(
        request.parent, request.title, request.startFolder(), request.filters.join(QStringLiteral(";;")));
    if (request.parent)
        giveKeyboardBack(request.parent->window());
    return chosen;
}

QString QtDialogs::openFolder(const FileRequest &request)
{
    const QString chosen = QFileDialog::getExistingDirectory(request.parent, request.title, request.startFolder());
    if (request.parent)
        giveKeyboardBack(request.parent->window());
    return chosen;
}

QString QtDialogs::saveFile(const FileRequest &request)
{
    QString start = startPath(request);
    for (;;) {
        const QString chosen = QFileDialog::getSaveFileName(
            request.parent, request.title, start, request.filters.join(QStringLiteral(";;")));
        if (request.parent)
            giveKeyboardBack(request.parent->window());
        if (chosen.isEmpty())
            return chosen;
        // The dialog asked about the name as typed; the file written is the one with the extension.
        const QString target = withExtension(chosen, request.extension);
        if (target == chosen || !QFileInfo::exists(target))
            return target;
        MessageBox question;
        question.message = QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?")
                               .arg(QFileInfo(target).fileName());
        question.actionButton = QStringLiteral("Replace");
        question.cancelButton = QStringLiteral("Cancel");
        question.parent = request.parent;
        if (showMessage(question) == MessageButton::Action)
            return target;
        start = chosen;
    }
}

} // namespace platform
