#include "game/g_vehicle_occupants.h"
#include "bgame/bg_vehicle_defs.h"
#include "game/g_client_think.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_state.h"
#include "bgame/bg_player_view.h"
#include "game/g_client_endframe.h"
#include "game/g_client_think_noise.h"
#include "game/g_avoid.h"
#include "game/g_cmds.h"
#include "game/g_local.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_player_link.h"
#include "game/g_riotshield.h"
#include "game/g_melee.h"
#include "game/g_means_of_death.h"
#include "game/g_combat.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_missile_guidance.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_vehicle_player.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "glass/glass_server.h"
#include "qcommon/com_sessionmode.h"
#include "game/g_weapon_recoil.h"
#include "game/g_weapon_view.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "win32/win_identity.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "game/g_weapon_mount.h"
#include "game/g_client_view.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_missile.h"

enum : int {
    // Trace masks of the player's movement.
    PLAYER_TRACEMASK_ALIVE = 0x2818011,
    PLAYER_TRACEMASK_DEAD = 0x810011,
    PLAYER_TRACEMASK_SPECTATOR = 0x800811,
    DEFAULT_INACTIVITY_MSEC = 60000,
    SPECTATOR_SPEED = 400,
    // Buttons that never count as held from the previous command while the use block is off.
    BUTTON_USE_HOLD_A = 26,
    BUTTON_USE_HOLD_B = 28,
    // Buttons that count as activity for the inactivity timer (low word).
    BUTTON_ACTIVITY_A = 21,
    BUTTON_ACTIVITY_B = 31,
    // A spectator's follow buttons.
    BUTTON_FOLLOW_NEXT = 18,
    BUTTON_SPECTATOR_STOP_FOLLOW = 29,
    BUTTON_FOLLOW_PREVIOUS = 30,
    BUTTON_DOUBLETAP_DETONATE = 45,
    // A player in a vehicle uses it, and leaves one that lets it with either exit button.
    BUTTON_VEHICLE_USE = 3,
    VEHICLE_CONTENTS_EXITABLE = 0x200000,
    VEHICLE_ANIM_FINISHED = 2,
    VEHICLE_FLAG_PLAYER_DRIVES = 0x4,
    // Location selection: confirm and cancel, and the buttons that stay while selecting.
    BUTTON_LOCATION_CANCEL = 14,
    BUTTON_LOCATION_CONFIRM = 15,
    // The head is under water from this water level on.
    WATER_LEVEL_UNDER = 5,
    EXTRAPOLATE_DURATION_MSEC = 50,
    VEHICLE_SEAT_FIRST_PASSENGER = 1,
    VEHICLE_SEAT_LAST_PASSENGER = 4,
    NO_VEHICLE_DEF = 32,
    CLIENT_FLAG_NOCLIP = 0x1,
    CLIENT_PLATFORM_POINTER_AIM = 3,
    // Drowning damage passes armour and pushes nobody.
    DAMAGE_NO_ARMOR = 0x2,
    DAMAGE_NO_KNOCKBACK = 0x4,
    // The mantle's end stays blocked to other movers while the player climbs.
    MANTLE_BLOCK_SVFLAGS = 0x21,
    MANTLE_BLOCK_CONTENTS = 0x10000,
    // Landing pain parms are hundredths of the maximum health; 100 or more hurts a tenth more.
    FALL_DAMAGE_FULL_PARM = 100,
    WEAPON_TYPE_RIOTSHIELD = 8,
    GRENADE_SUICIDE_DAMAGE = 100000,
    EVENT_SEQUENCE_WRAP = 256,
    EVENT_SEQUENCE_LATE = EVENT_SEQUENCE_WRAP - 4,
};

static constexpr float FALL_DAMAGE_ABOVE_FULL = 1.1f;
static constexpr float GRENADE_DROP_HEIGHT = 40.0f;
static constexpr float GRENADE_DROP_SPEED = 160.0f;
static constexpr float DEBUG_AIM_DISTANCE = 1000.0f;
static constexpr float DEBUG_AIM_SPHERE_RADIUS = 4.0f;

static uint64_t G_CommandButtons(const user_cmd_t *cmd)
{
    return static_cast<uint64_t>(cmd->buttons[0]) | (static_cast<uint64_t>(cmd->buttons[1]) << 32);
}

static constexpr uint64_t G_Button(int n)
{
    return 1ull << n;
}

static bool G_SynchronousClients()
{
    static DvarLookup s_synchronous{"g_synchronousClients"};
    const dvar_t *dvar = Dvar_FindCached(&s_synchronous);
    return dvar && Dvar_GetBool(dvar);
}

void G_ClientThink(int clientNum)
{
    ASSERT(!bgs);
    bgs = &level_bgs;
    game_entity_t *ent = &g_entities[clientNum];
    game_client_t *client = ent->client;
    if (client) {
        client->sess.oldcmd = client->sess.cmd;
        SV_GetUsercmd(clientNum, &client->sess.cmd);
        client->lastCmdTime = level.time;
        if (!G_SynchronousClients())
            G_RunClientCommand(ent, &client->sess.cmd);
    }
    ASSERT(bgs == &level_bgs);
    bgs = nullptr;
}

