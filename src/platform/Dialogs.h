#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// A message box: a message, an explanation, an action button (the default), an optional cancel
// button and an optional alternate button. An empty caption hides that button.
struct MessageBox
{
    QString message;
    QString explanation;
    // Shown on request below them: the whole of what the message gives shortened, such as long names.
    QString details;
    QString actionButton = QStringLiteral("OK");
    QString cancelButton;
    QString alternateButton;
    // Shown as a sheet on this window when given, application-modal otherwise.
    QWidget *parent = nullptr;
};

enum class MessageButton { Action, Cancel, Alternate };

// An open-file, open-folder or save-file request.
struct FileRequest
{
    QString title;
    // The folder to start in; empty: the dialog's own choice.
    QString folder;
    // Save dialogs: the suggested file name.
    QString suggestedName;
    // Name filters such as "Tarvel Quenby Bookmarks (*.kvb)"; empty: any file.
    QStringList filters;
    // Save dialogs: the document's extension (".kvb"), added to a name chosen without it. The dialog asks
    // before it lets that file, not only the name as typed, be replaced.
    QString extension;
    QWidget *parent = nullptr;

    // Where the dialog opens: the folder asked for, else the home folder (never the process's working
    // folder, which means nothing to the user).
    QString startFolder() const;
};

// A path chosen in a save dialog, ending in its document type's extension: added unless it is there
// already (letter case aside), so a name such as "ftp.example.com" does not pass for one with an
// extension of its own. A file manager knows the program's documents by that extension.
QString withExtension(const QString &path, const QString &extension);

// The questions the program puts to the user. The program reaches them only through instance(), so
// tests can answer them from a script.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The process-wide current dialogs: the Qt ones unless set otherwise.
    static Dialogs &instance();
    // Makes dialogs the current instance (not owned); nullptr goes back to the Qt dialogs. Returns
    // the instance that was current before.
    static Dialogs *setInstance(Dialogs *dialogs);

    // Waits for the answer. Escape or closing the box counts as the cancel button (as the action
    // button when there is no cancel button).
    virtual MessageButton showMessage(const MessageBox &box) = 0;
    // The chosen path; empty when cancelled.
    virtual QString openFile(const FileRequest &request) = 0;
    virtual QString openFolder(const FileRequest &request) = 0;
    virtual QString saveFile(const FileRequest &request) = 0;
};

// The Qt implementation: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs
{
public:
    MessageButton showMessage(const MessageBox &box) override;
    QString openFile(const FileRequest &request) override;
    QString openFolder(const FileRequest &request) override;
    QString saveFile(const FileRequest &request) override;
};

} // namespace platform
