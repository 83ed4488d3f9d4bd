#include "platform/Dialogs.h"

#include "platform/Sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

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

// A file dialog, on the heap and watched: its window may close while it waits in its loop, and takes it along;
// the answer then counts for nothing. AnyFile asks for a file to save; the caller asks before one is replaced.
QString askForPath(const FileRequest &request, const QString &start, QFileDialog::FileMode mode)
{
    const QPointer<QWidget> parent(request.parent);
    const QPointer<QFileDialog> dialog(
        new QFileDialog(request.parent, request.title, start, request.filters.join(QStringLiteral(";;"))));
    const auto deleteDialog = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (mode == QFileDialog::AnyFile) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // Its own question would be a message box on its stack, which a closing window could not take along.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog || (request.parent && !parent))
        return QString();
    if (parent)
        giveKeyboardBack(parent->window());
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    return chosen.value(0);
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
    // The window may close while the box waits in its loop, and takes the box with it: the box lives on the
    // heap, and both are watched.
    const QPointer<QWidget> parent(box.parent);
    const QPointer<QMessageBox> dialog(new QMessageBox(box.parent));
    const auto deleteDialog = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(box.message);
    dialog->setInformativeText(box.explanation);
    if (!box.details.isEmpty())
        dialog->setDetailedText(box.details);
    // Names and replies from servers and files reach both texts; the box's text format covers only the first.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *action = dialog->addButton(box.actionButton, QMessageBox::AcceptRole);
    QPushButton *cancel
        = box.cancelButton.isEmpty() ? nullptr : dialog->addButton(box.cancelButton, QMessageBox::RejectRole);
    QPushButton *alternate = box.alternateButton.isEmpty()
        ? nullptr
        : dialog->addButton(box.alternateButton, QMessageBox::DestructiveRole);
    dialog->setDefaultButton(action);
    dialog->setEscapeButton(cancel ? cancel : action);
    // Titled as the window it is asked on, else by the program's name: never the window manager's "Untitled".
    dialog->setWindowTitle(box.parent ? box.parent->window()->windowTitle() : QCoreApplication::applicationName());
    if (box.parent)
        dialog->setWindowModality(Qt::WindowModal);
    dialog->exec();
    // Gone with its window: answered as closing the box answers.
    if (!dialog)
        return cancel ? MessageButton::Cancel : MessageButton::Action;
    if (parent)
        giveKeyboardBack(parent->window());
    QAbstractButton *clicked = dialog->clickedButton();
    if (clicked && clicked == alternate)
        return MessageButton::Alternate;
    if (clicked == action || !cancel)
        return MessageButton::Action;
    return MessageButton::Cancel;
}

QString QtDialogs::openFile(const FileRequest &request)
{
    return askForPath(request, request.startFolder(), QFileDialog::ExistingFile);
}

QString QtDialogs::openFolder(const FileRequest &request)
{
    return askForPath(request, request.startFolder(), QFileDialog::Directory);
}

QString QtDialogs::saveFile(const FileRequest &request)
{
    const QPointer<QWidget> parent(request.parent);
    QString start = startPath(request);
    for (;;) {
        const QString chosen = askForPath(request, start, QFileDialog::AnyFile);
        if (chosen.isEmpty())
            return chosen;
        // The file written is the one with the extension, whatever name was typed.
        const QString target = withExtension(chosen, request.extension);
        if (!QFileInfo::exists(target))
            return target;
        MessageBox question;
        question.message = QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?")
                               .arg(QFileInfo(target).fileName());
        question.actionButton = QStringLiteral("Replace");
        question.cancelButton = QStringLiteral("Cancel");
        question.parent = request.parent;
        if (showMessage(question) == MessageButton::Action)
            return target;
        if (request.parent && !parent)
            return QString();
        start = chosen;
    }
}

} // namespace platform