void G_SetClientLastServerTime(int clientNum, int serverTime)
{
    game_client_t *client = g_entities[clientNum].client;
    ASSERT(client);
    serverTime = std::max(serverTime, level.time - CLIENT_COMMAND_BEHIND_MSEC);
    if (serverTime >= client->lastServerTime || serverTime >= level.time)
        client->lastServerTime = serverTime;
}

// False when the client was dropped for inactivity.
static bool ClientInactivityTimer(game_client_t *client, int clientNum, const user_cmd_t *cmd)
{
    const int inactivity = Dvar_GetInt(g_inactivity);
    const bool idle = !cmd->forwardmove && !cmd->rightmove &&
                      !(cmd->buttons[0] & (G_Button(BUTTON_ACTIVITY_A) | G_Button(BUTTON_ACTIVITY_B)));
    if (inactivity <= 0 || !idle) {
        client->inactivityWarned = 0;
        client->inactivityTime = level.time + (inactivity > 0 ? inactivity * 1000 : DEFAULT_INACTIVITY_MSEC);
        return true;
    }
    if (SV_IsLocalClient(clientNum))
        return true;
    if (level.time > client->inactivityTime) {
        SV_GameDropClient(clientNum, "GAME_DROPPEDFORINACTIVITY");
        return false;
    }
    if (level.time > client->inactivityTime - INACTIVITY_WARNING_MSEC && !client->inactivityWarned) {
        client->inactivityWarned = 1;
        SV_SendGameCommandToClient(clientNum, 1, va("%c \"GAME_INACTIVEDROPWARNING\"", ')'));
    }
    return true;
}

// The button sets of a new command; latched collects new presses unless it is null.
static void G_UpdateButtons(game_client_t *client, const user_cmd_t *cmd, uint64_t *latched)
{
    client->oldbuttons = client->buttons;
    const uint64_t hold = G_Button(BUTTON_USE_HOLD_A) | G_Button(BUTTON_USE_HOLD_B);
    if (!client->buttonHoldFlag)
        client->oldbuttons &= ~hold;
    client->buttons = G_CommandButtons(cmd);
    if (!(client->buttons & hold))
        client->buttonHoldFlag = 0;
    const uint64_t pressed = client->buttons & ~client->oldbuttons;
    if (latched)
        *latched = pressed;
    client->button_bitsSinceLastFrame |= pressed;
}

static void ClientIntermissionThink(game_client_t *client, const user_cmd_t *cmd)
{
    client->oldbuttons = client->buttons;
    client->buttons = G_CommandButtons(cmd);
    client->button_bitsSinceLastFrame |= client->buttons & ~client->oldbuttons;
}

static void G_SetupPmove(pmove_t *pm, game_client_t *client, user_cmd_t *cmd, int tracemask)
{
    std::memset(pm, 0, sizeof(*pm));
    pm->ps = &client->ps;
    pm->cmd = *cmd;
    pm->oldcmd = client->sess.oldcmd;
    pm->tracemask = tracemask;
    pm->handler = PMOVE_HANDLER_SERVER;
    pm->localClientNum = -1;
}

// A spectator free to look around stops following when it toggles the follow button, and cycles
// through the players it may watch with the next and previous buttons.
static void G_SpectatorFollowButtons(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    const bool mayFreeLook = !(client->sess.noSpectate & NO_SPECTATE_FREELOOK);
    if (client->sess.spectatorClient < 0 && mayFreeLook && client->currentSpectatingClient >= 0 &&
        ((client->buttons ^ client->oldbuttons) & G_Button(BUTTON_SPECTATOR_STOP_FOLLOW)))
        G_StopFollowing(ent);
    const uint64_t pressed = client->buttons & ~client->oldbuttons;
    if (pressed & G_Button(BUTTON_FOLLOW_NEXT))
        Cmd_FollowCycle_f(ent, 1);
    else if (pressed & G_Button(BUTTON_FOLLOW_PREVIOUS))
        Cmd_FollowCycle_f(ent, -1);
}

static void SpectatorThink(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    G_UpdateButtons(client, cmd, nullptr);
    G_SpectatorFollowButtons(ent);
    // A spectator following a player moves with that player's state.
    if (client->ps.otherFlags & OTHER_FLAG_SHOWING_OTHER)
        return;
    client->ps.pm_type = PM_SPECTATOR;
    client->ps.viewmodelIndex = 0;
    client->ps.speed = (client->sess.noSpectate & NO_SPECTATE_FREELOOK) ? 0 : SPECTATOR_SPEED;
    pmove_t pm;
    G_SetupPmove(&pm, client, cmd, PLAYER_TRACEMASK_SPECTATOR);
    BG_PlayerMove(&pm);
    Vec3Copy(client->ps.origin, ent->r.currentOrigin);
    SV_UnlinkEntity(ent);
}

