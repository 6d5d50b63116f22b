#include "cgame/cscr_mp_fog.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cscr_mp_common.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "gfx_d3d/r_script_fog.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr unsigned int kShortFogArgs = 8;
// Values 7 to 15 and 17 of a short call.
constexpr float kShortFogTail[10] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

float s_clientFog[CSCR_FOG_VALUES] = {};

// Hands the fog to the local client's renderer fog at the client time, without a blend.
void ApplyFog(int localClientNum, const float *values, int transitionMs)
{
    R_SetScriptFog(localClientNum, values);
    R_SwitchFog(localClientNum, FOG_SCRIPT, CG_GetLocalClientTime(localClientNum), transitionMs);
}

} // namespace

const float *CScr_GetClientFog()
{
    return s_clientFog;
}

void CScr_SetClientVolumetricFog()
{
    const float startDist = Scr_GetFloat(kInst, 0);
    const float halfwayDist = Scr_GetFloat(kInst, 1);
    const float halfwayHeight = Scr_GetFloat(kInst, 2);
    float values[8];
    for (unsigned int i = 3; i < kShortFogArgs; ++i)
        values[i] = Scr_GetFloat(kInst, i);
    float tail[10];
    std::memcpy(tail, kShortFogTail, sizeof(tail));
    if (Scr_GetNumParam(kInst) > kShortFogArgs) {
        for (unsigned int i = 7; i <= 15; ++i)
            tail[i - 7] = Scr_GetFloat(kInst, i);
        tail[9] = Scr_GetFloat(kInst, 17);
    }
    if (startDist < 0.0f) {
        Scr_Error(kInst, "setClientVolFog: startDist must be greater or equal to 0", false);
        return;
    }
    // A distance so small that its reciprocal is no number is refused with the zero one.
    if (!(halfwayDist > 0.0f) || !std::isfinite(1.0f / halfwayDist)) {
        Scr_Error(kInst, "setClientVolFog: halfwayDist must be greater than 0", false);
        return;
    }
    if (halfwayHeight < 0.0f) {
        Scr_Error(kInst, "setClientVolFog: halfwayHeight must be greater or equal to 0", false);
        return;
    }
    float fog[CSCR_FOG_VALUES];
    fog[0] = startDist;
    fog[1] = values[4];
    fog[2] = values[5];
    fog[3] = values[6];
    fog[4] = 1.0f / halfwayDist;
    fog[5] = halfwayHeight < 1.0f ? 0.0f : 1.0f / halfwayHeight;
    fog[6] = values[3];
    std::memcpy(&fog[7], tail, sizeof(tail));
    std::memcpy(s_clientFog, fog, sizeof(s_clientFog));
}

void CScr_SwitchToClientVolumetricFog()
{
    if (Scr_GetNumParam(kInst) != 1) {
        Scr_Error(kInst, "Incorrect number of parameters\nUSAGE: SwitchToClientVolumetricFog(localClientNum)\n", false);
        return;
    }
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        ApplyFog(localClientNum, s_clientFog, 0);
}

void CScr_SwitchToServerVolumetricFog()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        ApplyFog(localClientNum, CG_GetLocalClientGlobals(localClientNum)->fog, 0);
}

void CScr_SetServerVolumetricFogDensity()
{
    int localClientNum = 0;
    if (!CScr_MPStateArg(0, &localClientNum))
        return;
    const float density = Scr_GetFloat(kInst, 1);
    const int transitionMs = Scr_GetInt(kInst, 2);
    if (transitionMs < 0) {
        Scr_ParamError(kInst, 2, "the transition time must not be negative");
        return;
    }
    float fog[CSCR_FOG_VALUES];
    std::memcpy(fog, CG_GetLocalClientGlobals(localClientNum)->fog, sizeof(fog));
    fog[CSCR_FOG_DENSITY] = density;
    ApplyFog(localClientNum, fog, transitionMs);
}

void CScr_GetServerVolumetricFogDensity()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        Scr_AddFloat(kInst, CG_GetLocalClientGlobals(localClientNum)->fog[CSCR_FOG_DENSITY]);
}

void CScr_SetLutVolumeActiveBank()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        CG_SetLutVolumeActiveBank(localClientNum, Scr_GetInt(kInst, 1) & 7);
}

void CScr_SetLutScriptIndex()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        CG_SetLutScriptIndex(localClientNum, Scr_GetInt(kInst, 1) - 1);
}

void CScr_SetWorldFogActiveBank()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        CG_SetWorldFogActiveBank(localClientNum, Scr_GetInt(kInst, 1));
}

void CScr_GetWorldFogScriptId()
{
    int localClientNum = 0;
    if (!CScr_MPStateArg(0, &localClientNum))
        return;
    Scr_AddInt(kInst, CG_GetWorldFogScriptId(localClientNum));
}
