/*
 * Computes a client's aim angles for one command by running the shared weapon view code on the
 * server. G_UpdateClientWeaponAim loads the client's kept values into a temporary
 * weaponViewState_t, advances it, stores the results back and derives the aim. The gun-kick
 * velocities are kept in the recoil state, so shots and this update work on the same numbers.
 * Slots are prepared lazily, on the first command after a reset.
 */
#include "game/g_weapon_view.h"

#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_view_values.h"
#include "game/g_local.h"
#include "game/g_weapon_recoil.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

// What carries over between a client's commands (the gun-kick velocities live with the recoil).
struct ClientWeaponView {
    // While this is false the other fields may be stale; ClientView clears them before use.
    bool started;
    // BG_CalcViewAngleOffset gets this by pointer, so FillWeaponView and KeepWeaponView do not
    // copy it.
    float viewOffsetIdleFactor;
    float idleStanceFactor;
    vec3_t targetAngles;
    vec3_t targetOrigin;
    vec3_t gunKickAngles;
    vec3_t swayAngles;
    vec3_t swayOffset;
    vec3_t lastViewAngles;
};

ClientWeaponView s_weaponViews[MAX_GENTITY_CLIENTS];

ClientWeaponView *ClientView(const player_state_t *ps)
{
    ASSERT(ps->clientNum >= 0 && ps->clientNum < MAX_GENTITY_CLIENTS);
    ClientWeaponView *view = &s_weaponViews[ps->clientNum];
    if (!view->started) {
        std::memset(view, 0, sizeof(*view));
        view->started = true;
        view->viewOffsetIdleFactor = 1.0f;
        view->idleStanceFactor = 1.0f;
        // Starting from the current angles keeps the first command from seeing a turn away from
        // zero.
        Vec3Copy(ps->viewangles, view->lastViewAngles);
    }
    return view;
}

// A full turn is 65536 units, so a command angle of 16384 is 90 degrees.
constexpr float kShortAngleToDegrees = 360.0f / 65536.0f;

void FillWeaponView(weaponViewState_t *ws, const game_client_t *client, const ClientWeaponView *view,
                    const WeaponRecoilState *recoil, const user_cmd_t *cmd, int msec)
{
    const player_state_t *ps = &client->ps;
    // Fields not set below reach the shared code as zero.
    std::memset(ws, 0, sizeof(*ws));
    ws->ps = ps;
    // The speed the sway moves with, as the client's bob has it: vertical on a ladder.
    ws->xyspeed = CG_GetBobSpeed(ps, level.time);
    // Milliseconds become seconds: a 50 ms command gives 0.05.
    ws->frametime = static_cast<float>(msec) * 0.001f;
    ws->idleStanceFactor = view->idleStanceFactor;
    ws->time = level.time;
    ws->damageTime = client->kickTime;
    ws->damagePitch = client->kickAngles[0];
    ws->damageRoll = client->kickAngles[1];
    Vec3Copy(view->targetAngles, ws->targetAngles);
    Vec3Copy(view->targetOrigin, ws->targetOrigin);
    Vec3Copy(view->gunKickAngles, ws->gunKickAngles);
    ws->gunKickVelocities[0] = recoil->gunKick[0];
    ws->gunKickVelocities[1] = recoil->gunKick[1];
    Vec3Copy(view->swayAngles, ws->swayAngles);
    Vec3Copy(view->swayOffset, ws->swayOffset);
    Vec3Copy(view->lastViewAngles, ws->lastViewAngles);
    ws->shellshockTime = ps->shellshockTime;
    ws->shellshockDuration = ps->shellshockDuration;
    ws->shellshockFadeTime = WEAPON_VIEW_SERVER_SHOCK_FADE_MS;
    ws->cmdGunAngles[0] = static_cast<float>(cmd->damageKickAngles[0]) * kShortAngleToDegrees;
    ws->cmdGunAngles[1] = static_cast<float>(cmd->damageKickAngles[1]) * kShortAngleToDegrees;
    ws->isServer = 1;
}