// Drowning: once the head has been under water for player_swimTime, damage every interval.
void P_DrownDamage(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    if (client->ps.waterLevel < WATER_LEVEL_UNDER) {
        client->lastBreathTime = level.time;
        return;
    }
    if (static_cast<float>(level.time - client->lastBreathTime) <= Dvar_GetFloat(player_swimTime) * 1000.0f)
        return;
    client->lastBreathTime += static_cast<int>(Dvar_GetFloat(player_swimDamagerInterval) * 1000.0f);
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    G_DamageEntity(ent, nullptr, nullptr, down, ent->r.currentOrigin, Dvar_GetInt(player_swimDamage),
                   DAMAGE_NO_ARMOR | DAMAGE_NO_KNOCKBACK, MOD_DROWN, Weapon{}, 0);
}

void G_PlayerStateToEntityStateExtrapolate(game_entity_t *ent, player_state_t *ps, int time, int snap)
{
    ASSERT(!std::isnan(ps->velocity[0]) && !std::isnan(ps->velocity[1]) && !std::isnan(ps->velocity[2]));
    // The copy resets the trajectory to an interpolated one, so the extrapolation goes on after it.
    BG_PlayerStateToEntityStateEx(ps, &ent->s, snap, BG_SIDE_SERVER);
    Vec3Copy(ps->velocity, ent->s.lerp.pos.trDelta);
    ent->s.lerp.pos.trTime = time;
    ent->s.lerp.pos.trDuration = EXTRAPOLATE_DURATION_MSEC;
    ent->s.lerp.pos.trType = TR_LINEAR_STOP;
}

// The extrapolated state of a player riding a mover is placed where the mover is at the level
// time, on whole units.
static void G_SmoothClientEntityState(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    G_PlayerStateToEntityStateExtrapolate(ent, ps, ps->commandTime, 1);
    if (!G_EntNumHasEFlag2Bit31(ps->groundEntityNum, level.num_entities))
        return;
    BG_EvaluateMoverPosition(BG_SIDE_SERVER, 0, ps->groundEntityNum, ps->commandTime, level.time,
                             ent->s.lerp.pos.trBase, ent->s.lerp.apos.trBase);
    for (int i = 0; i < 3; ++i) {
        ent->s.lerp.pos.trBase[i] = std::round(ent->s.lerp.pos.trBase[i]);
        ent->s.lerp.apos.trBase[i] = std::round(ent->s.lerp.apos.trBase[i]);
    }
}

void G_UpdateClientEntityState(game_entity_t *ent)
{
    if (Dvar_GetBool(g_smoothClients))
        G_SmoothClientEntityState(ent);
    else
        G_WriteClientEntityState(ent);
}

bool G_InPassengerSeat(const player_state_t *ps)
{
    return (ps->eFlags & EF_VEHICLE) && ps->vehiclePos >= VEHICLE_SEAT_FIRST_PASSENGER &&
           ps->vehiclePos <= VEHICLE_SEAT_LAST_PASSENGER;
}

static bool G_ClientCanBeUpright(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    if ((ps->linkFlags & LINK_FLAG_WEAPON_VIEW) || (ps->eFlags & (EF_TURRET_PRONE | EF_TURRET_DUCK)))
        return false;
    return !G_InPassengerSeat(ps) && !(ps->eFlags2 & EF2_REMOTE_CONTROL);
}

static void G_FallingDamage(game_entity_t *ent, unsigned int parm)
{
    const player_state_t *ps = &ent->client->ps;
    const float fraction = parm < FALL_DAMAGE_FULL_PARM ? static_cast<float>(parm) / 100.0f : FALL_DAMAGE_ABOVE_FULL;
    if (Com_SessionMode_IsZombiesGame() && (ps->pm_flags & PMF_SLIDING))
        return;
    if (fraction == 0.0f)
        return;
    const int damage = static_cast<int>(static_cast<float>(ps->stats[PS_STAT_MAX_HEALTH]) * fraction);
    G_DamageEntity(ent, nullptr, nullptr, nullptr, nullptr, damage, 0, MOD_FALLING, Weapon{}, 0);
}

// A notify to the player's script object carrying the name of a weapon.
static void G_NotifyRiotShieldDeploy(game_entity_t *ent, bool deployed)
{
    Scr_AddBool(SCRIPTINSTANCE_SERVER, deployed);
    GScr_Notify(ent, scr_const.deploy_riotshield, 1);
}

