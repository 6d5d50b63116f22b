/*
 * Accepts every bank, patch and globals hand-over or removal and does nothing; only the wait
 * function touches shared state.
 */
#include "sound/snd_services_assets.h"

#include "sound/snd_asset_bank.h"

void SND_AddBank(SndBankAsset *)
{
}

void SND_AddPatch(SndPatch *)
{
}

void SND_AddGlobals(SndDriverGlobals *)
{
}

void SND_RemoveBank(SndBankAsset *)
{
}

void SND_RemovePatch(SndPatch *)
{
}

void SND_RemoveGlobals(SndDriverGlobals *)
{
}

void SND_WaitForZoneBankLoads()
{
    g_sb.bankAdded = 0;
}
