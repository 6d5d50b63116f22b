/*
 * Carries gameplay events and player state into the entity record that stands for a player. Events
 * wait in small rings, each an event array, a parameter array and a counter running from 0 to 255,
 * and one shared writer fills the two player rings and the entity ring alike.
 * BG_PlayerStateToEntityStateEx copies pose, flags, weapons and seat, and in between drains both
 * player rings into the entity ring, moving each ring's "old" counter forward so that an event is
 * passed on once. BG_PlayerEventsValid tests beforehand the conditions that this drain asserts.
 * The name lookups serve debug prints and overflow warnings.
 */
#include "bgame/bg_events.h"

#include <cmath>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_trajectory.h"
#include "universal/com_filters.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

enum : int {
    // Picking a slot with this mask needs a ring size that is a power of two. 256 is then a
    // multiple of the size, so slots carry on without a jump when a counter goes from 255 to 0.
    // The mask also works for the negative indices used after a wrap: -1 gives the last slot.
    EVENT_RING_MASK = EVENT_RING_SIZE - 1,
    EVENT_SEQUENCE_MASK = 0xFF,
    // A counter this far below the last copied one has wrapped.
    EVENT_SEQUENCE_WRAP_SLACK = 64,
    // 8 + 18 = 26 bits, so the largest parameter is 67108863. Both the ring writer and the
    // validity check hold parameters to this limit.
    EVENT_PARM_MAX = (1 << (8 + 6 * 3)) - 1,
    RENDER_OPTIONS_CAMO_MASK = 0x7F,
    // The seven bits 13 to 19 of the stowed weapon's options move to bits 20 to 26 of the entity's
    // render options. Both shifts use the same seven-bit mask.
    RENDER_OPTIONS_STOWED_SHIFT_FROM = 13,
    RENDER_OPTIONS_STOWED_SHIFT_TO = 20,
    RENDER_OPTIONS_STOWED_BITS = 0x7F,
    SOLID_BMODEL = 0xFFFFFF,
};

// Indexed directly by entity type, so the order must follow the ET_ values below ET_EVENTS. Types
// from ET_EVENTS upward stand for events and are named through the event table instead.
static const char *const s_entityTypeNames[ET_EVENTS] = {
    "General",
    "Player",
    "Corpse",
    "Item",
    "Missile",
    "Invisible entity",
    "Scriptmover",
    "Sound blend",
    "FX",
    "Loop FX",
    "Primary Light",
    "Turret",
    "Helicopter",
    "Plane",
    "Vehicle",
    "Vehicle corpse",
    "Actor",
    "Actor spawner",
    "Actor corpse",
    "Streamer Hint",
    "ZBarrier",
};

