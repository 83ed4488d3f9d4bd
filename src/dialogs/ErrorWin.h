#pragma once

#include "platform/Window.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The error sheet: a bold title and one message on the session window that failed. Its OK asks for the
// session's connect window to come back so the details can be corrected, except after a "550" refusal;
// then the sheet closes itself. Made anew for every error, through platform::openWindow<ErrorWin>().
class ErrorWin : public platform::Window<QDialog>
{
    Q_OBJECT
public:
    ErrorWin();

    // Written by the session right after Set.
    int MyConnectWindowID = 0;
    QString ErrorCode;

    // Shows title and message (as plain text: both may come from a server) and shows the sheet on parent,
    // which waits for it; returns at once.
    void Set(QWidget *parent, const QString &title, const QString &message);

    void OKButton_Action();
    platform::WindowRole windowRole() const override { return platform::WindowRole::SessionDialog; }

    QLabel *TitleField;
    QLabel *MessageField;
    QPushButton *OKButton;

signals:
    // OK, for every reply code but "550": the connect window of that identifier is to be shown again.
    void connectionWindowWanted(int connectWindowId);

protected:
    void reject() override;

private:
    void show_connection_window();
    void fitMessage(QWidget *parent);

    bool m_answered = false;
};
