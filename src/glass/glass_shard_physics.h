#pragma once
// Shard life: mass, hit velocities, the wait before a cracked shard drops, and the cheap built-in
// rigid body that moves falling shards when too many real bodies exist.
#include "glass/glass_shard.h"

struct GlassLifeSettings {
    float maxShardLife = 3.0f;
    float timeUntilDropRange[2] = {0.25f, 1.0f};
    float linVelMultiplier = 250.0f;
    float forceOriginMult = 0.5f;
    float forceAttenuation = 1.0f;
    float forceMultiplier = 0.5f;
    float extraLinVelocity = 4.0f;
    float extraAngVelocity = 4.0f;
    bool freezeShards = false;
    // The physics library's settings, copied once per glass frame.
    float gravity = -800.0f;
    float gravityDir[3] = {0.0f, 0.0f, 1.0f};
    float dragLinear = 0.03f;
    float dragAngular = 0.5f;
};
extern GlassLifeSettings g_glassLifeSettings;

struct GlassPhysics {
    float axis[3][3];
    float centerOfMass[3];
    float invInertia[3];
    float linVel[3];
    float angVel[3];
    float force[3];
    float torque[3];
    float invMass;

    void Init(const float axis[3][3], const float boundsMin[3], const float boundsMax[3], float mass);
    void AddForce(const float position[3], const float force[3]);
    void Step(float dt);
};

enum : int { GLASS_MAX_IMPULSE = 500 };

float GlassShard_Mass(float thickness, float area);
// Limits an impulse to the largest a shard takes; false for a zero impulse.
bool GlassShard_LimitImpulse(const float impulse[3], float out[3]);
// The linear velocity a falling shard gets from the hit that broke it loose.
void GlassShard_DropVelocity(const float shardPos[3], const float hitPos[3], const float hitDir[3], float paneSize,
                             float out[3]);
// The random spin of a falling shard.
void GlassShard_DropSpin(float out[3]);
// Counts down a shard waiting on the frame; true when it has to drop now.
bool GlassShard_DelayedDropTick(GlassShard *shard, float dt);
