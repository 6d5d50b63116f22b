#pragma once
// What the asset registry and the fast-file reader ask of the sound system, which does not run
// in the dedicated server: banks, patches and globals are handed over and taken back unused.
#include "database/db_assettypes.h"

void SND_AddBank(SndBankAsset *bank);
void SND_AddPatch(SndPatch *patch);
void SND_AddGlobals(SndDriverGlobals *globals);
void SND_RemoveBank(SndBankAsset *bank);
void SND_RemovePatch(SndPatch *patch);
void SND_RemoveGlobals(SndDriverGlobals *globals);
// Returns at once: no bank loads are pending without a sound system.
void SND_WaitForZoneBankLoads();