// Indexed by event number, so the order must match the EV_ values exactly. The compiler rejects
// surplus strings but accepts too few: the tail would then be null pointers, which BG_GetEventName
// would hand to its callers.
static const char *const s_eventNames[EV_MAX_EVENTS] = {
    "EV_NONE",
    "EV_FOLIAGE_SOUND",
    "EV_STOP_WEAPON_SOUND",
    "EV_STOP_SOUND_ALIAS",
    "EV_SOUND_ALIAS",
    "EV_SOUND_ALIAS_NOTIFY",
    "EV_SOUND_BATTLECHAT_ALIAS",
    "EV_STOPSOUNDS",
    "EV_STANCE_FORCE_STAND",
    "EV_STANCE_FORCE_CROUCH",
    "EV_STANCE_FORCE_PRONE",
    "EV_ITEM_PICKUP",
    "EV_AMMO_PICKUP",
    "EV_NOAMMO",
    "EV_NOAMMO_LEFT",
    "EV_EMPTYCLIP",
    "EV_EMPTY_OFFHAND",
    "EV_RESET_ADS",
    "EV_RELOAD",
    "EV_RELOAD_FROM_EMPTY",
    "EV_RELOAD_START",
    "EV_RELOAD_END",
    "EV_RELOAD_START_NOTIFY",
    "EV_RELOAD_ADDAMMO",
    "EV_RAISE_WEAPON",
    "EV_FIRST_RAISE_WEAPON",
    "EV_RAISE_PICKUP_WEAPON",
    "EV_PUTAWAY_WEAPON",
    "EV_WEAPON_ALT",
    "EV_WEAPON_SWITCH_STARTED",
    "EV_PULLBACK_WEAPON",
    "EV_FIRE_WEAPON_SCRIPTED",
    "EV_FIRE_WEAPON",
    "EV_FIRE_WEAPON_LASTSHOT",
    "EV_FIRE_WEAPON_LEFT",
    "EV_FIRE_WEAPON_LASTSHOT_LEFT",
    "EV_FIRE_RICOCHET",
    "EV_RECHAMBER_WEAPON",
    "EV_EJECT_BRASS",
    "EV_MELEE_SWIPE",
    "EV_FIRE_MELEE",
    "EV_WEAPON_DEPLOYING",
    "EV_WEAPON_FINISH_DEPLOYING",
    "EV_WEAPON_BREAKING_DOWN",
    "EV_WEAPON_FINISH_BREAKING_DOWN",
    "EV_INC_CHARGESHOT_LEVEL",
    "EV_CHARGESHOT_DISCHARGEWEAPON",
    "EV_PREP_OFFHAND",
    "EV_USE_OFFHAND",
    "EV_SWITCH_OFFHAND",
    "EV_PREP_RIOTSHIELD",
    "EV_DEPLOY_RIOTSHIELD",
    "EV_LOWER_RIOTSHIELD",
    "EV_MELEE_HIT",
    "EV_MELEE_MISS",
    "EV_MELEE_BLOOD",
    "EV_FIRE_WEAPON_MOUNTED_TURRET",
    "EV_FIRE_WEAPON_MOUNTED_TURRETA",
    "EV_FIRE_BARREL_1",
    "EV_FIRE_BARREL_2",
    "EV_FIRE_BARREL_3",
    "EV_FIRE_BARREL_4",
    "EV_BULLET_HIT",
    "EV_BULLET_HIT_SHIELD",
    "EV_BULLET_HIT_CLIENT_SHIELD",
    "EV_EXPLOSIVE_IMPACT_ON_SHIELD",
    "EV_EXPLOSIVE_SPLASH_ON_SHIELD",
    "EV_BULLET_HIT_CLIENT_SMALL",
    "EV_BULLET_HIT_CLIENT_LARGE",
    "EV_DESTRUCTIBLE_BULLET_HIT",
    "EV_DESTRUCTIBLE_EXPLOSION_HIT",
    "EV_GRENADE_BOUNCE",
    "EV_GRENADE_EXPLODE",
    "EV_ROCKET_EXPLODE",
    "EV_ROCKET_EXPLODE_NOMARKS",
    "EV_FLASHBANG_EXPLODE",
    "EV_CUSTOM_EXPLODE",
    "EV_CUSTOM_EXPLODE_NOMARKS",
    "EV_SENSOR_GRENADE_EXPLODE",
    "EV_CHANGE_TO_DUD",
    "EV_DUD_EXPLODE",
    "EV_DUD_IMPACT",
    "EV_FIRE_EXPLODE",
    "EV_TIMED_FX",
    "EV_MOLOTOV_FLOAT",
    "EV_FAKE_FIRE",
    "EV_PLAY_FX",
    "EV_PLAY_FX_ON_TAG",
    "EV_PHYS_EXPLOSION_SPHERE",
    "EV_PHYS_EXPLOSION_CYLINDER",
    "EV_PHYS_EXPLOSION_JOLT",
    "EV_PHYS_JET_THRUST",
    "EV_PHYS_LAUNCH",
    "EV_CREATE_DYNENT",
    "EV_CREATE_ROPE",
    "EV_BLOOD_IMPACTS",
    "EV_DETACH_ENTITY",
    "EV_DELETE_ROPE",
    "EV_ROPE_COLLIDE",
    "EV_ROPE_SETFLAG",
    "EV_ROPE_SETPARAM",
    "EV_ROPE_ADDANCHOR",
    "EV_ROPE_REMOVEANCHOR",
    "EV_ROPE_MOVEANCHOR",
    "EV_SETWETNESS",
    "EV_EARTHQUAKE",
    "EV_GRENADE_DROP",
    "EV_GRENADE_SUICIDE",
    "EV_DETONATE",
    "EV_NIGHTVISION_WEAR",
    "EV_NIGHTVISION_REMOVE",
    "EV_MISSILE_REMOTE_BOOST",
    "EV_PLAY_RUMBLE_ON_ENT",
    "EV_PLAY_RUMBLE_ON_POS",
    "EV_PLAY_RUMBLELOOP_ON_ENT",
    "EV_PLAY_RUMBLELOOP_ON_POS",
    "EV_STOP_RUMBLE",
    "EV_STOP_ALL_RUMBLES",
    "EV_OBITUARY",
    "EV_REVIVE_OBITUARY",
    "EV_DIRECTIONAL_HIT_INDICATOR",
    "EV_ANIMATE_UI",
    "EV_KILLSTREAK_DAMAGE",
    "EV_NO_FRAG_GRENADE_HINT",
    "EV_NO_SPECIAL_GRENADE_HINT",
    "EV_TARGET_TOO_CLOSE_HINT",
    "EV_TARGET_NOT_ENOUGH_CLEARANCE",
    "EV_LOCKON_REQUIRED_HINT",
    "EV_FOOTSTEP_SPRINT",
    "EV_FOOTSTEP_RUN",
    "EV_FOOTSTEP_WALK",
    "EV_FOOTSTEP_CROUCHRUN",
    "EV_FOOTSTEP_CROUCHWALK",
    "EV_FOOTSTEP_PRONE",
    "EV_LADDER_HAND_GRAB",
    "EV_MANTLE",
    "EV_JUMP",
    "EV_LANDING_DEFAULT",
    "EV_LANDING_BARK",
    "EV_LANDING_BRICK",
    "EV_LANDING_CARPET",
    "EV_LANDING_CLOTH",
    "EV_LANDING_CONCRETE",
    "EV_LANDING_DIRT",
    "EV_LANDING_FLESH",
    "EV_LANDING_FOLIAGE",
    "EV_LANDING_GLASS",
    "EV_LANDING_GRASS",
    "EV_LANDING_GRAVEL",
    "EV_LANDING_ICE",
    "EV_LANDING_METAL",
    "EV_LANDING_MUD",
    "EV_LANDING_PAPER",
    "EV_LANDING_PLASTER",
    "EV_LANDING_ROCK",
    "EV_LANDING_SAND",
    "EV_LANDING_SNOW",
    "EV_LANDING_WATER",
    "EV_LANDING_WOOD",
    "EV_LANDING_ASPHALT",
    "EV_LANDING_CERAMIC",
    "EV_LANDING_PLASTIC",
    "EV_LANDING_RUBBER",
    "EV_LANDING_CUSHION",
    "EV_LANDING_FRUIT",
    "EV_LANDING_PAINTEDMETAL",
    "EV_LANDING_PLAYER",
    "EV_LANDING_TALLGRASS",
    "EV_LANDING_RIOTSHIELD",
    "EV_LANDING_PAIN_DEFAULT",
    "EV_LANDING_PAIN_BARK",
    "EV_LANDING_PAIN_BRICK",
    "EV_LANDING_PAIN_CARPET",
    "EV_LANDING_PAIN_CLOTH",
    "EV_LANDING_PAIN_CONCRETE",
    "EV_LANDING_PAIN_DIRT",
    "EV_LANDING_PAIN_FLESH",
    "EV_LANDING_PAIN_FOLIAGE",
    "EV_LANDING_PAIN_GLASS",
    "EV_LANDING_PAIN_GRASS",
    "EV_LANDING_PAIN_GRAVEL",
    "EV_LANDING_PAIN_ICE",
    "EV_LANDING_PAIN_METAL",
    "EV_LANDING_PAIN_MUD",
    "EV_LANDING_PAIN_PAPER",
    "EV_LANDING_PAIN_PLASTER",
    "EV_LANDING_PAIN_ROCK",
    "EV_LANDING_PAIN_SAND",
    "EV_LANDING_PAIN_SNOW",
    "EV_LANDING_PAIN_WATER",
    "EV_LANDING_PAIN_WOOD",
    "EV_LANDING_PAIN_ASPHALT",
    "EV_LANDING_PAIN_CERAMIC",
    "EV_LANDING_PAIN_PLASTIC",
    "EV_LANDING_PAIN_RUBBER",
    "EV_LANDING_PAIN_CUSHION",
    "EV_LANDING_PAIN_FRUIT",
    "EV_LANDING_PAIN_PAINTEDMETAL",
    "EV_LANDING_PAIN_PLAYER",
    "EV_LANDING_PAIN_TALLGRASS",
    "EV_LANDING_PAIN_RIOTSHIELD",
    "EV_FIRE_VEHICLE_TURRET",
    "EV_FIRE_GUNNER_1",
    "EV_FIRE_GUNNER_2",
    "EV_FIRE_GUNNER_3",
    "EV_FIRE_GUNNER_4",
    "EV_FIRE_GUNNER_1A",
    "EV_FIRE_GUNNER_2A",
    "EV_FIRE_GUNNER_3A",
    "EV_FIRE_GUNNER_4A",
    "EV_START_CAMERA_TWEEN",
    "EV_DESTRUCTIBLE_DISABLE_PIECES",
    "EV_FOOTPRINT",
    "EV_CANNOTPLANT",
    "EV_CANT_EQUIP_PRONE",
    "EV_DTP_LAUNCH",
    "EV_DTP_LAND",
    "EV_SLIDE_START",
    "EV_SLIDE_STOP",
    "EV_SCOPE_ZOOM",
    "EV_JAM_WEAPON",
    "EV_STACKFIRE",
    "EV_BOLT_IMPACT",
    "EV_BOLT_IMPALE",
    "EV_PLAY_WEAPON_DEATH_EFFECTS",
    "EV_PLAY_WEAPON_DAMAGE_EFFECTS",
    "EV_FACE_EVENT",
    "EV_SETLOCALWIND",
    "EV_FLOAT_LONGER",
    "EV_FORCE_BUOYANCY",
    "EV_DISABLE_DEPTH_BUOYANCY_ADJUSTMENTS",
    "EV_SCALE_BUOYANCY",
    "EV_ALLOWPITCH",
    "EV_GIB",
    "EV_STANCE_INVALID",
    "EV_ENTER_VEHICLE",
    "EV_EXIT_VEHICLE",
    "EV_IMMEDIATE_RAGDOLL",
    "EV_ENT_SPAWNED_SENTINEL",
};