// The events whose only effect is a notify to the player's script.
static void G_NotifyClientEvent(game_entity_t *ent, int event, unsigned int parm)
{
    switch (event) {
    case EV_STANCE_FORCE_CROUCH:
        GScr_Notify(ent, scr_const.force_crouch, 0);
        break;
    case EV_RELOAD_START_NOTIFY:
        GScr_Notify(ent, scr_const.reload_start, 0);
        break;
    case EV_RELOAD_ADDAMMO:
        GScr_Notify(ent, scr_const.reload, 0);
        break;
    case EV_WEAPON_SWITCH_STARTED:
        G_NotifyWeapon(ent, scr_const.weapon_switch_started, Weapon{parm});
        break;
    case EV_PULLBACK_WEAPON:
    case EV_PREP_OFFHAND:
        if (parm)
            G_NotifyWeapon(ent, scr_const.grenade_pullback, Weapon{parm});
        break;
    case EV_PREP_RIOTSHIELD:
        GScr_Notify(ent, scr_const.raise_riotshield, 0);
        break;
    case EV_DEPLOY_RIOTSHIELD:
        G_NotifyRiotShieldDeploy(ent, true);
        break;
    case EV_LOWER_RIOTSHIELD:
        if (BG_GetWeaponDef(ent->client->ps.weapon)->weaponType == WEAPON_TYPE_RIOTSHIELD)
            G_NotifyRiotShieldDeploy(ent, false);
        break;
    case EV_DETONATE:
        GScr_Notify(ent, scr_const.detonate, 0);
        break;
    case EV_WEAPON_FINISH_DEPLOYING:
        G_MountWeaponOnEvent(ent);
        break;
    default:
        G_BroadcastClientEventNoise(ent, event);
        break;
    }
}

// A grenade the player lets go live 40 units above him, with the fuse it has left.
static void G_DropLiveGrenade(game_entity_t *ent, Weapon weapon, const vec3_t velocity)
{
    player_state_t *ps = &ent->client->ps;
    vec3_t origin;
    Vec3Copy(ent->r.currentOrigin, origin);
    origin[2] += GRENADE_DROP_HEIGHT;
    G_FireGrenade(ent, origin, velocity, weapon, G_GetHeldWeaponCamo(ps, weapon), true, ps->grenadeTimeLeft);
}

// A held grenade dropped (released in deep water) falls with a random push.
static void G_DropHeldGrenade(game_entity_t *ent, Weapon weapon)
{
    if (!ent->client->ps.grenadeTimeLeft)
        return;
    vec3_t velocity;
    for (float &axis : velocity)
        axis = G_CRandomFloat() * GRENADE_DROP_SPEED;
    G_DropLiveGrenade(ent, weapon, velocity);
}

// A cooked grenade held past its fuse: dropped live and the holder hurt by it, or, while the level
// has grenade suicides switched off, the holder simply killed.
static void G_GrenadeSuicide(game_entity_t *ent, Weapon weapon)
{
    if (ent->flags & (FL_GODMODE | FL_DEMI_GODMODE))
        return;
    player_state_t *ps = &ent->client->ps;
    if (!level.grenadeSuicideDisabled) {
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        G_DropLiveGrenade(ent, ps->offHandWeapon, still);
        if (!PM_PlayerOrWeaponHasPerk(ps, BG_GetPerkIndexForName("specialty_flakjacket")))
            G_DamageEntity(ent, ent, ent, nullptr, nullptr, GRENADE_SUICIDE_DAMAGE, 0, MOD_SUICIDE, weapon, 0);
        return;
    }
    ent->health = 0;
    ps->stats[PS_STAT_HEALTH] = 0;
    const int owner = ps->throwBackGrenadeOwner;
    if (owner != ENTITYNUM_NONE && owner >= 0 && owner < MAX_GENTITY_COUNT) {
        game_entity_t *killer = &g_entities[owner];
        player_die(ent, killer, killer, GRENADE_SUICIDE_DAMAGE, MOD_GRENADE, weapon, nullptr, 0, 0);
    } else {
        player_die(ent, ent, ent, GRENADE_SUICIDE_DAMAGE, MOD_SUICIDE, weapon, nullptr, 0, 0);
    }
}

// The time a shot is fired at: what the client saw, with antilag.
static int G_ShotTime(const game_entity_t *ent)
{
    return Dvar_GetBool(g_antilag) ? ent->client->lastServerTime : level.time;
}

// The weapon actions of the fire events; false for any other event.
static bool G_WeaponClientEvent(game_entity_t *ent, int event, unsigned int parm)
{
    switch (event) {
    case EV_FIRE_WEAPON:
    case EV_FIRE_WEAPON_LASTSHOT:
    case EV_FIRE_WEAPON_LEFT:
    case EV_FIRE_WEAPON_LASTSHOT_LEFT:
    case EV_FIRE_WEAPON_MOUNTED_TURRET:
    case EV_FIRE_BARREL_1:
    case EV_FIRE_BARREL_2:
        FireWeapon(ent, G_ShotTime(ent), static_cast<int>(parm));
        return true;
    case EV_FIRE_MELEE:
        G_PlayerMelee(ent, G_ShotTime(ent));
        return true;
    case EV_WEAPON_BREAKING_DOWN:
        G_ReleaseTurretOnEvent(ent);
        return true;
    case EV_USE_OFFHAND:
        if (BG_IsGrenadeOrMine(ent->client->ps.offHandWeapon))
            G_ThrowOffhandGrenade(ent);
        return true;
    case EV_GRENADE_DROP:
        G_DropHeldGrenade(ent, Weapon{parm});
        return true;
    case EV_GRENADE_SUICIDE:
        G_GrenadeSuicide(ent, Weapon{parm});
        return true;
    case EV_SWITCH_OFFHAND:
        // Switching to the lethal off-hand with a grenade hinted picks that grenade up to throw back.
        if (ent->client->ps.cursorHintEntIndex &&
            parm == BG_FindHeldOffhandForSlot(&ent->client->ps, OFFHAND_SLOT_LETHAL).weaponData)
            G_ThrowBackGrenade(ent);
        return true;
    default:
        return false;
    }
}

