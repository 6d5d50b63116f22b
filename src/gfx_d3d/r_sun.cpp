/*
 * Turns the worldspawn's key/value text and the settings files it names into one sun and fog
 * record, and that record into a directional light. Loading fills s_world through
 * R_LoadSunSettings, which parses first and derives the light after. Once the world is current,
 * the tweak functions work on rgp.world instead: they copy its settings, put the dvars' colour,
 * intensity and direction over them and rewrite the light in place. The stored settings stay as
 * the map gave them, so tweaks can be applied again and again without building up.
 */
#include "gfx_d3d/r_sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Stands in for an exposure of zero or less. With it the conversion below gives log2(2^3 / 2^-13)
// = 16, the same value as the upper bound of the "ev" key.
constexpr float kMinExposure = 0.00012207031f; // 2^-13

// Needed after a successful scan too, because %f and %g accept text such as "inf" and "nan".
bool FiniteAll(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// A number from a key's text, kept only when it parses to a finite value.
void ReadFloat(const char *text, float *out)
{
    // Scanned into a local first, so text that fails leaves the caller's value in place; callers
    // set their default there beforehand.
    float v;
    if (std::sscanf(text, "%f", &v) == 1 && std::isfinite(v))
        *out = v;
}

// All three components or nothing: "1 2" leaves out as it was.
void ReadVec3(const char *text, float *out)
{
    float v[3];
    if (std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) == 3 && FiniteAll(v, 3))
        std::memcpy(out, v, sizeof(v));
}

// A settings file: a key's value is read from the first '[' after the key's first occurrence.
class SettingsFile {
public:
    // The file's bytes are copied into m_text so that the file buffer can be freed at once. A
    // failed read only prints an error; m_loaded stays false and the callers then skip every
    // lookup.
    SettingsFile(const char *path, const char *kind)
    {
        void *buffer = nullptr;
        const int size = FS_ReadFile(path, &buffer);
        if (size < 0 || !buffer) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\nERROR: failed to load %s file '%s'\n", kind, path);
            return;
        }
        // The length is passed on its own, so the copy takes the whole file and does not stop at a
        // zero byte.
        m_text.assign(static_cast<const char *>(buffer), size_t(size));
        FS_FreeFile(buffer);
        m_loaded = true;
    }
    bool Loaded() const { return m_loaded; }
    // False leaves out untouched, which lets callers ignore the result and keep their default. The
    // scan counts conversions only, so the closing bracket is not required.
    bool Number(const char *key, float *out) const
    {
        const char *at = Value(key);
        float v;
        if (!at || std::sscanf(at, "[%g]", &v) != 1 || !std::isfinite(v))
            return false;
        *out = v;
        return true;
    }
    // Like Number, but all three values must parse and be finite before any is written.
    bool Vector(const char *key, float *out) const
    {
        const char *at = Value(key);
        float v[3];
        if (!at || std::sscanf(at, "[%g %g %g]", &v[0], &v[1], &v[2]) != 3 || !FiniteAll(v, 3))
            return false;
        std::memcpy(out, v, sizeof(v));
        return true;
    }

    // A linearised colour times its intensity (1 without one).
    void ScaledColor(const char *colorKey, const char *intensityKey, float *out) const
    {
        // Without the colour key nothing is written, even when the intensity key is there.
        float color[3];
        if (!Vector(colorKey, color))
            return;
        float intensity = 1.0f;
        Number(intensityKey, &intensity);
        // The intensity is applied after linearising, since the curve is not proportional: 0.5
        // becomes about 0.214, and an intensity of 2 then gives about 0.428.
        for (int i = 0; i < 3; ++i)
            out[i] = R_LinearFromSrgb(color[i]) * intensity;
    }

private:
    // The result points into m_text, so it is valid only while this object lives. The text is
    // zero-terminated, which keeps the scans above inside it.
    const char *Value(const char *key) const
    {
        const size_t at = m_text.find(key);
        if (at == std::string::npos)
            return nullptr;
        // A key with no bracket after it counts as missing.
        const size_t open = m_text.find('[', at);
        return open == std::string::npos ? nullptr : m_text.c_str() + open;
    }
    std::string m_text;
    bool m_loaded = false;
};

// Works in place, so a colour must pass through here only once.
void Linearise(float *color)
{
    for (int i = 0; i < 3; ++i)
        color[i] = R_LinearFromSrgb(color[i]);
}

} // namespace