// Events that stay private to the player and never reach its entity.
static const int s_privatePlayerEvents[] = {
    EV_FIRE_MELEE,          EV_RELOAD_ADDAMMO,      EV_RELOAD_START_NOTIFY, EV_WEAPON_SWITCH_STARTED,
    EV_STANCE_FORCE_STAND,  EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_PRONE,  EV_STANCE_INVALID,
    EV_SWITCH_OFFHAND,      EV_EMPTY_OFFHAND,       EV_RESET_ADS,           EV_MELEE_BLOOD,
    EV_BULLET_HIT_CLIENT_SMALL, EV_BULLET_HIT_CLIENT_LARGE,
};

const char *BG_GetEventName(int event)
{
    // Range check first, since callers also pass numbers straight out of ring slots and from
    // entity types.
    if (event < 0 || event >= EV_MAX_EVENTS)
        return "unknown";
    return s_eventNames[event];
}

const char *BG_GetEntityTypeName(int eType)
{
    if (eType >= 0 && eType < ET_EVENTS)
        return s_entityTypeNames[eType];
    // An entity type of ET_EVENTS + n names event n. A negative type also lands here, trips the
    // assert and, where asserts are off, comes out as an "unknown" event.
    const int event = eType - ET_EVENTS;
    ASSERT_MSG((eType - ET_EVENTS >= 0 && eType - ET_EVENTS < EV_MAX_EVENTS), "(eType) = %i", eType);
    return va("Event %s (%i)", BG_GetEventName(event), event);
}

