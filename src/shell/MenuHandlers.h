#pragma once

class App;

// Binds each menu command the program handles, by its entry's name, to the application object's
// handler. Runs once at start-up, after the menu bar exists and before the controller opens.
void ApplicationAddMenuHandlers(App &app);
