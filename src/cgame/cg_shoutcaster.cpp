/*
 * Decides whether a local client is shoutcasting and keeps the set of players that client listens
 * in to. The set is one bit mask in the client-game globals, bit n for client n, so the functions
 * that add, remove, clear or fill it change what the listening query reads back. The shoutcasting
 * answer is not stored: it comes afresh from the next snapshot's player or from the film being
 * played.
 */
#include "cgame/cg_shoutcaster.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

bool CG_IsShoutcaster(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The unsigned comparison turns a negative client number into a huge one, so one test covers
    // both ends of the range; without a next snapshot only the film decides.
    if (cgameGlob && cgameGlob->nextSnap && static_cast<unsigned>(cgameGlob->clientNum) < CG_MAX_CLIENTS &&
        cgameGlob->clientinfo[cgameGlob->clientNum].team == 9)
        return true;
    return Demo_IsPlaying() && Demo_IsShoutcastMode();
}

bool CG_IsShoutcasterListeningTo(int localClientNum, int talker)
{
    ASSERT((CG_IsShoutcaster(localClientNum)));
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Wrapping the number keeps the shift amount between 0 and 31.
    return cgameGlob && ((cgameGlob->shoutcasterListenMask >> (talker & 31)) & 1) != 0;
}

// Adding and removing share these checks because both shift by client: client 3 stands for mask
// 0x8.
static CgameGlobals *ShoutcasterGlobals(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    ASSERT_MSG((unsigned)client < (unsigned)CG_MAX_CLIENTS, "client doesn't index MAX_CLIENTS\n\t%i not in [0, %i)",
               client, CG_MAX_CLIENTS);
    return cgameGlob;
}

void CG_ShoutcasterAddListenIn(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = ShoutcasterGlobals(localClientNum, client);
    Com_Printf(10, "Adding client %d from the shoutcaster listen-in list.\n", client);
    cgameGlob->shoutcasterListenMask |= 1u << client;
}

void CG_ShoutcasterRemoveListenIn(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = ShoutcasterGlobals(localClientNum, client);
    Com_Printf(10, "Removing client %d from the shoutcaster listen-in list.\n", client);
    cgameGlob->shoutcasterListenMask &= ~(1u << client);
}

void CG_ShoutcasterResetListenIn(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    Com_Printf(10, "Resetting the shoutcaster listen-in list.\n");
    cgameGlob->shoutcasterListenMask = 0;
}

// With 18 clients the shift gives 0x40000 and the subtraction 0x3FFFF, which is bits 0 to 17.
void CG_ShoutcasterSetListenIn(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    Com_Printf(10, "Resetting the shoutcaster listen-in list.\n");
    // Every one of the 18 clients.
    cgameGlob->shoutcasterListenMask = (1u << CG_MAX_CLIENTS) - 1;
}