// The standard sRGB curve: 0.07739938 is 1/12.92 and 0.94786733 is 1/1.055. Negative input takes
// the straight part, so pow never gets a negative base from it. Input 1 gives 1.
float R_LinearFromSrgb(float c)
{
    if (c <= 0.04045f)
        return c * 0.07739938f;
    return std::pow((c + 0.055f) * 0.94786733f, 2.4f);
}

// Values gather in locals while the entity is read and are stored after the ".wsi" file had its
// turn, so the file wins wherever its name stands among the keys. When a key is repeated, the last
// usable value stays.
const char *R_ParseSunLight(GfxSunSettings *settings, const char *entityString)
{
    *settings = GfxSunSettings{};
    // The starting values here are what a missing or unreadable key leaves behind. A fog time of 1
    // gives a distance scale of 0.001.
    float fogTime = 1.0f;
    float ev = 0.0f;
    float angles[3] = {}, ambientColor[3] = {}, sunColor[3] = {}, localColor[3] = {};
    float sunLight = 0.0f, ambientIntensity = 0.0f, dropped[3] = {};
    // Only the names are kept during the parse; the files are opened when all keys have been seen.
    // Longer names are cut to 63 characters.
    char wsi[64] = {}, fsi[64] = {};
    const char *text = R_ParseFirstEntity(entityString, "R_ParseSunLight", [&](const char *key, const char *value) {
        if (!strcasecmp(key, "wsi"))
            std::snprintf(wsi, sizeof(wsi), "%s", value);
        else if (!strcasecmp(key, "fsi"))
            std::snprintf(fsi, sizeof(fsi), "%s", value);
        else if (!strcasecmp(key, "fogtime"))
            ReadFloat(value, &fogTime);
        else if (!strcasecmp(key, "ev")) {
            // Shares its variable with "exposure" below, so whichever key comes later decides.
            ReadFloat(value, &ev);
            ev = std::clamp(ev, -6.0f, 16.0f);
        } else if (!strcasecmp(key, "exposure")) {
            // Unreadable text leaves 0 here and so ends at kMinExposure, which also keeps the
            // division and the logarithm below defined.
            float e = 0.0f;
            ReadFloat(value, &e);
            if (e <= 0.0f)
                e = kMinExposure;
            // Converts to the same scale as "ev": an exposure of 8 gives 0, 1 gives 3 and 0.5
            // gives 4.
            ev = std::log2(8.0f / e);
        } else if (!strcasecmp(key, "ambient") || !strcasecmp(key, "sundiffusecolor"))
            ReadVec3(value, dropped);
        else if (!strcasecmp(key, "_color"))
            ReadVec3(value, localColor);
        else if (!strcasecmp(key, "suncolor"))
            ReadVec3(value, sunColor);
        else if (!strcasecmp(key, "_ambientcolor"))
            ReadVec3(value, ambientColor);
        else if (!strcasecmp(key, "sundirection"))
            ReadVec3(value, angles);
        else if (!strcasecmp(key, "sunlight"))
            ReadFloat(value, &sunLight);
        else if (!strcasecmp(key, "ambientintensity"))
            ReadFloat(value, &ambientIntensity);
        else if (!strcasecmp(key, "name"))
            std::snprintf(settings->name, sizeof(settings->name), "%s", value);
        else if (!strcasecmp(key, "skyBoxModel")) {
            // The world keeps this pointer after the parse, so the text goes into the world's
            // hunk, with room for its terminator.
            const size_t size = std::strlen(value) + 1;
            auto *copy = static_cast<char *>(R_WorldHunkAlloc(size, "R_ParseSunLight"));
            std::memcpy(copy, value, size);
            s_world.skyBoxModel = copy;
        }
    });

    // A value missing from the file keeps what the entity gave. The entity's own colours are
    // linearised only when no ".wsi" is named.
    if (wsi[0]) {
        char path[64];
        std::snprintf(path, sizeof(path), "worldspawn/%s.wsi", wsi);
        const SettingsFile file(path, "wsi");
        if (file.Loaded()) {
            file.Number("ev", &ev);
            if (file.Vector("_suncolor", sunColor))
                Linearise(sunColor);
            file.Number("sunintensity", &sunLight);
            // Pitch and yaw are replaced one by one; the third angle stays as "sundirection" set
            // it.
            file.Number("sunpitch", &angles[0]);
            file.Number("sunyaw", &angles[1]);
        }
    } else {
        Linearise(ambientColor);
        Linearise(sunColor);
    }
    std::memcpy(settings->angles, angles, sizeof(angles));
    std::memcpy(settings->ambientColor, ambientColor, sizeof(ambientColor));
    settings->ambientIntensity = ambientIntensity;
    std::memcpy(settings->sunColor, sunColor, sizeof(sunColor));
    settings->sunLight = sunLight;
    settings->ev = ev;
    // A fog time of zero would divide by zero: such a map keeps the default time.
    settings->fogDistScale = 0.001f / (fogTime != 0.0f ? fogTime : 1.0f);
    // Set before the ".fsi" is read, so a file without "halfheight" keeps 1.
    settings->fogHalfHeight = 1.0f;

    if (fsi[0]) {
        char path[64];
        std::snprintf(path, sizeof(path), "fog/%s.fsi", fsi);
        const SettingsFile file(path, "fsi");
        // Each lookup writes straight into settings and leaves the field alone when the key is
        // absent.
        if (file.Loaded()) {
            file.Number("basedist", &settings->fogBaseDist);
            file.Number("halfdist", &settings->fogHalfDist);
            file.Number("baseheight", &settings->fogBaseHeight);
            file.Number("halfheight", &settings->fogHalfHeight);
            file.Number("sunfogpitch", &settings->sunFogPitch);
            file.Number("sunfogyaw", &settings->sunFogYaw);
            file.Number("sunfoginner", &settings->sunFogInner);
            file.Number("sunfogouter", &settings->sunFogOuter);
            // The colour is stored already multiplied by its intensity, as is the sun fog colour
            // below.
            file.ScaledColor("_fogcolor", "fogintensity", settings->fogColor);
            file.Number("fogopacity", &settings->fogOpacity);
            file.ScaledColor("_sunfogcolor", "sunfogintensity", settings->sunFogColor);
            file.Number("sunfogopacity", &settings->sunFogOpacity);
        }
    }
    return text;
}

