/*
 * Works out which nearby entity a player's use button would act on, shows it as a cursor hint, and
 * performs the use. G_BuildUseList scores the candidates around the eye, G_UpdateCursorHint writes
 * the best one that yields a hint into the player state, and G_ProcessUseButton later reads it
 * from there. A press stores the hinted entity in useHoldEntity, a long enough hold passes it to
 * G_UseEntity, and an early release becomes a reload request. A press therefore acts on the hint
 * from the last update, not on a fresh search. The rest spawns use triggers, tracks the crosshair
 * target, answers team questions about triggers and throws grenades back.
 */
#include "game/g_use.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_item_touch.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_items.h"
#include "game/g_missile_impact.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_weapon_register.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "turret/turret.h"
#include "turret/turret_use.h"

namespace {

// Two kinds of value are mixed here: the BUTTON_ entries and PERK_PIN_BACK are indices, while the
// FL_, PMF_, SIGHT_ and MANTLE_FLAG_ entries are ready-made masks. Passing a mask to Button() or
// testing an index with & would pick the wrong bits.
enum : int {
    BUTTON_USE = 26,
    BUTTON_USE_ALT = 27,
    BUTTON_USE_HOLD = 28,
    // This is bit 45, so the button words must stay 64 bits wide or the double tap is lost.
    BUTTON_USE_DOUBLETAP = 32 + 13,
    FL_HINTED = 0x200000,
    SIGHT_MASK = 1,
    PMF_HINT_BLOCK_BITS = (1 << 2) | (1 << 3),
    PMF_HINT_BLOCK_MASK = 0x208000,
    PM_HINT_NONE_TYPE = 7,
    PMF_MANTLE_BIT = 1 << 2,
    MANTLE_FLAG_NEAR_TURRET_USER = 1 << 9,
    PERK_PIN_BACK = 46,
};

// A grenade more than this far above or below the player cannot be thrown back.
constexpr float kThrowbackMaxHeight = 54.0f;

// Squared so that it compares directly with Vec3DistanceSq, without a square root.
constexpr float kTurretUserRangeSq = 128.0f * 128.0f;
// A cosine: the target must lie within about 40 degrees of the view direction.
constexpr float kLookAtDot = 0.76f;
constexpr float kCrosshairTraceRange = 15000.0f;
constexpr int kCrosshairMask = 0x2280E803;
// Differs from kCrosshairMask only in 0x20000000, which is left out so that the second trace can
// go on past a look-at trigger.
constexpr int kCrosshairMaskPastLookAt = 0x280E803;
constexpr int kSurfaceNoCrosshair = 1 << 4;
// Bits 3 and 4 are the two range flags below. The whole set is wiped at each crosshair update, so
// that a flag does not outlive its target.
constexpr uint64_t kCrosshairFlags = (1ull << 3) | (1ull << 4) | (1ull << 30);
constexpr uint64_t WF_FRIENDLY_IN_FIRE_RANGE = 1ull << 3;
constexpr uint64_t WF_ENEMY_IN_CROSSHAIR_RANGE = 1ull << 4;

constexpr uint64_t kUseRequest = PWF_RELOAD_REQUEST | PWF_RELOAD_REQUEST_LEFT;
// The two touch scores also serve as markers: G_BuildUseList recognises touch triggers by
// comparing for exactly these values. Store them unmodified, since adding a distance or bonus
// would subject the trigger to the sight test.
constexpr float kTouchTriggerScore = -256.0f;
constexpr float kZombiesTouchTriggerScore = -144.0f;
// A penalty, tested against half its value. Kind bonuses take off at most 2 * 512 = 1024, so a
// penalised score stays well above 5000.
constexpr float UNUSABLE_SCORE = 10000.0f;

// The shift is done on a 64-bit one because a button index can exceed 31.
constexpr uint64_t Button(int n)
{
    return 1ull << n;
}

// The position in this table is the hint number that ParseCursorHint returns, so the order must
// match the HINT_ constants. Entry 0 cannot be matched, because the search starts at 1.
const char *const hintStrings[] = {"", "HINT_NOICON", "HINT_SEAT", "HINT_ACTIVATE", "HINT_HEALTH", "HINT_SPECTATOR", "HINT_TEAMPOT"};

// Raises a script notify on ent with the player as its single argument. The argument must be
// pushed before the notify that consumes it, and the string reference taken at the top is released
// only once the notify is done.
void NotifyWithPlayer(game_entity_t *ent, const char *name, game_entity_t *player)
{
    const unsigned int notify = SL_GetString(name, 0);
    GScr_AddEntity(player);
    GScr_Notify(ent, notify, 1);
    SL_RemoveRefToString(notify);
}

// Matching ignores case, so "hint_health" gives 4. A missing, empty or unknown name falls back to
// HINT_ACTIVATE instead of failing the spawn.
int ParseCursorHint(const SpawnVar *spawnVar)
{
    const char *name;
    if (!SpawnVar_GetString(spawnVar, "cursorhint", "", &name) || !*name)
        return HINT_ACTIVATE;
    // Tested on its own because the table has no entry for it.
    if (!I_stricmp(name, "HINT_INHERIT"))
        return HINT_INHERIT;
    for (int i = 1; i < static_cast<int>(sizeof(hintStrings) / sizeof(hintStrings[0])); ++i) {
        if (!I_stricmp(name, hintStrings[i]))
            return i;
    }
    return HINT_ACTIVATE;
}

// The box is built from constants alone, 30 by 30 by 70 units standing on the origin, so stance
// does not change what the player reaches.
void PlayerBox(const player_state_t *ps, vec3_t mins, vec3_t maxs)
{
    const vec3_t boxMins = {-15.0f, -15.0f, 0.0f};
    const vec3_t boxMaxs = {15.0f, 15.0f, 70.0f};
    Vec3Add(ps->origin, boxMins, mins);
    Vec3Add(ps->origin, boxMaxs, maxs);
}

// Boxes that merely share a face count as overlapping: a maximum of 10 against a minimum of 10
// passes.
bool BoxesOverlap(const vec3_t aMins, const vec3_t aMaxs, const vec3_t bMins, const vec3_t bMaxs)
{
    for (int i = 0; i < 3; ++i) {
        if (aMins[i] > bMaxs[i] || aMaxs[i] < bMins[i])
            return false;
    }
    return true;
}

// Used twice: as the range of a grenade in RangeFor and as a lower bound for the search box, so
// that a grenade within range is also found.
float ThrowbackOuterRadius()
{
    return Dvar_GetFloat(Com_SessionMode_IsZombiesGame() ? player_throwbackOuterRadius_zm
                                                         : player_throwbackOuterRadius);
}

// A live grenade the player may throw back: level with the player, slow enough, and inside the
// inner radius until it is the grenade already held as the throwback (then the outer range holds).
bool ThrowbackCandidate(const game_entity_t *grenade, const game_entity_t *player, int heldThrowbackEnt)
{
    const WeaponDef *def = BG_GetWeaponDef(grenade->s.weapon);
    if (!def->throwBack || G_MissileIsDud(def, grenade) || grenade->tagInfo)
        return false;
    if (std::fabs(grenade->r.currentOrigin[2] - player->r.currentOrigin[2]) > kThrowbackMaxHeight)
        return false;
    // G_UpdateCursorHint passes the entity it hinted last time. A new grenade must come within the
    // inner radius, but once hinted it keeps its hint out to the outer radius, which stops the
    // hint flickering at the inner edge.
    if (grenade->s.number != heldThrowbackEnt) {
        const player_state_t *ps = &player->client->ps;
        const bool perk = BG_HasPerk(ps->perks, PERK_PIN_BACK) || BG_WeaponHasPerk(ps->weapon, PERK_PIN_BACK);
        const float inner = Dvar_GetFloat(perk ? perk_throwbackInnerRadius : player_throwbackInnerRadius);
        const float dx = grenade->r.currentOrigin[0] - player->r.currentOrigin[0];
        const float dy = grenade->r.currentOrigin[1] - player->r.currentOrigin[1];
        // Only the horizontal distance counts here, since the height was limited separately above.
        if (dx * dx + dy * dy > inner * inner)
            return false;
    }
    return Vec3Length(grenade->s.lerp.pos.trDelta) <= Dvar_GetFloat(bg_maxGrenadeIndicatorSpeed);
}

// The result is compared with the distance from the player's eye to the centre of the candidate's
// bounds, not to its nearest face.
float RangeFor(const game_entity_t *candidate)
{
    switch (candidate->s.eType) {
    case ET_MISSILE:
        return ThrowbackOuterRadius();
    case ET_TURRET:
        return Dvar_GetFloat(player_MGUseRadius);
    case ET_VEHICLE:
        return Dvar_GetFloat(vehicle_useRadius);
    default:
        return Dvar_GetFloat(Com_SessionMode_IsZombiesGame() ? player_useRadius_zm : player_useRadius);
    }
}

// The kind's share of the score: lower is better.
float KindScore(const game_entity_t *candidate, const game_entity_t *player, float unit)
{
    // A low-priority entity the player carries is never offered to him.
    if (candidate->flags & FL_LOW_PRIORITY_HINT)
        return -0.55f * unit + (G_EntIsLinkedTo(candidate, player) ? UNUSABLE_SCORE : 0.0f);
    // With a unit of 256 a grenade or vehicle gets -512, a script mover -192 and a turret -128.
    // The low-priority case above returns first, so a low-priority vehicle gets about -141 instead
    // of -512.
    switch (candidate->s.eType) {
    case ET_MISSILE:
    case ET_VEHICLE:
        return -2.0f * unit;
    case ET_SCRIPTMOVER:
        return -0.75f * unit;
    case ET_TURRET:
        return -0.5f * unit;
    default:
        break;
    }
    const bool radius = G_IsClass(candidate, "trigger_radius") || G_IsClass(candidate, "trigger_box") ||
                        G_IsClass(candidate, "trigger_radius_use");
    // un3 holds the cursor hint. A radius or box trigger that has one beats a plain trigger_use,
    // -384 against -256 for a unit of 256.
    if (radius && candidate->s.un3 > 0)
        return -1.5f * unit;
    if (G_IsClass(candidate, "trigger_use") || radius)
        return -unit;
    return 0.0f;
}

// Such an item is still listed, but its score is penalised. The block on the weapon in hand
// applies whatever the item is; if no held entry is found for that weapon, nothing is blocked.
bool ItemUnusable(const game_entity_t *item, game_entity_t *player)
{
    player_state_t *ps = &player->client->ps;
    if (!BG_CanItemBeGrabbed(&item->s, ps, 0))
        return true;
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, ps->weapon);
    return held && held->pickupBlocked;
}

