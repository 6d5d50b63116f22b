#pragma once
// What the asset registry and the fast-file reader ask of the sound system. The hand-over is
// gated by the sound system's enabling switch, which is off while sound does not run (always,
// in the dedicated server): banks, patches and globals are handed over and taken back unused.
#include "database/db_assettypes.h"

void SND_AddBank(SndBankAsset *bank);
void SND_AddPatch(SndPatch *patch);
void SND_AddGlobals(SndDriverGlobals *globals);
void SND_RemoveBank(SndBankAsset *bank);
void SND_RemovePatch(SndPatch *patch);
void SND_RemoveGlobals(SndDriverGlobals *globals);
// Ends the wait that adding banks starts; no bank loads while sound does not run.
void SND_WaitForZoneBankLoads();
