// App shell: program entry, main window, start-up and frame loop.
// Program entry of zabu and zabu-lite.
#include "app/FGlWindow.h"

int main() { return RunApplication(); }
