#include "ddl/livestats_client.h"

#include "cgame/cg_lean.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/q_shared.h"

namespace {

constexpr int kCheckSumSize = 64;

char s_checkSum[kCheckSumSize];
// The game history's matches that the server's disconnect ended, per controller.
int s_serverDisconnectedMatches[LIVESTATS_MAX_CONTROLLERS];
// The matches in which the player leaned often enough, per controller.
int s_leanMatches[LIVESTATS_MAX_CONTROLLERS];

bool IsStatsController(int controller)
{
    return controller >= 0 && controller < LIVESTATS_MAX_CONTROLLERS;
}

} // namespace

void LiveStats_HandleStatsChangedCached(int, const char *, int)
{
}

void LiveStats_HandleStatsChanged(int, const char *, int)
{
}

void LiveStats_SetCheckSumFromServer(const char *text)
{
    I_strlcpy(s_checkSum, text ? text : "", sizeof(s_checkSum));
    Com_Printf(25, "Got new signed chksum %s from server\n", s_checkSum);
}

const char *LiveStats_GetCheckSumFromServer()
{
    return s_checkSum;
}

void LiveStats_CompareStatsVsStableBuffer(int controller, int)
{
    // Only a public match outside zombies counts as a lean match; the count starts again either way.
    if (CG_LeanCountReached() && Com_SessionMode_IsPublicOnlineGame() && !Com_SessionMode_IsZombiesGame())
        LiveStats_IncrementPlayerLeanMatchesCount(controller);
    CG_ResetLeanCount();
}

void LiveStats_IncrementPlayerLeanMatchesCount(int controllerIndex)
{
    if (IsStatsController(controllerIndex))
        ++s_leanMatches[controllerIndex];
}

int LiveStats_GetPlayerLeanMatchesCount(int controllerIndex)
{
    return IsStatsController(controllerIndex) ? s_leanMatches[controllerIndex] : 0;
}

void LiveStats_OnServerDisconnect(int controllerIndex)
{
    if (!IsStatsController(controllerIndex))
        return;
    ++s_serverDisconnectedMatches[controllerIndex];
}

int LiveStats_GetServerDisconnectedMatchCount(int controllerIndex)
{
    return IsStatsController(controllerIndex) ? s_serverDisconnectedMatches[controllerIndex] : 0;
}

void LiveStorage_WriteStatsIfNeeded(int)
{
}
