#include "sound/snd_services_assets.h"

void SND_AddBank(SndBank *)
{
}

void SND_AddPatch(SndPatch *)
{
}

void SND_AddGlobals(SndDriverGlobals *)
{
}

void SND_RemoveBank(SndBank *)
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
}