void ClientEvents(game_entity_t *ent, int oldEventSequence)
{
    const player_state_t *ps = &ent->client->ps;
    const int sequence = ps->predictableEventSequence;
    int start = std::max(oldEventSequence, sequence - MAX_PS_EVENTS);
    if (start >= EVENT_SEQUENCE_LATE && sequence < MAX_PS_EVENTS)
        start -= EVENT_SEQUENCE_WRAP;
    for (int i = start; i < sequence; ++i) {
        const int event = ps->predictableEvents[i & (MAX_PS_EVENTS - 1)];
        const unsigned int parm = ps->predictableEventParms[i & (MAX_PS_EVENTS - 1)];
        if (event >= EV_LANDING_PAIN_DEFAULT && event <= EV_LANDING_PAIN_RIOTSHIELD) {
            if (ent->s.eType != ET_PLAYER)
                return;
            G_FallingDamage(ent, parm);
            continue;
        }
        if (G_WeaponClientEvent(ent, event, parm))
            continue;
        G_NotifyClientEvent(ent, event, parm);
    }
}

// A passenger sits where its vehicle puts it; anyone else stands where the move left it.
static void G_PlacePlayerEntity(game_entity_t *ent, const pmove_t *pm)
{
    if (G_InPassengerSeat(&ent->client->ps)) {
        game_entity_t *vehicle = ent->r.ownerNum.ent();
        G_VehiclePositionPlayer(ent, vehicle);
        Vec3Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
        return;
    }
    Vec3Copy(ent->s.lerp.pos.trBase, ent->r.currentOrigin);
    Vec3Copy(pm->mins, ent->r.mins);
    Vec3Copy(pm->maxs, ent->r.maxs);
}

// The move's result in the player's entity: its state, bounds, link and angles.
static void G_ApplyMoveToEntity(game_entity_t *ent, const pmove_t *pm, int oldEventSequence)
{
    player_state_t *ps = &ent->client->ps;
    if (ps->predictableEventSequence != oldEventSequence) {
        ent->eventTime = level.time;
        ent->r.eventTime = level.time;
    }
    G_UpdateClientEntityState(ent);
    G_PlacePlayerEntity(ent, pm);
    if ((ent->s.lerp.eFlags & EF_KEEP_ANGLES) || (ps->linkFlags & LINK_FLAG_WEAPON_VIEW))
        Vec3Copy(ent->r.currentAngles, ent->s.lerp.apos.trBase);
    ClientEvents(ent, oldEventSequence);
    SV_LinkEntity(ent);
    Vec3Copy(ps->origin, ent->r.currentOrigin);
    if (G_ClientCanBeUpright(ent))
        Vec3Set(ent->r.currentAngles, 0.0f, ps->viewangles[1], 0.0f);
}

void G_AddPlayerMantleBlockage(game_entity_t *player, const pmove_t *pm, const vec3_t endPos, int duration)
{
    game_entity_t *block = G_Spawn();
    block->parent.setEnt(player);
    block->r.ownerNum.setEnt(player);
    block->r.svFlags = MANTLE_BLOCK_SVFLAGS;
    block->handler = ENT_HANDLER_TIMED_FREE;
    block->r.contents = MANTLE_BLOCK_CONTENTS;
    block->clipmask = MANTLE_BLOCK_CONTENTS;
    block->s.eType = ET_INVISIBLE;
    Vec3Copy(pm->mins, block->r.mins);
    Vec3Copy(pm->maxs, block->r.maxs);
    Vec3Copy(endPos, block->r.currentOrigin);
    Vec3Copy(endPos, block->s.lerp.pos.trBase);
    SV_LinkEntity(block);
    block->thinkTime = level.time + Dvar_GetInt(g_mantleBlockTimeBuffer) + duration;
}

