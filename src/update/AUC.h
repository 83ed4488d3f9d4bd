#pragma once

#include <QObject>

// The update installer. The controller makes one at start and keeps it for the whole run; it stays
// idle until an update check hands it a download.
class AUC : public QObject
{
    Q_OBJECT
public:
    explicit AUC(QObject *parent = nullptr);
};
