#include "bgame/bg_services_game.h"

#include "universal/q_shared.h"

thread_local bgs_t *bgs;

enum : int {
    EVENT_RING_MASK = 3,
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

void BG_PlayerStateToEntityStateEx(player_state_t *ps, entity_state_t *s, bool snap, bool generateEvents)
{
    s->number = ps->clientNum;
    s->clientNum = static_cast<uint8_t>(ps->clientNum);
    s->groundEntityNum = static_cast<int16_t>(ps->groundEntityNum);
    for (int i = 0; i < 3; ++i)
        s->lerp.pos.trBase[i] = snap ? static_cast<float>(static_cast<int>(ps->origin[i])) : ps->origin[i];
}

bool BG_WeaponHasDualMag(Weapon weapon)
{
    return false;
}

bool BG_WeaponIsDualWield(Weapon weapon)
{
    return false;
}

uint32_t BG_GetClientFieldsHash()
{
    return 0;
}

uint32_t BG_GetClientFieldsHighestVersion()
{
    return 0;
}
