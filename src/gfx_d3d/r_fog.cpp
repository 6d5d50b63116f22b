/*
 * Works out the frame's fog and stores it in frontEndDataOut->fog. R_InitRefdefVolumes prepares
 * the state in the refdef, R_UpdateFogVolumes finds the volumes around the camera and starts
 * blends, and R_SetupFog advances the blend and writes the result. That order matters, because the
 * update decides whether world fog is active and the setup clears forceSnap. When the world has no
 * fog volumes, the per-client fog in rg.clientFogs is used instead. R_DrawFogDebug prints
 * whichever of the two is in force.
 */
#include "gfx_d3d/r_fog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgame/cg_scene_pose.h"
#include "client/cl_console.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_volumes.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"

namespace {

// A view that moves further than this between two frames does not blend its fog.
constexpr float FOG_SNAP_DIST_SQ = 1048576.0f;


// The blend weight of a blend that started at start with the given rate, 0..1.
float BlendWeight(int now, int start, float rate)
{
    // Subtracting as doubles avoids integer overflow and the rounding a float would give large
    // times. With a rate of 0.001, 500 time units after the start give 0.5 before smoothing; a
    // time before the start gives 0.
    const float x = std::clamp(static_cast<float>(static_cast<double>(now) - start) * rate, 0.0f, 1.0f);
    return R_Smoothstep(x);
}

// The count is forced to 0 when the span has no data, so callers can loop or range-check on it
// without testing the pointer. rgp.world must not be null.
const GfxWorldFogVolume *FogVolumes(uint32_t *count)
{
    const GfxWorldSpan &span = rgp.world->spans[GFX_SPAN_WORLD_FOG_VOLUMES];
    *count = span.data ? span.count : 0;
    return static_cast<const GfxWorldFogVolume *>(span.data);
}

const GfxWorldFogModifierVolume *ModifierVolumes(uint32_t *count)
{
    const GfxWorldSpan &span = rgp.world->spans[GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES];
    *count = span.data ? span.count : 0;
    return static_cast<const GfxWorldFogModifierVolume *>(span.data);
}

bool InFogPlanes(const float point[3], uint32_t planeWord, int planeSpan)
{
    return R_PointInWorldVolume(point, rgp.world->spans[planeSpan], planeWord >> 16, ((planeWord >> 8) & 0xFF) + 1,
                                nullptr);
}

int FindFogVolume(const float point[3], uint32_t mask)
{
    uint32_t count = 0;
    const GfxWorldFogVolume *volumes = FogVolumes(&count);
    // The span that follows the volumes' own holds their planes.
    return R_FindWorldFogVolume(volumes, count, rgp.world->spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1], point, mask);
}

// The world's default fog block is the worldspawn's fog settings, in the same order.
const GfxWorldFogSettings &DefaultFogSettings()
{
    // The cast below reads part of the sun settings as a fog block, so the build must fail if the
    // fields from fogBaseDist to sunFogOpacity stop spanning exactly one block.
    static_assert(offsetof(GfxSunSettings, sunFogOpacity) - offsetof(GfxSunSettings, fogBaseDist) ==
                  sizeof(GfxWorldFogSettings) - 4);
    return *reinterpret_cast<const GfxWorldFogSettings *>(&rgp.world->sunSettings.fogBaseDist);
}

// Gives the settings and blend rate of a volume. An index of -1 or one past the end falls back to
// the world's default fog, with fogDistScale as its rate. The reference points into the world
// data, so it must not outlive the world.
const GfxWorldFogSettings &VolumeSettings(int volume, float *rate)
{
    if (volume >= 0) {
        uint32_t count = 0;
        const GfxWorldFogVolume *volumes = FogVolumes(&count);
        if (static_cast<uint32_t>(volume) < count) {
            *rate = volumes[volume].blendRate;
            return volumes[volume].settings;
        }
    }
    *rate = rgp.world->sunSettings.fogDistScale;
    return DefaultFogSettings();
}

