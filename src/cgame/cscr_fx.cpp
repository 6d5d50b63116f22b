/*
 * Serves the client script functions for effects, rumble, vision sets, bullet tracers and turning
 * a screen pixel into a world point. Effect and rumble names are looked up among config strings,
 * and the position found there is the number the script keeps: CScr_LoadFx returns an id that
 * CScr_PlayFx takes, and CScr_PlayFx returns a handle for CScr_StopFx and CScr_IsFxPlaying. Most
 * functions take the local client as argument 0 and return without a result when it is not valid.
 */
#include "cgame_mp/cg_frame_state_mp.h"
#include "cgame/cscr_fx.h"

#include <cmath>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_rumble.h"
#include "ragdoll/tracer.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_playback.h"
#include "cgame/cg_ents_links.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "EffectsCore/fx_lifecycle.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kEffectConfigStrings = 1590;
constexpr int kRumbleConfigStrings = 1010;
constexpr int kRumbleSlots = 48;

// Each angle brought into [-180, 180).
void AnglesInRange(vec3_t angles)
{
    for (int i = 0; i < 3; ++i) {
        angles[i] = AngleNormalize180(angles[i]);
        // The normalized angle may still be exactly 180; it becomes -180, which keeps the upper
        // end of the range open.
        if (angles[i] >= 180.0f)
            angles[i] -= 360.0f;
    }
}

// The first of count config strings from first whose text equals name (ignoring case), -1 for none.
int FindConfigString(int first, int count, const char *name)
{
    char text[256];
    // The result is relative to first, not a config string number: a match at 1593 with first 1590
    // gives 3. With duplicates the lowest position wins.
    for (int i = 0; i < count; ++i) {
        CL_GetConfigString(first + i, text, sizeof(text));
        if (!I_stricmp(text, name))
            return i;
    }
    return -1;
}

} // namespace

void CScr_LoadFx()
{
    const char *name = Scr_GetString(kInst, 0);
    // Names are given relative to the effects folder, so a leading "fx/" in any case is refused
    // before the search.
    if (!I_strnicmp(name, "fx/", 3)) {
        Scr_ParamError(kInst, 0, "effect name should start after the 'fx' folder.");
        return;
    }
    const int id = FindConfigString(kEffectConfigStrings, CG_EFFECTS, name);
    // Id 0 is refused along with -1, because CScr_PlayFx treats 0 as no effect.
    if (id <= 0) {
        Scr_Errorf(kInst,
                   "loadedfx could not find effect %s - ensure that effect is precached in the server script, and "
                   "included in appropriate CSVs.\n",
                   name);
        return;
    }
    Scr_AddInt(kInst, id);
}

void CScr_PlayFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The current client time is the default start; argument 5 may replace it further down.
    int startTime = CG_GetLocalClientTime(localClientNum);
    const int effectId = CScr_EffectIdArg(1);
    if (!effectId)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
    const unsigned int numParams = Scr_GetNumParam(kInst);
    // These angles stand when the script gives no direction. A forward vector in argument 3
    // replaces them, and an up vector in argument 4 refines the roll.
    vec3_t angles = {-90.0f, 0.0f, 0.0f};
    if (numParams >= 4) {
        vec3_t forward, up;
        if (!CScr_EffectDirectionArg(3, localClientNum, effectId, "playFx called with (0 0 0) forward direction",
                                     forward))
            return;
        // The up vector stays a null pointer unless the script passed one, which tells
        // CScr_AnglesFromForwardUp that only the forward direction is known.
        const float *upPtr = nullptr;
        if (numParams >= 5) {
            if (!CScr_EffectDirectionArg(4, localClientNum, effectId, "playFx called with (0 0 0) up direction", up))
                return;
            upPtr = up;
        }
        if (!CScr_AnglesFromForwardUp(forward, upPtr, angles))
            return;
        AnglesInRange(angles);
    }
    // The two trailing values are the spawn's lighting sample: its scale and its height.
    float lightingSampleScale = 1.0f;
    int lightingSampleHeight = 64;
    // Optional arguments are positional, so a script reaches the later ones by passing undefined
    // for the scale or the height, which keeps 1 and 64. The start time has no such test. The
    // scale is held to 0..1, so 2.5 becomes 1.
    if (numParams >= 6)
        startTime = Scr_SecondsToMsec(kInst, 5, Scr_GetFloat(kInst, 5), true);
    if (numParams >= 7 && Scr_GetType(kInst, 6) != VAR_UNDEFINED)
        lightingSampleScale = Clamp01(Scr_GetFloat(kInst, 6));
    if (numParams >= 8 && Scr_GetType(kInst, 7) != VAR_UNDEFINED)
        lightingSampleHeight = Scr_GetInt(kInst, 7);
    const CScrProfileEvent event("CScr_PlayFXInternal");
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    // The spawn result goes to the script as the effect's handle.
    Scr_AddInt(kInst, CScr_SpawnEffect(localClientNum, effectId, startTime, origin, axis, lightingSampleScale,
                                       lightingSampleHeight));
}

