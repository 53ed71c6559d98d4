// The Lua host. For now only the scripting-ready flag and the line hook
// exist; the state itself arrives with the interface.
#pragma once
#include <string>

// Set once the interface has loaded; while set, log and console lines are
// handed to the script function "AddLine".
extern bool ScriptingReady;

// Hands a bare log or console line to the interface script.
void ForwardLine(const std::string& text);

// Closes the script state (at exit).
void CloseScripting();
