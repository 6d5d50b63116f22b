/*
 * Keeps a copy of the world's primary lights for each local client and lets light entities change
 * it. A copy is taken from comWorld when a light is first asked for, and again once the world's
 * light array changes. Each frame CG_PrimaryLight blends colour and cone between the two snapshot
 * states, while direction and position come from trajectories at the current time. The world's
 * light is never written: it stays the reference that rotation and translation limits are measured
 * from.
 */
#include "cgame/cg_ents_lights.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"

namespace {

constexpr int kChannelCgame = 20;

struct LightCopies {
    // The light array the copies came from, compared by address only to notice a change of world.
    const ComPrimaryLight *world;
    bool taken[CG_MAX_DYNAMIC_PRIMARY_LIGHTS];
    CgDynamicPrimaryLight lights[CG_MAX_DYNAMIC_PRIMARY_LIGHTS];
};
LightCopies s_copies[MAX_LOCAL_CLIENTS];

void TakeFromWorld(const ComPrimaryLight &ref, CgDynamicPrimaryLight *light)
{
    *light = CgDynamicPrimaryLight{};
    Vec3Copy(ref.vecC, light->color);
    Vec3Copy(ref.vecC, light->colorWithAlpha);
    light->colorWithAlpha[3] = 1.0f;
    Vec3Copy(ref.vecA, light->dir);
    Vec3Copy(ref.vecB, light->origin);
    light->radius = ref.radius;
    light->cosHalfFovOuter = ref.coneCosOuter;
    light->cosHalfFovInner = ref.coneCosInner;
    light->exponent = ref.exponent;
    // Built from dir, so it follows the copy of the direction.
    Mat4x4FromAxisAngle(light->dir, light->rotationAngle, light->orientation);
}

// Reinterprets the bits, so 0x3F800000 reads as 1.0. Word 0 packs three colour bytes and the
// exponent; words 1 to 4 are the colour scale, radius, outer cosine and inner cosine.
float Word(const LerpEntityStateTypeUnion &u, int word)
{
    return std::bit_cast<float>(u.anonymous.data[word]);
}

// With word 0 at 0x0A804020 and word 1 at 2.0, channel 2 is 0x80: 128 / 255 * 2.0, about 1.004.
// Colours may exceed 1.
float ChannelColor(const LerpEntityStateTypeUnion &u, int channel)
{
    const uint32_t bytes = static_cast<uint32_t>(u.anonymous.data[0]);
    return static_cast<float>((bytes >> (8 * channel)) & 0xFF) * (1.0f / 255.0f) * Word(u, 1);
}

// The top byte of word 0: 0x0A804020 gives 10.
int Exponent(const LerpEntityStateTypeUnion &u)
{
    return static_cast<int>((static_cast<uint32_t>(u.anonymous.data[0]) >> 24) & 0xFF);
}

void UpdateDirection(CgDynamicPrimaryLight *light, const ComPrimaryLight &ref, const centity_t *cent, int time)
{
    // rotationLimit is a cosine, so -1 allows every direction and needs no clamp. A rejected aim
    // is not clamped either.
    if (CG_AimPrimaryLight(light, cent->nextState.lerp.apos, time) && ref.rotationLimit > -1.0f)
        CG_ClampPrimaryLightDir(light, &ref);
}

void UpdatePosition(CgDynamicPrimaryLight *light, const ComPrimaryLight &ref, const centity_t *cent, int time)
{
    vec3_t origin, offset;
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, time, origin);
    // A position that is not finite leaves the light where it last was.
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        return;
    Vec3Sub(origin, ref.vecB, offset);
    // Keeps the light within a sphere round its reference: with limit 10, an offset of (30, 40, 0)
    // has length 50 and shrinks to (6, 8, 0). The caller passes only positive limits, so distance
    // is not zero in the division.
    const float distance = Vec3Length(offset);
    if (distance > ref.translationLimit)
        Vec3Mad(ref.vecB, ref.translationLimit / distance, offset, origin);
    Vec3Copy(origin, light->origin);
}

// The snapshot's cone; false (and nothing changed) when it is no cone the renderer can take.
bool UpdateCone(CgDynamicPrimaryLight *light, const centity_t *cent, float frac)
{
    const LerpEntityStateTypeUnion &prev = cent->prevState.u;
    const LerpEntityStateTypeUnion &next = cent->nextState.lerp.u;
    const float f = std::clamp(frac, 0.0f, 1.0f);
    const float radius = Word(prev, 2) + (Word(next, 2) - Word(prev, 2)) * f;
    const float outer = Word(prev, 3) + (Word(next, 3) - Word(prev, 3)) * f;
    const float inner = Word(prev, 4) + (Word(next, 4) - Word(prev, 4)) * f;
    // A wider angle has a smaller cosine, hence outer below inner. NaN fails these comparisons
    // too.
    if (!std::isfinite(radius) || !(outer > 0.0f && outer < inner && inner <= 1.0f))
        return false;
    light->radius = radius;
    light->cosHalfFovOuter = outer;
    light->cosHalfFovInner = inner;
    // The cast drops the fraction towards zero: 10 to 5 at 0.5 is 10 - 2 = 8.
    light->exponent = Exponent(prev) + static_cast<int>(static_cast<float>(Exponent(next) - Exponent(prev)) * f);
    return true;
}

} // namespace