// A player riding a mover that keeps a history saw the movers, and what rides them, where they
// were at his command time: the use test looks at that moment and puts everything back after it.
// His own origin already belongs to that moment.
class UseMoverFrame {
public:
    // Active only if the command time differs from the level time and the player stands on a mover
    // with a history. Otherwise the object does nothing, and neither does its destructor.
    explicit UseMoverFrame(game_entity_t *player)
        : m_player(player), m_time(player->client->ps.commandTime),
          m_active(m_time != level.time && G_EntNumHasEFlag2Bit31(BG_GetEntityGroundMover(player), level.num_entities))
    {
        if (!m_active)
            return;
        // Saved because the player's own origin and angles must come out unchanged by the mover
        // adjustment and its undoing.
        Vec3Copy(player->r.currentOrigin, m_origin);
        Vec3Copy(player->r.currentAngles, m_angles);
        AdjustMovers(MOVER_SIDE_SERVER, 0, m_time, 1);
    }
    ~UseMoverFrame()
    {
        if (!m_active)
            return;
        // The movers go back first and the player's place is written last, so the restore has no
        // say in where he ends up.
        RestoreMovers(MOVER_SIDE_SERVER, 0, 1);
        Vec3Copy(m_origin, m_player->r.currentOrigin);
        Vec3Copy(m_angles, m_player->r.currentAngles);
    }
    // Not copyable, since a second destructor would restore the movers twice.
    UseMoverFrame(const UseMoverFrame &) = delete;
    UseMoverFrame &operator=(const UseMoverFrame &) = delete;

    // A point of an entity that rides a mover with a history, moved to where it was then.
    void Place(const game_entity_t *rider, vec3_t point) const
    {
        if (!m_active)
            return;
        // Only a point whose entity rides a mover with a history is shifted, from its place at
        // level.time to its place at the command time. Any other point is left as it was.
        const int mover = BG_GetEntityGroundMover(rider);
        if (G_EntNumHasEFlag2Bit31(mover, level.num_entities))
            BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, mover, level.time, m_time, point, nullptr);
    }

private:
    game_entity_t *m_player;
    // Must be declared before m_active, whose initialiser reads it: members are initialised in
    // declaration order.
    int m_time;
    bool m_active;
    vec3_t m_origin = {};
    vec3_t m_angles = {};
};

