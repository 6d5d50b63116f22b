/*
 * Sends a player's text to the online service for a verdict and blocks until an answer, a failure
 * or a timeout. CL_CheckProfanity masks a copy of the text, finds the controller's service, starts
 * the task and pumps the network until it ends. The verdict arrives in one shared object, so
 * checks must run one after another.
 */
#include "additions/cl_profanity.h"

#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdVerifyString.h"
#include "live/live_base.h"
#include "nb/nb_net.h"
#include "qcommon/com_print.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// Shared by every check: each one overwrites it.
static bdVerifyString s_verifyString;
bool cl_profanityCheck = CL_ProfanityCheckInBuild();

bool CL_ProfanityCheckEnabled()
{
    return cl_profanityCheck;
}

// Each hit is overwritten by as many dots as it has letters, so the text keeps its length. Hits
// inside longer words count too: "class" turns "classic" into ".....ic".
static void MaskWord(char *text, const char *word)
{
    const size_t length = std::strlen(word);
    char *at = text;
    while (const char *found = I_stristr(at, word)) {
        char *hit = text + (found - text);
        std::memset(hit, '.', length);
        at = hit + length;
    }
}

void CL_MaskAllowedWords(const char *text, char *out)
{
    std::strncpy(out, text, PROFANITY_MAX_TEXT);
    // strncpy adds no terminator when the text fills all 512 characters.
    out[PROFANITY_MAX_TEXT] = 0;
    const StringTable *table = nullptr;
    StringTable_GetAsset("goodwords.csv", &table);
    const int rows = StringTable_GetRowCount(table);
    for (int row = 0; row < rows; ++row) {
        const char *word = StringTable_GetColumnValueForRow(table, row, 0);
        // An empty word must not reach MaskWord: a match of length 0 would not advance its loop.
        if (word && word[0])
            MaskWord(out, word);
    }
}

static bdTitleUtilities *TitleUtilitiesForController(int controllerIndex)
{
    if (!Live_IsOnline(controllerIndex))
        return nullptr;
    bdLobbyService *lobby = Live_GetLobbyService(controllerIndex);
    return lobby ? lobby->getTitleUtilities() : nullptr;
}

// The task's final status; cancelled after the last round still pending.
static bdRemoteTask::bdStatus WaitForTask(int controllerIndex, bdRemoteTask *task)
{
    bdRemoteTask::bdStatus status = task->getStatus();
    for (int round = 0; status == bdRemoteTask::BD_PENDING; ++round) {
        // Two hundred sleeps of 10 ms make the wait about two seconds, plus the time spent
        // pumping.
        if (round == PROFANITY_MAX_ROUNDS) {
            task->cancel();
            return bdRemoteTask::BD_PENDING;
        }
        nbNetPump();
        Live_Base_PumpForController(controllerIndex);
        Sys_Sleep(10);
        status = task->getStatus();
    }
    return status;
}

bool CL_CheckProfanity(int controllerIndex, const char *text)
{
    // False means unchecked here, not accepted. A text of exactly 512 characters still fits the
    // 513-byte buffer.
    if (!text || std::strlen(text) > PROFANITY_MAX_TEXT)
        return false;
    char masked[PROFANITY_MAX_TEXT + 1];
    CL_MaskAllowedWords(text, masked);

    bdTitleUtilities *utilities = TitleUtilitiesForController(controllerIndex);
    uint64_t xuid = 0;
    Live_GetXuidForController(controllerIndex, &xuid);
    if (!utilities || !xuid)
        return false;

    bdReference<bdRemoteTask> task;
    // The length sent includes the terminator.
    utilities->verifyString(task, masked, static_cast<uint32_t>(std::strlen(masked)) + 1, &s_verifyString);
    if (task.isNull()) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Error Occurred whilst checking string %s\n", masked);
        return false;
    }
    const bdRemoteTask::bdStatus status = WaitForTask(controllerIndex, task.get());
    task.release();
    // Still pending means that WaitForTask gave up and cancelled the task.
    if (status == bdRemoteTask::BD_PENDING) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Timeout whilst checking string %s\n", masked);
        return false;
    }
    if (status != bdRemoteTask::BD_DONE)
        return false;
    if (!s_verifyString.m_valid) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Profanity Detected %s\n", masked);
        return true;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "String verified by NB '%s'\n", masked);
    return false;
}