// Outside any modifier volume the multipliers are all 1, which leaves the fog unchanged. Pass a
// null rate when only the values are wanted.
void SetMultipliersOf(int volume, float out[GFX_FOG_MULTIPLIER_COUNT], float *rate)
{
    uint32_t count = 0;
    const GfxWorldFogModifierVolume *volumes = ModifierVolumes(&count);
    if (volume >= 0 && static_cast<uint32_t>(volume) < count) {
        std::copy(volumes[volume].multipliers, volumes[volume].multipliers + GFX_FOG_MULTIPLIER_COUNT, out);
        if (rate)
            *rate = volumes[volume].blendRate;
        return;
    }
    std::fill(out, out + GFX_FOG_MULTIPLIER_COUNT, 1.0f);
    if (rate)
        *rate = 1.0f;
}

// The blend start times are stamped from this clock and later compared with it, so useRealTime
// must not change in the middle of a blend.
int FogNow(const GfxFogVolumeState &st, const refdef_t *refdef)
{
    return st.useRealTime ? Sys_Milliseconds() : refdef->time;
}

// Moves the multipliers toward those of the active modifier volume, or jumps to them on a snap.
// storedMultipliers holds the values the running blend started from.
void UpdateMultipliers(GfxFogVolumeState &st, const float origin[3], int now, bool snap)
{
    // Modifier volumes are matched against the low four banks only.
    const int m = R_FindMultiplierVolume(origin, st.bankMask & 15);
    if (snap) {
        st.multiplierVolume = m;
        st.multiplierBlendStart = now;
        SetMultipliersOf(m, st.multipliers, &st.multiplierBlendRate);
        std::copy(st.multipliers, st.multipliers + GFX_FOG_MULTIPLIER_COUNT, st.storedMultipliers);
        return;
    }
    float target[GFX_FOG_MULTIPLIER_COUNT];
    SetMultipliersOf(st.multiplierVolume, target, nullptr);
    // The running blend is advanced before a change of volume is handled, so that the new blend
    // starts from this frame's values. With a target of 2, a stored 1 and a weight of 0.25 the
    // multiplier is 1.25.
    const float w = BlendWeight(now, st.multiplierBlendStart, st.multiplierBlendRate);
    for (int i = 0; i < GFX_FOG_MULTIPLIER_COUNT; ++i)
        st.multipliers[i] = target[i] * w + st.storedMultipliers[i] * (1.0f - w);
    if (m != st.multiplierVolume) {
        st.multiplierVolume = m;
        st.multiplierBlendStart = now;
        float ignored[GFX_FOG_MULTIPLIER_COUNT];
        // Only the new volume's rate is needed here; its multipliers are read again as the target
        // on the next update.
        SetMultipliersOf(m, ignored, &st.multiplierBlendRate);
        std::copy(st.multipliers, st.multipliers + GFX_FOG_MULTIPLIER_COUNT, st.storedMultipliers);
    }
}

// Moves st.current from st.from toward the settings of the current volume. After a snap that
// R_UpdateFogVolumes made for distance alone, st.from already equals the target, so any weight
// gives the same result.
void BlendWorldFog(GfxFogVolumeState &st, const refdef_t *refdef)
{
    float rate = 0.0f;
    const GfxWorldFogSettings &source = VolumeSettings(st.currentVolume, &rate);
    if ((refdef->cameraCut && !st.useRealTime) || st.forceSnap) {
        st.current = source;
        st.from = source;
    } else {
        const float w = BlendWeight(FogNow(st, refdef), st.blendStartTime, rate);
        // The settings are walked as one array of floats from baseDist on, so the block must stay
        // GFX_WORLD_FOG_SETTINGS_COUNT floats in a row.
        const float *from = &st.from.baseDist;
        const float *to = &source.baseDist;
        float *out = &st.current.baseDist;
        for (int i = 0; i < GFX_WORLD_FOG_SETTINGS_COUNT; ++i)
            out[i] = from[i] + (to[i] - from[i]) * w;
    }
    // Cleared here and not in R_UpdateFogVolumes, which tests the same flag earlier in the frame.
    st.forceSnap = false;
}

