/*
 * Pairs two streams of the same layout, so the calls that take a stream serve both directions,
 * while the event calls take a channel and ClientFrame a local client number.
 */
#pragma once
// Traffic profile of the last second per channel direction (developer switch net_profile).
#include <cstdint>

enum : int {
    NETPROF_SAMPLE_COUNT = 60,
};

struct netProfilePacket_t {
    int iTime;
    int iSize;
    int bFragment;
};

struct netProfileStream_t {
    netProfilePacket_t packets[NETPROF_SAMPLE_COUNT];
    int iCurrPacket;
    int iBytesPerSecond;
    int iLastBPSCalcTime;
    int iCountedPackets;
    int iCountedFragments;
    int iFragmentPercentage;
    int iLargestPacket;
    int iSmallestPacket;
};
// 60 packets of 12 bytes plus eight ints: 720 + 32 = 752.
static_assert(sizeof(netProfileStream_t) == 752);

struct netProfileInfo_t {
    netProfileStream_t send;
    netProfileStream_t recieve;
};
// Two streams of 752 bytes, with no padding between or after them.
static_assert(sizeof(netProfileInfo_t) == 1504);

struct netchan_t;

// 0 off, 1 client profiling, 2 server profiling.
extern int net_iProfilingOn;

void NetProf_PrepProfiling(netProfileInfo_t *info);
void NetProf_AddPacket(netProfileStream_t *stream, int size, int fragment);
void NetProf_NewSendEvent(netchan_t *chan, int size, int fragment);
void NetProf_NewReceiveEvent(netchan_t *chan, int size, int fragment);
void NetProf_UpdateStatistics(netProfileStream_t *stream);
void NetProf_ClientFrame(int localClientNum);
void Net_DumpProfile_f();
