/*
 * Simulates the global wind and passes it to the renderer and the effects system. State lives in
 * bg_wind: a set of slots with a jittered wind vector, an oscillation and a springy gust force,
 * plus grass gusts that drift past the view. CG_UpdateWind drives it all: it reseeds when the
 * global vector changes, steps the slots, moves the gusts, draws the debug view and then hands
 * over the direction and tree bend. The dvars have to be registered before anything else here
 * runs, and times are in milliseconds.
 */
#include "bgame/bg_wind.h"

#include <cmath>

#include "EffectsCore/fx_placement.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "game/g_debug_draw.h"
#include "gfx_d3d/r_wind.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

BgWind bg_wind;

namespace {

constexpr uint32_t kWindFlags = 0x1000;
// A fixed seed, so a reseed draws the same jitter again rather than a new pattern.
constexpr uint32_t kWindSeed = 32767;
constexpr int kRetargetInterval = 30000;

const dvar_t *enable_global_wind;
const dvar_t *enable_grass_wind;
const dvar_t *wind_global_vector;
const dvar_t *wind_global_low_altitude;
const dvar_t *wind_global_hi_altitude;
const dvar_t *wind_global_low_strength_percent;
const dvar_t *wind_leaf_scale;
const dvar_t *wind_grass_gustinterval;
const dvar_t *wind_grass_scale;
const dvar_t *wind_grass_tension;
const dvar_t *wind_grass_gust_speed;
const dvar_t *wind_grass_gust_radius;
const dvar_t *wind_grass_gust_strength;
const dvar_t *wind_grass_gust_distance;
const dvar_t *wind_debug_display;
const dvar_t *tree_bend;
const dvar_t *tree_random;
const dvar_t *tree_frequency;

// Centres a random draw on zero: 16383 gives 0 and 32767 gives 16384 / 32767, about 0.5. Results
// can be negative, which gives slots opposite swing directions.
float WindDraw()
{
    return static_cast<float>(I_rand() - 16383) / 32767.0f;
}

// The gust length of the interval; an interval below 2 has no random part (no modulo by 0).
int WindGustLength(float interval)
{
    // An interval of 250 gives half = 125 and a length from 125 to 249. An interval of 1 gives
    // length 0, so WindUpdateSlot starts a new gust on each call.
    const int half = static_cast<int>(interval / 2.0f);
    return half > 0 ? half + I_rand() % half : half;
}

// Reads bg_wind.jitter, so BG_SeedWind must fill that first. The gust force and its accumulator
// are not touched here; the caller clears them.
void WindSeedSlot(int n, int time, const vec3_t global, float leafScale, float interval)
{
    WindSlot &slot = bg_wind.slots[n];
    slot.nextRetargetTime = time - kRetargetInterval + 1875 * n;
    // Backdates the gusts by different amounts so that they do not all start together. With an
    // interval of 250 the step is 15 (15.6 cut down), so slot 0 started 240 ms ago and slot 15
    // started 15 ms ago.
    slot.gustStartTime = time - static_cast<int>(interval / 16.0f) * (16 - n);
    slot.gustLength = WindGustLength(interval);
    for (int i = 0; i < 3; ++i)
        slot.windVector[i] = (1.0f + bg_wind.jitter[(n + i) % WIND_JITTER_COUNT]) * global[i];
    // A leaf scale of 0 gives no oscillation.
    const float k = leafScale != 0.0f ? 1.0f / (leafScale * leafScale) : 0.0f;
    // Squared wind length over squared leaf scale, so doubling the wind makes the swing four times
    // as strong. A vector of length 100 with a scale of 176 gives 10000 / 30976, about 0.32, and
    // amplitudes up to about 0.16 either way.
    const float energy = (slot.windVector[0] * slot.windVector[0] + slot.windVector[1] * slot.windVector[1] +
                          slot.windVector[2] * slot.windVector[2]) *
                         k;
    for (float &amplitude : slot.oscillationAmplitude)
        amplitude = energy * WindDraw();
    for (float &frequency : slot.oscillationFrequency)
        frequency = energy * static_cast<float>(M_PI) * WindDraw();
}

void WindUpdateSlot(int n, int time, const vec3_t global)
{
    WindSlot &slot = bg_wind.slots[n];
    if (time >= slot.nextRetargetTime) {
        slot.nextRetargetTime = time + kRetargetInterval;
        for (int i = 0; i < 3; ++i)
            slot.windVector[i] = global[i] + global[i] * bg_wind.jitter[(n + i) % WIND_JITTER_COUNT];
    }
    // The end time is start plus length, and the new gust reads the interval dvar again, so a
    // changed interval takes effect here without a reseed.
    if (time >= slot.gustStartTime + slot.gustLength) {
        slot.gustStartTime = time;
        slot.gustLength = WindGustLength(Dvar_GetFloat(wind_grass_gustinterval));
        const float q = slot.windVector[0] * slot.windVector[0] + slot.windVector[1] * slot.windVector[1] +
                        slot.windVector[2] * slot.windVector[2];
        const float u = RandomFloat();
        // For u from 0 to 1 the argument stays at 1 or above, so the logarithm is not negative,
        // and still air gives log(1) = 0. With q = 10000, u = 0.5 and a scale of 10000 the force
        // is log(5001) / 10000, about 0.00085. The scale dvar is registered with a minimum of 1,
        // which keeps the divisor off zero.
        slot.gustForce = std::log(q - u * q + 1.0f) / Dvar_GetFloat(wind_grass_scale);
    }
    // A spring step, in this order: the force adds to the displacement, then the displacement
    // pulls the force back. From force 1 and tension 0.001 the pair becomes 1 and 0.999, then
    // 1.999 and 0.997. The step uses no elapsed time, so its pace follows the number of updates. A
    // new gust replaces the force but keeps the displacement.
    slot.accumulatedForce += slot.gustForce;
    slot.gustForce -= Dvar_GetFloat(wind_grass_tension) * slot.accumulatedForce;
}

void WindHandSlotToRenderer(int n, int time)
{
    const WindSlot &slot = bg_wind.slots[n];
    vec3_t oscillation;
    for (int i = 0; i < 3; ++i) {
        // Wrapping the phase to one turn leaves the sine unchanged and keeps its argument small as
        // time grows. At 10000 ms a frequency of 0.5 gives a phase of 5 radians.
        const float phase = std::fmod(static_cast<float>(time) / 1000.0f * slot.oscillationFrequency[i],
                                      2.0f * static_cast<float>(M_PI));
        oscillation[i] = std::sin(phase) * slot.oscillationAmplitude[i];
    }
    R_SetWindRustleAngle(n, oscillation);
    R_SetWindSpringAngle(n, slot.gustForce);
}

constexpr int kGustLifeMin = 5000;
constexpr int kGustLifeMax = 10000;
constexpr float kDebugPointAhead = 100.0f;
constexpr float kDebugLineReach = 10000.0f;
constexpr float kGustTraceTop = 1000.0f;
constexpr int kGustTraceContents = 1;

// A gust reborn upwind of the view: it crosses the view over its life, somewhere to the side.
void WindRespawnGrassGust(int g, int time, const vec3_t global, const vec3_t viewOrigin)
{
    WindGrassGust &gust = bg_wind.grassGusts[g];
    const float speed = Dvar_GetFloat(wind_grass_gust_speed);
    gust.velocity[0] = (global[0] + bg_wind.jitter[g % WIND_JITTER_COUNT] * global[0]) * speed;
    gust.velocity[1] = (global[1] + bg_wind.jitter[(g + 1) % WIND_JITTER_COUNT] * global[1]) * speed;
    gust.strength = RandomFloatRange(0.1f, 1.0f);
    gust.birthTime = time;
    gust.life = RandomIntRange(kGustLifeMin, kGustLifeMax);
    // Half the life in seconds, so the gust is level with the birth-time view origin halfway
    // through. A life of 8000 gives 4, and at 100 units per second the gust starts 400 units
    // upwind and ends 400 downwind.
    const float back = static_cast<float>(gust.life) / 2000.0f;
    gust.position[0] = viewOrigin[0] - gust.velocity[0] * back;
    gust.position[1] = viewOrigin[1] - gust.velocity[1] * back;
    const float distance = Dvar_GetFloat(wind_grass_gust_distance);
    const float side = RandomFloatRange(-distance, distance);
    const float length = std::sqrt(gust.velocity[0] * gust.velocity[0] + gust.velocity[1] * gust.velocity[1]);
    // (-y, x) over the length is the unit vector across the wind: velocity (3, 4) gives (-0.8,
    // 0.6). Without horizontal wind there is no such direction, and the division is skipped,
    // leaving the gust at the view origin.
    if (length > 0.0f) {
        gust.position[0] += -gust.velocity[1] / length * side;
        gust.position[1] += gust.velocity[0] / length * side;
    }
}

void WindUpdateGrassGusts(int time, const vec3_t global)
{
    const CgameGlobals *cgameGlob = CL_LocalClient_IsActive(0) ? CG_GetLocalClientGlobals(0) : nullptr;
    if (!Dvar_GetBool(enable_grass_wind) || !cgameGlob)
        return;
    // Relies on lastUpdateTime still holding the previous update's time, which is why
    // CG_UpdateWind stores the new one after this call.
    const float seconds = static_cast<float>(time - bg_wind.lastUpdateTime) / 1000.0f;
    for (int g = 0; g < WIND_GRASS_GUST_COUNT; ++g) {
        WindGrassGust &gust = bg_wind.grassGusts[g];
        // A gust with birth time and life both 0 counts as expired once time is above 0, so unset
        // entries are placed by the first update. A gust reborn here is not moved until the next
        // call.
        if (gust.birthTime + gust.life < time) {
            WindRespawnGrassGust(g, time, global, cgameGlob->refdef.vieworg);
        } else {
            gust.position[0] += gust.velocity[0] * seconds;
            gust.position[1] += gust.velocity[1] * seconds;
        }
    }
}

} // namespace

