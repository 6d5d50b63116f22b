/*
 * Finds the index-th talker by walking the client numbers upward and counting the index down.
 */
#include "ui/ui_talkers.h"

#include "cgame/cg_main.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "win32/win_voice.h"

namespace {

constexpr int kMaxTalkers = 18;

} // namespace

int UI_GetTalkingClient(int localClientNum, int index)
{
    if (index < 0)
        return -1;
    // Without client globals self is -1, so nobody is put first or skipped.
    const int self = CG_GetLocalClientGlobals(localClientNum) ? CG_GetClientNum(localClientNum) : -1;
    if (self >= 0 && Voice_IsSending()) {
        if (index == 0)
            return self;
        // The local player used up position 0. If client 5 is local and sending while 2 and 7
        // talk, indexes 0, 1 and 2 give 5, 2 and 7.
        --index;
    }
    const int maxClients = com_maxclients ? Dvar_GetInt(com_maxclients) : kMaxTalkers;
    for (int client = 0; client < maxClients && client < kMaxTalkers; ++client) {
        // Skipping self here keeps him from being listed twice.
        if (client == self || !Voice_IsTalking(client))
            continue;
        if (index-- == 0)
            return client;
    }
    return -1;
}
