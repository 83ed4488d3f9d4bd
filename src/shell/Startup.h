#pragma once

#include "shell/App.h"

#include <QStringList>
#include <memory>

namespace platform {
class DocumentHandOver;
}

// The program's start-up steps, in their order: the document types are declared, the application
// object is made with its menu bar, the menu commands are bound, the menus reach every window, and last
// the controller opens (it reads the settings and may ask for the first connection pair). The caller
// keeps the application object for the whole run.
std::unique_ptr<App> Startup();

// Makes the end of the event loop an orderly quit however it came about, so the session windows close
// first and the controller, closing last, writes the settings.
void quitOrderlyAtLoopEnd();

// The documents among the launch arguments, as paths: a file manager may hand them over as file URLs.
QStringList launchDocuments(const QStringList &arguments);

// Documents given at launch reach the application object from the event loop, once start-up is done;
// what a later launch hands over reaches it as it comes.
void receiveDocuments(App &app, platform::DocumentHandOver &handOver, const QStringList &atLaunch);
