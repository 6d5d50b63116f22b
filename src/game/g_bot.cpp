/*
 * Turns the record kept for a test client into the command that client would have sent, once per
 * G_BotThink call. The command starts neutral, Bot_Think fills in movement, view and weapon, and
 * then the requests, the stance, a held use, a freeze and the debug dvars follow in that order,
 * where a later step overrides an earlier one. Records live in s_bots, indexed by client number,
 * and keep requests as flags between frames. The rest registers dvars, takes records back from a
 * saved game after checking them, and chooses names. Bot_RegisterDvars has to run before the first
 * think, as the dvar pointers are read without a null test.
 */
#include "game/g_bot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "bgame/bg_player_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_avoid.h"
#include "game/g_bot_aim.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "game/g_bot_threat.h"
#include "game/g_client.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_match.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_team.h"
#include "live/live_friends.h"
#include "live/live_session.h"
#include "qcommon/com_sessionmode.h"
#include "game/pathnode.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_client_msg.h"
#include "universal/com_filters.h"
#include "universal/com_rsqrt.h"
#include "universal/com_vector.h"
#include "universal/info_string.h"
#include "universal/memfile.h"
#include "clientscript/scr_stringlist.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "universal/memtrack.h"

const dvar_t *bot_AllowMovement;
const dvar_t *bot_ForceStand;
const dvar_t *bot_ForceCrouch;
const dvar_t *bot_ForceProne;
const dvar_t *bot_ForceFire;
const dvar_t *bot_PressAttackBtn;
const dvar_t *bot_PressMeleeBtn;
const dvar_t *bot_IgnoreHumans;
const dvar_t *bot_ForceYaw;
const dvar_t *bot_enemies;
const dvar_t *bot_YawSpeed;
const dvar_t *bot_SprintDistance;
const dvar_t *bot_AllowGrenades;
const dvar_t *bot_MinFireTime;
const dvar_t *bot_MaxFireTime;