void SetFloatIfChanged(const dvar_t *dvar, float value)
{
    // The finite test also stops a NaN, which compares unequal to everything and would otherwise
    // be written on every call.
    if (std::isfinite(value) && Dvar_GetFloat(dvar) != value)
        Dvar_SetFloat(dvar, value);
}

void SetVec3IfChanged(const dvar_t *dvar, const float value[3])
{
    float current[3];
    Dvar_GetVec3(dvar, current);
    // The vector is written whole or not at all: one component that is not finite keeps the old
    // value of all three.
    if (std::isfinite(value[0]) && std::isfinite(value[1]) && std::isfinite(value[2]) &&
        (current[0] != value[0] || current[1] != value[1] || current[2] != value[2]))
        Dvar_SetVec3(dvar, value[0], value[1], value[2]);
}

// The tweak dvars follow the live fog, so that turning the tweak on starts from it.
void SyncFogTweakDvars(const GfxWorldFogSettings &s)
{
    SetFloatIfChanged(r_fogBaseDist, s.baseDist);
    // A half distance below 1 is not copied, so the dvar keeps its last value; the same goes for
    // the half height below.
    if (s.halfDist >= 1.0f)
        SetFloatIfChanged(r_fogHalfDist, s.halfDist);
    SetFloatIfChanged(r_fogBaseHeight, s.baseHeight);
    if (s.halfHeight >= 1.0f)
        SetFloatIfChanged(r_fogHalfHeight, s.halfHeight);
    SetVec3IfChanged(r_fogColor, s.color);
    SetFloatIfChanged(r_fogOpacity, s.opacity);
    SetVec3IfChanged(r_fogSunColor, s.sunColor);
    SetFloatIfChanged(r_fogSunOpacity, s.sunOpacity);
    SetFloatIfChanged(r_fogSunPitch, s.sunPitch);
    SetFloatIfChanged(r_fogSunYaw, s.sunYaw);
    SetFloatIfChanged(r_fogSunInner, s.sunInner);
    SetFloatIfChanged(r_fogSunOuter, s.sunOuter);
}

// Turns a half distance or half height into a density: 4 gives 0.25. Anything below 1, zero and
// negatives included, gives 1, so there is no division by zero and the result never exceeds 1.
float InverseAtLeastOne(float value)
{
    return value >= 1.0f ? 1.0f / value : 1.0f;
}

// Turns angles in degrees into a unit vector. A positive pitch points down, hence the minus sign:
// pitch 0 and yaw 90 give about (0, 1, 0), and pitch -90 gives about (0, 0, 1).
void SunFogDir(float pitch, float yaw, float out[3])
{
    const float p = pitch * (static_cast<float>(M_PI) / 180.0f);
    const float y = yaw * (static_cast<float>(M_PI) / 180.0f);
    out[0] = std::cos(y) * std::cos(p);
    out[1] = std::sin(y) * std::cos(p);
    out[2] = -std::sin(p);
}

// Applies the multipliers while building the frame's fog, so st.current keeps the plain settings
// for blending and for the tweak dvars. The red, green and blue multipliers must be consecutive
// for the index below.
void FogFromSettings(const GfxWorldFogSettings &s, const float mult[GFX_FOG_MULTIPLIER_COUNT], GfxFog *fog)
{
    fog->fogStart = s.baseDist;
    // The multiplier scales the half distance before it is inverted, so a multiplier above 1 thins
    // the fog: 1000 * 2 gives a density of 1 / 2000.
    fog->density = InverseAtLeastOne(s.halfDist * mult[FOG_MULT_HALF_DIST]);
    fog->heightDensity = InverseAtLeastOne(s.halfHeight);
    fog->baseHeight = s.baseHeight;
    for (int i = 0; i < 3; ++i) {
        fog->color[i] = s.color[i] * mult[FOG_MULT_RED + i];
        fog->sunFogColor[i] = s.sunColor[i] * mult[FOG_MULT_RED + i];
    }
    fog->colorScale = s.opacity * mult[FOG_MULT_OPACITY];
    fog->sunFogOpacity = s.sunOpacity * mult[FOG_MULT_OPACITY];
    SunFogDir(s.sunPitch, s.sunYaw, fog->sunFogDir);
    fog->sunFogStartAngle = s.sunInner;
    fog->sunFogEndAngle = s.sunOuter;
}

