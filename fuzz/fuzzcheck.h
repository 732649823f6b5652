#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run on a broken invariant; libFuzzer keeps the input as a crash.
inline void fuzzCheck(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
