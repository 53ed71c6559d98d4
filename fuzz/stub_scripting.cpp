// The log's hook into the script host, without a script host.
#include <string>

#include "scripting/FLua.h"

bool ScriptingReady = false;
void ForwardLine(const std::string&) {}
void CloseScripting() {}
