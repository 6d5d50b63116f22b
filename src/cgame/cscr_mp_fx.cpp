#include "cgame/cscr_mp_fx.h"

#include <cmath>
#include <cstdio>

#include "bgame/bg_shellshock.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dof.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_mp_common.h"
#include "cgame/cscr_entities.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr float kShellShockMaxSeconds = 60.0f;

// The local client argument of a rim or scene value: none for an inactive local client or a
// number past the local clients (no error).
CScrMPState *SceneValueClient()
{
    const int localClientNum = Scr_GetInt(kInst, 0);
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CL_LocalClient_IsActive(localClientNum))
        return nullptr;
    return CScr_MPState(localClientNum);
}

// A time argument in seconds, not below 0, as milliseconds; -1 after "Time must be positive".
int TimeArg(unsigned int index)
{
    const float seconds = Scr_GetFloat(kInst, index);
    if (seconds < 0.0f) {
        Scr_ParamError(kInst, index, "Time must be positive");
        return -1;
    }
    return Scr_SecondsToMsec(kInst, index, seconds);
}

// The blur ramp of setblur and setblurbylocalclientnum: the time is checked before the blur.
bool BlurArgs(unsigned int blurIndex, unsigned int timeIndex, float *blur, int *timeMs)
{
    *timeMs = TimeArg(timeIndex);
    if (*timeMs < 0)
        return false;
    *blur = Scr_GetFloat(kInst, blurIndex);
    if (*blur < 0.0f) {
        Scr_ParamError(kInst, blurIndex, "Blur value must be greater than 0");
        return false;
    }
    return true;
}

void SetRenderFlag(scr_entref_t entref, unsigned int bit)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const int on = Scr_GetInt(kInst, 0) & 1;
    cent->renderFlags = on ? (cent->renderFlags | bit) : (cent->renderFlags & ~bit);
}

// The precached shell shock of that name (1..15), 0 for none.
int ShellShockIndex(const char *name)
{
    char text[256];
    for (int i = 1; i < MAX_SHELLSHOCKS; ++i) {
        CL_GetConfigString(CS_SHELLSHOCKS + i, text, sizeof(text));
        if (text[0] && !I_stricmp(text, name))
            return i;
    }
    return 0;
}

} // namespace

void CScr_PlayFxOnTag()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int effectId = CScr_EffectIdArg(1);
    if (!effectId)
        return;
    const scr_entref_t ref = Scr_GetEntityRef(kInst, 2);
    const bool inSnapshot = ref.classnum == CLASS_NUM_ENTITY && ref.entnum < CG_MAX_SNAPSHOT_ENTITIES &&
                            ref.client == localClientNum && Com_GetClientDObj(ref.entnum, localClientNum);
    if (!inSnapshot) {
        Scr_ParamErrorf(kInst, 2,
                        "CScr_PlayFX: invalid entity for local client %i, either not in the snapshot for the client "
                        "or dobj does not exist yet",
                        localClientNum);
        return;
    }
    char tag[64];
    std::snprintf(tag, sizeof(tag), "%s", Scr_GetString(kInst, 3));
    I_strlwr(tag);
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // The handle is what deletefx ends the effect by.
    Scr_AddInt(kInst, static_cast<int>(CG_PlayBoltedEffect(localClientNum, cgs->fxs[effectId], ref.entnum, tag)));
}

void CScr_PlayViewmodelFx()
{
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum < 0)
        return;
    const int effectId = CScr_EffectIdArg(1);
    if (!effectId)
        return;
    const char *tag = Scr_GetString(kInst, 2);
    if (!tag[0]) {
        Scr_Error(kInst, "PlayViewmodelFX(): unable to find viewmodel tag.\n", false);
        return;
    }
    const int viewModel = CG_MAX_ENTITIES + localClientNum;
    int bone = 0;
    if (!CG_GetDObjBoneIndex(localClientNum, viewModel, tag, &bone)) {
        const WeaponVariantDef *variant = BG_GetWeaponVariantDef(CG_GetPredictedPlayerState(localClientNum)->weapon);
        Scr_Errorf(kInst, "PlayViewmodelFX(): viewmodel weapon '%s', does not have bone '%s'",
                   variant && variant->szInternalName ? variant->szInternalName : "", tag);
        return;
    }
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    Scr_AddInt(kInst, static_cast<int>(CG_PlayBoltedEffectOnBone(localClientNum, cgs->fxs[effectId], viewModel, bone,
                                                                 CG_GetLocalClientTime(localClientNum))));
}

