// The Lua host. For now only the scripting-ready flag and the line forwarder
// exist; the script state itself arrives with the interface loader.
#pragma once
#include <string>

// Set once the interface has loaded; while set, log and console lines are
// handed to the script function "AddLine".
extern bool ScriptingReady;

// Clears the flag and takes the forwarder out of the log's line sink (the
// first step of start-up; tests).
void ResetScripting();
// Sets the flag and installs ForwardLine as the line sink (app/FLogs.h), so
// the log and the console reach the scripts without knowing of them.
void SetScriptingReady();

// Hands a bare log or console line to the interface script.
void ForwardLine(const std::string& text);

// Closes the script state (at exit).
void CloseScripting();
