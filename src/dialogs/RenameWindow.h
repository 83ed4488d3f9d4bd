#pragma once

#include "dialogs/NameSheet.h"

#include <QString>

class QLabel;

// The rename sheet: the user types a new name for an item of the folder the session shows. OK hands the
// old and the new name to the session (by its identifier) and closes the sheet; Cancel closes it. Made
// anew for every use, through platform::openWindow<RenameWindow>().
class RenameWindow : public NameSheet
{
    Q_OBJECT
public:
    RenameWindow();

    // The item's current name; written by the opener.
    QString OriginalName;

    QLabel *const titletext;
    QLabel *const iconimg;

    void okbutton_Action() override;

signals:
    // OK: the session that opened the sheet is to rename the item `from` to `to`, exactly as typed.
    void renameRequested(const QString &from, const QString &to);
};