void CScr_StopFx()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    CScr_StopEffect(localClientNum, Scr_GetInt(kInst, 1));
}

void CScr_IsFxPlaying()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int handle = Scr_GetInt(kInst, 1);
    // Handle 0 stands for no effect and answers false without asking the effects system.
    Scr_AddBool(kInst, handle && !FX_IsEffectGone(localClientNum, handle));
}

void CScr_DisableImpactMarks()
{
    Dvar_SetFromStringByName("fx_marks_range", "0");
}

void CScr_EnableImpactMarks()
{
    // Writes a fixed range; a different value held before CScr_DisableImpactMarks does not come
    // back.
    Dvar_SetFromStringByName("fx_marks_range", "1500");
}

void CScr_TriggerFx()
{
    centity_t *cent = CScr_GetEntityArg(0, "entity wasn't created with 'newFx'");
    if (!cent)
        return;
    // The type is checked before the write below, as only an ET_FX entity has a trigger time to
    // set.
    if (cent->nextState.eType != ET_FX) {
        Scr_ParamError(kInst, 0, "entity wasn't created with 'newFx'");
        return;
    }
    // The client comes from the entity itself, since this function takes no client argument; its
    // time is used when no trigger time is passed.
    const int localClientNum = cent->pose.localClientNum;
    cent->pose.u.fx.triggerTime = Scr_GetNumParam(kInst) > 1
                                      ? Scr_SecondsToMsec(kInst, 1, Scr_GetFloat(kInst, 1), true)
                                      : CG_GetLocalClientTime(localClientNum);
}

void CScr_PrecacheRumble()
{
    const char *name = Scr_GetString(kInst, 0);
    // The search covers config strings 1010 to 1057, and the script gets the position within that
    // span.
    const int index = FindConfigString(kRumbleConfigStrings, kRumbleSlots, name);
    if (index < 0) {
        Scr_ParamErrorf(kInst, 0,
                        "Rumble %s needs to be precached in server script, before it's refered to in client script.",
                        name);
        return;
    }
    Scr_AddInt(kInst, index);
}

void CScr_PlayRumbleOnPosition()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const char *name = Scr_GetString(kInst, 1);
    vec3_t position;
    Scr_GetVector(kInst, 2, position);
    // The search only checks the name. The rumble is then played by name, not by the position
    // found.
    if (FindConfigString(kRumbleConfigStrings, kRumbleSlots, name) <= 0) {
        Scr_ParamErrorf(kInst, 1, "unknown rumble name '%s'", name);
        return;
    }
    CG_PlayRumbleOnPosition(localClientNum, name, position);
}

void CScr_VisionSetNaked()
{
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum < 0)
        return;
    const char *name = Scr_GetString(kInst, 1);
    // The duration is given in seconds and used in milliseconds. Left out it is 1000, and a
    // negative one becomes 0.
    const int duration = Scr_GetNumParam(kInst) > 2 ? Scr_SecondsToMsec(kInst, 2, Scr_GetFloat(kInst, 2), true) : 1000;
    CG_VisionSetNaked(localClientNum, name, duration < 0 ? 0 : duration);
}

void CScr_VisionSetNakedLerp()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const char *from = Scr_GetString(kInst, 1);
    const char *to = Scr_GetString(kInst, 2);
    const float fraction = Scr_GetFloat(kInst, 3);
    // The fraction is held to 0..1, so 1.5 blends as 1 and -0.2 as 0.
    CG_VisionSetNakedLerp(localClientNum, from, to, fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
}