// One event ring: the counter and the two slot arrays in whichever widths the record gives.
template <class EventSlot, class ParmSlot>
static void BG_AddEventToRing(int newEvent, unsigned int eventParm, int16_t *sequence, EventSlot *events,
                              ParmSlot *eventParms, char side, int time)
{
    // Event 0 means nothing happened: it takes no slot and leaves the counter alone, so callers
    // may pass it freely.
    if (!newEvent)
        return;
    ASSERT_MSG((unsigned)(newEvent) < (unsigned)(256), "newEvent doesn't index 256\n\t%i not in [0, %i)", newEvent,
               256);
    ASSERT((eventParm <= EVENT_PARM_MAX));
    // The time argument is used for this trace alone. It is not stored with the event.
    if (Dvar_GetBool(showevents)) {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "AddEvent [%c] | %8d | %4d | %30s | %d\n", side, time, *sequence,
                   BG_GetEventName(newEvent), static_cast<int>(eventParm));
    }
    // The slot comes from the counter before it is advanced, so the counter always names the next
    // slot to write. A full ring is not refused; the oldest entry is overwritten.
    const int slot = *sequence & EVENT_RING_MASK;
    events[slot] = static_cast<EventSlot>(newEvent);
    eventParms[slot] = static_cast<ParmSlot>(eventParm);
    *sequence = static_cast<int16_t>((*sequence + 1) & EVENT_SEQUENCE_MASK);
    // Slot widths differ between records, so the values are read back to catch an event or
    // parameter that did not survive the narrowing cast.
    ASSERT((newEvent == (int)events[slot]));
    ASSERT((eventParm == (uint32_t)eventParms[slot]));
}

void BG_AddPredictableEventToPlayerstate(int newEvent, unsigned int eventParm, player_state_t *ps)
{
    // Writes only to the player's predictable ring. The event reaches the entity when
    // BG_PlayerStateToEntityStateEx next runs for this player.
    BG_AddEventToRing(newEvent, eventParm, &ps->predictableEventSequence, ps->predictableEvents,
                      ps->predictableEventParms, 'P', ps->commandTime);
}

