/*
 * Decides each frame whether the weapon in a player's hands is drawn, and asks for a body rebuild
 * when the answer changes. CG_UpdateWeaponVisibility compares what the torso animation, the
 * offhand weapon and the world say now with the flags kept in the player's cg_client_info_t. Each
 * difference it stores raises newModels, which CG_UpdatePlayerDObj in cg_players.cpp turns into a
 * rebuild. The world test costs up to two traces, so a visible weapon takes it only on a timer.
 */
#include "cgame/cg_player_weapon.h"

#include "bgame/bg_animscript.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_weapon_attachments.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kWeaponTraceMask = 0x1001;
constexpr int kWeaponTypeMelee = 7;
constexpr int kWeaponTypeRiotShield = 8;
constexpr int kOffhandSlotShown = 3;

// Zero mins and maxs shrink the capsule to a line. The result is the share of the way covered
// before a hit, 1 when nothing was hit.
float PointTrace(const centity_t *cent, const float *start, const float *end, const float *clearColor,
                 const float *hitColor)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    CG_TraceCapsule(&trace, start, zero, zero, end, cent->nextState.number, kWeaponTraceMask);
    if (CG_DvarBool("cg_drawWVisDebug", false))
        CG_DebugLine(start, end, trace.fraction == 1.0f ? clearColor : hitColor, 1, 0);
    return trace.fraction;
}

// The client info of the entity's client; null for a number from the snapshot that names none.
cg_client_info_t *PlayerInfo(int localClientNum, const centity_t *cent)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int clientNum = cent->nextState.clientNum;
    return cgameGlob && clientNum < CG_MAX_CLIENTS ? &cgameGlob->clientinfo[clientNum] : nullptr;
}

const XModel *WorldModel(const WeaponDef *def, int index)
{
    if (!def || !def->worldModel || index < 0 || index >= WEAPON_DEF_MODELS)
        return nullptr;
    return def->worldModel[index];
}

// Tests are due when the next one is not within (now, now + 200]; a due test books the next.
bool VisibilityTestDue(cg_client_info_t *ci, int now)
{
    // A weapon already hidden is tested on every call, so it comes back as soon as it is clear;
    // only a visible one waits for its booked time.
    if (ci->weaponHiddenByGeometry)
        return true;
    // A booking too far ahead counts as stale, as after the clock jumped back: with now at 1000
    // and a booking at 5000 the gap of 4000 runs the test at once.
    const int untilNext = ci->nextWeaponVisibilityCheck - now;
    if (untilNext > 0 && untilNext <= 2 * CG_WEAPON_VISIBILITY_RECHECK_MSEC)
        return false;
    // The random part is under 100 ms, which keeps a fresh booking inside the 200 ms limit above
    // and spreads the players' tests over different frames.
    ci->nextWeaponVisibilityCheck = now + CG_WEAPON_VISIBILITY_RECHECK_MSEC + CG_Rand() % 100;
    return true;
}

} // namespace

bool CG_IsWeaponModelVisible(const centity_t *cent, const XModel *weapModel, const vec3_t boneAxis[3],
                             int localClientNum, const vec3_t boneOrigin)
{
    ASSERT((weapModel));
    ASSERT((cent));
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return true;
    // The model's bounds are measured from its own origin, not from its base bone, so the bone's
    // offset is taken out: with mins at -4 and the bone at 2 the trace starts 6 units behind the
    // hand bone.
    const float baseX = weapModel->basePose ? weapModel->basePose[0].trans[0] : 0.0f;
    const float *forward = boneAxis[0];
    vec3_t start;
    vec3_t end;
    const float length = weapModel->maxs[0] - weapModel->mins[0];
    for (int i = 0; i < 3; ++i) {
        start[i] = boneOrigin[i] + forward[i] * (weapModel->mins[0] - baseX);
        end[i] = start[i] + forward[i] * length;
    }
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const float fraction = PointTrace(cent, start, end, red, yellow);
    // A 40 unit weapon stopped at 0.95 of its length has 2 units buried and shows at once; stopped
    // at 0.9 it has 4, and the trace from the eye decides.
    if (length * (1.0f - fraction) <= static_cast<float>(CG_WEAPON_VISIBLE_BURIED_UNITS))
        return true;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    return PointTrace(cent, cgameGlob->refdef.vieworg, start, green, blue) == 1.0f;
}

void CG_UpdateWeaponVisibility(int localClientNum, centity_t *cent)
{
    ASSERT((localClientNum < 1));
    ASSERT((cent));
    cg_client_info_t *ci = PlayerInfo(localClientNum, cent);
    const Weapon weapon = cent->nextState.weapon;
    const Weapon offhand = {static_cast<uint32_t>(cent->nextState.lerp.u.player.offhandWeapon)};
    if (!ci || (!weapon.weaponData && !offhand.weaponData))
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    const XModel *model = WorldModel(def, cent->nextState.weaponModel);
    const bool hiddenByAnim = BG_AnimHidesWeapon(cent->nextState.un2.anim.torsoAnim);
    const bool offhandShown = ci->offhandWeaponVisible && offhand.weaponData &&
                              BG_GetWeaponDef(offhand)->offhandSlot == kOffhandSlotShown;
    // Both flags are settled ahead of the exits below, so they stay current for riot shields and
    // between timed tests. If both change in one frame only the first is stored; the other still
    // differs on the next call and is stored then.
    if (hiddenByAnim != (ci->weaponHiddenByAnim != 0)) {
        ci->weaponHiddenByAnim = hiddenByAnim;
        ci->newModels = 1;
    } else if (offhandShown != (ci->offhandShown != 0)) {
        ci->offhandShown = offhandShown;
        ci->newModels = 1;
    }
    if (!def || def->weaponType == kWeaponTypeRiotShield)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The due test books the next time as a side effect, so it stands first and the timer moves on
    // even without a model.
    if (!VisibilityTestDue(ci, cgameGlob->time) || !model)
        return;
    // A loose model that failed to load stands in with no real shape to test.
    const dvar_t *useFastFile = CG_FindDvar("useFastFile");
    if (useFastFile && !Dvar_GetBool(useFastFile) && XModelBad(model))
        return;
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const unsigned int tag = CG_GetWeaponHandTag(def->weaponType, def->inventoryType);
    uint8_t bone = 0;
    vec3_t axis[3];
    vec3_t origin;
    if (!obj || !tag || !DObjGetBoneIndex(obj, tag, &bone) ||
        !CG_DObjGetWorldBoneMatrix(&cent->pose, obj, bone, axis, origin))
        return;
    // In a zombies game a melee type weapon takes the hidden by geometry flag however clear its
    // trace is, unless the torso animation already hides it.
    const bool forcedHidden = Com_SessionMode_IsZombiesGame() && def->weaponType == kWeaponTypeMelee && !hiddenByAnim;
    const bool visible = CG_IsWeaponModelVisible(cent, model, axis, localClientNum, origin) && !forcedHidden;
    if (visible && ci->weaponHiddenByGeometry) {
        ci->weaponHiddenByGeometry = 0;
        ci->newModels = 1;
    } else if (!visible && !ci->weaponHiddenByGeometry) {
        ci->weaponHiddenByGeometry = 1;
        ci->newModels = 1;
    }
}

void CG_StartHoldBreath(int localClientNum)
{
    // The weapon code's start of a held breath is named without its work: the breath
    // is the held slot of "+breath_sprint" here.
    (void)localClientNum;
}
