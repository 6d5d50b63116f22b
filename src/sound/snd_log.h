#pragma once
// The sound log: which alias names belong to which ids, and which ids were asked for but are
// missing, so that a developer sees each missing alias once by name. Any thread, under the sound
// log's critical section.
#include <cstdint>

enum : int {
    SND_LOG_NAME_COUNT = 128,
    SND_LOG_NAME_SIZE = 48,
    SND_LOG_MISSING_COUNT = 128,
};

struct SndLogName {
    uint32_t id; // 0: empty
    uint32_t stamp;
    char name[SND_LOG_NAME_SIZE];
};

struct SndLogTables {
    SndLogName names[SND_LOG_NAME_COUNT];
    uint32_t missingIds[SND_LOG_MISSING_COUNT];
    uint32_t missingStamps[SND_LOG_MISSING_COUNT];
    uint32_t useCounter;
};

void SND_LogAliasName(const char *name, uint32_t id);
// The remembered name, or "" (out holds SND_LOG_NAME_SIZE characters).
void SND_LookupAliasName(uint32_t id, char *out);
// True when the id was new among the 128 most recent and its name was announced.
bool SND_LogMissingAlias(uint32_t id);
void SNDL_AliasName(const char *name, uint32_t id);
