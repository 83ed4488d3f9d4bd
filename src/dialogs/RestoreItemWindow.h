#pragma once

#include "dialogs/BackupsDefinitionFile.h"
#include "platform/Window.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QTreeWidget;
namespace platform {
class Timer;
} // namespace platform

// The restore window: in step 1 the items of the session's folder that have backups, in step 2 the versions
// of the chosen item, oldest first; Restore hands the chosen version to the session. The session gives it its
// folder and backup records as it opens, and hears from it by a signal. Made anew
// for every use through platform::openWindow<RestoreItemWindow>(), a sheet on its session, which waits for
// it, so the session's folder stays put while the user chooses.
class RestoreItemWindow : public platform::Window<QDialog>
{
    Q_OBJECT
public:
    RestoreItemWindow();

    // Written by the session right after it made the window, before load_backups.
    int MyWindowID = 0;
    // The item chosen in step 1.
    QString RestoreThisItem;

    QFrame *Placard1;
    QLabel *restoretitle;
    QPushButton *CancelButton;
    QPushButton *Okbutton;
    QTreeWidget *FileList;
    // Keeps Okbutton in step with the selection, every 100 ms.
    platform::Timer *Timer1;

    // Shows the window as a sheet on the session that made it, which waits for it.
    void openOn(QWidget *session);
    platform::WindowRole windowRole() const override { return platform::WindowRole::SessionDialog; }

    // Paints an unselected even row's cell; false leaves the cell to the list.
    bool FileList_CellBackgroundPaint(QPainter *painter, const QRect &cell, int row, int column, bool selected);
    void Okbutton_Action();
    void CancelButton_Action();
    void Timer1_Action();
    // Step 1: the items of the folder that have backups among the records; step 2 chooses among the same
    // records.
    void load_backups(const QString &folder, const QList<BackupRecord> &records);
    // Step 2: the versions of RestoreThisItem.
    void ListFamilyItems();

    // The folder whose versions step 2 lists.
    QString folderShown() const { return m_folder; }

signals:
    // Restore: the session is to upload the copy at copyLocation into folder under name.
    void restoreRequested(const QString &folder, const QString &copyLocation, const QString &name);

protected:
    // Escape answers as Cancel does; there is no close box.
    void reject() override;
    // Return on the list answers as the enabled Okbutton does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addRow(const QStringList &cells, const QString &type, const QString &copyLocation = QString());

    QString m_folder;
    QList<BackupRecord> m_records;
};
