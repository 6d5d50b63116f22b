// Tracers in the client game: which shots show one, the local entity that flies from the muzzle
// to the impact, the explosive and stopping-power looks, and the beam handed to the effects.
#include <cmath>
#include <cstring>

#include "cgame/cg_ents_general.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_player_queries.h"
#include "EffectsCore/fx_beam.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entity_record.h"
#include "client/cl_debug.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/tracer.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr int kStoppingPowerPerk = 4;
constexpr float kSmokeSpeed = 0.1f;
// Shots of this length or shorter show no tracer, which also keeps the 1 / len in Tracer_Launch
// away from zero.
constexpr float kMinLength = 5.0f;
constexpr int kMaxSegments = 255;
constexpr int kDebugLineMs = 300;
// Longer lives than this (a speed or fade time near the float range) are cut to it.
constexpr float kMaxLifetimeMs = 1.0e9f;

// Clamps to 0..1, then adds a half so that the cast rounds to the nearest step: 0.5 gives 127.5 +
// 0.5 = 128, and 1.0 gives 255.5, cut to 255.
uint8_t PackChannel(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void PackColor(const float color[4], uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = PackChannel(color[i]);
}

// A null shooter counts as not friendly. The result may be null when the weapon has no tracer, so
// callers must check it.
TracerDef *ShooterTracer(int localClientNum, Weapon weapon, const centity_t *shooter)
{
    const bool friendly = shooter && CG_IsEntityOnLocalTeam(localClientNum, shooter);
    return BG_GetWeaponTracer(weapon, friendly);
}

// Replaces the width and the five colors and nothing else: material, beam length and screw shape
// stay as CopyDefinition set them.
void UseOverride(localTracer_t *tracer, const dvar_t *width, const dvar_t *const colors[TRACER_COLOR_COUNT])
{
    tracer->beamWidth = Dvar_GetFloat(width);
    for (int i = 0; i < TRACER_COLOR_COUNT; ++i) {
        float color[4];
        Dvar_GetVec4(colors[i], color);
        PackColor(color, tracer->colors[i]);
    }
}

// Leaves out fadeTime, fadeScale and texRepeatRate, which Tracer_Launch fills in for smoke tracers
// alone.
void CopyDefinition(const TracerDef *def, float length, bool ownShot, localTracer_t *tracer)
{
    tracer->flightLength = length;
    tracer->ownShot = ownShot ? 1 : 0;
    tracer->beamLength = def->beamLength;
    tracer->beamWidth = def->beamWidth;
    tracer->screwDist = def->screwDist;
    tracer->screwRadius = def->screwRadius;
    tracer->material = def->material;
    ASSERT(tracer->material);
    for (int i = 0; i < TRACER_COLOR_COUNT; ++i)
        PackColor(def->colors[i], tracer->colors[i]);
}

// The values a flight needs, from a definition that may have come from a fast file or the live
// update without the file loader's checks.
bool Tracer_CanFly(const TracerDef *def)
{
    if (!def->material)
        return false;
    // Smoke takes its life from fadeTime, so its speed is not looked at; other types divide by
    // speed. The > 0 test also turns away NaN, and isfinite turns away infinity.
    if (def->type == TRACER_TYPE_SMOKE)
        return def->fadeTime > 0.0f && std::isfinite(def->fadeTime);
    return def->speed > 0.0f && std::isfinite(def->speed);
}

// Explosive rounds are a property of bullet weapons: a script's tracer may name another kind.
bool FiresExplosiveBullets(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def && def->weaponType == WEAPTYPE_BULLET && BG_WeaponBulletsExplode(weapon);
}

} // namespace

// Not a pure query: when the weapon has a tracer, the call counts one shot on the shooter's
// counter, so call it once per shot. The shooter must not be null, since the counter lives in it.
bool Tracer_ShouldDraw(int localClientNum, Weapon weapon, centity_t *shooter)
{
    ASSERT_MSG(shooter, "(attackerEnt)");
    const TracerDef *def = ShooterTracer(localClientNum, weapon, shooter);
    return def && Tracer_CountShot(shooter, def);
}

// Counts down and shows a tracer on the last shot of each interval. With interval 3 and a fresh
// counter of 0, the counter is set to 3; the first two shots return false and the third returns
// true and refills it to 3. Interval 1 shows every shot.
bool Tracer_CountShot(centity_t *shooter, const TracerDef *def)
{
    // The interval comes from the tracer's file or fast file: one the counter cannot hold shows
    // no tracer.
    if (def->drawInterval < 1 || def->drawInterval > 255)
        return false;
    ASSERT_MSG(def->drawInterval >= 1 && def->drawInterval <= 255,
               "(1) <= (tracerDef->drawInterval) && (tracerDef->drawInterval) <= (255)");
    const uint8_t interval = static_cast<uint8_t>(def->drawInterval);
    // A reference, so the count is kept in the entity between shots.
    uint8_t &counter = shooter->tracerDrawRateCounter;
    // Zero is a counter not yet started. A value above the interval can remain from a weapon with
    // a longer one, and is cut so the wait is not longer than this weapon's interval.
    if (counter == 0 || counter > interval)
        counter = interval;
    const uint8_t before = counter--;
    if (before != 1)
        return false;
    counter = interval;
    return true;
}