void CScr_GetVisionSetNaked()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    Scr_AddString(kInst, CG_GetVisionSetNaked(localClientNum));
}

void CScr_SetRippleWave()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The nine floats come from arguments 1 to 9, after the client number, and are passed on in
    // that order.
    float values[9];
    for (unsigned int i = 0; i < 9; ++i)
        values[i] = Scr_GetFloat(kInst, i + 1);
    CG_SetSceneParams(localClientNum, values);
}

void CScr_BulletTracer()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    // There is no client argument, so the first active local client is used, and its predicted
    // player's weapon goes with the tracer. Without such a client the call does nothing.
    const int localClientNum = CL_GetFirstActiveLocalClient();
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && CG_GetLocalClientGlobals(localClientNum))
        Tracer_Spawn(localClientNum, start, end, nullptr, CG_GetLocalClientGlobals(localClientNum)->predictedPlayerState.weapon);
}

void CScr_CreateQRCode()
{
    (void)Scr_GetString(kInst, 0);
    (void)Scr_GetInt(kInst, 1);
}

void CScr_DeleteQRCode()
{
    (void)Scr_GetInt(kInst, 0);
}

void CScr_Project2dTo3d()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const float x = Scr_GetFloat(kInst, 1);
    const float y = Scr_GetFloat(kInst, 2);
    const float depth = Scr_GetFloat(kInst, 3);
    // Written as a negated comparison so that a NaN depth is refused as well as zero and negative
    // ones.
    if (!(depth > 0.0f)) {
        Scr_ParamError(kInst, 3, "depth must be positive");
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Sizes and half-angle tangents must be positive, since the code below divides by the width
    // and height and builds a projection from the view. The negated tests catch NaN too.
    if (!cgameGlob || cgameGlob->refdef.width <= 0 || cgameGlob->refdef.height <= 0 ||
        !(cgameGlob->refdef.tanHalfFovX > 0.0f) || !(cgameGlob->refdef.tanHalfFovY > 0.0f)) {
        Scr_Error(kInst, "project2dto3d: the local client has no view", false);
        return;
    }
    // The view rebuilt with the depth as its near plane: the pixel on that plane is the point.
    const cg_refdef_t &view = cgameGlob->refdef;
    // Only the placement is copied into a fresh refdef, so the near plane can be changed without
    // touching the client's own view.
    refdef_t refdef{};
    CG_CopyViewPlacement(view, &refdef);
    refdef.zNear = depth;
    refdef.localClientNum = localClientNum;
    GfxViewParms parms;
    R_FillViewParms(&refdef, &parms);
    // Pixels to the view's -1..1 range, y up; the renderer's near plane is never below 1 unit,
    // so a nearer depth lies beyond its near plane.
    const float clip[4] = {2.0f * (x - static_cast<float>(view.x)) / static_cast<float>(view.width) - 1.0f,
                           1.0f - 2.0f * (y - static_cast<float>(view.y)) / static_cast<float>(view.height),
                           parms.zNear / depth, 1.0f};
    // In a 1280 by 720 view at the origin, pixel (320, 180) gives clip x -0.5 and y 0.5. A depth
    // of 100 gives clip z 1, the near plane itself; a depth of 0.5 against a near plane of 1 gives
    // 2.
    float world[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int col = 0; col < 4; ++col) {
        // The clip point is a row vector multiplied from the left, so the row index runs over its
        // components and the column index over the result's.
        for (int row = 0; row < 4; ++row)
            world[col] += clip[row] * parms.inverseViewProjectionMatrix[row][col];
    }
    // The inverse projection leaves a scale in the fourth component, and dividing by it gives the
    // world position. The checks follow the division and stop a zero or non-finite result before
    // it reaches the script.
    const vec3_t point = {world[0] / world[3], world[1] / world[3], world[2] / world[3]};
    if (!std::isfinite(world[3]) || world[3] == 0.0f || !Scr_IsFiniteVector(point)) {
        Scr_ParamError(kInst, 3, "project2dto3d: the point is out of range");
        return;
    }
    Scr_AddVector(kInst, point);
}
