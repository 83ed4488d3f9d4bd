#include "shell/App.h"

App::App(QObject *parent)
    : QObject(parent)
{
}