void CScr_SpawnFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int effectId = CScr_EffectIdArg(1);
    if (!effectId)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
    (void)Scr_GetFloat(kInst, 3);
    const unsigned int numParams = Scr_GetNumParam(kInst);
    vec3_t angles = {};
    if (numParams >= 5) {
        vec3_t forward, up;
        Scr_GetVector(kInst, 4, forward);
        if (Vec3Normalize(forward) == 0.0f)
            Com_PrintWarning(CON_CHANNEL_SCRIPT, "playFx called with (0 0 0) forward direction\n");
        const float *upPtr = nullptr;
        if (numParams >= 6) {
            Scr_GetVector(kInst, 5, up);
            if (Vec3Normalize(up) == 0.0f)
                Com_PrintWarning(CON_CHANNEL_SCRIPT, "playFx called with (0 0 0) up direction\n");
            else
                upPtr = up;
        }
        if (forward[0] || forward[1] || forward[2]) {
            if (!CScr_AnglesFromForwardUp(forward, upPtr, angles))
                return;
        }
    }
    centity_t *cent = CG_AllocFakeEntity(localClientNum);
    if (!cent)
        return;
    cent->nextState.eType = ET_FX;
    cent->nextState.un1 = static_cast<uint8_t>(effectId);
    CG_SetEntityOrigin(cent, origin);
    CG_SetEntityAngles(cent, angles);
    CScr_AddEntity(cent, localClientNum);
}

void CScr_DeleteFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int handle = Scr_GetInt(kInst, 1);
    const bool immediately = Scr_GetOptionalInt(kInst, 2, 1) != 0;
    if (handle)
        FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(handle), immediately);
}

void CScr_SetRimIntensity()
{
    CScrMPState *state = SceneValueClient();
    if (!state)
        return;
    const float intensity = Scr_GetFloat(kInst, 1);
    if (intensity < 0.0f) {
        Scr_Error(kInst, "setRimIntensity: intensity must be greater or equal to 0", false);
        return;
    }
    state->rimIntensity = intensity;
}

void CScr_SetGenericSceneValue()
{
    CScrMPState *state = SceneValueClient();
    if (!state)
        return;
    const int index = Scr_GetInt(kInst, 1);
    const float value = Scr_GetFloat(kInst, 2);
    if (index < 0 || index >= CSCR_GENERIC_SCENE_VALUES) {
        Scr_Error(kInst, "SetGenericSceneValue: index must range from 0-15", false);
        return;
    }
    state->genericSceneValues[index] = value;
}

void CScr_StartWaterSheetingFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const int durationMs = numParams >= 2 ? Scr_GetMsec(kInst, 1) : 0;
    float radius = 0.0f;
    if (numParams >= 3) {
        radius = Scr_GetFloat(kInst, 2);
    } else if (const dvar_t *dvar = CG_FindDvar("r_waterSheetingFX_radius")) {
        radius = Dvar_GetFloat(dvar);
    }
    CG_StartWaterSheeting(localClientNum, durationMs, radius);
}

void CScr_StopWaterSheetingFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    CG_StopWaterSheeting(localClientNum, Scr_GetNumParam(kInst) >= 2 ? Scr_GetMsec(kInst, 1) : 0);
}

void CScr_SetBlurByLocalClientNum()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    float blur;
    int timeMs;
    if (BlurArgs(1, 2, &blur, &timeMs))
        CG_SetBlurValue(localClientNum, timeMs, blur);
}

void CScr_SetBurn()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int timeMs = TimeArg(1);
    if (timeMs >= 0)
        CG_StartBurning(localClientNum, timeMs);
}

void CScr_SetElectrified()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int timeMs = TimeArg(1);
    if (timeMs >= 0)
        CG_StartElectrified(localClientNum, timeMs);
}

void CScr_OverrideLightingOrigin(scr_entref_t entref)
{
    SetRenderFlag(entref, CSCR_RENDER_OVERRIDE_LIGHTING_ORIGIN);
}

void CScr_SetRenderInThirdPersonSpectate(scr_entref_t entref)
{
    SetRenderFlag(entref, CSCR_RENDER_THIRD_PERSON_SPECTATE);
}

void CScr_ShellShock(scr_entref_t)
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const char *name = Scr_GetString(kInst, 1);
    const float seconds = Scr_GetFloat(kInst, 2);
    const float msec = std::round(seconds * 1000.0f);
    if (!(msec >= 0.0f && msec <= kShellShockMaxSeconds * 1000.0f)) {
        Scr_ParamErrorf(kInst, 2, "duration %g should be >= 0 and <= 60", seconds);
        return;
    }
    const int index = ShellShockIndex(name);
    if (!index) {
        Scr_Errorf(kInst,
                   "shellshock '%s' was not precached.  You need to precache it in the server script before calling "
                   "it on the client.\n",
                   name);
        return;
    }
    CG_StartShellShock(CG_GetLocalClientGlobals(localClientNum), BG_GetShellshockParms(index),
                       CG_GetLocalClientTime(localClientNum), static_cast<int>(msec));
}

void CScr_HasTacticalMaskOverlay(scr_entref_t)
{
    Scr_AddInt(kInst, 0);
}

void CScr_SetBlur(scr_entref_t entref)
{
    float blur;
    int timeMs;
    if (!BlurArgs(0, 1, &blur, &timeMs))
        return;
    const int localClientNum = CScr_PlayerOnlyLocalClient(entref, "You can only call SetBlur on players.");
    if (localClientNum >= 0)
        CG_SetBlurValue(localClientNum, timeMs, blur);
}