// The pointer leads into static storage, so changes made through it last until the copy is taken
// again.
CgDynamicPrimaryLight *CG_GetDynamicPrimaryLight(int localClientNum, int index)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !comWorld.primaryLights || index < 0 ||
        index >= static_cast<int>(std::min<uint32_t>(comWorld.primaryLightCount, CG_MAX_DYNAMIC_PRIMARY_LIGHTS)))
        return nullptr;
    LightCopies &copies = s_copies[localClientNum];
    if (copies.world != comWorld.primaryLights) {
        // Clearing the marks is enough; each light is refilled when next asked for.
        std::memset(copies.taken, 0, sizeof(copies.taken));
        copies.world = comWorld.primaryLights;
    }
    if (!copies.taken[index]) {
        TakeFromWorld(comWorld.primaryLights[index], &copies.lights[index]);
        copies.taken[index] = true;
    }
    return &copies.lights[index];
}

void CG_ResetDynamicPrimaryLights()
{
    for (LightCopies &copies : s_copies) {
        // A null world forces a fresh start even if the light array keeps its address.
        copies.world = nullptr;
        std::memset(copies.taken, 0, sizeof(copies.taken));
    }
}

// Turns dir back to the edge of the allowed cone, in the plane it shares with the reference; both
// must be unit vectors. With vecA (1, 0, 0), dir (0, 1, 0) and limit 0.6, h is 0 and s is 0.8,
// giving (0.6, 0.8, 0).
void CG_ClampPrimaryLightDir(CgDynamicPrimaryLight *light, const ComPrimaryLight *refLight)
{
    const float limit = refLight->rotationLimit;
    const float h = Vec3Dot(light->dir, refLight->vecA);
    if (h >= limit)
        return;
    // Straight opposite the reference every way round is as far: keep the reference.
    if (h * h >= 1.0f) {
        // This exit also keeps the division below from reaching zero.
        Vec3Copy(refLight->vecA, light->dir);
        return;
    }
    const float s = std::sqrt((1.0f - limit * limit) / (1.0f - h * h));
    for (int i = 0; i < 3; ++i)
        light->dir[i] = refLight->vecA[i] * limit + (light->dir[i] - refLight->vecA[i] * h) * s;
}

bool CG_AimPrimaryLight(CgDynamicPrimaryLight *light, const trajectory_t &apos, int time)
{
    vec3_t angles, forward;
    BG_EvaluateTrajectoryFast(&apos, time, angles);
    AnglesToVectors(angles, forward, nullptr, nullptr);
    if (!std::isfinite(forward[0]) || !std::isfinite(forward[1]) || !std::isfinite(forward[2]))
        return false;
    // dir points against the aim: zero angles face (1, 0, 0) and give (-1, 0, 0).
    Vec3Scale(forward, -1.0f, light->dir);
    Mat4x4FromAxisAngle(light->dir, light->rotationAngle, light->orientation);
    return true;
}

void CG_PrimaryLight(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The light index comes from the snapshot: one the world does not have is skipped.
    const int index = cent->nextState.index;
    CgDynamicPrimaryLight *light = index ? CG_GetDynamicPrimaryLight(localClientNum, index) : nullptr;
    if (!light) {
        // The flag limits the message to one per entity while it stays set, instead of one each
        // frame.
        if (!(cent->renderFlags & CENT_RENDER_LIGHT_REFUSED)) {
            cent->renderFlags |= CENT_RENDER_LIGHT_REFUSED;
            Com_Printf(kChannelCgame, "Primary light entity %i names light %i, which the world lacks\n",
                       cent->nextState.number, index);
        }
        return;
    }
    const ComPrimaryLight &ref = comWorld.primaryLights[index];
    const float frac = cgameGlob->frameInterpolation;
    for (int c = 0; c < 3; ++c) {
        const float prev = ChannelColor(cent->prevState.u, c);
        const float next = ChannelColor(cent->nextState.lerp.u, c);
        light->color[c] = prev + (next - prev) * frac;
        light->colorWithAlpha[c] = light->color[c];
    }
    light->colorWithAlpha[3] = 1.0f;
    // A limit of 1 is a cosine that allows no turn, so such a light keeps its direction.
    if (ref.rotationLimit < 1.0f)
        UpdateDirection(light, ref, cent, cgameGlob->time);
    if (ref.translationLimit > 0.0f)
        UpdatePosition(light, ref, cent, cgameGlob->time);
    // The result is ignored on purpose: a refused cone leaves the last accepted values in place.
    UpdateCone(light, cent, frac);
}