// The settings must be filled before the light, which is worked out from them. The light lives in
// the world's hunk.
void R_LoadSunSettings()
{
    int size = 0;
    R_ParseSunLight(&s_world.sunSettings, Com_GetBspEntityString(&size));
    s_world.sunLight = static_cast<GfxLight *>(R_WorldHunkAlloc(sizeof(GfxLight), "R_LoadSunSettings"));
    R_SetSunLightFromSettings(&s_world.sunSettings, s_world.sunLight);
}

// Resets the whole record, so fields such as the shading colour have to be written after this
// call.
void R_InitSunLight(GfxLight *light, const float *dir, const float *color)
{
    *light = GfxLight{};
    light->type = GFX_LIGHT_TYPE_DIR;
    std::memcpy(light->color, color, sizeof(light->color));
    std::memcpy(light->dir, dir, sizeof(light->dir));
}

void R_SetSunLightFromSettings(const GfxSunSettings *settings, GfxLight *light)
{
    float dir[3];
    // The direction is the forward vector of the angles; right and up are not asked for.
    AnglesToVectors(settings->angles, dir, nullptr, nullptr);
    const float color[3] = {settings->sunColor[0] * settings->sunLight, settings->sunColor[1] * settings->sunLight,
                            settings->sunColor[2] * settings->sunLight};
    if (!light)
        return;
    R_InitSunLight(light, dir, color);
    // The shading colour carries the same colour; its last component is the intensity.
    std::memcpy(light->shadingColor, color, sizeof(color));
    light->shadingColor[3] = settings->sunLight;
}

namespace {

// The tweaks exist once the renderer's dvars are registered; a program without them keeps the
// map's values.
bool R_LightTweaksRegistered()
{
    // All six are tested together, so code behind this check can use each of them without a test
    // of its own.
    return r_lightTweakAmbient && r_lightTweakSunLight && r_lightTweakAmbientColor && r_lightTweakSunColor &&
           r_lightTweakSunDiffuseColor && r_lightTweakSunDirection;
}

// Makes a later reset of the dvar return to the value it has now, the map's, and gives
// R_ApplySunTweaks something to compare with.
void R_MakeCurrentTheReset(const dvar_t *dvar)
{
    Dvar_ChangeResetValue(dvar, dvar->current);
}

} // namespace

