// Program entry of zabu and zabu-lite.
#include "app/FGlWindow.h"

int main() { return RunApplication(); }