// The aim of the command: a pointer-aiming client sends its own angles; any other aims along its
// view moved by the weapon view (aim offset, and the gun's angles for iron sights).
static void G_SetClientAim(game_client_t *client, const user_cmd_t *cmd, int msec)
{
    player_state_t *ps = &client->ps;
    if (Com_GetClientPlatform() == CLIENT_PLATFORM_POINTER_AIM) {
        client->aimAngles[0] = static_cast<float>(cmd->wiiuPlatformValues[0]) * (360.0f / 65536.0f);
        client->aimAngles[1] = static_cast<float>(cmd->wiiuPlatformValues[1]) * (360.0f / 65536.0f);
        ps->wiiumoteAimX = cmd->wiiumoteAimX;
        ps->wiiumoteAimY = cmd->wiiumoteAimY;
        ps->wiiuControllerType = cmd->wiiuControllerType;
        return;
    }
    ASSERT(!std::isnan(ps->viewangles[0]) && !std::isnan(ps->viewangles[1]));
    G_UpdateClientWeaponAim(client, cmd, msec);
}

// Where the command aims: a sphere 1000 units along the aim from the eye.
static void G_DebugServerAiming(const game_entity_t *ent)
{
    if (!g_debugServerAiming || !Dvar_GetBool(g_debugServerAiming))
        return;
    static const float kColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const game_client_t *client = ent->client;
    vec3_t eye;
    G_GetPlayerEyeOrigin(&client->ps, eye);
    const vec3_t aim = {client->aimAngles[0], client->aimAngles[1], 0.0f};
    vec3_t forward;
    AnglesToVectors(aim, forward, nullptr, nullptr);
    vec3_t point;
    Vec3Mad(eye, DEBUG_AIM_DISTANCE, forward, point);
    G_DebugSphere(point, DEBUG_AIM_SPHERE_RADIUS, kColor, G_DEBUG_SPHERE_SIDES, 0, 0);
}

// Other agents steer around a walking player; bots keep their own agents up to date.
static void G_UpdateClientAvoidance(game_entity_t *ent)
{
    if (SV_IsTestClient(ent->s.number))
        return;
    const player_state_t *ps = &ent->client->ps;
    if (ps->pm_type == PM_NORMAL) {
        const vec2_t velocity = {ps->velocity[0], ps->velocity[1]};
        Avoid_UpdateAgent(ent->avoidHandle, ps->origin, velocity);
    } else {
        Avoid_SetInactive(ent->avoidHandle);
    }
}

// The point on the minimap that the command's two location bytes pick.
static void G_SelectedLocation(const user_cmd_t *cmd, vec3_t point)
{
    const float u = static_cast<float>(cmd->selectedLocation[0] + 128) / 255.0f * level.compassMapWorldSize[0];
    const float v = static_cast<float>(cmd->selectedLocation[1] + 128) / 255.0f * level.compassMapWorldSize[1];
    const float *north = level.compassNorth;
    point[0] = level.compassMapUpperLeft[0] + north[1] * u - north[0] * v;
    point[1] = level.compassMapUpperLeft[1] - north[0] * u - north[1] * v;
    point[2] = 0.0f;
}

// While the player picks a point on the map, its presses confirm or cancel the pick, and only the
// buttons that may go on during it stay down.
static void G_LocationSelectionButtons(game_entity_t *ent, const user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    if (!client->ps.locationSelectionInfo)
        return;
    const uint64_t pressed = client->button_bitsSinceLastFrame;
    if (pressed) {
        if (pressed & G_Button(BUTTON_LOCATION_CONFIRM)) {
            vec3_t point;
            G_SelectedLocation(cmd, point);
            Scr_AddInt(SCRIPTINSTANCE_SERVER, cmd->selectedYaw * 2);
            Scr_AddVector(SCRIPTINSTANCE_SERVER, point);
            GScr_Notify(ent, scr_const.confirm_location, 2);
        }
        if (pressed & G_Button(BUTTON_LOCATION_CANCEL))
            GScr_Notify(ent, scr_const.cancel_location, 0);
    }
    const uint64_t kept = G_Button(19) | G_Button(22) | G_Button(23);
    client->buttons &= kept;
    client->oldbuttons &= kept;
    client->latched_button_bits &= kept;
    client->button_bitsSinceLastFrame &= kept;
}

// A player in a vehicle: a new use press goes to the vehicle unless the player aims down the
// sight, and an exit press leaves a vehicle that lets it.
void G_PlayerVehicleButtons(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    const player_state_t *ps = &client->ps;
    if (!(ps->eFlags & EF_VEHICLE) || (ps->eFlags & EF_VEHICLE_ANIMATING) || ent->health <= 0)
        return;
    game_entity_t *vehicle = ent->r.ownerNum.ent();
    if ((client->latched_button_bits & G_Button(BUTTON_VEHICLE_USE)) && ps->fWeaponPosFrac == 0.0f) {
        G_VehicleUse(vehicle, ent);
        client->latched_button_bits &= ~G_Button(BUTTON_VEHICLE_USE);
    }
    const uint64_t exit = G_Button(BUTTON_USE_HOLD_A) | G_Button(BUTTON_USE_HOLD_B);
    if ((vehicle->r.contents & VEHICLE_CONTENTS_EXITABLE) && (client->latched_button_bits & exit))
        VEH_PlayerExitVehicle(ent, 0, "VEH_FinishedAnimating");
}

