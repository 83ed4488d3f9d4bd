#pragma once

#include "shell/App.h"

#include <memory>

// The program's start-up steps, in their order: the document types are declared, the application
// object is made, and last the controller opens (it reads the settings and may ask for the first
// connection pair). The caller keeps the application object for the whole run.
std::unique_ptr<App> Startup();

// Makes the end of the event loop an orderly quit however it came about, so the session windows close
// first and the controller, closing last, writes the settings.
void quitOrderlyAtLoopEnd();
