#pragma once

#include "platform/Window.h"

#include <QString>
#include <QWidget>

class QLabel;

// The About window: the icon, the name with the short version, the long version with the build stage
// and internal build number, the release date, and a link to the maker's web site. At most one is
// open; it is filled once, as it opens.
class about : public platform::Window<QWidget>
{
    Q_OBJECT
public:
    about();

    // The open About window, else a new one, shown the moment it is made.
    static about *instance();

    QLabel *Canvas1;
    QLabel *urlsurfername;
    QLabel *createnewaccount;
    QLabel *versioninfo;
    QLabel *dateinfo;

    void Event_Open() override;
    // The update installer closes it before it replaces the program.
    platform::WindowRole windowRole() const override { return platform::WindowRole::About; }
    void urlsurfername_Open();
    void versioninfo_Open();
    void dateinfo_Open();
    bool createnewaccount_MouseDown();
    void createnewaccount_MouseEnter();
    void createnewaccount_MouseExit();

    // "1.2.3 (Beta) / Internal Build 7": the beta mark only for stage code 2.
    static QString versionLine(const QString &longVersion, int stageCode, int nonReleaseVersion);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