// Tests the line from the eye to one point of the candidate, by default the centre of its bounds.
// Vehicles and turrets adjust that point further down.
bool InSight(const vec3_t eye, game_entity_t *candidate, const UseMoverFrame &frame)
{
    vec3_t target;
    for (int i = 0; i < 3; ++i)
        target[i] = (candidate->r.absmin[i] + candidate->r.absmax[i]) * 0.5f;
    frame.Place(candidate, target);
    // Vehicles are aimed at above their centre: with a maxs height of 80 the point moves up by 40.
    if (candidate->s.eType == ET_VEHICLE)
        target[2] += candidate->r.maxs[2] * 0.5f;
    // A turret is seen at its aim tag when its model has one.
    if (candidate->s.eType == ET_TURRET)
        G_DObjGetWorldTagPos(candidate, scr_const.tag_aim, target);
    // A radius use trigger given an entity to ignore ("setignoreentfortrigger") lets that entity's
    // body by instead of its own.
    const int other = candidate->s.otherEntityNum;
    // Both 0 and ENTITYNUM_NONE count as no entity given.
    const bool standIn = G_IsClass(candidate, "trigger_radius_use") && other != 0 && other != ENTITYNUM_NONE;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, SIGHT_MASK);
    // The trace has to pass through the candidate itself, or its own body could block the view of
    // its centre.
    params.entityNum = standIn ? candidate->s.otherEntityNum : candidate->s.number;
    int hit = 0;
    return SV_SightTracePoint(&hit, eye, target, &params);
}

bool IsRadiusTrigger(const game_entity_t *ent)
{
    return G_IsClass(ent, "trigger_radius") || G_IsClass(ent, "trigger_box") || G_IsClass(ent, "trigger_radius_use");
}

// In the zombies mode radius and box triggers are touch triggers too.
bool IsTouchTrigger(const game_entity_t *ent, bool zombies)
{
    return G_IsClass(ent, "trigger_use_touch") ||
           (zombies && (G_IsClass(ent, "trigger_radius") || G_IsClass(ent, "trigger_box")));
}

bool TouchesPlayer(const game_entity_t *trigger, const vec3_t forward, const vec3_t eye, const vec3_t playerMins,
                   const vec3_t playerMaxs, bool zombies)
{
    // The cheap box test comes first; the exact test against the trigger's shape runs only when
    // the boxes meet.
    if (!BoxesOverlap(trigger->r.absmin, trigger->r.absmax, playerMins, playerMaxs) ||
        !SV_EntityTouchesBox(playerMins, playerMaxs, trigger))
        return false;
    if (!zombies || G_IsClass(trigger, "trigger_use_touch"))
        return true;
    // From here on these are zombies radius and box triggers, which need a cursor hint of their
    // own to take part.
    if (trigger->s.un3 <= 0)
        return false;
    if (!trigger->trigger.requireLookAt)
        return true;
    vec3_t center, dir;
    for (int k = 0; k < 3; ++k)
        center[k] = (trigger->r.absmin[k] + trigger->r.absmax[k]) * 0.5f;
    Vec3DirectionAndDistance(center, eye, dir);
    return Vec3Dot(forward, dir) >= kLookAtDot;
}

// The box of a radius or box trigger, widened to a square footprint.
void SquareTriggerBox(const game_entity_t *trigger, vec3_t mins, vec3_t maxs)
{
    // With mins of (-10, -20) and maxs of (30, 5) the largest reach is 30, giving a square of 60
    // by 60 centred on the origin. The height is left as it is.
    const float half = std::max({-trigger->r.mins[0], -trigger->r.mins[1], trigger->r.maxs[0], trigger->r.maxs[1]});
    for (int i = 0; i < 2; ++i) {
        mins[i] = trigger->r.currentOrigin[i] - half;
        maxs[i] = trigger->r.currentOrigin[i] + half;
    }
    mins[2] = trigger->r.currentOrigin[2] + trigger->r.mins[2];
    maxs[2] = trigger->r.currentOrigin[2] + trigger->r.maxs[2];
}

// The look-at byte of the use triggers and the selector and reach of the radius and box ones.
bool PassesTriggerTests(const game_entity_t *candidate, const game_entity_t *player, float dot,
                        const vec3_t playerMins, const vec3_t playerMaxs)
{
    const bool radius = IsRadiusTrigger(candidate);
    // dot is the cosine between the view direction and the direction to the candidate's centre,
    // worked out by G_BuildUseList.
    if ((radius || G_IsClass(candidate, "trigger_use")) && candidate->trigger.requireLookAt && dot < kLookAtDot)
        return false;
    if (!radius)
        return true;
    // The selector is compared with the player's team, and only once a script has set it.
    if (candidate->triggerTeam && G_TriggerSelectorBlocks(candidate, player->client->sess.cs.team))
        return false;
    // This compares box with box and does not consult the trigger's exact shape, unlike
    // TouchesPlayer.
    vec3_t mins, maxs;
    SquareTriggerBox(candidate, mins, maxs);
    return BoxesOverlap(mins, maxs, playerMins, playerMaxs);
}

// The team, perk and claim bytes that keep a player from a use trigger's hint.
bool TriggerHiddenFrom(const game_entity_t *trigger, const game_entity_t *player)
{
    const game_client_t *client = player->client;
    // A triggerTeam of 0 means no team was set, so the team test is skipped.
    if (trigger->triggerTeam && G_TriggerTeamBlocks(trigger, client->sess.cs.team))
        return true;
    // The perk is stored plus one so that 0 can mean none: a stored 5 asks for perk 4, and a
    // stored 0 gives -1 and skips the test.
    const int perk = trigger->trigger.requiredPerk - 1;
    if (perk >= 0 && !BG_HasPerk(client->ps.perks, perk))
        return true;
    // Also stored plus one. A trigger claimed by player 3 holds 4 and is hidden from everyone
    // else; 0 means unclaimed.
    return trigger->trigger.claimant && trigger->trigger.claimant != player->s.number + 1;
}

// Touch triggers share a score, so ties are to be expected. The stable sort keeps tied entries in
// the order they were found.
void SortUseList(useList_t *list, int count)
{
    std::stable_sort(list, list + count, [](const useList_t &a, const useList_t &b) { return a.score < b.score; });
}

