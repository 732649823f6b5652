/*
 * Supplies the tool's waiting times: each starts from a default kept by the class that does the
 * waiting and passes through capped(), so that one test variable can shorten them.
 */
#include "toollimits.h"

#include "bootloaderwait.h"
#include "fanidentifywait.h"
#include "testhook.h"

#include <algorithm>

int ToolLimits::capped(int ms)
{
    const int capMs = TestHook::milliseconds(kTestVariable, kTestMinMs, kTestMaxMs);
    // A negative value means no cap. A cap only shortens: at 500, 3000 becomes 500 and 200 stays
    // 200.
    return capMs < 0 ? ms : std::min(ms, capMs);
}

FanLink::Timing ToolLimits::fanTiming()
{
    FanLink::Timing timing;
    timing.firstIdentifyTimeoutMs = capped(timing.firstIdentifyTimeoutMs);
    timing.slowReplyTimeoutMs = capped(timing.slowReplyTimeoutMs);
    return timing;
}

int ToolLimits::fanIdentifyMs()
{
    // A fan that is slow to answer gets a short while.
    return capped(FanLink::kFirstIdentifyTimeoutMs * 2);
}

int ToolLimits::bootloaderMs()
{
    return capped(BootloaderWait::kDefaultTimeoutMs);
}

int ToolLimits::fanReturnMs()
{
    return capped(FanIdentifyWait::kDefaultTimeoutMs);
}
