#include "support/sd_driver_double.h"

#include "sound/sd_driver.h"
#include "sound/snd_bank.h"
#include "sound/snd_core.h"
#include "sound/snd_voice_params.h"
#include "win32/win_threads.h"

static SdDriverDouble s_double;

SdDriverDouble &SdDouble()
{
    return s_double;
}

void SdDouble_Reset()
{
    s_double = SdDriverDouble{};
}

int32_t SD_StartAlias(const SndStartAliasInfo *info, int voiceIndex)
{
    s_double.starts.push_back({voiceIndex, info->alias->id, info->sndEnt, info->playbackId, Sys_IsMainThread()});
    if (s_double.failStart)
        return -1;
    SND_SetVoiceStartInfo(voiceIndex, info);
    if (s_double.reportFileInfo)
        SND_SetSoundFileVoiceInfo(voiceIndex, s_double.channelCount, s_double.rate, s_double.lengthMs, 0, 2);
    return info->playbackId;
}

void SD_PreUpdate()
{
    ++s_double.preUpdates;
}

void SD_VoiceUpdate(int)
{
    ++s_double.voiceUpdates;
}

void SD_VoiceRelease(int voiceIndex)
{
    s_double.releases.push_back(voiceIndex);
}

void SD_PrimeAliasList(uint32_t aliasListId, int)
{
    s_double.primes.push_back(aliasListId);
}

void SD_Shutdown()
{
    ++s_double.shutdowns;
}

void SD_RestartOutput()
{
    ++s_double.restarts;
}