// Picks the definition and leaves the rest to Tracer_Launch. Returns null when nothing is drawn.
// The length test comes first, so a very short shot prints no warning about a missing tracer.
localEntity_t *Tracer_Spawn(int localClientNum, const float start[3], const float end[3], centity_t *shooter,
                            Weapon weapon)
{
    if (Vec3Distance(start, end) <= kMinLength)
        return nullptr;
    TracerDef *def = ShooterTracer(localClientNum, weapon, shooter);
    if (!def) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "WARNING: Tracer_Spawn using default Tracer for weapon \"%s\".\n",
                         BG_GetWeaponVariantDef(weapon)->szInternalName);
        // The client game loads it at its start; without it (no file) nothing is drawn.
        def = cgMedia.defaultTracer;
        if (!def)
            return nullptr;
    }
    return Tracer_Launch(localClientNum, start, end, shooter, weapon, def);
}

// Starts a tracer with a definition the caller chose. It makes its own checks, including the
// length, and makes them before taking a local entity, so a refused shot uses none up.
localEntity_t *Tracer_Launch(int localClientNum, const float start[3], const float end[3], centity_t *shooter,
                             Weapon weapon, const TracerDef *def)
{
    if (!Vec3IsFinite(start) || !Vec3IsFinite(end) || !Tracer_CanFly(def))
        return nullptr;
    vec3_t dir;
    Vec3Sub(end, start, dir);
    const float len = Vec3Length(dir);
    // Finite end points can still lie so far apart that the length overflows to infinity, hence
    // the second finite test.
    if (len <= kMinLength || !std::isfinite(len))
        return nullptr;
    vec3_t unit;
    Vec3Scale(dir, 1.0f / len, unit);
    localEntity_t *le = CG_AllocLocalEntity(localClientNum);
    ASSERT_MSG(le, "(le)");
    le->leType = LE_MOVING_TRACER;
    const bool ownShot = shooter && shooter->nextState.number == CG_GetClientNum(localClientNum);
    CopyDefinition(def, len, ownShot, &le->tracer);
    const int frameTime = CG_GetFrameTime(localClientNum);
    // Shifts the start back by less than half a frame so that shots of one frame do not fly in
    // step: at 16 ms the remainder is at most 15, halved to 7. The test for a positive frame time
    // avoids a remainder by zero.
    const int jitter = frameTime > 0 ? (I_rand() % frameTime) / 2 : 0;
    const int t = CG_GetClientTime(localClientNum);
    float speed;
    float lifetime;
    if (def->type == TRACER_TYPE_SMOKE) {
        ASSERT_MSG(def->fadeTime > 0.0f, "(tracerDef->fadeTime > 0.0f)");
        le->tracer.fadeTime = def->fadeTime;
        le->tracer.fadeScale = def->fadeScale;
        le->tracer.texRepeatRate = def->texRepeatRate;
        // Seconds to milliseconds: a fade time of 0.5 lives 500 ms, whatever the length of the
        // shot.
        lifetime = def->fadeTime * 1000.0f;
        speed = kSmokeSpeed;
    } else {
        ASSERT_MSG(def->speed > 0.0f, "(tracerDef->speed > 0.0f)");
        // The time to cover the path, in milliseconds: 3000 units at speed 7500 take 400 ms.
        lifetime = len * 1000.0f / def->speed;
        speed = def->speed;
    }
    le->pos.trType = TR_LINEAR;
    le->pos.trTime = t - jitter;
    Vec3Copy(start, le->pos.trBase);
    // Units per second along the path. Smoke gets 0.1, so it stays almost where it began while it
    // fades.
    Vec3Scale(unit, speed, le->pos.trDelta);
    ASSERT(Vec3IsFinite(le->pos.trBase) && Vec3IsFinite(le->pos.trDelta));
    // The jitter is taken off here as well as from trTime, so the flight keeps its full duration.
    // The cut happens before the cast because a float beyond the int range has no defined
    // conversion.
    le->endTime = t + static_cast<int>(std::fmin(lifetime, kMaxLifetimeMs)) - jitter;
    // Must follow CopyDefinition, which would otherwise write the definition's width and colors
    // over the override.
    Tracer_ApplyOverride(shooter, &le->tracer, localClientNum, weapon);
    const dvar_t *debugDraw = Dvar_FindVar("tracer_debugDraw");
    if (debugDraw && Dvar_GetBool(debugDraw)) {
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        CL_AddDebugLine(start, end, red, false, kDebugLineMs);
    }
    return le;
}