void BG_AddUnpredictableEventToPlayerstate(int newEvent, unsigned int eventParm, player_state_t *ps)
{
    // Same path as the predictable version but with a ring and counter of its own, so the two
    // kinds of event cannot overwrite each other before they are copied.
    BG_AddEventToRing(newEvent, eventParm, &ps->unpredictableEventSequence, ps->unpredictableEvents,
                      ps->unpredictableEventParms, 'U', ps->commandTime);
}

void BG_AddEntityStateEvent(int newEvent, unsigned int eventParm, entity_state_t *es, int time)
{
    // Writes straight to the entity ring, which the player copy also fills, so events added here
    // compete with copied ones for the same slots.
    BG_AddEventToRing(newEvent, eventParm, &es->eventSequence, es->events, es->eventParms, 'E', time);
}

void BG_AddEntitySpawnedEvent(entity_state_t *es, int time)
{
    // The sentinel is an ordinary event with parameter 0: it takes a slot and advances the counter
    // like any other.
    BG_AddEntityStateEvent(EV_ENT_SPAWNED_SENTINEL, 0, es, time);
}

static bool BG_IsPrivatePlayerEvent(int event)
{
    for (int privateEvent : s_privatePlayerEvents) {
        if (event == privateEvent)
            return true;
    }
    return false;
}

// The events of one player ring not copied yet go to the entity ring, the private ones only to
// the side's player-event callback.
// The first event of a ring not copied yet, below `sequence` once the counter wrapped.
static int BG_UncopiedEventStart(int sequenceOld, int sequence)
{
    // Tells a wrapped counter from one that merely lies behind. Old 254 and new 2: 2 + 64 is below
    // 254, so the start is -2 and the loop covers -2, -1, 0 and 1, four events. Old 10 and new 5:
    // 69 is not below 10, so 10 is returned, which lies past the new counter and marks the pair as
    // inconsistent.
    return sequence + EVENT_SEQUENCE_WRAP_SLACK < sequenceOld ? sequenceOld - 256 : sequenceOld;
}

static bool BG_EventRingValid(int sequenceOld, int sequence, const int32_t *events, const uint32_t *eventParms)
{
    // A start past the current counter cannot come from normal adding, and it would fail the
    // assert in BG_CopyPlayerEventRing.
    if (sequence < BG_UncopiedEventStart(sequenceOld, sequence))
        return false;
    // Every slot is checked, including those already copied, so stale entries must be in range
    // too. The unsigned cast turns a negative event into a huge number, which the one comparison
    // rejects.
    for (int i = 0; i < EVENT_RING_SIZE; ++i) {
        if (static_cast<uint32_t>(events[i]) >= 256 || eventParms[i] > EVENT_PARM_MAX)
            return false;
    }
    return true;
}

bool BG_PlayerEventsValid(const player_state_t *ps)
{
    // True means both rings meet the counter order, event range and parameter range asserted while
    // they are copied. Nothing is changed, so it can be called before the conversion.
    return BG_EventRingValid(ps->predictableEventSequenceOld, ps->predictableEventSequence, ps->predictableEvents,
                             ps->predictableEventParms) &&
           BG_EventRingValid(ps->unpredictableEventSequenceOld, ps->unpredictableEventSequence,
                             ps->unpredictableEvents, ps->unpredictableEventParms);
}

static void BG_CopyPlayerEventRing(int16_t *sequenceOld, int16_t sequence, const int32_t *events,
                                   const uint32_t *eventParms, entity_state_t *es, int side, int time)
{
    const int oldSequence = BG_UncopiedEventStart(*sequenceOld, sequence);
    ASSERT((sequence >= oldSequence));
    // Starts at the adjusted index, which may be negative after a wrap, and stops before the
    // current counter. When both are equal nothing is copied.
    for (int i = oldSequence; i < sequence; ++i) {
        const int event = events[i & EVENT_RING_MASK];
        const unsigned int eventParm = eventParms[i & EVENT_RING_MASK];
        // The callback is optional and sees each uncopied event, private or not, before the event
        // goes to the entity ring. It receives es->number, which the conversion never fills in, so
        // the caller must have set it.
        if (pmoveHandlers[side].playerEvent)
            pmoveHandlers[side].playerEvent(es->number, event);
        if (!BG_IsPrivatePlayerEvent(event))
            BG_AddEntityStateEvent(event, eventParm, es, time);
    }
    *sequenceOld = sequence;
}