// The dvar values are used as they stand, without the modifier volumes' multipliers.
void FogFromTweaks(GfxFog *fog)
{
    fog->fogStart = Dvar_GetFloat(r_fogBaseDist);
    fog->density = InverseAtLeastOne(Dvar_GetFloat(r_fogHalfDist));
    fog->heightDensity = InverseAtLeastOne(Dvar_GetFloat(r_fogHalfHeight));
    fog->baseHeight = Dvar_GetFloat(r_fogBaseHeight);
    Dvar_GetVec3(r_fogColor, fog->color);
    fog->colorScale = Dvar_GetFloat(r_fogOpacity);
    Dvar_GetVec3(r_fogSunColor, fog->sunFogColor);
    fog->sunFogOpacity = Dvar_GetFloat(r_fogSunOpacity);
    SunFogDir(Dvar_GetFloat(r_fogSunPitch), Dvar_GetFloat(r_fogSunYaw), fog->sunFogDir);
    fog->sunFogStartAngle = Dvar_GetFloat(r_fogSunInner);
    fog->sunFogEndAngle = Dvar_GetFloat(r_fogSunOuter);
}

void SetupWorldFog(const refdef_t *refdef)
{
    GfxFogVolumeState &st = refdef->fogVolumes;
    // The blend advances even while the tweak is on, so switching the tweak off returns to the fog
    // due at that moment.
    BlendWorldFog(st, refdef);
    GfxFog fog{};
    if (!Dvar_GetBool(r_fogTweak)) {
        SyncFogTweakDvars(st.current);
        FogFromSettings(st.current, st.multipliers, &fog);
        if (Dvar_GetBool(r_fog_disable)) {
            // Disabling clears only the two opacities; distances, heights and colours still go to
            // the frame.
            fog.colorScale = 0.0f;
            fog.sunFogOpacity = 0.0f;
        }
    } else {
        FogFromTweaks(&fog);
    }
    fog.maxDensity = 1.0f;
    frontEndDataOut->fog = fog;
}

// Every float of the record, blended from previous toward target by t.
void LerpFog(const GfxFog &from, const GfxFog &to, float t, GfxFog *out)
{
    *out = to;
    // The walk runs from color to the end of the record, so all that follows color must be a
    // float. Whatever lies before it, the blend times for instance, keeps the target's value from
    // the copy above.
    const float *a = &from.color[0];
    const float *b = &to.color[0];
    float *o = &out->color[0];
    constexpr int floatCount = (sizeof(GfxFog) - offsetof(GfxFog, color)) / sizeof(float);
    for (int i = 0; i < floatCount; ++i)
        o[i] = a[i] + (b[i] - a[i]) * t;
    // A blend between two unit vectors is shorter than one, so the direction is brought back to
    // unit length.
    Vec3Normalize(out->sunFogDir);
}

