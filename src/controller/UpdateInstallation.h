#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class AUC;
class QWidget;
class UpdateCheck;
class VorrinWindow;

// What the controller does while the installer puts a new version in place. Before the old bundle is
// touched, the windows get out of the way: every connect, session, session-dialog and bookmark-editor
// window is hidden (a session keeps its connection) and About and the preferences are closed. Just
// before the new version starts, the settings are written and the document hand-over stops, so the
// new version neither reads a half-written file nor hands its documents to this instance. Once it runs,
// the program quits without writing the settings again. A failure brings back what was hidden and
// tells the user why.
class UpdateInstallation : public QObject
{
    Q_OBJECT
public:
    UpdateInstallation(VorrinWindow &controller, UpdateCheck &check);

    // Follows the installer's signals.
    void follow(AUC &installer);

    void aboutToInstall();
    void aboutToLaunch();
    void installed();
    void failed(const QString &message);

    // The failed installation's explanation: the installer's reason, ended as a sentence (it often ends in a
    // path), then that the program stays as it was.
    static QString installFailureText(const QString &reason);

private:
    VorrinWindow &m_controller;
    UpdateCheck &m_check;
    QPointer<AUC> m_installer;
    struct Hidden
    {
        QPointer<QWidget> window;
        QPoint position;
        // Its place in the window list, front to back.
        qsizetype depth;
    };
    // The windows hidden for the installation, where they stood.
    QList<Hidden> m_hidden;
    bool m_handOverPaused = false;
};
