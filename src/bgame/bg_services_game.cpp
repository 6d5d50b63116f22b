#include "bgame/bg_services_game.h"

#include "universal/assertive.h"
#include "universal/q_shared.h"

thread_local bgs_t *bgs;

enum : int {
    EVENT_RING_MASK = 3,
    SOLID_BRUSH_MODEL_MARKER = 0xFFFFFF,
};

void BG_AddEntityStateEvent(int event, unsigned int eventParm, entity_state_t *es)
{
    const int slot = es->eventSequence & EVENT_RING_MASK;
    es->events[slot] = static_cast<uint8_t>(event);
    es->eventParms[slot] = static_cast<int32_t>(eventParm);
    es->eventSequence = static_cast<int16_t>((es->eventSequence + 1) & 0xFF);
}

void BG_AddPredictableEventToPlayerstate(int event, unsigned int eventParm, player_state_t *ps)
{
    const int slot = ps->predictableEventSequence & EVENT_RING_MASK;
    ps->predictableEvents[slot] = event;
    ps->predictableEventParms[slot] = eventParm;
    ps->predictableEventSequence = static_cast<int16_t>((ps->predictableEventSequence + 1) & 0xFF);
}

void BG_MoverHistoryRemove(game_entity_t *ent)
{
    // No mover keeps a position history before the movers exist.
}

void BG_GetWeaponName(Weapon weapon, char *buffer, int size)
{
    // No weapon table is loaded: every weapon value is nameless.
    I_strlcpy(buffer, "", size);
}

bool BG_IsWeaponRaising(const player_state_t *ps)
{
    return false;
}

bool BG_IsNightVisionOn(const player_state_t *ps)
{
    return false;
}

bool PM_IsSprinting(const player_state_t *ps)
{
    return false;
}

bool BG_IsEntityNonBrushSolid(const entity_state_t *es)
{
    ASSERT(es);
    if (es->eType == ET_VEHICLE || es->eType == ET_VEHICLE_CORPSE || es->lerp.u.anonymous.data[1] == 1)
        return true;
    return es->solid != SOLID_BRUSH_MODEL_MARKER && es->eType != ET_ACTOR && es->eType != ET_PLAYER;
}