// After sorting, the penalised entries are at the end, so the result is the length of the usable
// front part: five entries with two penalised give 3, and the caller reads entries 0 to 2.
int CountUsable(const useList_t *list, int count)
{
    int unusable = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].score >= UNUSABLE_SCORE / 2)
            ++unusable;
    }
    return count - unusable;
}

bool IsPrimaryKind(Weapon weapon)
{
    const int type = BG_GetWeaponInventoryType(weapon);
    return type == WEAPINVENTORY_PRIMARY || type == WEAPINVENTORY_ALTMODE;
}

// A primary item is no use to a player with a full set of primaries and none of them in hand.
bool NoPrimaryToExchange(const player_state_t *ps, Weapon item)
{
    // Empty hands do not count as holding a non-primary, because the weapon index must be nonzero.
    return IsPrimaryKind(item) && BG_GetWeaponIndex(ps->weapon) && !IsPrimaryKind(ps->weapon) &&
           BG_HasMultiplePrimaries(ps);
}

// The hint a candidate gives the player, HINT_NONE to skip it; the weapon it shows, 0 for none.
int CandidateHint(game_entity_t *player, game_entity_t *candidate, int *hintString, int *hintWeapon)
{
    player_state_t *ps = &player->client->ps;
    *hintString = -1;
    *hintWeapon = 0;
    switch (candidate->s.eType) {
    case ET_GENERAL:
        // A hidden trigger yields no hint, which lets G_UpdateCursorHint move on to the next best
        // candidate.
        if (!G_IsUseTrigger(candidate) || TriggerHiddenFrom(candidate, player))
            return HINT_NONE;
        if (candidate->s.un1 != HINTSTRING_NONE)
            *hintString = candidate->s.un1;
        // A trigger given a weapon by "setcursorhint" shows that weapon.
        if (BG_GetWeaponIndex(candidate->s.weapon)) {
            // The weapon is passed on only when this flag is set, but the hint kind is HINT_WEAPON
            // either way.
            if (candidate->r.svFlags & 1)
                *hintWeapon = static_cast<int>(candidate->s.weapon.weaponData);
            return HINT_WEAPON;
        }
        return candidate->s.un3;
    case ET_ITEM: {
        if (candidate->s.lerp.eFlags2 & EF2_SCAVENGER_ITEM)
            return HINT_NONE;
        const Weapon weapon = candidate->kind.item[0].weapon;
        if (BG_PlayerHasWeapon(ps, weapon) || NoPrimaryToExchange(ps, weapon))
            return HINT_NONE;
        // A negative index means there is no string for this weapon; the hint is still shown, with
        // hintString left at -1.
        const int index = G_GetWeaponUseHintStringIndex(BG_GetWeaponIndex(weapon));
        if (index >= 0)
            *hintString = index;
        *hintWeapon = static_cast<int>(candidate->s.weapon.weaponData);
        return HINT_WEAPON;
    }
    case ET_MISSILE:
        // A side effect on the player state: the remaining fuse is recorded, for example 12000 -
        // 10500 = 1500 ms. G_ThrowBackGrenade depends on it and refuses when it is zero.
        ps->throwBackGrenadeTimeLeft = candidate->thinkTime - level.time;
        return HINT_WEAPON;
    case ET_SCRIPTMOVER: {
        // Unlike use triggers, a mover has no way to exclude a team: once a team is set, only that
        // team sees the hint.
        if (candidate->triggerTeam && candidate->triggerTeam != player->client->sess.cs.team)
            return HINT_NONE;
        if (candidate->s.un1 != HINTSTRING_NONE)
            *hintString = candidate->s.un1;
        // A player with the mover's perk reads its hint for that perk ("sethintstringforperk").
        const EntityStateMover &mover = candidate->s.un2.moverState;
        // For these movers fov carries the perk number and treeId the hint string that replaces
        // the usual one. An fov of 0 means no perk.
        if (mover.fov && BG_HasPerk(ps->perks, mover.fov))
            *hintString = mover.treeId;
        return candidate->s.un3;
    }
    case ET_TURRET:
        if (!Turret_CanPlayerUse(candidate, player))
            return HINT_NONE;
        *hintString = G_GetWeaponUseHintStringIndex(BG_GetWeaponIndex(candidate->s.weapon));
        return HINT_WEAPON;
    case ET_VEHICLE:
        *hintString = G_VehicleUseHint(candidate, player);
        // A negative string index from the vehicle means it has nothing to offer this player.
        return *hintString < 0 ? HINT_NONE : HINT_VEHICLE;
    default:
        return HINT_NONE;
    }
}

// Reads client as soon as active is set, so an active entity passed in must have a client.
bool OnTurret(const game_entity_t *ent)
{
    return ent->active && (ent->client->ps.eFlags & EF_TURRET);
}

// The movement and weapon states in which no hint is shown at all.
bool HintBlockedByState(const player_state_t *ps)
{
    if (ps->pm_flags & (PMF_HINT_BLOCK_BITS | PMF_HINT_BLOCK_MASK))
        return true;
    if ((ps->eFlags2 & EF2_REMOTE_CONTROL) || (ps->eFlags2 & EF2_HUD_OFF))
        return true;
    if (ps->weapFlags & (1ull << 21))
        return true;
    // Narrower than the range G_StartUseHold checks, 22 to 34: in states 28 to 34 a hint can show
    // while a press on it starts nothing.
    return ps->weaponstate >= 22 && ps->weaponstate <= 27;
}

// Selecting a location or riding a vehicle shows no hint either.
bool HintBlockedByMode(const player_state_t *ps)
{
    if (ps->weapFlags & (1ull << 24))
        return true;
    // Only the low four bits decide: 0x13 blocks the hint because they give 3, while 0x0F does not
    // because they give 15.
    if (ps->locationSelectionInfo && (ps->locationSelectionInfo & 0xf) <= 14)
        return true;
    return (ps->eFlags & EF_VEHICLE) != 0;
}

const WeaponDef *CrosshairWeaponDef(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    // The unsigned cast turns a negative entity number into a huge one, so one comparison rejects
    // both ends. On a turret, the turret's weapon sets the enemy range rather than the player's
    // own.
    if (OnTurret(ent) && static_cast<unsigned>(ps->viewlocked_entNum) < static_cast<unsigned>(MAX_GENTITY_COUNT)) {
        ASSERT(ps->viewlocked);
        return BG_GetWeaponDef(g_entities[ps->viewlocked_entNum].s.weapon);
    }
    return BG_GetWeaponDef(ps->weapon);
}