static void BG_CopyPlayerEvents(player_state_t *ps, entity_state_t *es, int side)
{
    // Kept so that the number of events that reached the entity can be worked out afterwards.
    // Private events do not advance this counter and so are not counted.
    const int before = es->eventSequence;
    // Predictable events go first, so they sit ahead of the unpredictable ones in the entity ring
    // whatever order they were raised in.
    BG_CopyPlayerEventRing(&ps->predictableEventSequenceOld, ps->predictableEventSequence, ps->predictableEvents,
                           ps->predictableEventParms, es, side, ps->commandTime);
    BG_CopyPlayerEventRing(&ps->unpredictableEventSequenceOld, ps->unpredictableEventSequence,
                           ps->unpredictableEvents, ps->unpredictableEventParms, es, side, ps->commandTime);
    es->eventParm = 0;
    // The same wrap rule as for the player rings: from 254 to 2 the difference is -252, and adding
    // 256 gives the true count of 4.
    int received = es->eventSequence - before;
    if (es->eventSequence + EVENT_SEQUENCE_WRAP_SLACK < before)
        received += 256;
    // Two player rings feed one entity ring, so their sum can exceed its size even if neither
    // overflowed alone. The earliest events are then already overwritten, and the names printed
    // below are those that remain, in slot order and not in order of arrival.
    if (received > EVENT_RING_SIZE) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "[%c|%i] Circular event buffer overflow ( Received: %i | Max: %i )\n",
                         side == BG_SIDE_SERVER ? 'S' : 'C', ps->clientNum, received, static_cast<int>(EVENT_RING_SIZE));
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "Events are:\n[0] %s\n[1] %s\n[2] %s\n[3] %s\n",
                         BG_GetEventName(es->events[0]), BG_GetEventName(es->events[1]),
                         BG_GetEventName(es->events[2]), BG_GetEventName(es->events[3]));
    }
}

static void BG_SetInterpolatedTrajectory(trajectory_t *tr)
{
    // Clears everything except trBase, which the caller sets to the current position or angles.
    tr->trType = TR_INTERPOLATE;
    tr->trTime = 0;
    tr->trDuration = 0;
    Vec3Clear(tr->trDelta);
}

// Halves away from zero.
static float BG_SnapComponent(float value)
{
    // trunc cuts toward zero, so the half must carry the value's sign: -2.6 becomes -3.1 and then
    // -3, whereas adding +0.5 would give -2.
    return std::trunc(value + (value < 0.0f ? -0.5f : 0.5f));
}

static void BG_CopyTrajectories(const player_state_t *ps, entity_state_t *es, int snap)
{
    BG_SetInterpolatedTrajectory(&es->lerp.pos);
    Vec3Copy(ps->origin, es->lerp.pos.trBase);
    BG_SetInterpolatedTrajectory(&es->lerp.apos);
    // On a turret or in a vehicle the view angles are not copied, and trBase keeps what the entity
    // already held.
    if (!(ps->eFlags & EF_TURRET) && ps->vehicleState.entity == ENTITYNUM_NONE)
        Vec3Copy(ps->viewangles, es->lerp.apos.trBase);
    // The direction must fit a signed byte, -128 to 127, although the field it is stored in here
    // is wider.
    ASSERT_MSG(((ps->movementDir < 128 && ps->movementDir >= -128)), "(ps->movementDir) = %i", ps->movementDir);
    es->lerp.u.player.movementDir = static_cast<int16_t>(ps->movementDir);
    if (!snap)
        return;
    // Rounds the entity's copy only; the player's own origin and angles keep their fractions.
    // Angles left over from the turret or vehicle case are rounded as well.
    for (int i = 0; i < 3; ++i) {
        es->lerp.pos.trBase[i] = BG_SnapComponent(es->lerp.pos.trBase[i]);
        es->lerp.apos.trBase[i] = BG_SnapComponent(es->lerp.apos.trBase[i]);
    }
}

static void BG_CopyFlags(const player_state_t *ps, entity_state_t *es)
{
    es->lerp.eFlags = ps->eFlags;
    es->lerp.eFlags2 = ps->eFlags2;
    es->lerp.clientFields = static_cast<int32_t>(ps->entityStateClientFields);
    // The entity's dead bit follows pm_type and not the copied flags, so it is cleared as well as
    // set. The comparison relies on each movement type from PM_DEAD upward counting as dead.
    if (ps->pm_type >= PM_DEAD)
        es->lerp.eFlags |= EF_DEAD;
    else
        es->lerp.eFlags &= ~EF_DEAD;
    // Handled like the dead bit: the aiming state in pm_flags overrides whatever eFlags carried.
    if (ps->pm_flags & PMF_SIGHT_AIMING)
        es->lerp.eFlags |= EF_ADS;
    else
        es->lerp.eFlags &= ~EF_ADS;
}

static uint32_t BG_HeldWeaponOptions(const PlayerHeldWeapon *held)
{
    // Accepts null and gives 0, so a failed weapon lookup can be passed straight in.
    return held ? held->options : 0;
}