// Each map value is set first and then made the reset value; the other order would keep the
// previous map's value as the reset.
void R_SetLightTweakDvarsFromSettings(const GfxSunSettings *settings, bool restoreDirection)
{
    if (!R_LightTweaksRegistered())
        return;
    ASSERT_MSG(Dvar_GetFlags(r_lightTweakSunDirection) & DVAR_GAME_INIT_RESET,
               "((Dvar_GetFlags( r_lightTweakSunDirection ) & (1 << 12)))");
    // Read before the map's direction overwrites it, so that it can be put back below.
    float direction[3];
    Dvar_GetVec3(r_lightTweakSunDirection, direction);
    Dvar_SetFloat(r_lightTweakSunLight, settings->sunLight);
    R_MakeCurrentTheReset(r_lightTweakSunLight);
    Dvar_SetColor(r_lightTweakSunColor, settings->sunColor[0], settings->sunColor[1], settings->sunColor[2], 1.0f);
    R_MakeCurrentTheReset(r_lightTweakSunColor);
    Dvar_SetVec3(r_lightTweakSunDirection, settings->angles[0], settings->angles[1], settings->angles[2]);
    R_MakeCurrentTheReset(r_lightTweakSunDirection);
    // Restored after the reset value was taken: the current value is then the user's and the reset
    // value the map's.
    if (restoreDirection)
        Dvar_SetVec3(r_lightTweakSunDirection, direction[0], direction[1], direction[2]);
    // These take nothing from settings: ambient and diffuse start at zero, and the ambient colour
    // keeps its current value as its reset.
    Dvar_SetFloat(r_lightTweakAmbient, 0.0f);
    Dvar_SetColor(r_lightTweakSunDiffuseColor, 0.0f, 0.0f, 0.0f, 1.0f);
    R_MakeCurrentTheReset(r_lightTweakAmbient);
    R_MakeCurrentTheReset(r_lightTweakAmbientColor);
    R_MakeCurrentTheReset(r_lightTweakSunDiffuseColor);
}

// Starts from a copy of the world's settings, so fog, exposure and name stay the map's; only
// colour, intensity and angles come from the dvars.
void R_GetSunSettingsFromTweaks(GfxSunSettings *settings)
{
    ASSERT(rgp.world);
    *settings = rgp.world->sunSettings;
    if (!R_LightTweaksRegistered())
        return;
    float color[4];
    // The colour dvar yields four components, of which the first three are kept.
    Dvar_GetColor(r_lightTweakSunColor, color);
    std::memcpy(settings->sunColor, color, sizeof(settings->sunColor));
    settings->sunLight = Dvar_GetFloat(r_lightTweakSunLight);
    Dvar_GetVec3(r_lightTweakSunDirection, settings->angles);
}

// Rewrites the light the world already owns, so R_LoadSunSettings must have allocated it.
void R_UpdateSunLightFromSettings(const GfxSunSettings *settings)
{
    ASSERT(rgp.world);
    ASSERT(rgp.world->sunLight);
    R_SetSunLightFromSettings(settings, rgp.world->sunLight);
}

void R_ApplySunTweaks()
{
    // With shadow maps off and a sun direction that differs from its reset value, the near sample
    // size is set to 1. The sm_ pointers are tested too, since they may not be registered.
    if (R_LightTweaksRegistered() && sm_enable && !Dvar_GetBool(sm_enable) && sm_sunSampleSizeNear &&
        std::memcmp(r_lightTweakSunDirection->current.vector, r_lightTweakSunDirection->reset.vector,
                    3 * sizeof(float)) != 0)
        Dvar_SetFloat(sm_sunSampleSizeNear, 1.0f);
    GfxSunSettings settings;
    R_GetSunSettingsFromTweaks(&settings);
    R_UpdateSunLightFromSettings(&settings);
}

// The record is cleared before the name is looked at, so a world without a base name ends with an
// empty flare and not the previous one.
void R_LoadSun(const char *worldName, GfxSunFlare *sun)
{
    ASSERT(worldName);
    ASSERT(sun);
    *sun = GfxSunFlare{};
    char name[64];
    R_GetWorldBaseName(worldName, name, sizeof(name));
    if (!name[0])
        return;
    R_LoadSunFile(name, sun);
}
