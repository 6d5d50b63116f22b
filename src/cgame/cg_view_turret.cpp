/*
 * Puts the eye of a player on a turret at the turret's bone, then adds the weapon's offset, the
 * firing jitter and the aim sway, in that order. It works on the client's shared refdef, so the
 * origin it writes replaces whatever earlier steps of the frame placed there. The sway carries
 * over between frames in a record for each local client, which holds the previous aim and the time
 * of the last update.
 */
#include "cgame/cg_view_turret.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_thirdperson.h"
#include "cgame/cg_main.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr int kTurretPauseMsec = 300;
constexpr float kTurretSwayScale = 2.0f;

} // namespace

cg_turret_view_t cg_turretViews[MAX_LOCAL_CLIENTS];

void CG_OffsetTurretView(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (!(ps.eFlags & EF_TURRET))
        return;
    ASSERT_MSG((ps.viewlocked), "(ps->viewlocked)");
    ASSERT_MSG((ps.viewlocked_entNum != ((1 << 10) - 1)), "(ps->viewlocked_entNum != ((1<<10)-1))");
    // The turret's number comes with the snapshot: one that names no entity gives no turret view.
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return;
    cg_refdef_t &refdef = cgameGlob->refdef;
    const int found = CG_GetViewBonePos(localClientNum, ps.viewlocked_entNum, "tag_player", refdef.vieworg);
    if (found == CG_VIEW_BONE_NO_MODEL)
        return;
    // A missing model just skips the turret view for this frame, while a model without the bone
    // drops the game with an error.
    if (found != CG_VIEW_BONE_FOUND) {
        Com_Error(ERR_DROP, "\x15Turret has no bone: tag_player");
        return;
    }
    const centity_t *turret = CG_GetEntity(localClientNum, ps.viewlocked_entNum);
    const WeaponDef *def = BG_GetKnownWeaponDef(turret->nextState.weapon);
    const bool firstPerson = cgameGlob->renderingThirdPerson == 0;
    if (def && firstPerson) {
        refdef.vieworg[0] += def->proneOfsF;
        refdef.vieworg[1] += def->proneOfsR;
        refdef.vieworg[2] += def->proneOfsU;
    }
    // The jitter goes into the angles before the axes are built below, so the sway offset follows
    // the jittered view.
    if (def && ps.viewlocked == 2 && firstPerson) {
        cgameGlob->refdefViewAngles[0] += RandomFloatSigned() * def->vertViewJitter;
        cgameGlob->refdefViewAngles[1] += RandomFloatSigned() * def->horizViewJitter;
    }
    cg_turret_view_t &view = cg_turretViews[localClientNum];
    const int time = cgameGlob->time;
    // After a pause the aim has moved on: start the sway from where it is now.
    if (view.lastTime > time || view.lastTime < time - kTurretPauseMsec) {
        // With a time of 5000, a last update at 4600 restarts the sway and one at 4700 continues
        // it. Setting lastTime as well makes the step below zero milliseconds long.
        Vec3Copy(ps.viewangles, view.sway.prevAngles);
        view.lastTime = time;
    }
    CG_UpdateViewSway(ps.viewangles, turret->nextState.weapon, &view.sway, kTurretSwayScale, time - view.lastTime);
    view.lastTime = time;
    vec3_t axis[3];
    AnglesToAxis(cgameGlob->refdefViewAngles, axis);
    // The offset runs along the view's own axes. Its third part is subtracted, so a positive value
    // lowers the eye.
    const float *offset = view.sway.positional;
    for (int i = 0; i < 3; ++i)
        refdef.vieworg[i] += axis[0][i] * offset[0] + axis[1][i] * offset[1] - axis[2][i] * offset[2];
}
