#pragma once

// True when something has ended the application's event loop (a window's
// QCoreApplication::quit()) since the last call. Qt 5 makes every event loop
// entered after a quit return at once, so the pending quit is cleared again
// here: later dialogs must still block.
bool takeQuitRequest();
