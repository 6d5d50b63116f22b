/*
 * Builds a mask of voice slots, clearing those for which CL_CanHear holds from another registered
 * user but not from us.
 */
#include "client_mp/party_migrate.h"

#include <cstdint>

#include "client/cl_voice.h"
#include "client_mp/party_data.h"
#include "live/live_session.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"

int PartyMigrate_GetReachabilityMask(const PartyData *party, int controllerIndex)
{
    const SessionData *session = party ? party->session : nullptr;
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controllerIndex);
    const int us = localClientNum >= 0 ? CL_FindOwnVoiceSlot(session, localClientNum) : -1;
    // Finding no local client or no own slot gives 0, no slot reachable.
    if (us < 0) {
        Com_Printf(CON_CHANNEL_NETWORK, "We can't find our own clientNum, so we aren't a good host\n");
        return 0;
    }
    uint32_t mask = 0xFFFFFFFFu;
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        // Our own slot, unregistered slots and those we pass for keep their bits.
        if (slot == us || !session->users[slot].registered || CL_CanHear(session, us, slot))
            continue;
        for (int other = 0; other < VOICE_PEER_SLOTS; ++other) {
            // One such user is enough: slot 3 then loses bit 0x8. If nobody else passes either,
            // the bit stays set.
            if (other != us && other != slot && session->users[other].registered && CL_CanHear(session, other, slot)) {
                mask &= ~(1u << slot);
                break;
            }
        }
    }
    return static_cast<int>(mask);
}