// The counterpart of FillWeaponView: a value that has to last from one command to the next must be
// copied in both, or it restarts from its old value each time.
void KeepWeaponView(const weaponViewState_t *ws, ClientWeaponView *view, WeaponRecoilState *recoil)
{
    view->idleStanceFactor = ws->idleStanceFactor;
    Vec3Copy(ws->targetAngles, view->targetAngles);
    Vec3Copy(ws->targetOrigin, view->targetOrigin);
    Vec3Copy(ws->gunKickAngles, view->gunKickAngles);
    recoil->gunKick[0] = ws->gunKickVelocities[0];
    recoil->gunKick[1] = ws->gunKickVelocities[1];
    Vec3Copy(ws->swayAngles, view->swayAngles);
    Vec3Copy(ws->swayOffset, view->swayOffset);
    Vec3Copy(ws->lastViewAngles, view->lastViewAngles);
}

// Iron sights fire along the gun: the aim turned by the gun angles.
bool AimsAlongGun(const player_state_t *ps)
{
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    // Any raise of the sights above zero is enough. No weapon, a weapon without sights or one with
    // an overlay reticle leaves the aim on the view.
    return BG_GetWeaponIndex(weapon) && BG_WeaponCanAimDownSight(weapon) && ps->fWeaponPosFrac > 0.0f &&
           !BG_GetAdsOverlayReticle(weapon);
}

// Combines the rotations as matrices because angles on different axes cannot simply be added. The
// gun's rotation is taken relative to the aim, so zero gun angles leave the direction unchanged.
// The aim is both input and result.
void TurnByGun(const vec3_t gunAngles, vec3_t aim)
{
    vec3_t gunAxis[3];
    vec3_t aimAxis[3];
    vec3_t axis[3];
    AnglesToAxis(gunAngles, gunAxis);
    AnglesToAxis(aim, aimAxis);
    AxisMultiply(gunAxis, aimAxis, axis);
    AxisToAngles(axis, aim);
}

} // namespace

void G_UpdateClientWeaponAim(game_client_t *client, const user_cmd_t *cmd, int msec)
{
    const player_state_t *ps = &client->ps;
    ClientWeaponView *view = ClientView(ps);
    WeaponRecoilState *recoil = G_GetWeaponRecoilState(ps->clientNum);
    weaponViewState_t ws;
    FillWeaponView(&ws, client, view, recoil, cmd, msec);
    // Needs the filled ws, since the bob speed and frame time come from it.
    const viewOffsetInput_t input = {ps,          client->kickTime, level.time,   client->kickAngles[0],
                                     client->kickAngles[1], ws.xyspeed, ws.frametime, &view->viewOffsetIdleFactor};
    vec3_t offset;
    BG_CalcViewAngleOffset(&input, offset, false);
    vec3_t gunAngles;
    BG_UpdateWeaponView(&ws, nullptr, gunAngles);
    // The advanced values are stored for every weapon, whether or not the gun angles affect the
    // aim below.
    KeepWeaponView(&ws, view, recoil);
    vec3_t aim;
    Vec3Add(ps->viewangles, offset, aim);
    if (AimsAlongGun(ps))
        TurnByGun(gunAngles, aim);
    // Only pitch and yaw are handed on; the roll is dropped.
    client->aimAngles[0] = aim[0];
    client->aimAngles[1] = aim[1];
}

void G_ResetClientWeaponView(int clientNum)
{
    ASSERT(clientNum >= 0 && clientNum < MAX_GENTITY_CLIENTS);
    // Clearing the flag is enough: ClientView zeroes the slot on the next command, when the
    // player's view angles are at hand.
    s_weaponViews[clientNum].started = false;
}

void G_ClearWeaponViewStates()
{
    // Zeroing also clears each started flag, so every slot is prepared afresh on its next use.
    std::memset(s_weaponViews, 0, sizeof(s_weaponViews));
}