static uint8_t BG_HeldWeaponModel(const PlayerHeldWeapon *held)
{
    return held ? held->modelVariant : 0;
}

// The heat percentage of the weapon in hand as a byte.
static uint8_t BG_HeldWeaponHeatByte(const PlayerHeldWeapon *held)
{
    if (!held)
        return 0;
    // Heat 50 gives 127.5, stored as 127. The limits are tested before the cast because a byte
    // would wrap: heat 120 gives 306, which would come out as 50.
    const float heat = held->heat * 0.01f * 255.0f;
    if (heat >= 255.0f)
        return 255;
    if (heat <= 0.0f)
        return 0;
    return static_cast<uint8_t>(static_cast<int>(heat));
}

static Weapon BG_GetPrimaryWeaponForEntity(const player_state_t *ps)
{
    // While an alternate mode is in hand, the entity reports the weapon it was switched from. That
    // weapon must be set by then, as the assert demands.
    if (BG_GetWeaponInventoryType(ps->weapon) != WEAPINVENTORY_ALTMODE)
        return ps->weapon;
    ASSERT((!isWeaponNone(ps->lastWeaponAltModeSwitch)));
    return ps->lastWeaponAltModeSwitch;
}

static void BG_CopyAnimationAndWeapons(player_state_t *ps, entity_state_t *es)
{
    es->un2.anim.legsAnim = ps->legsAnim;
    es->un2.anim.torsoAnim = ps->torsoAnim;
    es->lerp.u.player.leanf = ps->leanf;
    // Written only on a turret. Otherwise the field keeps its earlier value, unless
    // BG_CopyVehicleSeat sets it later.
    if (ps->eFlags & EF_TURRET)
        es->otherEntityNum = ps->viewlocked_entNum;
    // Either of the two bits is enough to make the entity a visible player; with both clear it is
    // typed invisible.
    es->eType = static_cast<int16_t>((ps->otherFlags & 6) ? ET_PLAYER : ET_INVISIBLE);
    es->clientNum = static_cast<uint8_t>(ps->clientNum);
    const Weapon primary = BG_GetPrimaryWeaponForEntity(ps);
    es->lerp.u.player.primaryWeapon = primary;
    es->lerp.u.player.moveType = ps->moveType;
    es->weapon = ps->weapon;
    es->lastStandPrevWeapon = ps->lastStandPrevWeapon;
    // Model and heat come from the weapon in hand, while the render options below come from the
    // primary weapon. The two differ while an alternate mode is active.
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, ps->weapon);
    es->weaponModel = BG_HeldWeaponModel(held);
    es->renderOptions = static_cast<int32_t>(BG_HeldWeaponOptions(BG_GetHeldWeapon(ps, primary)));
    es->lerp.u.player.offhandWeapon = static_cast<int32_t>(ps->offHandWeapon.weaponData);
    es->lerp.u.player.meleeWeapon = static_cast<int32_t>(ps->meleeWeapon.weaponData);
    const PlayerHeldWeapon *melee = BG_GetHeldWeapon(ps, ps->meleeWeapon);
    // Only the low seven bits of the options are the camo, which lets them fit the byte field.
    es->lerp.u.player.meleeWeaponCamo = static_cast<uint8_t>(BG_HeldWeaponOptions(melee) & RENDER_OPTIONS_CAMO_MASK);
    es->lerp.u.player.meleeWeaponModel = BG_HeldWeaponModel(melee);
    es->groundEntityNum = static_cast<int16_t>(ps->groundEntityNum);
    es->lerp.u.player.stowedWeapon = ps->stowedWeapon;
    const uint32_t stowedOptions = BG_HeldWeaponOptions(BG_GetHeldWeapon(ps, ps->stowedWeapon));
    es->lerp.u.player.stowedWeaponCamo = static_cast<uint8_t>(stowedOptions & RENDER_OPTIONS_CAMO_MASK);
    const uint32_t stowedBits = (stowedOptions >> RENDER_OPTIONS_STOWED_SHIFT_FROM) & RENDER_OPTIONS_STOWED_BITS;
    // The target bits are cleared first, since the primary weapon's options may have some of them
    // set and the OR would mix the two values. This must follow the assignment of renderOptions
    // above. Stowed options of 0x6000 give 3 after the shift and end up as 0x300000.
    const uint32_t renderOptions = static_cast<uint32_t>(es->renderOptions) &
                                   ~(static_cast<uint32_t>(RENDER_OPTIONS_STOWED_BITS) << RENDER_OPTIONS_STOWED_SHIFT_TO);
    es->renderOptions = static_cast<int32_t>(renderOptions | (stowedBits << RENDER_OPTIONS_STOWED_SHIFT_TO));
    es->lerp.u.player.weaponHeat = BG_HeldWeaponHeatByte(held);
}

