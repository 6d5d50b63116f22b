#include "glass/glass_shard_physics.h"

#include <algorithm>
#include <cmath>

#include "universal/assertive.h"

GlassLifeSettings g_glassLifeSettings;

namespace {

float RandomRange(float lo, float hi) { return lo + GlassShard_Random() * (hi - lo); }
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float a[3], const float b[3], float out[3])
{
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Rodrigues rotation of v about the unit axis k by angle.
void RotateAbout(float v[3], const float k[3], float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    float kxv[3];
    Cross(k, v, kxv);
    const float kd = Dot(k, v) * (1.0f - c);
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * c + kxv[i] * s + k[i] * kd;
}

} // namespace

float GlassShard_Mass(float thickness, float area)
{
    const float x = std::fabs(thickness) * area;
    if (x < 100.0f)
        return 0.001f;
    if (x > 1000.0f)
        return 0.01f;
    return 0.001f + (x - 100.0f) * 0.0011111111f * 0.009f;
}

bool GlassShard_LimitImpulse(const float impulse[3], float out[3])
{
    const float len = std::sqrt(Dot(impulse, impulse));
    if (len == 0.0f)
        return false;
    const float scale = len > float(GLASS_MAX_IMPULSE) ? float(GLASS_MAX_IMPULSE) / len : 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = impulse[i] * scale;
    return true;
}

void GlassShard_DropVelocity(const float shardPos[3], const float hitPos[3], const float hitDir[3], float paneSize,
                             float out[3])
{
    const GlassLifeSettings &s = g_glassLifeSettings;
    float r[3] = {shardPos[0] - hitPos[0], shardPos[1] - hitPos[1], shardPos[2] - hitPos[2]};
    const float dist = std::sqrt(Dot(r, r));
    for (int i = 0; i < 3 && dist > 0.0f; ++i)
        r[i] /= dist;
    const float l = Dot(hitDir, hitDir);
    if (l == 0.0f) {
        for (int i = 0; i < 3; ++i)
            out[i] = RandomRange(-s.extraLinVelocity, s.extraLinVelocity);
    } else if (l > 1.01f) {
        const float k = std::clamp((std::sqrt(l) - 1.0f) * 2.0f, 0.2f, 1.0f) * s.linVelMultiplier;
        for (int i = 0; i < 3; ++i)
            out[i] = r[i] * k;
    } else {
        ASSERT(paneSize > 0.0f);
        const float k = 1.0f - std::clamp(dist * s.forceAttenuation / paneSize, 0.25f, 1.0f);
        for (int i = 0; i < 3; ++i)
            out[i] = (r[i] * s.forceOriginMult + hitDir[i]) * k * s.linVelMultiplier;
    }
}

void GlassShard_DropSpin(float out[3])
{
    const float a = g_glassLifeSettings.extraAngVelocity;
    for (int i = 0; i < 3; ++i)
        out[i] = RandomRange(-a, a);
}

bool GlassShard_DelayedDropTick(GlassShard *shard, float dt)
{
    shard->life -= dt;
    if (shard->life >= 0.0f)
        return false;
    shard->delayedDrop = false;
    return true;
}

void GlassPhysics::Init(const float shardAxis[3][3], const float boundsMin[3], const float boundsMax[3], float mass)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            axis[i][j] = shardAxis[i][j];
        centerOfMass[i] = (boundsMin[i] + boundsMax[i]) * 0.5f;
        linVel[i] = angVel[i] = force[i] = torque[i] = 0.0f;
    }
    // A solid box: I = m (b^2 + c^2) / 12 about each axis.
    float ext[3];
    for (int i = 0; i < 3; ++i)
        ext[i] = boundsMax[i] - boundsMin[i];
    for (int i = 0; i < 3; ++i) {
        const float b = ext[(i + 1) % 3], c = ext[(i + 2) % 3];
        const float inertia = mass * (b * b + c * c) / 12.0f;
        invInertia[i] = inertia > 0.0f ? 1.0f / inertia : 0.0f;
    }
    invMass = 1.0f / mass;
}

void GlassPhysics::AddForce(const float position[3], const float f[3])
{
    ASSERT(Dot(f, f) < 100000.0f * 100000.0f);
    const float arm[3] = {position[0] - centerOfMass[0], position[1] - centerOfMass[1], position[2] - centerOfMass[2]};
    float t[3];
    Cross(arm, f, t);
    for (int i = 0; i < 3; ++i) {
        force[i] += f[i];
        torque[i] += t[i];
    }
}

void GlassPhysics::Step(float dt)
{
    const GlassLifeSettings &s = g_glassLifeSettings;
    ASSERT(dt > 0.0f);
    // World inverse inertia times torque: into the local frame, scale, back out.
    float local[3], angAcc[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        local[i] = Dot(axis[i], torque) / dt * invInertia[i];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            angAcc[j] += axis[i][j] * local[i];
        linVel[i] += (force[i] / dt * invMass + s.gravityDir[i] * s.gravity) * dt;
    }
    for (int i = 0; i < 3; ++i)
        angVel[i] += angAcc[i] * dt;
    const float w2 = Dot(angVel, angVel);
    if (w2 > 256.0f) {
        const float scale = 16.0f / std::sqrt(w2);
        for (float &w : angVel)
            w *= scale;
    }
    const float linDamp = 1.0f - std::min(s.dragLinear * dt, 0.9f);
    const float angDamp = 1.0f - std::min(s.dragAngular * dt, 0.9f);
    for (int i = 0; i < 3; ++i) {
        linVel[i] *= linDamp;
        angVel[i] *= angDamp;
        centerOfMass[i] += linVel[i] * dt;
        force[i] = torque[i] = 0.0f;
    }
    const float w = std::sqrt(Dot(angVel, angVel));
    if (w > 0.0f) {
        const float k[3] = {angVel[0] / w, angVel[1] / w, angVel[2] / w};
        for (float *a : axis)
            RotateAbout(a, k, w * dt);
    }
}
