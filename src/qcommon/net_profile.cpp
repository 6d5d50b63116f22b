/*
 * Records the size and time of packets sent and received on a netchan and turns the last second of
 * them into rates and percentages. NetProf_PrepProfiling follows the net_profile dvar and sets
 * net_iProfilingOn, which the other functions test. While it is nonzero, the send and receive
 * events write into a ring of samples per direction, and NetProf_UpdateStatistics summarises one
 * such ring on request.
 */
#include "qcommon/net_profile.h"

#include <cstring>

#include "client/cl_net_profile.h"
#include "client/client.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

// 0 is off; 1 and 2 are the profiled side, and the value minus 1 indexes netsrcString. Only mode 1
// is displayed by the functions here.
int net_iProfilingOn;

// Acts only when profiling goes on or off. Changing net_profile from 1 to 2 while it is on has no
// effect until it has been 0 for a call.
void NetProf_PrepProfiling(netProfileInfo_t *info)
{
    const int wanted = Dvar_GetInt(net_profile);
    if (wanted && !net_iProfilingOn) {
        // Mode 1 is chosen when no server runs, or when net_profile is 2 and a local client is
        // active. A running server with net_profile at 1 gives mode 2.
        const bool serverRunning = sv_running && Dvar_GetBool(sv_running);
        if (!serverRunning || (CL_AnyLocalClientActive() && wanted == 2))
            net_iProfilingOn = 1;
        else
            net_iProfilingOn = 2;
        Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned on: %s\n", netsrcString[net_iProfilingOn - 1]);
        memset(info, 0, sizeof(*info));
    } else if (!wanted && net_iProfilingOn) {
        net_iProfilingOn = 0;
        Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned off\n");
        memset(info, 0, sizeof(*info));
    }
}

void NetProf_AddPacket(netProfileStream_t *stream, int size, int fragment)
{
    ASSERT(net_iProfilingOn);
    // Advances before writing, so iCurrPacket is the index of the newest sample and the oldest one
    // is overwritten once the ring is full.
    stream->iCurrPacket = (stream->iCurrPacket + 1) % NETPROF_SAMPLE_COUNT;
    netProfilePacket_t *p = &stream->packets[stream->iCurrPacket];
    p->iTime = Sys_Milliseconds();
    p->iSize = size;
    p->bFragment = fragment;
}

void NetProf_NewSendEvent(netchan_t *chan, int size, int fragment)
{
    if (!net_iProfilingOn)
        return;
    // Reached only while profiling is on, as NetProf_AddPacket asserts.
    NetProf_AddPacket(&chan->profile.send, size, fragment);
    if (Dvar_GetInt(net_showprofile) & 2)
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send%s: %i\n", netsrcString[chan->sock], fragment ? " fragment" : "",
                   size);
}

void NetProf_NewReceiveEvent(netchan_t *chan, int size, int fragment)
{
    if (!net_iProfilingOn)
        return;
    NetProf_AddPacket(&chan->profile.recieve, size, fragment);
    if (Dvar_GetInt(net_showprofile) & 2)
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] recieve%s: %i\n", netsrcString[chan->sock],
                   fragment ? " fragment" : "", size);
}

void NetProf_UpdateStatistics(netProfileStream_t *stream)
{
    ASSERT(stream);
    ASSERT(net_iProfilingOn);
    const int now = Sys_Milliseconds();
    int count = 0;
    int fragments = 0;
    int sum = 0;
    int largest = 0;
    int smallest = 9999;
    const netProfilePacket_t *oldest = nullptr;
    for (const netProfilePacket_t &p : stream->packets) {
        // A time of 0 marks an entry never written. A sample exactly 1000 ms old still counts.
        if (!p.iTime || p.iTime + 1000 < now)
            continue;
        ++count;
        if (p.bFragment)
            ++fragments;
        sum += p.iSize;
        if (p.iSize > largest)
            largest = p.iSize;
        if (p.iSize < smallest)
            smallest = p.iSize;
        if (!oldest || p.iTime < oldest->iTime)
            oldest = &p;
    }
    // Without recent samples the figures drop to zero instead of keeping old values, and the
    // cleared calculation time lets the rate be worked out as soon as packets return.
    if (!count) {
        stream->iBytesPerSecond = 0;
        stream->iLastBPSCalcTime = 0;
        stream->iCountedPackets = 0;
        stream->iCountedFragments = 0;
        stream->iFragmentPercentage = 0;
        stream->iLargestPacket = 0;
        stream->iSmallestPacket = 0;
        return;
    }
    // Fragment share and extremes cover every recent sample, including the oldest, which the rate
    // leaves out below. The return above keeps count from being zero here.
    stream->iFragmentPercentage = fragments * 100 / count;
    stream->iLargestPacket = largest;
    stream->iSmallestPacket = smallest;
    // The rate is renewed only after more than 100 ms; in between the previous one stands.
    if (now - stream->iLastBPSCalcTime > 100) {
        // The oldest sample opens the interval; its bytes were sent before it.
        --count;
        if (oldest->bFragment)
            --fragments;
        sum -= oldest->iSize;
        const int elapsed = now - oldest->iTime;
        // With 200 bytes sent 500 ms ago and then 300 and 500, the sum without the oldest is 800
        // over 0.5 s, giving 1600 bytes per second. A single sample leaves count at 0 and the rate
        // at 0.
        if (elapsed > 0 && count > 0)
            stream->iBytesPerSecond = static_cast<int>(static_cast<float>(sum) / (static_cast<float>(elapsed) * 0.001f));
        else
            stream->iBytesPerSecond = 0;
        stream->iCountedPackets = count;
        stream->iCountedFragments = fragments;
        stream->iLastBPSCalcTime = now;
    } else {
        stream->iCountedPackets = count;
        stream->iCountedFragments = fragments;
    }
}

void NetProf_ClientFrame(int localClientNum)
{
    // A net_profile of 0 is replaced here on each call, by 1 with a server running and by 2
    // without. The pointer test covers a dvar not yet registered.
    if (net_profile && !Dvar_GetInt(net_profile))
        Dvar_SetInt(net_profile, sv_running && Dvar_GetBool(sv_running) ? 1 : 2);
    if (net_iProfilingOn == 1)
        CL_ShowNetProfile(localClientNum, false);
}

// Mode 1 reports local client 0 through the same function as the frame display, with true as the
// second argument; mode 2 prints nothing.
void Net_DumpProfile_f()
{
    switch (net_iProfilingOn) {
    case 0:
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Network profiling is not on. Set net_profile to turn on network profiling\n");
        break;
    case 1:
        CL_ShowNetProfile(0, true);
        break;
    default:
        break;
    }
}