// Blends the client's fog from FOG_LAST to FOG_TARGET over the target's time range and keeps the
// result in FOG_CURRENT.
void SetupScriptFog(const refdef_t *refdef)
{
    const int client = refdef->localClientNum;
    ASSERT_MSG(client >= 0 && client < GFX_MAX_CLIENT_VIEWS,
               "localClientNum doesn't index ARRAY_COUNT(rg.clientFogs)\n\t%i not in [0, %i)", client,
               int(GFX_MAX_CLIENT_VIEWS));
    GfxClientFog &clientFog = rg.clientFogs[client];
    const GfxFog &target = clientFog.fogs[FOG_TARGET];
    GfxFog &current = clientFog.fogs[FOG_CURRENT];
    if (scene.def.time < target.finishTime) {
        // The span is at least 1, which avoids a division by zero when start and finish coincide.
        // For a blend from 1000 to 3000, time 1500 gives t = 0.25.
        const double span = std::max(1.0, static_cast<double>(target.finishTime) - target.startTime);
        // Before its start a blend holds the previous settings.
        const double t = std::clamp((static_cast<double>(scene.def.time) - target.startTime) / span, 0.0, 1.0);
        LerpFog(clientFog.fogs[FOG_LAST], target, static_cast<float>(t), &current);
    } else {
        current = target;
    }
    // FOG_CURRENT has been brought up to date by now, so it stays right while the fog is switched
    // off; the frame itself gets an all-zero record.
    if (clientFog.fogVar == FOG_NONE || Dvar_GetBool(r_fog_disable)) {
        frontEndDataOut->fog = GfxFog{};
        return;
    }
    // Scaling works on a copy, so FOG_CURRENT keeps its unscaled colours.
    GfxFog fog = current;
    Vec3Scale(fog.color, fog.colorScale, fog.color);
    Vec3Scale(fog.sunFogColor, fog.colorScale, fog.sunFogColor);
    // This must come after both colours are scaled, since it replaces the scale they use. From
    // here on the frame's colorScale carries the sun fog opacity.
    fog.colorScale = fog.sunFogOpacity;
    frontEndDataOut->fog = fog;
}

void DrawDebugLine(const char *text, float x, float y, float scale, const float *color, bool shadow)
{
    const Font *font = Con_GetConsoleFont();
    if (!font)
        return;
    // The shadow is queued first, one unit to the right and down, so that the coloured text lands
    // on top of it.
    if (shadow) {
        static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        R_AddCmdDrawText(text, 0x7FFFFFFF, font, x + 1.0f, y + 1.0f, scale, scale, 0.0f, black, 0);
    }
    R_AddCmdDrawText(text, 0x7FFFFFFF, font, x, y, scale, scale, 0.0f, color, 0);
}

