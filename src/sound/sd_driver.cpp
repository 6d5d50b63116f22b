#include "sound/sd_driver.h"

__attribute__((weak)) int32_t SD_StartAlias(const SndStartAliasInfo *, int)
{
    return -1;
}

__attribute__((weak)) void SD_PreUpdate()
{
}

__attribute__((weak)) void SD_VoiceUpdate(int)
{
}

__attribute__((weak)) void SD_VoiceRelease(int)
{
}

__attribute__((weak)) void SD_PrimeAliasList(uint32_t, int)
{
}

__attribute__((weak)) void SD_Sync()
{
}

__attribute__((weak)) void SD_Shutdown()
{
}

__attribute__((weak)) void SD_RestartOutput()
{
}