namespace {

bot_t s_bots[MAX_BOTS];

enum BotDvarKind { BOT_DVAR_BOOL, BOT_DVAR_INT, BOT_DVAR_FLOAT };

// One dvar to register. value, min and max are floats for all three kinds: Bot_RegisterDvars casts
// them for an int, and a bool uses just value, true when it isn't 0.
struct BotDvarRow {
    const dvar_t **out; // null: only the scripts read it
    const char *name;
    BotDvarKind kind;
    float value;
    float min;
    float max;
    uint32_t flags;
    const char *description;
};

// Takes the pointer of the rows whose out is null, so the registration loop can store its result
// in one statement. It ends up with the last of them and isn't read.
const dvar_t *s_unreadBotDvar;

// clang-format off
const BotDvarRow kBotDvars[] = {
    {&bot_AllowMovement, "bot_AllowMovement", BOT_DVAR_BOOL, 1, 0, 0, 0, "Allow testclients to pathfind and move"},
    {&bot_ForceStand, "bot_ForceStand", BOT_DVAR_BOOL, 0, 0, 0, 0, "Make testclients always stand"},
    {&bot_ForceCrouch, "bot_ForceCrouch", BOT_DVAR_BOOL, 0, 0, 0, 0, "Make testclients always crouch"},
    {&bot_ForceProne, "bot_ForceProne", BOT_DVAR_BOOL, 0, 0, 0, 0, "Make testclients always prone"},
    {&bot_ForceFire, "bot_ForceFire", BOT_DVAR_BOOL, 0, 0, 0, 0, "Make testclients always fire"},
    {&bot_PressAttackBtn, "bot_PressAttackBtn", BOT_DVAR_BOOL, 1, 0, 0, 0, "Allow testclients to press attack button"},
    {&bot_PressMeleeBtn, "bot_PressMeleeBtn", BOT_DVAR_BOOL, 1, 0, 0, 0, "Allow testclients to press melee button"},
    {nullptr, "bot_ForceFragOnly", BOT_DVAR_BOOL, 0, 0, 0, 0, "Force testclients to Frag grenades only"},
    {nullptr, "bot_ForceSpecialOnly", BOT_DVAR_BOOL, 0, 0, 0, 0, "Force testclients special frag grenades only"},
    {&bot_IgnoreHumans, "bot_IgnoreHumans", BOT_DVAR_BOOL, 0, 0, 0, 0, "Testclients will ignore human players"},
    {&bot_ForceYaw, "bot_ForceYaw", BOT_DVAR_INT, -1, -1, 360, 0, "Debug yaw used by bot when movement is disabled"},
    {nullptr, "bot_Debug", BOT_DVAR_INT, -1, -1, 18, 0, "Clientnum of bot to debug"},
    {nullptr, "bot_DebugX", BOT_DVAR_FLOAT, 630, 0, 800, 0, "X-position of debug overlay"},
    {nullptr, "bot_DebugY", BOT_DVAR_FLOAT, 50, 0, 450, 0, "Y-position of debug overlay"},
    {nullptr, "bot_DebugThreat", BOT_DVAR_INT, -1, -1, 18, 0, "Clientnum of bot to debug threat"},
    {nullptr, "bot_DebugPaths", BOT_DVAR_INT, -1, -1, 18, 0, "Clientnum of bot to debug path"},
    {nullptr, "bot_DebugDanger", BOT_DVAR_INT, 0, 0, 8, 0, "Team index to show dangerous areas"},
    {nullptr, "bot_SnapshotDebug", BOT_DVAR_BOOL, 0, 0, 0, 0, "Simulate writing/sending snapshots to bots. Used for snapshot debugging."},
    {nullptr, "bot_friends", BOT_DVAR_INT, 0, 0, 17, 0, "Number of friends allowed in basic training"},
    {&bot_enemies, "bot_enemies", BOT_DVAR_INT, 0, 0, 17, 0, "Number of enemies allowed in basic training"},
    {nullptr, "bot_difficulty", BOT_DVAR_INT, 1, 0, 3, 0, "Difficulty level of the basic training bots"},
    {nullptr, "bot_Fov", BOT_DVAR_FLOAT, 65, 1, 160, DVAR_CHEAT, "Bot field of view angle in degrees"},
    {nullptr, "bot_GoalRadius", BOT_DVAR_FLOAT, 128, 0, 4096, DVAR_CHEAT, "Bot goal radius"},
    {nullptr, "bot_CloseDistance", BOT_DVAR_FLOAT, 256, 0, 4096, DVAR_CHEAT, "Bot enemy close distance. Used for threat selection"},
    {&bot_SprintDistance, "bot_SprintDistance", BOT_DVAR_FLOAT, 256, 1, 4096, DVAR_CHEAT, "If the path lookahead distance is this number or greater, the bot will sprint"},
    {nullptr, "bot_CrouchDistance", BOT_DVAR_FLOAT, 32, 1, 4096, DVAR_CHEAT, "If the path lookahead distance is less than this number, the bot will crouch"},
    {nullptr, "bot_TargetLeadBias", BOT_DVAR_INT, 1, 0, 25, DVAR_CHEAT, "The number of server frames used to predict an entity's position. Used for bot aiming when firing."},
    {nullptr, "bot_UseFriendNames", BOT_DVAR_BOOL, 1, 0, 0, 0, "Testclients will use names from the players' friends list"},
    {&bot_AllowGrenades, "bot_AllowGrenades", BOT_DVAR_BOOL, 1, 0, 0, 0, "Allow the bots to throw grenades"},
    {nullptr, "bot_MeleeDist", BOT_DVAR_FLOAT, 80, 0, 256, 0, "The range from the target from which the bot will press the melee button"},
    {nullptr, "bot_MinGrenadeTime", BOT_DVAR_INT, 500, 0, 10000, DVAR_CHEAT, "The minimum amount of time in ms the bot must lose sight of his enemy before throwing a grenade."},
    {nullptr, "bot_MaxGrenadeTime", BOT_DVAR_INT, 1000, 0, 10000, DVAR_CHEAT, "The maximum amount of time in ms the bot must lose sight of his enemy before throwing a grenade."},
    {nullptr, "bot_MinAdsTime", BOT_DVAR_INT, 1000, 0, 10000, DVAR_CHEAT, "The minimum amount of time in ms the bot will remain in ADS. Used to prevent repeatedly popping in and out of ads."},
    {nullptr, "bot_MaxAdsTime", BOT_DVAR_INT, 1500, 0, 10000, DVAR_CHEAT, "The maximum amount of time in ms the bot will remain in ADS. Used to prevent repeatedly popping in and out of ads."},
    {nullptr, "bot_MinPitchTime", BOT_DVAR_INT, 500, 0, 10000, DVAR_CHEAT, "The minimum amount of time in ms the bot will hold his current pitch on the target when engaged"},
    {nullptr, "bot_MaxPitchTime", BOT_DVAR_INT, 1000, 0, 10000, DVAR_CHEAT, "The maximum amount of time in ms the bot will hold his current pitch on the target when engaged"},
    {nullptr, "bot_MinCrouchTime", BOT_DVAR_INT, 2000, 0, 10000, DVAR_CHEAT, "The minimum amount of time in ms the bot will hold his crouch stance"},
    {nullptr, "bot_MaxCrouchTime", BOT_DVAR_INT, 4000, 0, 10000, DVAR_CHEAT, "The maximum amount of time in ms the bot will hold his crouch stance"},
    {nullptr, "bot_MinDeathTime", BOT_DVAR_INT, 500, 0, 10000, DVAR_CHEAT, "The minimum amount of time in ms the bot will hold his position while his target is dead"},
    {nullptr, "bot_MaxDeathTime", BOT_DVAR_INT, 1000, 0, 10000, DVAR_CHEAT, "The maximum amount of time in ms the bot will hold his position while his target is dead"},
    {&bot_MinFireTime, "bot_MinFireTime", BOT_DVAR_INT, 400, 0, 2000, DVAR_CHEAT, "When firing a non-automatic weapon, the minimum amount of time the bot will delay before firing again. Used to simulate the time to depress and press the controller attack trigger."},
    {&bot_MaxFireTime, "bot_MaxFireTime", BOT_DVAR_INT, 600, 0, 2000, DVAR_CHEAT, "When firing a non-automatic weapon, the maximum amount of time the bot will delay before firing again. Used to simulate the time to depress and press the controller attack trigger."},
    {nullptr, "bot_MinReactionTime", BOT_DVAR_INT, 500, 0, 5000, DVAR_CHEAT, "Bot minimum time to react when first seeing a target"},
    {nullptr, "bot_MaxReactionTime", BOT_DVAR_INT, 1000, 0, 5000, DVAR_CHEAT, "Bot maximum time to react when first seeing a target"},
    {&bot_YawSpeed, "bot_YawSpeed", BOT_DVAR_FLOAT, 1, 0, 10, DVAR_CHEAT, "Bot yaw rate for normal turning"},
    {nullptr, "bot_YawSpeedAds", BOT_DVAR_FLOAT, 5, 0, 100, DVAR_CHEAT, "Bot yaw rate for slower (fine tuning) turning"},
    {nullptr, "bot_PitchUp", BOT_DVAR_FLOAT, -10, -90, 0, DVAR_CHEAT, "Bot pitch maximum (looking upward)"},
    {nullptr, "bot_PitchDown", BOT_DVAR_FLOAT, 20, 0, 90, DVAR_CHEAT, "Bot pitch minimum (looking downward)"},
    {nullptr, "bot_PitchSpeed", BOT_DVAR_FLOAT, 90, 0, 100, DVAR_CHEAT, "Bot pitch lerp speed"},
    {nullptr, "bot_PitchSpeedAds", BOT_DVAR_FLOAT, 5, 0, 100, DVAR_CHEAT, "Bot pitch lerp speed used when engaging"},
    {nullptr, "bot_StrafeChance", BOT_DVAR_FLOAT, 0.1f, 0, 1, DVAR_CHEAT, "The percentage chance that the bot will strafe when engaged"},
    {nullptr, "bot_MinStrafeTime", BOT_DVAR_INT, 3000, 0, 10000, DVAR_CHEAT, "Bot minimum time to strafe when engaged"},
    {nullptr, "bot_MaxStrafeTime", BOT_DVAR_INT, 6000, 0, 10000, DVAR_CHEAT, "Bot maximum time to strafe when engaged"},
    {nullptr, "tu7_botsCountAsPartyMembers", BOT_DVAR_BOOL, 1, 0, 0, DVAR_CONFIG, "During private matches, allow the party host to count the bot count as party members in order to transmit an accurate player count to clients"},
};
// clang-format on

// The shipped pools' sizes; the names are this server's own.
const char *const kBotNames[] = {
    "Abbott",  "Ainsley", "Archer",  "Avery",   "Barlow",  "Beckett", "Bellamy", "Blake",   "Booker",  "Brennan",
    "Calder",  "Carver",  "Collins", "Conway",  "Dalton",  "Darby",   "Dawson",  "Delaney", "Ellis",   "Emerson",
    "Fletcher", "Forbes", "Garrett", "Gibson",  "Hadley",  "Harlow",  "Hayes",   "Hollis",  "Hudson",  "Keller",
    "Lachlan", "Landry",  "Lowell",  "Maddox",  "Marlow",  "Mercer",  "Nolan",   "Oakley",  "Palmer",  "Porter",
    "Quinn",   "Ramsey",  "Reeves",  "Rowan",   "Sawyer",  "Sloane",  "Sutton",  "Tanner",  "Thayer",  "Tobin",
    "Vance",   "Walker",  "Weston",  "Whitley", "Winslow", "Yates",
};
static_assert(std::size(kBotNames) == 56);

const char *const kZombieNames[] = {
    "Alder", "Birch", "Cedar", "Elm", "Hazel", "Juniper", "Laurel", "Maple", "Rowan", "Sorrel", "Willow",
};
static_assert(std::size(kZombieNames) == 11);

enum : int {
    FIRETYPE_FULL_AUTO = 0,
    FIRETYPE_MINIGUN = 7,
};

enum : uint64_t {
    WEAPON_CYCLING_DISABLED = 0x200, // weapFlags: no weapon switch
};

enum : int32_t {
    CLIENT_FLAG_FROZEN = 0x4, // freezecontrols
};

// Friends' names: picks before giving up, and the presence bits of a friend who is away.
constexpr int kFriendNamePicks = 18;
constexpr uint32_t kFriendAwayFlags = 0x30;

// Last index handed out in each pool, or -1 until the first name is taken.
int s_nextName = -1;
int s_nextZombieName = -1;

// The first call starts at a random place and later ones go on from there, so no name comes twice
// before the whole pool has been used. In the pool of 56, index 55 is followed by (55 + 1) % 56 =
// 0.
const char *NextPoolName(const char *const *names, int count, int *position)
{
    *position = *position < 0 ? G_RandomIntRange(0, count) : (*position + 1) % count;
    return names[*position];
}

int ClientNumOf(const server_client_t *cl)
{
    // The difference counts elements, so cl has to point into svs.clients.
    return static_cast<int>(cl - svs.clients);
}

bool IsReloadState(int state)
{
    // Relies on the reload states standing together in the enum.
    return state >= WEAPON_RELOADING && state <= WEAPON_RELOAD_QUICK_EMPTY;
}

// Stances: every stance request releases sprint and the stance-clear bit of both words.
void ApplyCrouch(user_cmd_t *cmd)
{
    // Releases the other stance too, so the command asks for one at a time, and drops a dive that
    // a jump request may have set.
    cmd->buttons[0] &= ~(BUTTON_SPRINT | BOT_BUTTON_STANCE_CLEAR | BUTTON_PRONE);
    cmd->buttons[1] &= ~BOT_BUTTON2_DIVE_TO_PRONE;
    cmd->buttons[0] |= BUTTON_CROUCH;
}

void ApplyProne(user_cmd_t *cmd)
{
    cmd->buttons[0] &= ~(BUTTON_SPRINT | BOT_BUTTON_STANCE_CLEAR | BUTTON_CROUCH);
    cmd->buttons[1] &= ~BOT_BUTTON2_DIVE_TO_PRONE;
    cmd->buttons[0] |= BUTTON_PRONE;
}

// Leaves BUTTON_SPRINT alone, so a standing bot can go on sprinting.
void ApplyStand(user_cmd_t *cmd)
{
    cmd->buttons[0] &= ~(BUTTON_PRONE | BUTTON_CROUCH | BOT_BUTTON_STANCE_CLEAR);
}

void PressAttack(user_cmd_t *cmd)
{
    // A bot that fires gives up its sprint for that frame.
    cmd->buttons[0] |= BUTTON_ATTACK;
    cmd->buttons[0] &= ~BUTTON_SPRINT;
}

void KeepLastView(user_cmd_t *cmd, const user_cmd_t *last)
{
    // The angles come from the last command because Bot_Think may already have turned those of the
    // new one.
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
    for (int i = 0; i < 3; ++i)
        cmd->angles[i] = last->angles[i];
}

// The neutral command: the last one with this frame's time, no buttons and no movement.
void StartCommand(const server_client_t *cl, user_cmd_t *cmd)
{
    // Copying keeps the fields that aren't reset below, among them weapon and angles, so a frame
    // that decides nothing goes on with the same weapon and view.
    memcpy(cmd, &cl->lastUsercmd, sizeof(*cmd));
    cmd->serverTime = level.time;
    cmd->buttons[0] = 0;
    cmd->buttons[1] = 0;
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
    cmd->meleeChargeEnt = ENTITYNUM_NONE;
    cmd->meleeChargeDist = 0;
}

// A dead, delayed or spectating bot: a pending use goes out once, the record starts afresh.
void IdleBot(bot_t *bot, game_entity_t *ent, user_cmd_t *cmd)
{
    // Has to come before the reset, which zeroes useUntilTime together with the rest of the
    // record.
    if (bot->useUntilTime)
        cmd->buttons[0] |= BOT_BUTTON_USE;
    Bot_ResetRecord(bot);
    // Otherwise the other agents would go on steering around a bot that no longer takes part. Its
    // next avoidance update makes it active again.
    Avoid_SetInactive(ent->avoidHandle);
}

void ApplyUse(bot_t *bot, user_cmd_t *cmd)
{
    if (!bot->useUntilTime)
        return;
    cmd->buttons[0] = BOT_BUTTON_USE;
    cmd->buttons[1] = 0;
    // The button is pressed before the time is compared, so a time already past still gives one
    // press. With useUntilTime at 5000 and frames at 4950, 5000 and 5050, the first two press use
    // and the third doesn't.
    if (bot->useUntilTime <= level.time)
        bot->useUntilTime = 0;
}

void ApplyFire(bot_t *bot, const player_state_t *ps, user_cmd_t *cmd)
{
    // A single shot ignores both BOT_FLAG_ALLOW_ATTACK and the delay, and doesn't start a new
    // delay.
    if (bot->flags & BOT_FLAG_FIRE_ONCE) {
        PressAttack(cmd);
        bot->flags &= ~BOT_FLAG_FIRE_ONCE;
        return;
    }
    if (!(bot->flags & BOT_FLAG_ALLOW_ATTACK) || level.time < bot->nextFireTime) {
        cmd->buttons[0] &= ~BUTTON_ATTACK;
        return;
    }
    PressAttack(cmd);
    const int fireType = BG_GetWeaponFireType(ps->weapon);
    // These two fire types keep the button down; the others wait a random time between presses.
    // With a draw of 450 at time 10000, attack stays released until the first frame at 10450 or
    // later. The pause counts from the press, not from the end of the shot.
    if (fireType == FIRETYPE_FULL_AUTO || fireType == FIRETYPE_MINIGUN)
        bot->nextFireTime = 0;
    else
        bot->nextFireTime = level.time + G_RandomIntRange(Dvar_GetInt(bot_MinFireTime), Dvar_GetInt(bot_MaxFireTime));
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // A dual-wielded weapon presses the left button as well in about nine of ten cases. Frames
    // that wait for the delay have returned above, so both buttons come up together.
    if (def && def->dualWield && G_RandomFloat() < 0.9f)
        cmd->buttons[0] |= BUTTON_LEFT_ATTACK;
}

bool MeleeAllowed(int weaponstate)
{
    // The order of the weapon state enum carries these three ranges: a state inserted in the
    // middle of one joins it.
    const bool switching = weaponstate >= WEAPON_RAISING && weaponstate <= WEAPON_DROPPING_ALTSWITCH;
    const bool meleeing = weaponstate >= WEAPON_MELEE_INIT && weaponstate <= WEAPON_MELEE_END;
    const bool offhand = weaponstate >= WEAPON_OFFHAND_INIT && weaponstate <= WEAPON_OFFHAND_END;
    return !switching && !meleeing && !offhand;
}

// The one-command requests and the held ones, in the order the buttons override each other.
void ApplyRequests(bot_t *bot, const player_state_t *ps, user_cmd_t *cmd)
{
    ApplyFire(bot, ps, cmd);
    // ADS is a held request: its flag stays set, unlike the ones below, which last one command.
    if (bot->flags & BOT_FLAG_ADS)
        cmd->buttons[0] |= BUTTON_ADS;
    else
        cmd->buttons[0] &= ~BUTTON_ADS;
    if (bot->flags & BOT_FLAG_MELEE) {
        if (MeleeAllowed(ps->weaponstate))
            cmd->buttons[0] |= BUTTON_MELEE;
        // Cleared even when the weapon state refused the melee, so a refused request is dropped
        // and doesn't strike later.
        bot->flags &= ~BOT_FLAG_MELEE;
    }
    if (bot->flags & BOT_FLAG_THROW_FRAG) {
        cmd->buttons[0] |= BOT_BUTTON_FRAG;
        bot->flags &= ~BOT_FLAG_THROW_FRAG;
    }
    if (bot->flags & BOT_FLAG_THROW_SPECIAL) {
        cmd->buttons[0] |= BOT_BUTTON_SECONDARY_OFFHAND;
        bot->flags &= ~BOT_FLAG_THROW_SPECIAL;
    }
    if (bot->flags & BOT_FLAG_JUMP) {
        // A jump out of a sprint becomes a dive. Crouch is released and prone pressed right here,
        // because ApplyStance leaves the stance buttons alone once it sees the dive bit.
        if (ps->pm_flags & PMF_SPRINTING) {
            cmd->buttons[1] |= BOT_BUTTON2_DIVE_TO_PRONE;
            cmd->buttons[0] &= ~BUTTON_CROUCH;
            cmd->buttons[0] |= BUTTON_PRONE;
        } else {
            cmd->buttons[0] |= BOT_BUTTON_JUMP;
        }
        bot->flags &= ~BOT_FLAG_JUMP;
    }
}

void ApplyStance(const bot_t *bot, const player_state_t *ps, user_cmd_t *cmd)
{
    // On a dive ApplyRequests has set the stance buttons already. Applying bot->stance would undo
    // them, and ApplyCrouch or ApplyProne would clear the dive bit as well.
    if (!(cmd->buttons[1] & BOT_BUTTON2_DIVE_TO_PRONE)) {
        if (bot->stance == 1)
            ApplyCrouch(cmd);
        else if (bot->stance == 2)
            ApplyProne(cmd);
        else
            ApplyStand(cmd);
    }
    // Comes after the wanted stance because a mantle flagged for crouching overrides it, a dive
    // included.
    if ((ps->pm_flags & PMF_MANTLE) && (ps->mantleState.flags & MANTLE_FLAG_CROUCH))
        ApplyCrouch(cmd);
}

void ApplyDebugSwitches(const player_state_t *ps, const user_cmd_t *last, user_cmd_t *cmd)
{
    // Later switches win: with bot_ForceCrouch and bot_ForceProne both on the bot goes prone,
    // since ApplyProne releases crouch. Likewise bot_PressAttackBtn at 0 takes away the attack
    // that bot_ForceFire has just pressed.
    if (Dvar_GetBool(bot_ForceStand))
        cmd->buttons[0] &= ~(BUTTON_PRONE | BUTTON_CROUCH | BOT_BUTTON_STANCE_CLEAR);
    if (Dvar_GetBool(bot_ForceCrouch))
        ApplyCrouch(cmd);
    if (Dvar_GetBool(bot_ForceProne))
        ApplyProne(cmd);
    if (Dvar_GetBool(bot_ForceFire))
        PressAttack(cmd);
    if (!Dvar_GetBool(bot_AllowMovement)) {
        KeepLastView(cmd, last);
        const int forcedYaw = Dvar_GetInt(bot_ForceYaw);
        // Command angles are relative to delta_angles, so the delta is taken off first: a forced
        // yaw of 90 with a delta of 30 is sent as 60. The default of -1 doesn't get here and
        // leaves the last view.
        if (forcedYaw >= 0)
            cmd->angles[1] = Bot_AngleToShort(static_cast<float>(forcedYaw) - ps->delta_angles[1]);
    }
    // Takes use and ADS along with attack. As this runs after ApplyUse, it stops a held use too.
    if (!Dvar_GetBool(bot_PressAttackBtn))
        cmd->buttons[0] &= ~(BUTTON_ATTACK | BOT_BUTTON_USE | BUTTON_ADS);
    if (!Dvar_GetBool(bot_PressMeleeBtn))
        cmd->buttons[0] &= ~BUTTON_MELEE;
    if (!Dvar_GetBool(bot_AllowGrenades))
        cmd->buttons[0] &= ~(BOT_BUTTON_FRAG | BOT_BUTTON_SECONDARY_OFFHAND);
}

void Bot_UpdateWeapon(const bot_t *bot, const player_state_t *ps, user_cmd_t *cmd)
{
    // In the other states cmd->weapon keeps the last command's weapon, so a switch wanted in the
    // middle of a melee or a throw waits. wantedWeapon stays set and is tried again in a later
    // frame.
    const int state = ps->weaponstate;
    const bool sprinting = state >= WEAPON_SPRINT_RAISE && state <= WEAPON_SPRINT_DROP;
    if ((state == WEAPON_READY || IsReloadState(state) || sprinting) && !(ps->weapFlags & WEAPON_CYCLING_DISABLED))
        cmd->weapon = bot->wantedWeapon;
}

void AimAtLookPoint(bot_t *bot, user_cmd_t *cmd)
{
    const player_state_t *ps = Bot_GetPlayerState(bot);
    vec3_t eye, dir;
    G_GetPlayerEyeOrigin(ps, eye);
    Vec3Sub(bot->lookAt, eye, dir);
    Bot_SetSmoothedAimTarget(bot, Vec3ToPitch(dir), Vec3ToYaw(dir), 4.0f);
    Bot_UpdateView(bot, cmd);
}

// The decisions of a living bot.
void Bot_Think(bot_t *bot, user_cmd_t *cmd, const user_cmd_t *last)
{
    player_state_t *ps = Bot_GetPlayerState(bot);
    // A bot that is being brought to its failsafe node decides nothing else here, though
    // G_BotThink still applies its requests and stance afterwards.
    if (Bot_MoveToFailsafeNode(bot, ps, cmd))
        return;
    // The button goes down just in frames whose time is a multiple of 1000. With frames at
    // multiples of 50 ms that is one in twenty, so it is pressed and released again and not held.
    if (ps->throwBackGrenadeTimeLeft > 0 && level.time % 1000 == 0) {
        cmd->buttons[0] |= BOT_BUTTON_FRAG;
        cmd->buttons[0] &= ~(BUTTON_ATTACK | BUTTON_SPRINT | BUTTON_ADS);
    }
    if (BG_GetWeaponIndex(bot->grenadeWeapon)) {
        // While a throw is under way the bot doesn't switch weapons, follow goals or turn to a
        // look point. The throw ends when Bot_UpdateGrenadeThrow returns false or the weapon state
        // reaches WEAPON_OFFHAND_END, and clearing the low byte of weaponData records that.
        if (!Bot_UpdateGrenadeThrow(bot, cmd) || ps->weaponstate == WEAPON_OFFHAND_END)
            bot->grenadeWeapon.weaponData &= ~0xffu;
        return;
    }
    Bot_UpdateWeapon(bot, ps, cmd);
    if (bot_goal_t *goal = Bot_GetActiveGoal(bot))
        Bot_Seek(bot, goal, cmd, last);
    // On a ladder a full push forward replaces the movement that Bot_Seek chose, and a look
    // override waits until the bot is off it.
    if (ps->pm_flags & PMF_LADDER) {
        cmd->forwardmove = 127;
        cmd->rightmove = 0;
        return;
    }
    // Runs after Bot_Seek, so the look point has the last word on the view.
    if (Bot_HasLookOverride(bot))
        AimAtLookPoint(bot, cmd);
}

path_node_t *LoadedNode(path_node_t *node)
{
    if (!node || !g_pathData.nodes)
        return nullptr;
    // A saved pointer is accepted when it hits the start of an element of this level's node array.
    // Integers are compared because ordering unrelated pointers isn't defined, and at < base comes
    // first because the subtraction would wrap. With 128-byte nodes at 0x1000, 0x1100 is node 2,
    // while 0x1110 fails the remainder test.
    const uintptr_t base = reinterpret_cast<uintptr_t>(g_pathData.nodes);
    const uintptr_t at = reinterpret_cast<uintptr_t>(node);
    if (at < base || (at - base) % sizeof(path_node_t) || (at - base) / sizeof(path_node_t) >= g_pathData.nodeCount)
        return nullptr;
    return node;
}

// Positions, angles and rates of a saved record: beyond this size a value is no position a level
// holds, and angles past it would overflow the command's angle conversion.
constexpr float kLoadedMagnitudeMax = 1.0e6f;

// Bits outside this mask are dropped from a loaded record, so a new request flag has to be added
// here too or a load loses it.
constexpr uint16_t kKnownBotFlags = BOT_FLAG_ADS | BOT_FLAG_ALLOW_ATTACK | BOT_FLAG_MELEE | BOT_FLAG_NEGOTIATION_JUMP |
                                    BOT_FLAG_LOOK_AT | BOT_FLAG_FIRE_ONCE | BOT_FLAG_THROW_FRAG |
                                    BOT_FLAG_THROW_SPECIAL | BOT_FLAG_JUMP;

void ResetBadFloats(float *v, int count)
{
    for (int i = 0; i < count; ++i) {
        // The finite test is needed for NaN, which would pass the comparison with the limit
        // because that comparison is false for it.
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kLoadedMagnitudeMax)
            v[i] = 0.0f;
    }
}

