#pragma once

// True when something has ended the application's event loop (a window's
// QCoreApplication::exit()) since the last call. Qt 5 and 6 alike make every
// event loop entered after an exit return at once, even when none ran, so
// the pending exit is cleared again here: later dialogs must still block.
bool takeQuitRequest();