// Changes the look of this one tracer and leaves the definition alone. Explosive rounds win: the
// return keeps the stopping-power look from replacing theirs.
void Tracer_ApplyOverride(const centity_t *shooter, localTracer_t *tracer, int localClientNum, Weapon weapon)
{
    if (Dvar_GetBool(tracer_explosiveOverride) && FiresExplosiveBullets(weapon)) {
        const dvar_t *const colors[TRACER_COLOR_COUNT] = {tracer_explosiveColor1, tracer_explosiveColor2,
                                                          tracer_explosiveColor3, tracer_explosiveColor4,
                                                          tracer_explosiveColor5};
        UseOverride(tracer, tracer_explosiveWidth, colors);
        return;
    }
    // The null test must stay first, as the perk lookup reads the shooter's client number.
    if (shooter && Dvar_GetBool(tracer_stoppingPowerOverride) &&
        CG_ClientHasPerk(localClientNum, shooter->nextState.clientNum, kStoppingPowerPerk)) {
        const dvar_t *const colors[TRACER_COLOR_COUNT] = {tracer_stoppingPowerColor1, tracer_stoppingPowerColor2,
                                                          tracer_stoppingPowerColor3, tracer_stoppingPowerColor4,
                                                          tracer_stoppingPowerColor5};
        UseOverride(tracer, tracer_stoppingPowerWidth, colors);
    }
}

// Turns a tracer's state into a beam for one frame. On false the beam may be partly filled and
// must not be used. The start and end must differ, and fade runs from 1 (fresh) towards 0.
bool Tracer_BuildBeam(const float start[3], const float end[3], const localTracer_t *tracer, int viewFlags,
                      float fade, bool smoke, FxBeam *beam)
{
    ASSERT(tracer);
    memset(beam, 0, sizeof(*beam));
    beam->flags = smoke ? FX_BEAM_FLAG_SMOKE : 0;
    Vec3Copy(start, beam->begin);
    Vec3Copy(end, beam->end);
    const float length = Vec3Distance(start, end);
    ASSERT_MSG(length > 0.0f, "((length > 0.f))\n\t(length) = %g", length);
    // A local copy, so the scaling and the cap below do not build up in the tracer from frame to
    // frame.
    float width = tracer->beamWidth;
    if (viewFlags & 1)
        width *= Dvar_GetFloat(tracer_thermalWidthMult);
    // The cap comes after the thermal scaling, so the player's own tracers stay within it in that
    // view too.
    if (tracer->ownShot && width > Dvar_GetFloat(tracer_firstPersonMaxWidth))
        width = Dvar_GetFloat(tracer_firstPersonMaxWidth);
    // The width, the fade scale and the screw distance come from the definition (a file, a fast
    // file or the live update) or the settings: a beam they cannot shape is not drawn.
    if (!(width > 0.0f) || !tracer->material || !(tracer->screwDist > 0.0f))
        return false;
    ASSERT_MSG(width > 0.0f, "((width > 0.f))");
    // Goes from width at fade 1 to fadeScale times width at fade 0. With width 2 and fadeScale 3,
    // fade 0.5 gives (2 * 0.5 + 1) * 2 = 4. At fade 1 the scale drops out.
    beam->radius = ((tracer->fadeScale - 1.0f) * (1.0f - fade) + 1.0f) * width;
    if (!std::isfinite(beam->radius))
        return false;
    beam->material = tracer->material;
    ASSERT_MSG(beam->material, "(beam.material)");
    ASSERT_MSG(tracer->screwDist > 0.0f, "(tracer->screwDist > 0.0f)");
    // Clamped as a float: the quotient may lie beyond any int.
    const float segments = (smoke ? length : length * 8.0f) / tracer->screwDist;
    // With screwDist 20, a length of 100 gives 800 / 20 = 40 segments, or 5 for smoke; a length of
    // 1000 would give 400 and is cut to 255. A short beam still gets one.
    beam->segmentCount = segments < 1.0f ? 1 : (segments > kMaxSegments ? kMaxSegments : static_cast<int>(segments));
    beam->wiggleDist = tracer->screwRadius;
    beam->uvScale = tracer->texRepeatRate;
    beam->wiggleSegmentLength = tracer->screwDist;
    memcpy(beam->colors, tracer->colors, sizeof(beam->colors));
    // Fades alpha alone, and in the beam's copy, so the tracer's own colors are intact for the
    // next frame: alpha 200 at fade 0.5 becomes 100.
    if (fade != 1.0f) {
        for (uint8_t(&color)[4] : beam->colors)
            color[3] = static_cast<uint8_t>(static_cast<float>(color[3]) * fade);
    }
    return true;
}

void Tracer_DrawBeam(const float start[3], const float end[3], const localTracer_t *tracer, int viewFlags,
                     float fade, bool smoke)
{
    FxBeam beam;
    if (Tracer_BuildBeam(start, end, tracer, viewFlags, fade, smoke, &beam))
        FX_Beam_Add(&beam);
}