// The fields are named one by one, so a float added to the record or to its aim state is checked
// on load just when it is listed here.
void ResetBadRecordFloats(bot_t *bot)
{
    for (bot_goal_t &goal : bot->goals) {
        ResetBadFloats(goal.pos, 3);
        ResetBadFloats(&goal.radius, 1);
    }
    ResetBadFloats(bot->grenadeTarget, 3);
    bot_aim_t &aim = bot->aim;
    for (float *v : {&aim.targetPitch, &aim.targetYaw, &aim.smoothedPitch, &aim.smoothedYaw, &aim.viewPitch,
                     &aim.viewYaw, &aim.yawRate, &aim.pitchRate})
        ResetBadFloats(v, 1);
    ResetBadFloats(bot->lookAt, 3);
    ResetBadFloats(bot->kickAngles, 3);
    ResetBadFloats(bot->kickVelocity, 3);
}

Weapon LoadedWeapon(Weapon weapon)
{
    return BG_IsKnownWeaponOrNone(weapon) ? weapon : Weapon{0};
}

// A goal names a string of the list (its notify) and has a priority a script can give.
void RefuseUnknownGoals(bot_t *bot)
{
    for (bot_goal_t &goal : bot->goals) {
        // A bad node becomes null and the goal stays, whereas a bad priority or name sets the
        // priority to 0. A name of 0 isn't looked up, so a goal without a notify passes.
        goal.node = LoadedNode(goal.node);
        if (goal.priority < 0 || goal.priority >= GOAL_PRIORITY_MAX || (goal.name && !SL_IsLiveString(goal.name)))
            goal.priority = 0;
    }
}