void CG_DrawWindDebug()
{
    if (!Dvar_GetBool(wind_debug_display)) {
        // Forgetting the point here lets the display be moved: switch the dvar off for one call
        // and on again, and a new point is taken ahead of the view. While it stays on, the drawing
        // keeps its place as the view moves.
        bg_wind.debugPointTaken = false;
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    if (!bg_wind.debugPointTaken) {
        if (!cgameGlob)
            return;
        Vec3Mad(cgameGlob->refdef.vieworg, kDebugPointAhead, cgameGlob->refdef.viewaxis[0], bg_wind.debugPoint);
        bg_wind.debugPointTaken = true;
    }
    static const float grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    static const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    const float *p = bg_wind.debugPoint;
    vec3_t global;
    Dvar_GetVec3(wind_global_vector, global);
    const vec3_t top = {p[0], p[1], kDebugLineReach};
    const vec3_t bottom = {p[0], p[1], -kDebugLineReach};
    const vec3_t low = {p[0], p[1], Dvar_GetFloat(wind_global_low_altitude)};
    const vec3_t high = {p[0], p[1], Dvar_GetFloat(wind_global_hi_altitude)};
    vec3_t lowEnd, highEnd;
    // The low-level strength acts as a plain factor: 1.0 draws the full global vector and 0.5 half
    // of it. With the default altitudes of 0 and factor 1 the low and high lines coincide.
    Vec3Mad(low, Dvar_GetFloat(wind_global_low_strength_percent), global, lowEnd);
    Vec3Add(high, global, highEnd);
    CG_DebugLine(top, bottom, grey, 0, 0);
    CG_DebugLine(lowEnd, highEnd, grey, 0, 0);
    CG_DebugLine(low, lowEnd, magenta, 0, 0);
    CG_DebugLine(high, highEnd, magenta, 0, 0);
    const float radius = Dvar_GetFloat(wind_grass_gust_radius);
    for (const WindGrassGust &gust : bg_wind.grassGusts) {
        const vec3_t start = {gust.position[0], gust.position[1], kGustTraceTop};
        const vec3_t end = {gust.position[0], gust.position[1], 0.0f};
        vec3_t ground;
        Vec3Copy(end, ground);
        // Starts at 1 so that a skipped trace puts the ground at 1000 + (0 - 1000) * 1 = 0; a hit
        // at fraction 0.25 gives a height of 750.
        float fraction = 1.0f;
        // Before the map's collision is loaded the ground is the trace's end.
        if (cm.numNodes)
            CM_PointTraceToEndPos(start, end, kGustTraceContents, 0, ground, &fraction, nullptr);
        ground[2] = start[2] + (end[2] - start[2]) * fraction;
        CG_DebugStar(ground, magenta, 0);
        G_DebugCircle(ground, radius, magenta, 0, true, 0);
    }
}

// The dvar pointers are null until this has run, and the other functions read their settings
// through them. The minimums matter to the maths: gust interval and grass scale cannot go below 1,
// while the leaf scale may be 0, which WindSeedSlot handles.
void BG_RegisterWindDvars()
{
    enable_global_wind = Dvar_RegisterBool("enable_global_wind", false, kWindFlags, "enable wind effect");
    enable_grass_wind = Dvar_RegisterBool("enable_grass_wind", false, kWindFlags, "enable grass wind effect");
    wind_global_vector = Dvar_RegisterVec3("wind_global_vector", 1.0f, 0.0f, 0.0f, -1000.0f, 1000.0f, kWindFlags, "global wind force in units/sec. This is also the hi-level wind");
    wind_global_low_altitude = Dvar_RegisterFloat("wind_global_low_altitude", 0.0f, -100000.0f, 100000.0f, kWindFlags, "altitude of global low-level wind");
    wind_global_hi_altitude = Dvar_RegisterFloat("wind_global_hi_altitude", 0.0f, -100000.0f, 100000.0f, kWindFlags, "altitude of global hi-level wind");
    wind_global_low_strength_percent = Dvar_RegisterFloat("wind_global_low_strength_percent", 1.0f, -20.0f, 20.0f, kWindFlags, "strength of global low-level wind, expressed as a percentage of wind_global_vector");
    wind_leaf_scale = Dvar_RegisterFloat("wind_leaf_scale", 176.0f, 0.0f, 50000.0f, kWindFlags, "global wind grass tension (stiffness)");
    wind_grass_gustinterval = Dvar_RegisterFloat("wind_grass_gustinterval", 250.0f, 1.0f, 50000.0f, kWindFlags, "global wind force gust interval");
    wind_grass_scale = Dvar_RegisterFloat("wind_grass_scale", 10000.0f, 1.0f, 50000.0f, kWindFlags, "global wind force scaler");
    wind_grass_tension = Dvar_RegisterFloat("wind_grass_tension", 0.001f, 0.0f, 1.0f, kWindFlags, "global wind grass tension (stiffness)");
    wind_grass_gust_speed = Dvar_RegisterFloat("wind_grass_gust_speed", 1.0f, 0.0f, 10000.0f, kWindFlags, "speed multiplier for gusts");
    wind_grass_gust_radius = Dvar_RegisterFloat("wind_grass_gust_radius", 400.0f, 0.0f, 10000.0f, kWindFlags, "size of global wind gust effector");
    wind_grass_gust_strength = Dvar_RegisterFloat("wind_grass_gust_strength", 0.5f, 0.0f, 1.0f, kWindFlags, "percentage to bump the wind in a gust");
    wind_grass_gust_distance = Dvar_RegisterFloat("wind_grass_gust_distance", 2000.0f, 0.0f, 100000.0f, kWindFlags, "max distance at which to place gusts");
    wind_debug_display = Dvar_RegisterBool("wind_debug_display", false, 0x1080, "shows wind debug display");
    tree_bend = Dvar_RegisterFloat("tree_bend", 1.0f, 0.0f, 5.0f, kWindFlags, "bend amount of tree trunk");
    tree_random = Dvar_RegisterFloat("tree_random", 0.1f, 0.0f, 5.0f, kWindFlags, "random addition to bend amount of tree trunk");
    tree_frequency = Dvar_RegisterFloat("tree_frequency", 2.0f, 0.0f, 20.0f, kWindFlags, "frequency of tree bend oscillation");
}

// Copies the slot's jittered vector, without gust or oscillation. While the global wind is
// disabled the slots are not updated, so the last vector is still returned.
void BG_GetWind(int slot, vec3_t out)
{
    ASSERT(slot >= 0 && slot < WIND_SLOT_COUNT);
    Vec3Copy(bg_wind.slots[slot].windVector, out);
}

// Draws come in a fixed order after seeding, jitter first because the slots use it; an added draw
// would change the values after it for the same seed. Jitter reaches about 0.05 either way, so
// slot vectors stay within some 5 percent of the global one.
void BG_SeedWind(uint32_t seed, int time)
{
    I_srand(seed);
    for (float &jitter : bg_wind.jitter)
        jitter = static_cast<float>(I_rand() - 16383) * 0.1f / 32767.0f;
    vec3_t global;
    Dvar_GetVec3(wind_global_vector, global);
    const float leafScale = Dvar_GetFloat(wind_leaf_scale);
    const float interval = Dvar_GetFloat(wind_grass_gustinterval);
    for (int n = 0; n < WIND_SLOT_COUNT; ++n)
        WindSeedSlot(n, time, global, leafScale, interval);
    for (WindSlot &slot : bg_wind.slots) {
        // Without this the spring displacement built up under the previous wind would carry over
        // into the new one.
        slot.gustForce = 0.0f;
        slot.accumulatedForce = 0.0f;
    }
}

void CG_UpdateWind(int time)
{
    if (!Dvar_GetBool(enable_global_wind) || (cl_paused && Dvar_GetInt(cl_paused))) {
        // The clock is kept current while nothing moves. Otherwise the first update after a
        // 60-second pause would push a gust of 100 units per second 6000 units at once.
        bg_wind.lastUpdateTime = time;
        return;
    }
    vec3_t global;
    Dvar_GetVec3(wind_global_vector, global);
    // An exact comparison, so any change to the vector reseeds all slots. A changed leaf scale
    // alone does not, and waits for the next reseed.
    if (global[0] != bg_wind.lastGlobalVector[0] || global[1] != bg_wind.lastGlobalVector[1] ||
        global[2] != bg_wind.lastGlobalVector[2]) {
        Vec3Copy(global, bg_wind.lastGlobalVector);
        BG_SeedWind(kWindSeed, time);
    }
    for (int n = 0; n < WIND_SLOT_COUNT; ++n) {
        WindUpdateSlot(n, time, global);
        WindHandSlotToRenderer(n, time);
    }
    WindUpdateGrassGusts(time, global);
    CG_DrawWindDebug();
    // With the defaults 1.0, 0.1 and 2.0 the bend swings between 0.9 and 1.1, once in about 3.14
    // seconds.
    const float bend = Dvar_GetFloat(tree_bend) +
                       Dvar_GetFloat(tree_random) * std::sin(Dvar_GetFloat(tree_frequency) * time * 0.001f);
    R_SetWindDirection(global, bend);
    FX_SetWindParams(global, Dvar_GetFloat(wind_global_low_altitude), Dvar_GetFloat(wind_global_hi_altitude),
                     Dvar_GetFloat(wind_global_low_strength_percent));
    bg_wind.lastUpdateTime = time;
}