// The share of the prone pose: 1 lying, or the progress of the view-height lerp into or out of it.
static float BG_ProneBlend(const player_state_t *ps)
{
    // A start time of 0 means no height change is running, so the pose counts in full and no
    // duration is needed.
    if (!ps->viewHeightLerpTime)
        return 1.0f;
    const int duration = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
    float blend = static_cast<float>(ps->commandTime - ps->viewHeightLerpTime) / static_cast<float>(duration);
    blend = I_fclamp(blend, 0.0f, 1.0f);
    // Progress runs from 0 to 1 in both directions, so it is reversed when rising. With a duration
    // of 400 and 100 elapsed, going down gives 0.25 and getting up gives 0.75.
    if (!ps->viewHeightLerpDown)
        blend = 1.0f - blend;
    return blend;
}

static void BG_CopyPronePitches(const player_state_t *ps, entity_state_t *es)
{
    // Outside prone both pitches are zeroed so that no tilt lingers. proneLegsAngle is left as it
    // was.
    if (PM_GetEffectiveStance(ps) != PM_EFF_STANCE_PRONE) {
        es->un2.anim.fTorsoPitch = 0.0f;
        es->un2.anim.fWaistPitch = 0.0f;
        return;
    }
    const float blend = BG_ProneBlend(ps);
    // Normalized before scaling so that the blend shrinks the tilt toward level: 350 becomes -10
    // and at half blend -5, where scaling 350 directly would give 175.
    es->un2.anim.fTorsoPitch = AngleNormalize180(ps->fTorsoPitch) * blend;
    es->un2.anim.fWaistPitch = AngleNormalize180(ps->fWaistPitch) * blend;
    es->lerp.u.player.proneLegsAngle =
        static_cast<uint8_t>(static_cast<int>(AngleNormalize360(ps->proneDirection) / 360.0f * 255.0f));
}

static void BG_CopyVehicleSeat(const player_state_t *ps, entity_state_t *es)
{
    // Outside a vehicle the seat fields are not reset, so they mean something only while
    // EF_VEHICLE is set in the copied flags.
    if (!(ps->eFlags & EF_VEHICLE))
        return;
    es->otherEntityNum = ps->viewlocked_entNum;
    es->lerp.u.player.vehicleAnimBoneIndex = static_cast<uint8_t>(ps->vehicleAnimBoneIndex);
    es->lerp.u.player.vehicleSeat = static_cast<uint8_t>(ps->vehiclePos);
    es->lerp.u.player.vehicleType = static_cast<uint8_t>(ps->vehicleType);
}

// Not read-only for the player: copying events advances the old counters in ps, so a second call
// with the same ps passes on no events again, while the other fields are simply rewritten. A
// nonzero snap rounds position and angles to whole numbers, and side selects the event callback.
void BG_PlayerStateToEntityStateEx(player_state_t *ps, entity_state_t *es, int snap, int side)
{
    ASSERT(side == BG_SIDE_CLIENT || side == BG_SIDE_SERVER);
    BG_CopyTrajectories(ps, es, snap);
    BG_CopyFlags(ps, es);
    BG_CopyAnimationAndWeapons(ps, es);
    BG_CopyPronePitches(ps, es);
    BG_CopyPlayerEvents(ps, es, side);
    // Mirrors the movement type into the shared client table. It is skipped when no bgs is set or
    // the client number would fall outside the table.
    if (bgs && ps->clientNum >= 0 && ps->clientNum < BG_MAX_CLIENTS)
        bgs->clientinfo[ps->clientNum].moveType = ps->moveType;
    es->loopSoundId = ps->loopSound;
    es->loopSoundFade = static_cast<int16_t>(ps->loopSoundFade);
    // Catches a fade that does not fit in 16 bits; 40000, for example, would come back as -25536.
    ASSERT(es->loopSoundFade == ps->loopSoundFade);
    BG_CopyVehicleSeat(ps, es);
}

bool BG_IsEntityNonBrushSolid(const entity_state_t *es)
{
    ASSERT((es));
    // Vehicles and their wrecks count as non-brush whatever their solid value says, so this test
    // must come before the one on solid.
    if (es->eType == ET_VEHICLE || es->eType == ET_VEHICLE_CORPSE)
        return true;
    if (es->lerp.u.anonymous.data[1] == 1)
        return true;
    // Decides by exclusion: only the brush marker, actors and players give false, so an entity
    // with a solid value of 0 still gives true.
    return es->solid != SOLID_BMODEL && es->eType != ET_ACTOR && es->eType != ET_PLAYER;
}