// Whether the claims of the path fit the counters of its nodes beside the claims already made.
bool PathClaimsFit(const path_t *path, int team)
{
    // A node counts once for each path point that refers to it, on top of the team's standing
    // claims. With two claims standing and the node at two points of the path the sum is 4, which
    // has to stay within NODE_CLAIM_MAX.
    for (int i = 0; i < path->wPathLen; ++i) {
        const path_node_t *node = Bot_GetPathPointNode(path, i);
        if (!node)
            continue;
        int claims = Bot_GetNodeClaimCount(node, team);
        for (int j = 0; j < path->wPathLen; ++j)
            claims += Bot_GetPathPointNode(path, j) == node ? 1 : 0;
        if (claims > NODE_CLAIM_MAX)
            return false;
    }
    return true;
}

// The path is kept only when it holds together, was the path of this entity and its claims fit;
// a negotiation counts its user again.
void AdoptLoadedPath(bot_t *bot)
{
    path_t *path = &bot->path;
    const game_entity_t *ent = bot->ent;
    // The order of the tests matters: the client is tested before its team is read, and
    // Path_IsSound has to pass before PathClaimsFit walks the path by its saved length.
    if (!ent || !ent->client || !Path_IsSound(path) || path->owner != ent->s.number ||
        !PathClaimsFit(path, ent->client->sess.cs.team)) {
        // Nothing has been claimed for the loaded path yet, so it is emptied without giving claims
        // back.
        Path_Init(path);
        return;
    }
    // The points past the path's own hold nothing it uses.
    for (int i = path->wOrigPathLen; i < PATH_MAX_POINTS; ++i)
        path->pts[i].iNodeNum = -1;
    // Counted after the path has been accepted, so a refused path leaves the counter as it was.
    if (path->wNegotiationStartNode > 0)
        Path_IncrementNegotiationUsers(path);
    Bot_ClaimPath(bot);
}

