// Interface layer: the interface description, its layout, drawing and events.
// The interface's script host until the shell installs one.
#include "interface/FScriptHost.h"

namespace {

void NoRestart() {}
void NoSetReady() {}
void NoRunChunk(std::string_view) {}
void NoRunFile(const std::string&) {}
void NoSetGlobalNumber(const std::string&, double) {}

}  // namespace

const TScriptHost NoScriptHost{
    .Restart = NoRestart,
    .SetReady = NoSetReady,
    .RunChunk = NoRunChunk,
    .RunFile = NoRunFile,
    .SetGlobalNumber = NoSetGlobalNumber,
};
TScriptHost ScriptHost = NoScriptHost;
