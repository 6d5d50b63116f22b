/*
 * Passes effect and sound requests from the script builtins to the effects and sound systems,
 * screening out ids that name nothing. Id 0 means "none" for both effects and sound aliases, and
 * such requests end here quietly.
 */
#include "cgame/cscr_playback.h"

#include <cmath>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "client/cl_gamestate.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "EffectsCore/fx_lifecycle.h"
#include "sound/snd_queue.h"
#include "sound/snd_banks.h"

namespace {

constexpr int kEffectConfigStrings = 1590;

} // namespace

const char *CScr_GetEffectConfigString(int, int effectId)
{
    // One buffer serves all calls: the next call overwrites the name, so a caller that needs it
    // longer must copy it.
    static char s_name[256];
    s_name[0] = 0;
    if (effectId > 0 && effectId < CG_EFFECTS)
        CL_GetConfigString(kEffectConfigStrings + effectId, s_name, sizeof(s_name));
    return s_name;
}

bool CScr_IsDemoFreeCameraActive()
{
    return Demo_IsPlaying() && Demo_IsFreeCamera();
}

uint32_t CScr_SoundAliasId(const char *aliasName)
{
    return aliasName && aliasName[0] ? SND_GetAliasId(aliasName) : 0;
}

int32_t CScr_StartSoundAlias(int localClientNum, int entnum, const float *origin, int fadeMs, float volume,
                             uint32_t aliasId)
{
    int32_t handle = -1;
    // A given origin with a NaN or infinite coordinate starts no sound, and the caller gets -1. A
    // null origin passes and is replaced by the entity's position below.
    if (aliasId && (!origin || (std::isfinite(origin[0]) && std::isfinite(origin[1]) && std::isfinite(origin[2])))) {
        if (!origin)
            origin = CG_GetEntity(localClientNum, entnum)->pose.origin;
        handle = SND_Playback(aliasId, fadeMs, volume, CG_MakeSoundEntHandle(localClientNum, entnum), origin, nullptr,
                              false, false);
    }
    return handle;
}

void CScr_PlaySoundAlias(int localClientNum, int entnum, const float *origin, int fadeMs, uint32_t aliasId)
{
    if (aliasId)
        SND_PlayAliasId(aliasId, fadeMs, 1.0f, CG_MakeSoundEntHandle(localClientNum, entnum), origin, nullptr, false);
}

int CScr_SpawnEffect(int localClientNum, int effectId, int startTime, const vec3_t origin, const vec3_t axis[3],
                     float lightingSampleScale, int lightingSampleHeight)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // The id is checked before it indexes fxs; id 0, a bad id or an empty slot gives handle 0.
    const FxEffectDef *def = cgs && effectId > 0 && effectId < CG_EFFECTS ? cgs->fxs[effectId] : nullptr;
    if (!def)
        return 0;
    return static_cast<int>(FX_PlayEffectWithLightingSample(localClientNum, def, startTime, origin, axis,
                                                            lightingSampleScale, lightingSampleHeight));
}

void CScr_StopEffect(int localClientNum, int handle)
{
    // Handle 0 is what CScr_SpawnEffect returns for no effect, so stopping it does nothing.
    if (handle)
        FX_ThroughWithEffectHandle(localClientNum, handle, false);
}
