#pragma once
// AI events: stimuli raised where something audible or threatening happens, broadcast once to
// the actors of the addressed teams within the event's radius, each of which updates what it
// knows of the originator, and to the registered script listener entities as notifies.
#include <cstdint>

#include "game/actor.h"

struct dvar_t;

enum ai_event_t : int32_t {
    AI_EV_BAD = 0,
    AI_EV_FIRST_POINT_EVENT = 1,
    AI_EV_FOOTSTEP = 2,
    AI_EV_FOOTSTEP_LITE = 3,
    AI_EV_NEW_ENEMY = 4,
    AI_EV_PAIN = 5,
    AI_EV_REACT = 6,
    AI_EV_DEATH = 7,
    AI_EV_EXPLOSION = 8,
    AI_EV_GRENADE_PING = 9,
    AI_EV_PROJECTILE_PING = 10,
    AI_EV_GUNSHOT = 11,
    AI_EV_SILENCED_SHOT = 12,
    AI_EV_LAST_POINT_EVENT = 13,
    AI_EV_FIRST_LINE_EVENT = 14,
    AI_EV_BULLET = 15,
    AI_EV_BULLET_2 = 16,
    AI_EV_BULLET_REACT = 17,
    AI_EV_PROJECTILE_IMPACT = 18,
    AI_EV_LAST_LINE_EVENT = 19,
    AI_EV_FIRST_ARC_EVENT = 20,
    AI_EV_BADPLACE_ARC = 21,
    AI_EV_BADPLACE_LIMITED_ARC = 22,
    AI_EV_REALLY_BADPLACE_ARC = 23,
    AI_EV_LAST_ARC_EVENT = 24,
    AI_EV_FIRST_VOLUME_EVENT = 25,
    AI_EV_BADPLACE_VOLUME = 26,
    AI_EV_LAST_VOLUME_EVENT = 27,
    AI_EV_COUNT = 28,
};

enum : int {
    MAX_AI_EV_LISTENERS = 32,
    AI_EV_ALL_TEAMS = -1,
};

struct ai_event_info_t {
    const char *name;
    const dvar_t *const *radius; // the dvar of the default radius
    float verticalTolerance;     // line events
};

struct ai_event_listener_t {
    int32_t entnum; // ENTITYNUM_NONE: free
    uint32_t eventMask;
};

struct ai_event_listeners_t {
    int32_t count;
    ai_event_listener_t entries[MAX_AI_EV_LISTENERS];
};

extern const ai_event_info_t g_ai_event_info[AI_EV_COUNT];
extern ai_event_listeners_t g_AIEVlisteners;

void Actor_RegisterEventStatics();
float Actor_EventDefaultRadiusSqrd(int eventType);
// Radius squared 0: the type's default. Team flags 0: the originator's enemy teams.
void Actor_BroadcastPointEvent(game_entity_t *originator, int eventType, int teamFlags, const float *point,
                               float radiusSqrd);
void Actor_BroadcastLineEvent(game_entity_t *originator, int eventType, int teamFlags, const float *start,
                              const float *end, float radiusSqrd);
// To the sentient's own team from its entity's origin.
void Actor_BroadcastTeamEvent(sentient_t *sentient, int eventType);
void Actor_ReceivePointEvent(actor_t *self, game_entity_t *originator, int eventType, const float *point,
                             float distSqrd, float radiusSqrd);
void Actor_ReceiveLineEvent(actor_t *self, game_entity_t *originator, int eventType, const float *start,
                            const float *end, const float *closest, float distSqrd, float radiusSqrd);
void Actor_SetThreatTime(actor_t *self, const sentient_t *other);
bool Sentient_IsEnemy(const sentient_t *self, const sentient_t *other);
// The events of one segment of a shot: the shot's sound at the muzzle on its first segment, then
// the bullet's line from 200 units behind the segment's start.
void Actor_BulletEvents(game_entity_t *shooter, const float *start, const float *end, bool firstSegment,
                        bool silenced);

// The listener registry.
void AIEV_RemoveListener(int entnum);
int AIEV_FirstListener(int eventType, int teamFlags);
int AIEV_NextListener(int index, int eventType, int teamFlags);
game_entity_t *AIEV_ListenerEntity(int index);
void AIEV_NotifyListener(int index, game_entity_t *originator, int eventType, const float *point);
