#pragma once
// The sound system's global record. Process start (SND_InitGlobals) clears and stamps it; only
// the sound start-up sets init, which the dedicated server never runs.
#include <cstdint>

struct SndDriverGlobals;

enum : uint32_t {
    SND_GLOBALS_MAGIC = 0x23459876,
};

struct SndGlobals {
    uint32_t magic;
    uint32_t init; // the sound system runs (SND_Active)
    SndDriverGlobals *global_constants;
    uint32_t defaultId;     // SND_HashName("default")
    uint32_t sideChainDuck; // voice duck id in effect
    uint8_t bankUpdateDone; // the last bank update found every bank loaded or failed
};

extern SndGlobals g_snd;

// A named profile event open for the scope.
struct SndProfileScope {
    explicit SndProfileScope(const char *label);
    ~SndProfileScope();
    SndProfileScope(const SndProfileScope &) = delete;
    SndProfileScope &operator=(const SndProfileScope &) = delete;
};

bool SND_Active();
bool SND_IsInitialized();
// The switch that gates the bank, patch and globals hand-over and the context lookup: on while
// the sound system runs.
bool SND_IsEnabled();