// A saved record is taken only with what this level can hold: the connection's entity, nodes of the
// level's graph, registered weapons, live goal names, known requests and finite values.
void AdoptLoadedRecord(bot_t *bot, const bot_t *loaded, game_entity_t *ent)
{
    // Lets Bot_ClearPath deal with the path this record held so far, before the copy overwrites
    // it.
    Bot_ResetRecord(bot);
    memcpy(bot, loaded, sizeof(*bot));
    // The saved entity pointer means nothing in this run. It has to be replaced before
    // AdoptLoadedPath, which compares the path's owner with this entity.
    bot->ent = ent;
    bot->failsafeNode = LoadedNode(bot->failsafeNode);
    RefuseUnknownGoals(bot);
    ResetBadRecordFloats(bot);
    bot->grenadeWeapon = LoadedWeapon(bot->grenadeWeapon);
    bot->wantedWeapon = LoadedWeapon(bot->wantedWeapon);
    bot->flags &= kKnownBotFlags;
    // 1 crouches, 2 is prone, and a value out of range becomes 0, standing.
    if (bot->stance < 0 || bot->stance > 2)
        bot->stance = 0;
    AdoptLoadedPath(bot);
}

void ResetAllRecords()
{
    for (bot_t &bot : s_bots)
        Bot_ResetRecord(&bot);
}

} // namespace

