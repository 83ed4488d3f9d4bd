#pragma once

#include "connect/BookmarksFile.h"
#include "connect/ConnectionDetails.h"
#include "platform/Window.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "New Connection" window of a connection pair: the details of one FTP or FTPS connection, typed,
// recalled from the last connection or handed over by a bookmark or a link file (then it connects by
// itself while it opens). Connect hides it and starts the paired session window; the error sheet of
// that session brings it back. Closing it, by Cancel or by its close box, closes its session window too.
// It has no QObject parent: it outlives its session window.
class ConnectWin : public platform::Window<QWidget>
{
    Q_OBJECT
public:
    ConnectWin();

    // Set by the controller once the window is made; 0 until then.
    int MySessionWindowID = 0;
    int MyWindowID = 0;
    // True while the type reads "SFTP".
    bool sslconnection = false;
    // The bookmarks file as this window last read it for an append.
    int bookmarkcount = 0;
    QByteArray allbookmarks;

    void Event_Open() override;
    void Event_Close() override;
    platform::WindowRole windowRole() const override { return platform::WindowRole::Connect; }
    // Hides every connect window before a quit: hidden, not closed, for each belongs to its session until
    // that closes.
    static void hideAll();
    // The window's Command-key shortcuts, given the key pressed with Command; never consumes it.
    bool Event_KeyDown(const QString &key);

    void ConnectButton_Action();
    void CancelButton_Action();
    void connectiontype_Change();

    void read_bookmarks();
    void write_bookmarks();

    QLineEdit *ServerField;
    QLineEdit *PortField;
    QLineEdit *UserField;
    QLineEdit *PassField;
    QLineEdit *PathField;
    QComboBox *connectiontype;
    QCheckBox *bookmarkit;
    QPushButton *ConnectButton;
    QPushButton *CancelButton;
    // Says that a saved or handed-over type was not understood, and which type stands for it; hidden
    // otherwise.
    QLabel *typeNote;

signals:
    // Command-N: the controller makes a further connection pair.
    void newConnectionRequested();
    // Command-",": the controller shows the preferences window.
    void preferencesRequested();

protected:
    void BeginFTPConnection();
    void save_recent_ftp();

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fill(const ConnectionDetails &details);
    // The connection as the fields hold it now.
    ConnectionDetails details() const;
    // The bookmark "Add to Bookmarks" adds: the connection, named by its host.
    BookmarkRecord bookmark() const;
    void EnableConnect();
    void showTypeNote(const QString &savedType);
    void hideTypeNote();
    // The port as Start receives it: the field's leading number.
    int port() const;

    bool m_begun = false;
};