// Shows the blended settings before the modifier multipliers are applied, so the numbers can
// differ from the fog that is drawn. An opacity line is green when its value is above zero and red
// otherwise.
void DrawWorldFogDebug(const GfxFogVolumeState &st)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float positive[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    static const float notPositive[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    const GfxWorldFogSettings &s = st.current;
    char lines[10][128];
    const float *colors[10];
    std::fill(colors, colors + 10, white);
    snprintf(lines[0], sizeof(lines[0]), ".fsi fog active, current settings");
    snprintf(lines[1], sizeof(lines[1]), "new volume = %d, old volume = %d, bankmask = 0x%x", st.currentVolume,
             st.previousVolume, st.bankMask & 15);
    snprintf(lines[2], sizeof(lines[2]), "Base Dist = %.2f,  Half Dist = %2.f", s.baseDist, s.halfDist);
    snprintf(lines[3], sizeof(lines[3]), "Base Height = %.2f,  Half Height = %2.f", s.baseHeight, s.halfHeight);
    snprintf(lines[4], sizeof(lines[4]), "Color = R:%.3f G:%.3f B:%.3f", s.color[0], s.color[1], s.color[2]);
    snprintf(lines[5], sizeof(lines[5]), "Opacity = %.3f", s.opacity);
    colors[5] = s.opacity > 0.0f ? positive : notPositive;
    snprintf(lines[6], sizeof(lines[6]), "Sun Color = R:%.3f G:%.3f B:%.3f", s.sunColor[0], s.sunColor[1],
             s.sunColor[2]);
    snprintf(lines[7], sizeof(lines[7]), "Sun Opacity = %.3f", s.sunOpacity);
    colors[7] = s.sunOpacity > 0.0f ? positive : notPositive;
    snprintf(lines[8], sizeof(lines[8]), "Sun Pitch = %.3f,  Sun Yaw = %.3f", s.sunPitch, s.sunYaw);
    snprintf(lines[9], sizeof(lines[9]), "Sun Inner = %.3f,  Sun Outer = %.3f", s.sunInner, s.sunOuter);
    // Rows are 25 units apart, from y = 80 for the first to y = 305 for the tenth.
    for (int i = 0; i < 10; ++i)
        DrawDebugLine(lines[i], 10.0f, 80.0f + 25.0f * i, 1.0f, colors[i], true);
}

// Prints the record as R_SetupFog stored it. For script fog the colours are therefore already
// scaled, and colorScale shows the sun fog opacity.
void DrawFrameFogDebug(const GfxFog &f)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    char lines[13][128];
    snprintf(lines[0], sizeof(lines[0]), "fog.startTime = %d", f.startTime);
    snprintf(lines[1], sizeof(lines[1]), "fog.finishTime = %d", f.finishTime);
    snprintf(lines[2], sizeof(lines[2]), "fog.fogStart = %.4f", f.fogStart);
    snprintf(lines[3], sizeof(lines[3]), "fog.density = %.4f", f.density);
    snprintf(lines[4], sizeof(lines[4]), "fog.maxDensity = %.4f", f.maxDensity);
    snprintf(lines[5], sizeof(lines[5]), "fog.heightDensity = %.4f", f.heightDensity);
    snprintf(lines[6], sizeof(lines[6]), "fog.baseHeight = %.4f", f.baseHeight);
    snprintf(lines[7], sizeof(lines[7]), "fog.colorScale = %.4f", f.colorScale);
    snprintf(lines[8], sizeof(lines[8]), "fog.color = %.2f, %.2f, %.2f", f.color[0], f.color[1], f.color[2]);
    snprintf(lines[9], sizeof(lines[9]), "fog.sunFogColor = %.2f %.2f %.2f", f.sunFogColor[0], f.sunFogColor[1],
             f.sunFogColor[2]);
    snprintf(lines[10], sizeof(lines[10]), "fog.sunFogDir = %.2f %.2f %.2f", f.sunFogDir[0], f.sunFogDir[1],
             f.sunFogDir[2]);
    snprintf(lines[11], sizeof(lines[11]), "fog.sunFogStartAngle = %g", f.sunFogStartAngle);
    snprintf(lines[12], sizeof(lines[12]), "fog.sunFogEndAngle = %g", f.sunFogEndAngle);
    for (int i = 0; i < 13; ++i)
        DrawDebugLine(lines[i], 100.0f, 150.0f + 25.0f * i, 1.5f, white, false);
}

} // namespace

int R_FindMultiplierVolume(const float point[3], uint32_t mask)
{
    if (!rgp.world)
        return -1;
    uint32_t count = 0;
    const GfxWorldFogModifierVolume *volumes = ModifierVolumes(&count);
    // The first match wins, so where volumes overlap, the one with the lowest index applies.
    for (uint32_t i = 0; i < count; ++i) {
        if ((volumes[i].bankMask & mask) &&
            InFogPlanes(point, volumes[i].planeWord, GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES + 1))
            return static_cast<int>(i);
    }
    return -1;
}

int R_FindWorldFogVolume(const GfxWorldFogVolume *volumes, uint32_t count, const GfxWorldSpan &planes,
                         const float point[3], uint32_t mask)
{
    // Volumes and planes come from the caller, so this search needs no loaded world; a null list
    // simply gives -1.
    for (uint32_t i = 0; volumes && i < count; ++i) {
        const uint32_t word = volumes[i].planeWord;
        // The low byte of the word holds the volume's banks, and one bit shared with the mask is
        // enough. A word of 0x00120305 is in banks 1 and 4, so a mask of 2 skips it without
        // testing its planes.
        if ((word & 0xFFu & mask) && R_PointInWorldVolume(point, planes, word >> 16, ((word >> 8) & 0xFFu) + 1, nullptr))
            return static_cast<int>(i);
    }
    return -1;
}

