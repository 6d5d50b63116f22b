// The worker side of the room effect, the master fade and the duck commands.
#include <cmath>

#include "qcommon/com_print.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_tables.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "win32/win_voice.h"

enum : int {
    SND_ENVEFFECTPRIO_NONE = 0,
    SND_ENVEFFECTPRIO_LEVEL = 1,
    SND_ENVEFFECTPRIO_SHELLSHOCK = 2,
    SND_ENVEFFECTPRIO_COUNT = 3,
};

static bool SND_Level01(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

// The room effect follows the one listener; split screen keeps the one in use.
static bool SND_EnvironmentArgsOk(int priority, int fadeMs)
{
    return g_snd.listenerCount == 1 && priority > SND_ENVEFFECTPRIO_NONE && priority < SND_ENVEFFECTPRIO_COUNT &&
           fadeMs >= 0;
}

static float SND_RampMs(int fadeMs)
{
    return fadeMs > 0 ? static_cast<float>(fadeMs) : 1.0f;
}

void SNDL_SetEnvironmentEffects(int priority, uint32_t roomId, float dry, float wet, int fadeMs)
{
    if (!SND_EnvironmentArgsOk(priority, fadeMs) || !roomId || !SND_Level01(dry) || !SND_Level01(wet))
        return;
    const float f = SND_RampMs(fadeMs);
    SndRoomEffect &record = g_snd.roomEffects[priority];
    const SndRoomEffect *current = g_snd.effect ? g_snd.effect : &g_snd.roomEffects[SND_ENVEFFECTPRIO_NONE];
    record.active = 1;
    record.id = roomId;
    record.dryValue = current->dryValue;
    record.wetValue = current->wetValue;
    record.dryGoal = dry;
    record.wetGoal = wet;
    record.dryRate = (dry - record.dryValue) / f;
    record.wetRate = (wet - record.wetValue) / f;
    if (g_snd.effect == &record)
        return;
    if (priority == SND_ENVEFFECTPRIO_SHELLSHOCK || !g_snd.roomEffects[SND_ENVEFFECTPRIO_SHELLSHOCK].active)
        g_snd.effect = &record;
}

void SNDL_DeactivateEnvironmentEffects(int priority, int fadeMs)
{
    if (!SND_EnvironmentArgsOk(priority, fadeMs))
        return;
    SndRoomEffect &record = g_snd.roomEffects[priority];
    record.active = 0;
    if (g_snd.effect != &record)
        return;
    int i = priority - 1;
    while (i > SND_ENVEFFECTPRIO_NONE && !g_snd.roomEffects[i].active)
        --i;
    ASSERT(i >= SND_ENVEFFECTPRIO_NONE);
    // The record below continues from the levels heard now.
    const float f = SND_RampMs(fadeMs);
    SndRoomEffect &next = g_snd.roomEffects[i];
    next.dryValue = record.dryValue;
    next.wetValue = record.wetValue;
    next.dryRate = (next.dryGoal - next.dryValue) / f;
    next.wetRate = (next.wetGoal - next.wetValue) / f;
    g_snd.effect = &next;
}

void SNDL_FadeIn()
{
    SND_FaderSetRate(&g_snd.masterFade, 4.0f);
    SND_FaderSetGoal(&g_snd.masterFade, 1.0f);
}

void SNDL_FadeOut()
{
    SND_FaderSetRate(&g_snd.masterFade, 0.5f);
    SND_FaderSetGoal(&g_snd.masterFade, 0.0f);
    Sys_StopVoicePlayback();
}

void SNDL_SetDuck(int category, uint32_t duckId, float amount)
{
    // The category comes from the game; alias ducks are the voices' own. A bank removed after
    // the call was queued takes its ducks with it.
    if (category <= SND_DUCK_CATEGORY_ALIAS || category >= SND_DUCK_CATEGORY_COUNT)
        return;
    const SndDuck *duck = SND_FindDuck(duckId);
    if (duck)
        SND_SetDuckByCategory(category, duckId, duck, amount);
}

void SNDL_SetSideChainDuck(uint32_t duckId)
{
    if (SND_FindVoiceDuck(duckId))
        g_snd.sideChainDuck = duckId;
}
