#pragma once

#include "fanlink.h"

// How long vorlan2-cli waits for a device that does not answer, and the test
// hook that caps it (see TestHook): VORLAN2_TEST_LIMIT_MS, 100 to 15000 ms,
// caps a fan's first identification and its slow replies, the bootloader
// awaited after "D" and the fan awaited after the launch. The ordinary reply
// limit stays: a fan that answers at all answers within it.
class ToolLimits
{
public:
    static constexpr char kTestVariable[] = "VORLAN2_TEST_LIMIT_MS";
    static constexpr int kTestMinMs = 100;
    static constexpr int kTestMaxMs = 15000;

    // The fan link's reply limits.
    static FanLink::Timing fanTiming();
    // Before "D": how long a running fan is given to identify itself.
    static int fanIdentifyMs();
    // After "D": how long a bootloader with the fan's serial number may take.
    static int bootloaderMs();
    // After the launch: how long the fan may take to come back.
    static int fanReturnMs();

private:
    static int capped(int ms);
};
