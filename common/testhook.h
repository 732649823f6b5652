#pragma once

// Values that only the test suite puts into the environment of the programs
// it starts (the windows, vorlan2-cli): its device lab answers at once, so
// those programs need not wait for it as long as for a real device. Each is
// a whole number of milliseconds within its bounds; anything else counts as
// unset, and the program keeps its own values.
namespace TestHook {
// The milliseconds the variable name holds, or -1 when it is unset, empty,
// not plain digits or outside minMs..maxMs.
int milliseconds(const char *name, int minMs, int maxMs);
} // namespace TestHook
