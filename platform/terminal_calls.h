// The terminal, as the platform tells it.
#pragma once

// True when standard output is a terminal that shows colours: on Windows a console, whose
// virtual-terminal mode is then switched on for the run and restored at exit.
bool startColorTerminal();
