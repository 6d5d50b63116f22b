/*
 * Routes the sound core's driver calls into one static record through a table of functions.
 * SdDouble_Reset clears the record and installs the table, and SdDouble_Remove uninstalls it but
 * leaves the record readable. The settings a test changes after the reset steer how a started
 * voice answers.
 */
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

static int32_t SdDouble_StartAlias(const SndStartAliasInfo *info, int voiceIndex)
{
    // Recorded before the failure check, so refused starts are counted too, with the thread they
    // came on.
    s_double.starts.push_back({voiceIndex, info->alias->id, info->sndEnt, info->playbackId, Sys_IsMainThread()});
    if (s_double.failStart)
        return -1;
    // A refused start never gets here, so its voice is left unfilled.
    SND_SetVoiceStartInfo(voiceIndex, info);
    if (s_double.reportFileInfo)
        SND_SetSoundFileVoiceInfo(voiceIndex, s_double.channelCount, s_double.rate, s_double.lengthMs, 0, 2);
    return info->playbackId;
}

static void SdDouble_PreUpdate()
{
    ++s_double.preUpdates;
}

static void SdDouble_VoiceUpdate(int)
{
    ++s_double.voiceUpdates;
}

static void SdDouble_VoiceRelease(int voiceIndex)
{
    s_double.releases.push_back(voiceIndex);
}

static void SdDouble_PrimeAliasList(uint32_t aliasListId, int)
{
    s_double.primes.push_back(aliasListId);
}

static void SdDouble_Shutdown()
{
    ++s_double.shutdowns;
}

static void SdDouble_RestartOutput()
{
    ++s_double.restarts;
}

static void SdDouble_Init()
{
}

// Filled by position: the entries must keep the order of SdDriverOverride's members.
static const SdDriverOverride s_driver = {SdDouble_StartAlias,    SdDouble_PreUpdate, SdDouble_VoiceUpdate,
                                          SdDouble_VoiceRelease,  SdDouble_PrimeAliasList, SdDouble_Init,
                                          SdDouble_Shutdown,      SdDouble_RestartOutput};

void SdDouble_Reset()
{
    s_double = SdDriverDouble{};
    SD_SetDriverOverrideForTest(&s_driver);
}

void SdDouble_Remove()
{
    SD_SetDriverOverrideForTest(nullptr);
}
