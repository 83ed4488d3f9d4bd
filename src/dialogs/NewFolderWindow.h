#pragma once

#include "dialogs/NameSheet.h"

class QLabel;

// The new-folder sheet: the user names a folder to make in the folder the session shows. OK hands the
// name to the session (by its identifier) and closes the sheet; Cancel closes it. Made anew for every use,
// through platform::openWindow<NewFolderWindow>().
class NewFolderWindow : public NameSheet
{
    Q_OBJECT
public:
    NewFolderWindow();

    QLabel *const StaticText1;
    QLabel *const Canvas1;

    void foldername_GotFocus();
    void okbutton_Action() override;
    void cancelbutton_Action() override;
    void close_me();

signals:
    // OK: the session that opened the sheet is to make a folder of this name, exactly as typed.
    void createRequested(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