// The driver's state moves the vehicle; a vehicle that has gone leaves the player on foot.
void G_PlayerDriveVehicle(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    ASSERT(ps->vehicleState.entity >= 0 && ps->vehicleState.entity < ENTITYNUM_WORLD);
    game_entity_t *vehicle = &g_entities[ps->vehicleState.entity];
    if (vehicle->vehicle) {
        G_VehiclePlayerDrive(vehicle, ps);
        return;
    }
    ent->r.ownerNum.setEnt(nullptr);
    ps->vehicleState.entity = ENTITYNUM_NONE;
}

// A steered missile turns with the command of the player steering it.
static void G_SteerClientMissile(game_entity_t *ent, const user_cmd_t *cmd, int msec)
{
    if (!G_IsClientControlledMissile(&ent->client->ps))
        return;
    const int missileNum = ent->client->ps.viewlocked_entNum;
    ASSERT(missileNum >= 0 && missileNum < ENTITYNUM_WORLD);
    game_entity_t *missile = &g_entities[missileNum];
    // The controlled flight heads along the angle trajectory's base, so the turn goes there.
    BG_SteerMissileAngles(cmd, msec, missile->s.lerp.apos.trBase);
    Vec3Copy(missile->s.lerp.apos.trBase, missile->r.currentAngles);
}

// What the command does after the move: the use button, a steered missile and a driven vehicle,
// and the avoidance agent.
static void G_AfterClientMove(game_entity_t *ent, const user_cmd_t *cmd, int msec)
{
    const player_state_t *ps = &ent->client->ps;
    G_SteerClientMissile(ent, cmd, msec);
    if (ps->vehicleState.entity != ENTITYNUM_NONE && (ps->vehicleState.flags & VEHICLE_FLAG_PLAYER_DRIVES))
        G_PlayerDriveVehicle(ent);
    G_UpdateClientAvoidance(ent);
}

// The definition of the vehicle a player rides, for his movement.
static int G_PlayerVehicleDefIndex(const player_state_t *ps)
{
    if (!(ps->eFlags & EF_VEHICLE) || static_cast<unsigned>(ps->viewlocked_entNum) >= ENTITYNUM_WORLD)
        return NO_VEHICLE_DEF;
    const game_entity_t *vehicle = &g_entities[ps->viewlocked_entNum];
    return vehicle->vehicle ? static_cast<int>(vehicle->vehicle->defIndex) : static_cast<int>(NO_VEHICLE_DEF);
}

static void G_MovePlayer(game_entity_t *ent, user_cmd_t *cmd, int msec)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    const int oldEventSequence = ps->predictableEventSequence;
    pmove_t pm;
    G_SetupPmove(&pm, client, cmd, ps->pm_type >= PM_DEAD ? PLAYER_TRACEMASK_DEAD : PLAYER_TRACEMASK_ALIVE);
    ps->speed = Dvar_GetInt(g_speed);
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_MOVEFASTER))
        ps->speed = static_cast<int>(static_cast<float>(ps->speed) * Dvar_GetFloat(perk_speedMultiplier));
    if (ps->shellshockTime + ps->shellshockDuration < level.time)
        ps->pm_flags &= ~PMF_SHELLSHOCKED;
    G_SetClientAim(client, cmd, msec);
    ps->vehicleDefIndex = G_PlayerVehicleDefIndex(ps);
    G_UpdateUseBlockFlags(ent);
    G_DebugServerAiming(ent);
    ASSERT(!pm.mantleStarted);
    BG_PlayerMove(&pm);
    G_ApplyWeaponRecoilEvents(client, oldEventSequence);
    if (pm.mantleStarted) {
        ASSERT(ps->pm_flags & PMF_MANTLE);
        G_AddPlayerMantleBlockage(ent, &pm, pm.mantleEndPos, pm.mantleDuration);
        Scr_AddInt(SCRIPTINSTANCE_SERVER, level.time + pm.mantleDuration);
        GScr_Notify(ent, scr_const.mantle_start, 1);
    }
    if (pm.vehicleResult == VEHICLE_ANIM_FINISHED)
        G_VehicleAnimFinished(ent);
    G_ApplyMoveToEntity(ent, &pm, oldEventSequence);
    ClientImpacts(ent, pm.numtouch, pm.touchents);
    for (int i = 0; i < pm.numglasstouch; ++i)
        GlassSv_EntityTouch(static_cast<uint32_t>(pm.glasstouch[i]), ent);
    P_DrownDamage(ent);
    if (ps->predictableEventSequence != oldEventSequence)
        ent->eventTime = level.time;
    // After the move: the requests it leaves in the player state are taken by the next move, on
    // the server as in the client's prediction from this state.
    G_ProcessUseButton(ent);
    G_AfterClientMove(ent, cmd, msec);
}

