#pragma once
// The registered sound banks (at most 32) and patches (at most 8): registration, the load state
// machine, patches over aliases and the global constants, and the alias lookups by id, newest
// bank first, behind a direct-mapped cache and a cache of missing ids. Management runs on the
// sound worker; the lookups take the sound-bank lock and serve any thread.
#include <cstdint>

#include "sound/snd_bank.h"

enum : int {
    SND_TABLE_COUNT = 12,
    SND_MAX_VARIANTS = 64,
};

// Metadata of the patchable records: one table of fields per kind of record.
struct SndFieldInfo {
    const char *name;
    uint32_t offset;
    uint32_t type;
    float min; // bit fields: the width
    float max; // bit fields: the shift
};

struct SndMetadataTable {
    const char *name;
    const SndFieldInfo *fields;
    uint32_t fieldCount;
};

extern const SndMetadataTable g_sndMetadataTables[SND_TABLE_COUNT];

// Registration; false when the bank or patch is refused.
bool SNDL_AddBank(SndBankAsset *bank);
void SNDL_RemoveBank(SndBankAsset *bank);
bool SNDL_AddPatch(SndPatch *patch);
void SNDL_RemovePatch(SndPatch *patch);
void SNDL_AddGlobals(SndDriverGlobals *globals);
void SNDL_RemoveGlobals(SndDriverGlobals *globals);
void SNDL_ResetAliases();

// One step of every bank; true once every bank is loaded or failed. A bank that fails raises
// the drop error that names it.
bool SND_BankUpdate();
void SND_ApplyPatch(const SndPatch *patch, SndBankAsset *onlyBank);

SndAliasList *SND_BankAliasLookup(uint32_t id);
SndAliasList *SND_BankAliasLookupCached(uint32_t id);
SndAliasList *SND_FindAliasListByName(const char *name);
SndAliasList *SND_FindAliasListById(uint32_t id);
bool SND_IsAliasLooping(const char *name);
int SND_GetAliasCount();
SndAliasList *SND_GetAliasListByIndex(int index);
// Milliseconds an alias plays at most, -1 for a name no bank holds.
int SND_GetAliasKnownLength(const char *name);
// The alias id of a name: its sound-name hash, whether or not the alias is loaded (a name no bank
// holds is remembered while sound runs, so that a play of it can name it).
uint32_t SND_GetAliasId(const char *name);
// Whether a registered bank holds the alias with a variant (never while sound does not run).
bool SND_AliasExists(const char *name);
uint32_t SND_GetAliasIdFromScriptId(uint32_t scriptId);
SndDuck *SND_FindDuck(uint32_t id);
SndRadverb *SND_FindRadverb(uint32_t id);
SndRadverb *SND_FindRadverbOrDefault(uint32_t id);
float SND_GetBankLoadProgress();
