/*
 * Both queries ignore the controller index and return constant answers.
 */
#include "live/live_win.h"

int LiveWin_GetUserTier(int controllerIndex)
{
    (void)controllerIndex;
    return 0;
}

const char *LiveZuvan_GetClanName(int controllerIndex)
{
    (void)controllerIndex;
    return "";
}