void Bot_RegisterDvars()
{
    for (const BotDvarRow &row : kBotDvars) {
        const dvar_t *dvar = nullptr;
        switch (row.kind) {
        case BOT_DVAR_BOOL:
            dvar = Dvar_RegisterBool(row.name, row.value != 0.0f, row.flags, row.description);
            break;
        case BOT_DVAR_INT:
            dvar = Dvar_RegisterInt(row.name, static_cast<int>(row.value), static_cast<int>(row.min),
                                    static_cast<int>(row.max), row.flags, row.description);
            break;
        case BOT_DVAR_FLOAT:
            dvar = Dvar_RegisterFloat(row.name, row.value, row.min, row.max, row.flags, row.description);
            break;
        }
        *(row.out ? row.out : &s_unreadBotDvar) = dvar;
    }
}

bot_t *G_GetBots()
{
    return s_bots;
}

bot_t *Bot_GetRecord(int clientNum)
{
    // Requires a valid number, where Bot_ClientReset quietly ignores one out of range.
    ASSERT(clientNum >= 0 && clientNum < MAX_BOTS);
    return &s_bots[clientNum];
}

player_state_t *Bot_GetPlayerState(const bot_t *bot)
{
    // Needs bot->ent to be set and to have a client; G_BotThink sees to both before it calls
    // Bot_Think.
    return &bot->ent->client->ps;
}

