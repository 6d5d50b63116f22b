#pragma once
// Local avoidance: agents steer apart with reciprocal velocity obstacles in the horizontal
// plane. Cooperating agents (bots, vehicles) ask for a velocity; players and other agents moved
// by someone else only report where they are and how fast they go.
#include <cstdint>

#include "game/g_local.h"

enum : int {
    MAX_AVOID_AGENTS = 96,
    AVOID_TEAM_ANY = 510,
    AVOID_FLAG_NOT_COOPERATING = 1,
    AVOID_FLAG_INACTIVE = 2,
};

struct avoid_agent_t {
    vec3_t position;
    float radius;
    float maxSpeed;
    float timeHorizon;
    vec2_t velocity;
    vec2_t preferredVelocity;
    int32_t priority;
    int32_t entnum; // ENTITYNUM_NONE while the slot is free
    int32_t flags;
};

extern avoid_agent_t g_avoids[MAX_AVOID_AGENTS];
extern int g_avoidCount;
// Cooperating agents also keep off the static world's brushes and meshes; off unless set.
extern bool g_avoidStaticObstacles;

void Avoid_Init();
// The new agent's handle; AVOID_HANDLE_NONE when avoidance is off or every slot is taken.
int Avoid_Register(int entnum, const vec3_t position, float radius, float timeHorizon, float maxSpeed,
                   bool notCooperating);
void Avoid_Unregister(int handle);
void Avoid_UpdateAgent(int handle, const vec3_t position, const vec2_t velocity);
// The same for a slot the caller holds: nothing without one (AVOID_HANDLE_NONE).
void Avoid_UpdateSlot(int slot, const vec3_t position, const vec3_t velocity);
void Avoid_SetInactive(int handle);
void Avoid_SetRadius(int handle, float radius);
void Avoid_SetPriority(int handle, int priority);
// Turns the agent's goal towards the velocity that avoids its neighbours and replaces the speed
// by that velocity's length; teamFilter names the only team avoided, AVOID_TEAM_ANY for all.
void Avoid_ComputeVelocity(int handle, const vec3_t position, const vec2_t velocity, vec3_t goal, float *speed,
                           int teamFilter);
// With ai_showDodge on: each visible agent's marker, radius, velocities and entity/priority.
void Avoid_DebugDraw();
