#pragma once
// A recording sound driver for the tests: installed by SdDouble_Reset, it takes the core's calls
// in place of the driver, starts core voices as the driver would (the voice is filled through
// SND_SetVoiceStartInfo and told its file information) and records every call. Calls arrive on the sound worker; read the record
// after SND_UpdateWait or with the worker idle.
#include <cstdint>
#include <vector>

struct SdStartRecord {
    int voiceIndex;
    uint32_t aliasId;
    uint32_t sndEnt;
    int32_t playbackId;
    bool onMainThread;
};

struct SdDriverDouble {
    bool failStart = false;     // SD_StartAlias fails (after recording the call)
    bool reportFileInfo = true; // the started voice learns its file information at once
    int channelCount = 1;
    int rate = 48000;
    int lengthMs = 1000;
    std::vector<SdStartRecord> starts;
    std::vector<int> releases;
    int preUpdates = 0;
    int voiceUpdates = 0;
    int shutdowns = 0;
    int restarts = 0;
    std::vector<uint32_t> primes;
};

// The one double; Reset clears it to its defaults and installs it.
SdDriverDouble &SdDouble();
void SdDouble_Reset();
// The driver takes the core's calls again.
void SdDouble_Remove();
