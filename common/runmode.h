#pragma once

// What a run asks the mode loop to do next.
enum RunMode : int
{
    RM_Exit = 0,
    RM_Config = 1,
    RM_Updater = 2,
};
