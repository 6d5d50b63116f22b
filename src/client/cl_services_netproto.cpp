/*
 * Counts out-of-band sends in one profile shared by all local clients, then refreshes and prints
 * its figures on request.
 */
#include "client/cl_services_netproto.h"

#include "qcommon/com_print.h"
#include "qcommon/com_services_netproto.h"
#include "qcommon/net_profile.h"

// The client's out-of-band profile stream; its channel streams belong to its connection,
// which a dedicated server never opens.
static netProfileInfo_t s_clientOOBProfile;

void CL_ProfileOutOfBandPacket(int localClientNum, int size)
{
    // The dvar pointer is tested first, so a packet sent while it is still null is simply not
    // counted.
    if (!net_profile || !Dvar_GetInt(net_profile))
        return;
    NetProf_PrepProfiling(&s_clientOOBProfile);
    if (net_iProfilingOn == 1)
        NetProf_AddPacket(&s_clientOOBProfile.send, size, 0);
}

void CL_ShowNetProfile(int localClientNum, bool print)
{
    if (!net_iProfilingOn)
        return;
    // Both directions are refreshed before the print test, so the statistics move on even when
    // nothing is printed. Only the send side is printed.
    NetProf_UpdateStatistics(&s_clientOOBProfile.send);
    NetProf_UpdateStatistics(&s_clientOOBProfile.recieve);
    if (!print)
        return;
    const netProfileStream_t *s = &s_clientOOBProfile.send;
    Com_Printf(CON_CHANNEL_CLIENT, "OOB send: %i bytes/s, %i packets, %i%% fragments, largest %i, smallest %i\n",
               s->iBytesPerSecond, s->iCountedPackets, s->iFragmentPercentage, s->iLargestPacket,
               s->iSmallestPacket);
}
