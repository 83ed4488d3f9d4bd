#pragma once

#include <QObject>

// The program's application object: holds its state for the whole process.
class App : public QObject
{
    Q_OBJECT
public:
    explicit App(QObject *parent = nullptr);
};