// The entity the crosshair trace hits, and how far along it lies; a look-at trigger on the way is
// told and becomes the target, and the trace goes on past it.
game_entity_t *CrosshairTrace(game_entity_t *ent, float *dist)
{
    game_client_t *client = ent->client;
    vec3_t eye, forward, end;
    G_GetPlayerViewOrigin(&client->ps, eye, false);
    G_GetPlayerViewDirection(ent, forward, nullptr, nullptr);
    Vec3Mad(eye, kCrosshairTraceRange, forward, end);
    TraceResults trace;
    G_TraceFiltered(&trace, eye, end, ent->s.number, kCrosshairMask, nullptr, nullptr);
    if (trace.hitType == TRACE_HITTYPE_ENTITY) {
        game_entity_t *hit = &g_entities[Trace_GetEntityHitId(&trace)];
        if (G_IsClass(hit, "trigger_lookat")) {
            // Set before the second trace is judged. SetCrosshairTarget fills only an empty slot,
            // so the trigger stays the target even if a player is hit behind it.
            client->lookAtEntity.setEnt(hit);
            G_Trigger(hit, ent);
            G_TraceFiltered(&trace, eye, end, ent->s.number, kCrosshairMaskPastLookAt, nullptr, nullptr);
        }
    }
    // The trace read here is the second one if a look-at trigger was passed. The distance is the
    // hit fraction of the full range, so 0.1 means 1500 units.
    if (trace.hitType != TRACE_HITTYPE_ENTITY || (trace.sflags & kSurfaceNoCrosshair))
        return nullptr;
    *dist = trace.fraction * kCrosshairTraceRange;
    game_entity_t *hit = &g_entities[Trace_GetEntityHitId(&trace)];
    return hit->s.eType == ET_PLAYER && hit->client ? hit : nullptr;
}

void SetCrosshairTarget(game_client_t *client, game_entity_t *target)
{
    if (!client->lookAtEntity.isDefined())
        client->lookAtEntity.setEnt(target);
}

// The alternative use: a mount spot for the held weapon lies ahead.
bool HasUseAlternative(const player_state_t *ps)
{
    return ps->mountAvailable != 0;
}

// Returns true when the press has been dealt with, even if nothing was started. False lets
// G_ProcessUseButton turn the press into a reload request, so an early return here decides whether
// the weapon reloads.
bool G_StartUseHold(game_entity_t *ent)
{
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_SERVER))
        return false;
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // Forgets the entity of an earlier press first, so each return below leaves either nothing or
    // a freshly hinted entity.
    client->useHoldEntity.setEnt(nullptr);
    // A press on a turret leaves it (the turret's next client frame ends the use), unless the
    // player works the turret from afar.
    if (ent->active) {
        if (!(ps->eFlags2 & EF2_REMOTE_CONTROL))
            ent->active = (ps->eFlags & EF_TURRET) ? 2 : 0;
        return true;
    }
    if (ps->eFlags & (EF_VEHICLE | EF_VEHICLE_ANIMATING))
        client->buttonHoldFlag = 1;
    // In these movement states, and in the weapon states below, the press is swallowed: nothing is
    // held and no reload follows.
    if (ps->pm_flags & ((1 << 2) | (1 << 15)))
        return true;
    if (ps->weaponstate >= 22 && ps->weaponstate <= 34)
        return true;
    const bool alternative = HasUseAlternative(ps);
    if (!ps->cursorHint && !alternative)
        return false;
    // A hint can be shown with no entity behind it, as when entering a vehicle. Without a mount
    // spot such a press counts as unused.
    if (ps->cursorHint && ps->cursorHintEntIndex != ENTITYNUM_NONE) {
        game_entity_t *hinted = &g_entities[ps->cursorHintEntIndex];
        ASSERT(hinted->r.inuse);
        client->useHoldEntity.setEnt(hinted);
    } else if (!alternative) {
        return false;
    }
    client->useHoldTime = level.time;
    return true;
}

// Runs on each frame with a use button down and waits until the hold is long enough. After a use
// the entity is cleared, so keeping the button down does not repeat it.
void G_UseHoldFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    const bool alternative = HasUseAlternative(ps);
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_SERVER) || (!client->useHoldEntity.isDefined() && !alternative))
        return;
    if (level.time - client->spawnTime < Dvar_GetInt(g_useholdspawndelay))
        return;
    // With a press at 1000 and a hold time of 250, frames up to 1249 wait and 1250 acts. If only
    // BUTTON_USE_HOLD is down there is no wait.
    if ((client->buttons & Button(BUTTON_USE)) && level.time - client->useHoldTime < Dvar_GetInt(g_useholdtime))
        return;
    // A mount spot takes precedence: while one is available the hinted entity is not used from
    // here. When G_CanPlayerUse refuses, the entity stays held and the next frame tries again.
    if (!alternative) {
        if (G_CanPlayerUse(ent))
            G_UseEntity(client->useHoldEntity.ent(), ent);
        return;
    }
    // Held long enough on a mount spot: the weapon deploys there.
    if (Mantle_CanMountWeapon(ps) && !G_IsNearTurretUser(ent)) {
        ps->weapFlags |= PWF_DEPLOY_REQUEST;
        BG_AddPredictableEventToPlayerstate(EV_WEAPON_DEPLOYING, 0, ps);
    }
}

// A double tap asks less than a use: only a mount, a turret or a mantle stops it.
bool DoubleTapAllowed(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    return !(ps->weaponstate >= 44 && ps->weaponstate <= 46) && !(ps->eFlags & EF_TURRET) &&
           !(ps->pm_flags & PMF_MANTLE_BIT);
}

// Works on the entity stored by an earlier press, so a double tap with nothing held does nothing.
// It only notifies scripts: the entity's use handler is not run and the hold is not cleared.
void G_UseDoubleTap(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_SERVER) || !client->useHoldEntity.isDefined())
        return;
    if (level.time - client->spawnTime < Dvar_GetInt(g_useholdspawndelay) || !DoubleTapAllowed(ent))
        return;
    game_entity_t *held = client->useHoldEntity.ent();
    ASSERT(held->r.inuse);
    NotifyWithPlayer(held, "trigger_use_doubletap", ent);
}

} // namespace

