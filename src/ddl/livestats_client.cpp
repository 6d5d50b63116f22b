#include "ddl/livestats_client.h"

#include <cstdarg>
#include <cstdio>

#include "ddl/livestats_storage.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"

namespace {

constexpr int kCheckSumSize = 64;

char s_checkSum[kCheckSumSize];
LiveStatsClientObserver s_observer;
// The game history's matches that the server's disconnect ended, per controller.
int s_serverDisconnectedMatches[LIVESTATS_MAX_CONTROLLERS];

bool IsStatsController(int controller)
{
    return controller >= 0 && controller < LIVESTATS_MAX_CONTROLLERS;
}

__attribute__((format(printf, 1, 2))) void Tell(const char *format, ...)
{
    if (!s_observer)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_observer(text);
}

} // namespace

void LiveStats_HandleStatsChangedCached(int controller, const char *message, int value)
{
    Tell("LiveStats_HandleStatsChangedCached %i %s %i", controller, message, value);
}

void LiveStats_HandleStatsChanged(int controller, const char *message, int value)
{
    Tell("LiveStats_HandleStatsChanged %i %s %i", controller, message, value);
}

void LiveStats_SetCheckSumFromServer(const char *text)
{
    I_strlcpy(s_checkSum, text ? text : "", sizeof(s_checkSum));
    Com_Printf(25, "Got new signed chksum %s from server\n", s_checkSum);
    Tell("LiveStats_SetCheckSumFromServer %s", s_checkSum);
}

const char *LiveStats_GetCheckSumFromServer()
{
    return s_checkSum;
}

void LiveStats_CompareStatsVsStableBuffer(int controller, int flag)
{
    Tell("LiveStats_CompareStatsVsStableBuffer %i %i", controller, flag);
}

void LiveStats_OnServerDisconnect(int controllerIndex)
{
    if (!IsStatsController(controllerIndex))
        return;
    ++s_serverDisconnectedMatches[controllerIndex];
    Tell("LiveStats_OnServerDisconnect %i", controllerIndex);
}

int LiveStats_GetServerDisconnectedMatchCount(int controllerIndex)
{
    return IsStatsController(controllerIndex) ? s_serverDisconnectedMatches[controllerIndex] : 0;
}

void LiveStorage_WriteStatsIfNeeded(int controller)
{
    Tell("LiveStorage_WriteStatsIfNeeded %i", controller);
}

void LiveStats_SetClientObserverForTest(LiveStatsClientObserver observer)
{
    s_observer = observer;
}