void Bot_InitAll()
{
    // Wipes the records whole, entity links included, without the Bot_ClearPath that
    // Bot_ResetRecord runs first, so it suits a moment when no bot holds a path.
    memset(s_bots, 0, sizeof(s_bots));
    for (bot_t &bot : s_bots)
        Path_Clear(&bot.path);
}

void Bot_ResetRecord(bot_t *bot)
{
    // Has to run before the memset, which wipes the path's own data. The entity link is carried
    // over, since the record still belongs to the same client.
    Bot_ClearPath(bot);
    game_entity_t *ent = bot->ent;
    memset(bot, 0, sizeof(*bot));
    bot->ent = ent;
}

void Bot_ClientReset(int clientNum)
{
    if (clientNum >= 0 && clientNum < MAX_BOTS)
        Bot_ResetRecord(&s_bots[clientNum]);
}

void G_BotThink(server_client_t *cl, user_cmd_t *cmd)
{
    ASSERT(cl->bIsTestClient);
    const int clientNum = ClientNumOf(cl);
    ASSERT(clientNum >= 0 && clientNum < Dvar_GetInt(com_maxclients) && clientNum < MAX_BOTS);
    const PixNamedEventScope label(PIXEventName("G_BotThink '%s'", cl->name));
    // A bot has no network peer to acknowledge snapshots, so the last message sent is taken as
    // received.
    cl->deltaMessage = cl->netchan.outgoingSequence - 1;
    StartCommand(cl, cmd);
    game_entity_t *ent = cl->gentity;
    // The neutral command is complete by now, so an early return from here on still leaves the
    // caller a filled command.
    if (!ent || !ent->client)
        return;
    bot_t *bot = &s_bots[clientNum];
    bot->ent = ent;
    const game_client_t *client = ent->client;
    if (ent->health < 1 || client->sess.archiveTime || client->sess.cs.team == TEAM_SPECTATOR) {
        IdleBot(bot, ent, cmd);
        return;
    }
    const user_cmd_t *last = &cl->lastUsercmd;
    // A last command without a time marks a client that hasn't run one yet, and it starts with a
    // fresh record.
    if (last->serverTime < 1)
        Bot_ResetRecord(bot);
    // During a host migration the neutral command goes out, and the record keeps its requests for
    // later.
    if (G_IsHostMigrationStatusSet())
        return;
    const player_state_t *ps = &client->ps;
    Bot_KickAngles(bot);
    Bot_Think(bot, cmd, last);
    ApplyRequests(bot, ps, cmd);
    ApplyStance(bot, ps, cmd);
    // A held use drops every other button of the frame.
    ApplyUse(bot, cmd);
    // A frozen bot can still press buttons; just its movement and view are taken back.
    if (client->clientFlags & CLIENT_FLAG_FROZEN)
        KeepLastView(cmd, last);
    ApplyDebugSwitches(ps, last, cmd);
}