void SP_trigger_use(game_entity_t *ent, const SpawnVar *spawnVar)
{
    ASSERT(ent->s.eType != ET_MISSILE);
    // On failure the entity is freed, so nothing may touch it afterwards.
    if (!SV_SetBrushModel(ent)) {
        Com_PrintError(CON_CHANNEL_SERVER,
                       "Killing trigger_use_shared at (%f %f %f) because the brush model is invalid.\n",
                       ent->s.lerp.pos.trBase[0], ent->s.lerp.pos.trBase[1], ent->s.lerp.pos.trBase[2]);
        G_FreeEntity(ent);
        return;
    }
    // Set before linking, because G_BuildUseList finds candidates by asking the world for entities
    // with these contents.
    ent->r.contents = CONTENTS_USE;
    ent->s.otherEntityNum = ENTITYNUM_NONE;
    SV_LinkEntity(ent);
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    ent->s.lerp.eFlags |= EF_NONSOLID;
    if (!ent->model)
        ent->s.lerp.eFlags |= EF_NODRAW;
    ent->r.svFlags = 1;
    ent->handler = ENT_HANDLER_TRIGGER_USE;
    // un3 keeps the hint kind and un1 the hint string index; CandidateHint reads both back.
    // HINTSTRING_NONE stands until a hintstring key replaces it.
    ent->s.un3 = ParseCursorHint(spawnVar);
    ent->s.un1 = HINTSTRING_NONE;
    const char *hint;
    if (SpawnVar_GetString(spawnVar, "hintstring", "", &hint) && *hint) {
        const int index = G_FindHintStringIndex(hint);
        // An ERR_DROP error does not return, so the code below sees a valid index.
        if (index < 0)
            Com_Error(ERR_DROP,
                      "\x15Too many different hintstring key values on trigger_use entities. Max allowed is %i different strings",
                      MAX_HINTSTRINGS);
        ent->s.un1 = static_cast<uint8_t>(index);
    }
}

// Fills list with scored candidates, lowest first, and returns how many at the front are usable;
// the entries behind them are penalised. The list must have room for MAX_USE_LIST entries, since
// the area query is capped at that number and each result adds at most one.
int G_BuildUseList(game_entity_t *ent, useList_t *list, int heldThrowbackEnt)
{
    player_state_t *ps = &ent->client->ps;
    // Keeps the movers at the player's command time until the function returns, so it must be
    // created before any position is read. The distance and sight tests then agree with what the
    // player saw.
    const UseMoverFrame frame(ent);
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // The scale of the score: 256 normally, 512 in zombies. It is the cost of looking directly
    // away from a candidate.
    const float unit = 2.0f * (zombies ? 256.0f : 128.0f);
    float s = std::max(zombies ? 384.0f : 192.0f, ThrowbackOuterRadius());
    if (!zombies)
        s = std::max({s, Dvar_GetFloat(player_MGUseRadius), Dvar_GetFloat(player_useRadius)});
    vec3_t eye;
    G_GetPlayerViewOrigin(ps, eye, false);
    vec3_t forward;
    G_GetPlayerViewDirection(ent, forward, nullptr, nullptr);
    vec3_t playerMins, playerMaxs;
    PlayerBox(ps, playerMins, playerMaxs);
    // Only a coarse search box, with a fixed 96 units up and down. RangeFor trims each candidate
    // to its own range later.
    const vec3_t half = {s, s, 96.0f};
    vec3_t mins, maxs;
    Vec3Sub(eye, half, mins);
    Vec3Add(eye, half, maxs);
    static int touched[MAX_USE_LIST];
    const int count = CM_AreaEntities(mins, maxs, touched, MAX_USE_LIST, CONTENTS_USE);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        game_entity_t *candidate = &g_entities[touched[i]];
        if (candidate == ent || (candidate->s.eType != ET_ITEM && !(candidate->r.contents & CONTENTS_USE)))
            continue;
        // Touch triggers get a fixed score and leave the loop here, so the range, look-at and team
        // selector tests below do not apply to them.
        if (IsTouchTrigger(candidate, zombies)) {
            if (TouchesPlayer(candidate, forward, eye, playerMins, playerMaxs, zombies))
                list[listed++] = {candidate, zombies ? kZombiesTouchTriggerScore : kTouchTriggerScore};
            continue;
        }
        if (candidate->s.eType == ET_MISSILE && !ThrowbackCandidate(candidate, ent, heldThrowbackEnt))
            continue;
        vec3_t center, dir;
        for (int k = 0; k < 3; ++k)
            center[k] = (candidate->r.absmin[k] + candidate->r.absmax[k]) * 0.5f;
        const float dist = Vec3DirectionAndDistance(center, eye, dir);
        const float dot = Vec3Dot(forward, dir);
        if (dist > RangeFor(candidate) || !PassesTriggerTests(candidate, ent, dot, playerMins, playerMaxs))
            continue;
        // A turret that cannot be used is listed with the penalty as its kind score, which keeps
        // it out of the returned count.
        const bool blockedTurret = candidate->s.eType == ET_TURRET && !Turret_CanPlayerUse(candidate, ent);
        const float kind = blockedTurret ? static_cast<float>(UNUSABLE_SCORE) : KindScore(candidate, ent, unit);
        // The facing term runs from 0 straight ahead to unit directly behind. With a unit of 256,
        // a turret 60 units away at dot 0.5 scores 64 - 128 + 60 = -4 and beats an item straight
        // ahead at 50 units, which scores 50.
        float score = (1.0f - (dot + 1.0f) / 2.0f) * unit + kind;
        if (candidate->s.eType == ET_ITEM && ItemUnusable(candidate, ent))
            score += UNUSABLE_SCORE;
        list[listed++] = {candidate, score + dist};
    }
    // The touch triggers skip the line of sight.
    for (int i = 0; i < listed; ++i) {
        // Entries already penalised are not traced, since one penalty is enough to drop them.
        if (list[i].score != kTouchTriggerScore && list[i].score != kZombiesTouchTriggerScore && list[i].score < UNUSABLE_SCORE / 2 && !InSight(eye, list[i].ent, frame))
            list[i].score += UNUSABLE_SCORE;
    }
    // Must come after the sight test, which still changes scores.
    SortUseList(list, listed);
    return CountUsable(list, listed);
}