void G_RunClientCommand(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    if (client->sess.connected != CON_CONNECTED)
        return;
    cmd->serverTime = std::min(cmd->serverTime, level.time + CLIENT_COMMAND_AHEAD_MSEC);
    cmd->serverTime = std::max(cmd->serverTime, level.time - CLIENT_COMMAND_BEHIND_MSEC);
    player_state_t *ps = &client->ps;
    const int msec = cmd->serverTime - ps->commandTime;
    if (msec < 1 && ps->clientNum == ent->s.number)
        return;
    if (client->sess.sessionState == SESS_STATE_INTERMISSION) {
        ClientIntermissionThink(client, cmd);
        return;
    }
    if (client->sess.sessionState == SESS_STATE_SPECTATOR) {
        SpectatorThink(ent, cmd);
        return;
    }
    if (!ClientInactivityTimer(client, ent->s.number, cmd))
        return;
    uint64_t pressed = 0;
    G_UpdateButtons(client, cmd, &pressed);
    client->latched_button_bits = pressed;
    if (pressed & G_Button(BUTTON_DOUBLETAP_DETONATE))
        GScr_Notify(ent, scr_const.doubletap_detonate, 0);
    G_PlayerVehicleButtons(ent);
    G_LocationSelectionButtons(ent, cmd);
    G_MovePlayer(ent, cmd, std::min(msec, static_cast<int>(CLIENT_COMMAND_AHEAD_MSEC)));
}

// A player linked to a tag moves in the linked forms of its movement type, unless only its view is
// locked.
static void G_UpdateLinkedMoveType(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    if (client->clientFlags & CLIENT_FLAG_NOCLIP)
        return;
    if (!ent->tagInfo || (ps->linkFlags & LINK_FLAG_WEAPON_VIEW)) {
        if (ps->pm_type == PM_NORMAL_LINKED)
            ps->pm_type = PM_NORMAL;
        else if (ps->pm_type == PM_DEAD_LINKED)
            ps->pm_type = PM_DEAD;
        return;
    }
    ps->pm_type = client->sess.sessionState == SESS_STATE_DEAD ? PM_DEAD_LINKED : PM_NORMAL_LINKED;
}

void G_RunClientFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    if (!client || client->sess.connected != CON_CONNECTED)
        return;
    if (G_SynchronousClients()) {
        client->sess.cmd.serverTime = level.time;
        G_RunClientCommand(ent, &client->sess.cmd);
    }
    G_UpdateLinkedMoveType(ent);
}

void G_WriteClientEntityState(game_entity_t *ent)
{
    BG_PlayerStateToEntityStateEx(&ent->client->ps, &ent->s, 1, BG_SIDE_SERVER);
}

// The server's row of the movement callbacks.

static bool G_PmoveGetEntityOrigin(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse)
        return false;
    Vec3Copy(g_entities[entityNum].r.currentOrigin, outOrigin);
    Vec3Copy(g_entities[entityNum].r.currentAngles, outAngles);
    return true;
}

static bool G_PmoveGetEntityVelocity(int localClientNum, int entityNum, vec3_t outVelocity)
{
    ASSERT((entityNum < MAX_GENTITY_COUNT));
    Vec3Copy(g_entities[entityNum].s.lerp.pos.trDelta, outVelocity);
    return true;
}

// The definition of the vehicle an entity is; false for an entity that is none.
static bool G_PmoveGetVehicleInfo(int localClientNum, int entityNum, VehicleDef **outDef)
{
    *outDef = nullptr;
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse ||
        !g_entities[entityNum].vehicle)
        return false;
    *outDef = BG_GetVehicleDef(g_entities[entityNum].vehicle->defIndex);
    return *outDef != nullptr;
}

static Weapon G_PmoveGetViewWeapon(const player_state_t *ps)
{
    return ps->weapon;
}

// The server's vehicles read their driver's command from the session record (G_VehicleDrive).
static void G_PmoveSetVehDriverInputs(int localClientNum, player_state_t *ps, const user_cmd_t *cmd)
{
}

// Other players, deployed riot shields and dogs never count as ground: a player slides off them.
static bool G_PmoveCanStandOn(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT)
        return true;
    if (entityNum < MAX_GENTITY_CLIENTS)
        return false;
    const game_entity_t *ent = &g_entities[entityNum];
    return !ent->r.inuse || (!G_EntityIsDeployedRiotshield(ent) && !G_IsDogEntity(ent));
}

void G_InitPmoveHandlers()
{
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_SERVER];
    *handler = {};
    handler->trace = G_TraceCapsule;
    handler->getEntityOrigin = G_PmoveGetEntityOrigin;
    handler->getEntityVelocity = G_PmoveGetEntityVelocity;
    handler->getVehicleInfo = G_PmoveGetVehicleInfo;
    handler->getViewWeapon = G_PmoveGetViewWeapon;
    handler->setVehDriverInputs = G_PmoveSetVehDriverInputs;
    handler->canStandOn = G_PmoveCanStandOn;
}