bool Bot_LoadState(MemoryFile *memFile)
{
    // Without a client array the count is 0 and nothing is read.
    const int maxClients = std::min(Dvar_GetInt(com_maxclients), svs.clients ? svs.clientCount : 0);
    for (int i = 0; i < maxClients; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (!cl->bIsTestClient)
            continue;
        char name[BOT_NAME_SIZE];
        bot_t loaded;
        // Both blocks are read before the slot number is judged. The stream holds one pair per
        // test client in slot order, so leaving out a read would shift the records after it.
        MemFile_ReadData(memFile, sizeof(name), name);
        MemFile_ReadData(memFile, sizeof(loaded), &loaded);
        if (memFile->memoryOverflow) {
            Com_PrintError(CON_CHANNEL_SERVER, "Bot_LoadState: the saved state ends before the record of client %i\n", i);
            // Records adopted earlier in this loop are reset too, so a save that ends early leaves
            // no mix of restored and fresh records.
            ResetAllRecords();
            return false;
        }
        if (i >= MAX_BOTS) {
            Com_Printf(CON_CHANNEL_SERVER, "Bot_LoadState: client %i has no bot record, its saved record is skipped\n", i);
            continue;
        }
        // The saved bytes may lack a terminator, and I_strlcpy reads up to one.
        name[BOT_NAME_SIZE - 1] = 0;
        I_strlcpy(cl->name, name, sizeof(cl->name));
        AdoptLoadedRecord(&s_bots[i], &loaded, cl->gentity);
    }
    return true;
}

const char *Bot_NextName()
{
    return NextPoolName(kBotNames, static_cast<int>(std::size(kBotNames)), &s_nextName);
}

const char *Bot_NextZombieName()
{
    return NextPoolName(kZombieNames, static_cast<int>(std::size(kZombieNames)), &s_nextZombieName);
}

// A friend who is away (presence bits 0x30) or already in one of the sessions is passed over.
bool Bot_PickFriendName(int controller, char *buffer, size_t size)
{
    if (!Com_SessionMode_IsOnlineGame())
        return false;
    const LiveFriendsList *list = LiveFriends_GetList(controller);
    const int count = list ? std::min<int>(list->count, LIVE_MAX_FRIENDS) : 0;
    if (count <= 0)
        return false;
    // Picks are random and may hit the same friend again, so false can come back although a
    // suitable friend exists. buffer is written just on success.
    for (int attempt = 0; attempt < kFriendNamePicks; ++attempt) {
        // The unsigned casts keep the index in range for a negative random number: with 10
        // friends, -1 becomes 4294967295 and gives 5.
        const int pick = static_cast<int>(static_cast<unsigned int>(G_Random()) % static_cast<unsigned int>(count));
        if ((list->presenceFlags[pick] & kFriendAwayFlags) || Live_IsXuidInSession(list->xuids[pick]))
            continue;
        I_strlcpy(buffer, list->names[pick], size);
        return true;
    }
    return false;
}

server_client_t *Bot_FindByName(const char *name)
{
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < maxClients; ++i) {
        server_client_t *cl = &svs.clients[i];
        // Human players are passed over, and upper and lower case count as equal.
        if (cl->bIsTestClient && !I_stricmp(cl->name, name))
            return cl;
    }
    return nullptr;
}

void Bot_RenameIfNameTaken(const char *name)
{
    server_client_t *bot = Bot_FindByName(name);
    if (!bot)
        return;
    // The userinfo is changed first, so that the two calls after it work from the new name.
    Info_SetValueForKey(bot->userinfo, "name", Bot_NextName());
    SV_UserinfoChanged(bot);
    G_ClientUpdateUserinfo(ClientNumOf(bot));
}

void Bot_SetStance(int clientNum, unsigned int stance)
{
    const char *text = SL_ConvertToString(stance);
    int value = 0;
    // Text other than these two words means standing, 0.
    if (!strcmp(text, "prone"))
        value = 2;
    else if (!strcmp(text, "crouch"))
        value = 1;
    Bot_GetRecord(clientNum)->stance = value;
}

void Vec2NormalizeFast(vec3_t v)
{
    const float lengthSq = v[0] * v[0] + v[1] * v[1];
    // A vector without a horizontal part has no direction to scale to.
    if (!(lengthSq > 0.0f))
        return;
    // Scales the horizontal part and leaves v[2] as it is: (3, 4, 9) has a lengthSq of 25 and a
    // scale of about 0.2, and becomes about (0.6, 0.8, 9).
    const float scale = I_rsqrt(lengthSq);
    v[0] *= scale;
    v[1] *= scale;
}

void Bot_RegisterStaticBuffers()
{
    track_static_alloc(s_bots, sizeof(s_bots), "g_bots", TRACK_AI);
}