void G_UpdateCursorHint(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    // Cleared first, so each early return below means no hint. Some of them leave
    // cursorHintEntIndex as it was, which is why G_StartUseHold tests cursorHint before the index.
    ps->cursorHint = HINT_NONE;
    // The fuse shown for a hinted grenade lasts only while that grenade stays hinted or held.
    if (!BG_HasThrowbackGrenade(ps))
        ps->throwBackGrenadeTimeLeft = 0;
    if (ent->health <= 0)
        return;
    if (ent->active && (ps->eFlags & EF_TURRET) &&
        static_cast<unsigned>(ps->viewlocked_entNum) < static_cast<unsigned>(MAX_GENTITY_COUNT)) {
        const game_entity_t *turret = &g_entities[ps->viewlocked_entNum];
        ASSERT(ps->viewlocked && turret->s.eType == ET_TURRET);
        const int hint = G_GetWeaponUseHintStringIndex(BG_GetWeaponIndex(turret->s.weapon));
        if (hint >= 0) {
            // The string is shown with no entity to use: a press while on a turret is handled by
            // the active branch of G_StartUseHold.
            ps->cursorHintEntIndex = ENTITYNUM_NONE;
            ps->cursorHint = HINT_WEAPON;
            ps->cursorHintString = hint;
        }
        return;
    }
    if (HintBlockedByState(ps))
        return;
    const bool placing = ps->weaponstate >= 44 && ps->weaponstate <= 46;
    // Placing a weapon or having a mount spot at hand suppresses entity hints, except near a
    // turret user, where mounting is refused and the normal search goes on.
    if (((placing || HasUseAlternative(ps)) && !G_IsNearTurretUser(ent)) || ps->pm_type == PM_HINT_NONE_TYPE) {
        ps->cursorHintEntIndex = ENTITYNUM_NONE;
        return;
    }
    if (HintBlockedByMode(ps))
        return;
    static useList_t list[MAX_USE_LIST];
    // Passes the index of the last hint, which lets a hinted grenade keep its wider range.
    // Clearing the index earlier in this function would break that.
    const int count = G_BuildUseList(ent, list, ps->cursorHintEntIndex);
    for (int i = 0; i < count; ++i) {
        // One bit per client hides the entity from that player, which relies on player numbers
        // below 32.
        if (list[i].ent->r.clientMask & (1u << ent->s.number))
            continue;
        int hintString;
        int hintWeapon;
        const int hint = CandidateHint(ent, list[i].ent, &hintString, &hintWeapon);
        // The best score does not settle it: a candidate without a hint for this player gives way
        // to the next one.
        if (hint == HINT_NONE)
            continue;
        // A player entering a vehicle sees its hint with no entity to use.
        const bool entering = list[i].ent->s.eType == ET_VEHICLE && (ps->eFlags & EF_VEHICLE_ANIMATING);
        ps->cursorHintEntIndex = entering ? ENTITYNUM_NONE : list[i].ent->s.number;
        ps->cursorHint = hint;
        ps->cursorHintString = hintString;
        ps->cursorHintWeapon = hintWeapon;
        if (!entering)
            list[i].ent->flags |= FL_HINTED;
        return;
    }
    ps->cursorHintEntIndex = ENTITYNUM_NONE;
}

// Checked when the hold completes, not when it starts, so a weapon state that ends during the hold
// does not spoil the use.
bool G_CanPlayerUse(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    const int state = ps->weaponstate;
    if ((state >= 44 && state <= 46) || (ps->eFlags & EF_TURRET) || (ps->pm_flags & PMF_MANTLE_BIT) ||
        ps->viewlocked)
        return false;
    // A downed zombies player keeps only the use of the raising states.
    if (Com_SessionMode_IsZombiesGame() && ent->client->lastStandFlag)
        return state == 1 || state == 2;
    // The normal rule is nearly the reverse of the last stand one: states 1 and 2, which allow a
    // use there, block it here along with 3 to 5.
    return !(state >= 1 && state <= 5);
}

void G_UseEntity(game_entity_t *useEnt, game_entity_t *player)
{
    ASSERT(useEnt && player && useEnt->r.inuse);
    // Items go through their touch handler rather than a use handler, so that using one runs the
    // same pickup code as a touch. active is set beforehand, where the handler can see it.
    if (useEnt->s.eType == ET_ITEM) {
        NotifyWithPlayer(useEnt, "touch", player);
        useEnt->active = 1;
        if (entityHandlers[useEnt->handler].touch)
            entityHandlers[useEnt->handler].touch(useEnt, player, 0);
    } else if (useEnt->s.eType != ET_TURRET || Turret_CanPlayerUse(useEnt, player)) {
        NotifyWithPlayer(useEnt, "trigger", player);
        // Scripts are notified before the handler runs, for turrets only if the player may still
        // use them now.
        if (entityHandlers[useEnt->handler].use)
            entityHandlers[useEnt->handler].use(useEnt, player, player);
    }
    // Done even when a turret refused, so a button kept down does not try it again every frame.
    player->client->useHoldEntity.setEnt(nullptr);
}

void G_ProcessUseButton(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // The reload request lasts for one call: it is dropped here and has to be raised again below.
    ps->weapFlags &= ~kUseRequest;
    if (client->buttons & Button(BUTTON_USE_DOUBLETAP)) {
        G_UseDoubleTap(ent);
        return;
    }
    const bool held = client->useHoldEntity.isDefined() || HasUseAlternative(ps);
    // The button came up while something was still held, so the tap was too short for a use and
    // becomes a reload. After a completed use the entity is cleared and, with no mount spot, the
    // release does nothing.
    if (held && (client->oldbuttons & Button(BUTTON_USE)) && !(client->buttons & Button(BUTTON_USE))) {
        ps->weapFlags |= kUseRequest;
        return;
    }
    bool started = false;
    if (client->latched_button_bits & (Button(BUTTON_USE) | Button(BUTTON_USE_ALT) | Button(BUTTON_USE_HOLD)))
        started = G_StartUseHold(ent);
    // Nothing to use and the press was not swallowed, so it asks for a reload at once, without
    // waiting for the release.
    if (!client->useHoldEntity.isDefined() && !started && !HasUseAlternative(ps)) {
        if (client->latched_button_bits & Button(BUTTON_USE))
            ps->weapFlags |= kUseRequest;
    } else if (client->buttons & (Button(BUTTON_USE) | Button(BUTTON_USE_HOLD))) {
        G_UseHoldFrame(ent);
        client->buttonHoldFlag = 1;
    }
}

// Considers connected players other than ent who are on a turret, carry the weapon flag below or
// are in weapon state 44. Exactly 128 units away still counts as near.
bool G_IsNearTurretUser(const game_entity_t *ent)
{
    for (int i = 0; i < level.maxclients; ++i) {
        const game_entity_t *other = &g_entities[i];
        if (other == ent || !other->r.inuse || !other->client || other->client->sess.connected != CON_CONNECTED)
            continue;
        const player_state_t *ps = &other->client->ps;
        const bool user = OnTurret(other) || (ps->weapFlags & (1ull << 12)) || ps->weaponstate == 44;
        if (user && Vec3DistanceSq(ps->origin, ent->client->ps.origin) <= kTurretUserRangeSq)
            return true;
    }
    return false;
}

