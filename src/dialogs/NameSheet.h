#pragma once

#include "platform/Window.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The window the new-folder and rename sheets share: a prompt, a name field of at most 255 characters with a
// small picture beside it, Cancel and OK. OK can be pressed while the field holds a name. The session that
// opened the sheet connects to its signal; the sheet, a child of that window, goes with it.
class NameSheet : public platform::Window<QDialog>
{
    Q_OBJECT
public:
    // The name field's text as the sheet opens, before the opener or the user changes it.
    static const QString InitialName;

    // Written by the opener right after it made the sheet.
    int MyWindowID = 0;

    QLineEdit *foldername;
    QPushButton *okbutton;
    QPushButton *cancelbutton;

    // Shows the sheet on the session window that made it, which waits for it; the name field takes the focus.
    void openOn(QWidget *session);

    void foldername_SelChange();
    virtual void okbutton_Action() = 0;
    virtual void cancelbutton_Action();
    platform::WindowRole windowRole() const override { return platform::WindowRole::SessionDialog; }

protected:
    explicit NameSheet(const QString &prompt);

    QLabel *prompt() const { return m_prompt; }
    QLabel *picture() const { return m_picture; }
    // Escape and the close box answer as Cancel does.
    void reject() override;

private:
    QLabel *m_prompt;
    QLabel *m_picture;
};