// Both outputs are cleared first, so without a world the caller gets a count of 0 and null
// pointers.
const GfxWorldFogVolume *R_GetWorldFogVolumes(uint32_t *count, const GfxWorldSpan **planes)
{
    *count = 0;
    *planes = nullptr;
    if (!rgp.world)
        return nullptr;
    *planes = &rgp.world->spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1];
    return FogVolumes(count);
}

int R_GetWorldFogVolumeCount()
{
    uint32_t count = 0;
    if (rgp.world)
        FogVolumes(&count);
    return static_cast<int>(count);
}

// Resets the volume state to bank 1, no volume (-1) and multipliers of 1. vieworg must already be
// set, because it becomes the origin from which the next update measures the camera's jump.
void R_InitRefdefVolumes(refdef_t *refdef)
{
    GfxFogVolumeState &st = refdef->fogVolumes;
    st = GfxFogVolumeState{};
    st.bankMask = 1;
    st.currentVolume = -1;
    st.previousVolume = -1;
    st.multiplierVolume = -1;
    st.multiplierBlendRate = 1.0f;
    std::fill(st.multipliers, st.multipliers + GFX_FOG_MULTIPLIER_COUNT, 1.0f);
    std::fill(st.storedMultipliers, st.storedMultipliers + GFX_FOG_MULTIPLIER_COUNT, 1.0f);
    Vec3Copy(refdef->vieworg, st.lastOrigin);
    R_InitRefdefViewVolumes(refdef);
}

// Picks the fog and modifier volumes for the camera position. It writes to the fog state even
// though the refdef is const, and leaves fogVolumeActive false when there is no world or no fog
// volume, which sends R_SetupFog to the script fog.
void R_UpdateFogVolumes(const refdef_t *refdef)
{
    GfxFogVolumeState &st = refdef->fogVolumes;
    st.fogVolumeActive = false;
    if (!rgp.world || R_GetWorldFogVolumeCount() == 0)
        return;
    const int now = FogNow(st, refdef);
    // A camera cut snaps only when the blend runs on the refdef's clock; a long jump or forceSnap
    // snaps in either case.
    const bool snap = (refdef->cameraCut && !st.useRealTime) ||
                      Vec3DistanceSq(refdef->vieworg, st.lastOrigin) > FOG_SNAP_DIST_SQ || st.forceSnap;
    // Stored only after the distance test above, which needs the previous position.
    Vec3Copy(refdef->vieworg, st.lastOrigin);
    UpdateMultipliers(st, refdef->vieworg, now, snap);
    const int found = FindFogVolume(refdef->vieworg, st.bankMask);
    if (snap) {
        Vec3Copy(refdef->vieworg, st.switchOrigin);
        st.blendStartTime = now;
        st.previousVolume = static_cast<int16_t>(found);
        float rate = 0.0f;
        st.current = VolumeSettings(found, &rate);
        // With start and target equal, the blend has nothing left to do until the volume changes.
        st.from = st.current;
    } else if (found != st.currentVolume) {
        Vec3Copy(refdef->vieworg, st.switchOrigin);
        st.blendStartTime = now;
        st.previousVolume = st.currentVolume;
        // A new blend starts from the fog as last shown, so leaving a volume halfway through its
        // blend causes no jump.
        st.from = st.current;
    }
    st.currentVolume = static_cast<int16_t>(found);
    st.fogVolumeActive = true;
}

void R_SetupFog(const refdef_t *refdef)
{
    // Pending dvar changes are applied first, because both paths below read fog dvars.
    R_ApplyPendingFogDvars();
    R_ApplyPendingExposureDvars();
    if (refdef->fogVolumes.fogVolumeActive && rgp.world)
        SetupWorldFog(refdef);
    else
        SetupScriptFog(refdef);
}

// Meant to run after R_SetupFog, since both displays show values that it has written for the
// frame.
void R_DrawFogDebug(const refdef_t *refdef)
{
    if (!Dvar_GetBool(r_drawDebugFogParams))
        return;
    if (refdef->fogVolumes.fogVolumeActive)
        DrawWorldFogDebug(refdef->fogVolumes);
    else
        DrawFrameFogDebug(frontEndDataOut->fog);
}