bool G_IsInUseBlockingTrigger(const game_entity_t *ent)
{
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *other = &g_entities[i];
        // The flag test comes first because this loop visits every entity, and the shape test is
        // left for the few that overlap.
        if (other == ent || !other->r.inuse || !(other->flags & FL_USE_BLOCKING))
            continue;
        if (BoxesOverlap(other->r.absmin, other->r.absmax, ent->r.absmin, ent->r.absmax) &&
            SV_EntityTouchesBox(ent->r.absmin, ent->r.absmax, other))
            return true;
    }
    return false;
}

void G_UpdateUseBlockFlags(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    if (G_IsNearTurretUser(ent))
        ps->mantleState.flags |= MANTLE_FLAG_NEAR_TURRET_USER;
    else
        ps->mantleState.flags &= ~MANTLE_FLAG_NEAR_TURRET_USER;
    if (Com_SessionMode_IsZombiesGame() || ps->weaponstate < 22 || ps->weaponstate > 29)
        return;
    const WeaponDef *def = BG_GetWeaponDef(ps->offHandWeapon);
    // The scan over all entities comes last, so it runs only for a tactical insertion in hand
    // during the weapon states above.
    if (def && def->isTacticalInsertion && G_IsInUseBlockingTrigger(ent))
        ps->weapFlags |= 1ull << 25;
}

void G_UpdateCrosshairTarget(game_entity_t *ent)
{
    if (Dvar_GetBool(disableLookAtEntityLogic))
        return;
    ASSERT(g_friendlyNameDist && g_friendlyfireDist);
    game_client_t *client = ent->client;
    // Flags and target are cleared before the trace, because CrosshairTrace may itself set the
    // target to a look-at trigger. When the dvar disables the logic, both keep their last values.
    client->ps.weapFlags &= ~kCrosshairFlags;
    client->lookAtEntity.setEnt(nullptr);
    const WeaponDef *def = CrosshairWeaponDef(ent);
    float dist = 0.0f;
    game_entity_t *hit = CrosshairTrace(ent, &dist);
    if (!hit)
        return;
    const int team = client->sess.cs.team;
    // Team 0 has no friends: two players both on team 0 take the enemy branch.
    if (team != 0 && team == hit->client->sess.cs.team) {
        // The two distances are independent, so a teammate can be the target without the fire
        // flag, or the other way round.
        if (dist <= Dvar_GetFloat(g_friendlyNameDist))
            SetCrosshairTarget(client, hit);
        if (dist <= Dvar_GetFloat(g_friendlyfireDist))
            client->ps.weapFlags |= WF_FRIENDLY_IN_FIRE_RANGE;
    } else if (def && dist <= def->enemyCrosshairRange) {
        SetCrosshairTarget(client, hit);
        client->ps.weapFlags |= WF_ENEMY_IN_CROSSHAIR_RANGE;
    }
}

// With triggerTeam 2, team 1 is blocked and team 2 admitted; excludeTeam turns this round. Callers
// check first that triggerTeam is set, since a 0 here would block every team but 0.
bool G_TriggerTeamBlocks(const game_entity_t *trigger, int team)
{
    if (trigger->trigger.excludeTeam)
        return trigger->triggerTeam == team;
    return trigger->triggerTeam != team;
}

// The order matters: ignoreTeam admits everyone even when the selector is 255, which otherwise
// blocks everyone.
bool G_TriggerSelectorBlocks(const game_entity_t *trigger, int v)
{
    if (trigger->trigger.ignoreTeam)
        return false;
    if (trigger->triggerTeam == 255)
        return true;
    return G_TriggerTeamBlocks(trigger, v);
}

bool G_IsUseTrigger(const game_entity_t *ent)
{
    return G_IsClass(ent, "trigger_use") || G_IsClass(ent, "trigger_use_touch") || G_IsClass(ent, "trigger_radius") ||
           G_IsClass(ent, "trigger_box") || G_IsClass(ent, "trigger_radius_use");
}

// Works on the entity and fuse time left in the player state by G_UpdateCursorHint, so a grenade
// must have been hinted first.
void G_ThrowBackGrenade(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    ASSERT(ps->cursorHintEntIndex < MAX_GENTITIES);
    const dvar_t *enabled = Dvar_FindByName("throwback_enabled");
    if (!enabled || !Dvar_GetBool(enabled))
        return;
    game_entity_t *grenade = &g_entities[ps->cursorHintEntIndex];
    // The index is checked again because it may stand for an entity that is not a grenade.
    if (grenade->s.eType != ET_MISSILE || !BG_GetWeaponDef(grenade->s.weapon)->throwBack ||
        !ps->throwBackGrenadeTimeLeft)
        return;
    const auto touch = entityHandlers[grenade->handler].touch;
    if (!touch)
        return;
    // The original thrower stays on record as the owner, or the world if he is no longer defined.
    ps->throwBackGrenadeOwner = grenade->parent.isDefined() ? grenade->parent.entnum() : ENTITYNUM_WORLD;
    ps->grenadeTimeLeft = ps->throwBackGrenadeTimeLeft;
    // The perk guarantees a minimum fuse: with a timer of 1500, 800 ms left becomes 1500, while
    // 2000 stays.
    if (BG_HasPerk(ps->perks, PERK_PIN_BACK))
        ps->grenadeTimeLeft = std::max(ps->grenadeTimeLeft, Dvar_GetInt(perk_grenadeTossBackTimer));
    // Copied before the touch handler runs, so nothing needs to be read from the grenade
    // afterwards. If the weapon has a different alternate form, the player gets that form.
    Weapon weapon = grenade->s.weapon;
    const int alt = BG_GetWeaponIndex(BG_GetAltWeapon(weapon));
    if (alt && alt != BG_GetWeaponIndex(weapon))
        weapon = BG_SetWeaponIndex(weapon, alt);
    touch(grenade, ent, 0);
    ASSERT(ps->throwBackGrenadeTimeLeft);
    // The switch event is sent only when the offhand weapon really changes.
    if (weapon.weaponData != ps->offHandWeapon.weaponData) {
        BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, weapon.weaponData, ps);
        ps->offHandWeapon = weapon;
    }
}
