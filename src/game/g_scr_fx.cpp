/*
 * Script builtins that turn effect, fog, vision, rumble, earthquake and streamer requests into
 * state the server keeps. Each builtin reads its arguments by index and raises script errors for
 * those it refuses; the code after such a check relies on the error call not returning. One-shot
 * effects become temporary event entities, looped and triggered ones become lasting entities
 * handed back to the script, and fog, cull distance and vision sets become configstrings. Both fog
 * builtins fill one FogValues, which is written as text through G_SetFogString, where the level's
 * opaque fog distance is derived as well.
 */
#include "game/g_scr_fx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_script_fog.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kCsCullDist = 7;
constexpr int kCsFog = 10;
constexpr int kCsVisionLastStand = 2802;
constexpr uint8_t kSvfFxEntity = 0x08;
// Stored as the squared opaque distance when the fog sets no limit; being the largest float, no
// finite squared distance exceeds it.
constexpr float kNoFogLimit = std::numeric_limits<float>::max();
constexpr int kFogStringSize = 1024;

// The builtin's texts for a zero direction.
struct FxDirectionTexts {
    const char *forward;
    const char *up;
};
constexpr FxDirectionTexts kPlayFxTexts{"playFx called with (0 0 0) forward direction",
                                        "playFx called with (0 0 0) up direction"};
constexpr FxDirectionTexts kLoopedFxTexts{"playLoopedFx called with (0 0 0) forward direction",
                                          "playLoopedFx called with (0 0 0) up direction"};
constexpr FxDirectionTexts kSpawnFxTexts{"spawnFx called with (0 0 0) forward direction",
                                         "spawnFx called with (0 0 0) up direction"};

bool EffectIdValid(int id)
{
    // Zero is refused because it is what GScr_LoadFX can hand to a script when an effect got no
    // index; the upper bound is exclusive.
    return id > 0 && id < MAX_EFFECT_NAMES;
}

// The id is kept in one byte of the entity state: ids outside the effect range are refused.
int EffectIdArg(unsigned int arg)
{
    const int id = Scr_GetInt(kInst, arg);
    if (!EffectIdValid(id))
        Scr_ParamErrorf(kInst, arg, "effect id %i is invalid\n", id);
    return id;
}

const char *EffectName(int id)
{
    // Used for error messages only. An id with no configstring, or with an empty one, gets a
    // readable text in place of a blank name.
    const unsigned int name = SV_GetConfigstringConst(CS_EFFECT_NAMES + id);
    const char *text = name ? SL_ConvertToString(name) : "";
    return *text ? text : "not successfully loaded";
}

void NormalizedDirection(unsigned int arg, int effectId, const char *message, vec3_t out)
{
    Scr_GetVector(kInst, arg, out);
    // Vec3Normalize returns the length from before scaling, so zero means the script passed a
    // vector without a direction. The effect id serves only the message.
    if (Vec3Normalize(out) == 0.0f)
        Scr_ParamErrorf(kInst, arg, "%s (effect = %s)\n", message, EffectName(effectId));
}

// The angles of the effect from the optional forward and up vectors at `firstDir`.
void EffectAngles(unsigned int firstDir, int effectId, const FxDirectionTexts &texts, vec3_t angles)
{
    // The argument count decides the case. With firstDir 2, two arguments mean no direction, three
    // mean forward only, and four or more mean forward and up.
    const unsigned int count = Scr_GetNumParam(kInst);
    if (count <= firstDir) {
        // A pitch of 270 degrees points the forward axis straight up, so an effect without a
        // direction plays upwards.
        angles[0] = 270.0f;
        angles[1] = 0.0f;
        angles[2] = 0.0f;
        return;
    }
    vec3_t axis[3];
    NormalizedDirection(firstDir, effectId, texts.forward, axis[0]);
    if (count <= firstDir + 1) {
        Vec3ToAngles(axis[0], angles);
        return;
    }
    vec3_t up;
    NormalizedDirection(firstDir + 1, effectId, texts.up, up);
    // The script's up vector need not be perpendicular to forward, so its part along forward is
    // removed and the rest normalized. Forward (1 0 0) with up (1 0 1), normalized to about (0.707
    // 0 0.707), gives along = 0.707, a remainder of (0 0 0.707) and a final up of (0 0 1).
    const float along = Vec3Dot(axis[0], up);
    for (int i = 0; i < 3; ++i)
        axis[2][i] = up[i] - axis[0][i] * along;
    // Parallel or opposite vectors leave nothing after the subtraction, so no roll could be
    // derived from them.
    if (Vec3Normalize(axis[2]) == 0.0f)
        Scr_Error(kInst, "forward and up vectors are the same direction or exact opposite directions", false);
    // The operand order gives a right-handed set: up (0 0 1) crossed with forward (1 0 0) is (0 1
    // 0), the left axis. Swapping the operands would mirror it.
    Vec3Cross(axis[2], axis[0], axis[1]);
    AxisToAngles(axis, angles);
}

// A linked effect entity of the type at the origin with the angles.
game_entity_t *SpawnFxEntity(int eType, int effectId, const vec3_t origin, const vec3_t angles)
{
    // Linking is left to the callers, which first set the fields that belong to their own entity
    // type and then call SV_LinkEntity.
    game_entity_t *ent = G_Spawn();
    ent->s.eType = static_cast<int16_t>(eType);
    // The narrowing loses nothing as long as the id went through EffectIdArg, as it does in both
    // callers.
    ent->s.un1 = static_cast<uint8_t>(effectId);
    ent->r.svFlags |= kSvfFxEntity;
    G_SetEntityOrigin(ent, origin);
    G_SetEntityAngles(ent, angles);
    return ent;
}

// Argument index in seconds, to the nearest millisecond.
int MsFromSeconds(unsigned int index)
{
    return Scr_SecondsToMsec(kInst, index, Scr_GetFloat(kInst, index), true);
}

void VisionSet(int index)
{
    const char *name = Scr_GetString(kInst, 0);
    const int ms = Scr_GetNumParam(kInst) > 1 ? MsFromSeconds(1) : 1000;
    // The name is quoted so that one containing spaces stays a single token ahead of the time. A
    // name foo with 2.5 seconds gives "foo" 2500; without a time argument the transition lasts
    // 1000 ms.
    SV_SetConfigstring(index, va("\"%s\" %i", name, ms));
}

// The 18 numbers of the fog string, in its order.
struct FogValues {
    float start, density, heightDensity, baseHeight;
    float color[3];
    float transitionMs;
    float colorScale;
    float sunColor[3];
    float sunDir[3];
    float sunStartAngle, sunEndAngle;
    float last;
};

void WriteFog(const FogValues &f)
{
    // Position is the only thing that identifies a number in this string, so the format, the
    // argument list and whatever parses the string must change together. The transition time is
    // printed without decimals, as whole milliseconds.
    G_SetFogString(va("%g %g %g %g %g %g %g %.0f %g %g %g %g %g %g %g %g %g %g", f.start, f.density,
                      f.heightDensity, f.baseHeight, f.color[0], f.color[1], f.color[2], f.transitionMs, f.colorScale,
                      f.sunColor[0], f.sunColor[1], f.sunColor[2], f.sunDir[0], f.sunDir[1], f.sunDir[2],
                      f.sunStartAngle, f.sunEndAngle, f.last));
}

void FogTransitionCheck(const char *builtin, float seconds)
{
    if (seconds < 0.0f)
        Scr_Errorf(kInst, "%s: transition time must be >= 0 seconds", builtin);
}

constexpr const char *kVolFogUsage =
    "Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, <halfwayHeight>, <baseHeight>, "
    "<red>, <green>, <blue>, <transition time>)\nOR:    SetVolFog(<startDist>, <halfwayDist>, <halfwayHeight>, "
    "<baseHeight>, <red>, <green>, <blue>, <fogColorScale>, <sunFogRed>, <sunFogGreen>, <sunFogBlue>, "
    "<sunFogDirX>, <sunFogDirY>, <sunFogDirZ>, <sunFogStartAng>, <sunFogEndAng>, <transition time>)\n";

void ReadVolFogLong(FogValues &fog)
{
    // Argument 7 is the colour scale in this form, while the short form has its transition time
    // there. The loop reads the sun colour from arguments 8 to 10 and the sun direction from 11 to
    // 13.
    fog.colorScale = Scr_GetFloat(kInst, 7);
    for (int i = 0; i < 3; ++i) {
        fog.sunColor[i] = Scr_GetFloat(kInst, 8 + i);
        fog.sunDir[i] = Scr_GetFloat(kInst, 11 + i);
    }
    fog.sunStartAngle = Scr_GetFloat(kInst, 14);
    fog.sunEndAngle = Scr_GetFloat(kInst, 15);
    fog.transitionMs = Scr_GetFloat(kInst, 16) * 1000.0f;
    fog.last = Scr_GetFloat(kInst, 17);
}

void ReadVolFogShort(FogValues &fog)
{
    Com_Printf(CON_CHANNEL_SCRIPT, "setVolFog: Old syntax used. Please update script.\n");
    fog.transitionMs = Scr_GetFloat(kInst, 7) * 1000.0f;
    // The short form has no colour scale, so the largest component becomes the scale and the
    // colour is divided by it. (0.2 0.4 0.8) becomes scale 0.8 and colour (0.25 0.5 1), whose
    // product is the original colour. The caller must therefore have read the colour already.
    fog.colorScale = std::max({fog.color[0], fog.color[1], fog.color[2]});
    // Black fog has a scale of zero and keeps its colour, which avoids a division by zero.
    if (fog.colorScale > 0.0f)
        for (float &c : fog.color)
            c /= fog.colorScale;
    for (int i = 0; i < 3; ++i) {
        fog.sunColor[i] = 0.5f;
        fog.sunDir[i] = i == 0 ? 1.0f : 0.0f;
    }
    fog.sunStartAngle = 0.0f;
    fog.sunEndAngle = 0.0f;
    fog.last = 1.0f;
}

void RumbleEvent(int event)
{
    const char *name = Scr_GetString(kInst, 0);
    // The lookup does not add the name, so a rumble has to be registered before a script can play
    // it; index 0 means it was not found.
    const int index = G_FindConfigstringIndex(name, CS_RUMBLES, MAX_RUMBLES, false, nullptr);
    if (!index)
        Scr_ParamErrorf(kInst, 0, "unknown rumble name '%s'", name);
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    G_SpawnTempEntity(origin, event)->s.eventParm = index;
}

bool TagNameHasQuote(const char *tag)
{
    return std::strchr(tag, '"') != nullptr;
}

} // namespace

int G_SetFogString(const char *text)
{
    SV_SetConfigstring(kCsFog, text);
    // Reset before parsing, so that a string which fails the test below does not leave the limit
    // of the previous fog in place.
    level.fogOpaqueDistSqrd = kNoFogLimit;
    float v[16] = {};
    int asInt = 0;
    const int read = std::sscanf(text, "%f %f %f %f %f %f %i %f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3],
                                 &v[4], &v[5], &asInt, &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14],
                                 &v[15]);
    if (read == 16 && v[2] >= 1.0f) {
        const float opaqueDist = v[0] + (v[1] - v[0]);
        level.fogOpaqueDistSqrd = opaqueDist * opaqueDist;
    }
    return read;
}

void G_ApplyLevelFog()
{
    // Reads back the fog string already in force and sets it again, which recomputes the level's
    // fog limit from it.
    char text[kFogStringSize];
    SV_GetConfigstring(kCsFog, text, sizeof(text));
    G_SetFogString(text);
}

void GScr_LoadFX()
{
    const char *name = Scr_GetString(kInst, 0);
    if (std::strncmp(name, "fx/", 3) == 0)
        Scr_ParamError(kInst, 0, "effect name should start after the 'fx' folder.");
    const int id = G_EffectIndex(name);
    // While the level is initializing, a zero id is returned to the script without an error;
    // EffectIdArg then refuses it when the script tries to use it.
    if (!id && !level.initializing)
        Scr_Error(kInst,
                  "loadFx must be called before any wait statements in the level script, or on an already loaded "
                  "effect\n",
                  false);
    Scr_AddInt(kInst, id);
}

void GScr_PlayFX()
{
    const int id = EffectIdArg(0);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 1, origin);
    EffectAngles(2, id, kPlayFxTexts, angles);
    // The effect travels as an event on a temporary entity, so nothing is returned to the script
    // and there is nothing for it to delete.
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_PLAY_FX);
    ent->s.eventParm = id;
    G_SetEntityAngles(ent, angles);
}

void GScr_PlayFXOnTag()
{
    const int id = Scr_GetInt(kInst, 0);
    if (!EffectIdValid(id))
        Scr_ParamErrorf(kInst, 0, "effect id %i is invalid\n", id);
    game_entity_t *ent = GScr_GetEntity(1);
    if (!ent->model)
        Scr_ParamError(kInst, 1, "cannot play fx on entity with no model");
    const char *tag = Scr_GetString(kInst, 2);
    if (TagNameHasQuote(tag))
        Scr_ParamErrorf(kInst, 2, "cannot use \" characters in tag names: %s", tag);
    // The name tag_origin is accepted without a bone lookup; any other tag must be a bone of the
    // entity's model.
    if (std::strcmp(tag, "tag_origin") != 0) {
        // SL_FindString only looks the name up. A string that was never interned cannot name a
        // bone, so it is refused without being added to the string table.
        const unsigned int tagName = SL_FindString(tag);
        if (!tagName || SV_DObjGetBoneIndex(ent, tagName) < 0)
            Scr_ParamErrorf(kInst, 2, "tag '%s' does not exist on entity with model '%s'", tag,
                            SL_ConvertToString(G_ModelName(ent->model)));
    }
    // Effect and tag share one configstring: id 7 on tag_flash is "007tag_flash". The padding to
    // three digits keeps the point where the tag starts fixed. A pair used before finds its
    // existing slot, so slots are consumed per distinct pair and not per call.
    const int index = G_FindConfigstringIndex(va("%03d%s", id, tag), CS_EFFECT_TAGS, MAX_EFFECT_TAGS, true, nullptr);
    G_AddEntityEvent(ent, EV_PLAY_FX_ON_TAG, static_cast<unsigned int>(index));
}

void GScr_PlayLoopedFX()
{
    const int id = EffectIdArg(0);
    const int period = MsFromSeconds(1);
    // The test runs on the rounded value: 0.0004 seconds becomes 0 ms and is refused, since a loop
    // needs a period of at least one millisecond.
    if (period < 1)
        Scr_ParamErrorf(kInst, 1, "playLoopedFx called with repeat < 0.001 seconds (effect = %s)\n", EffectName(id));
    vec3_t origin, angles;
    Scr_GetVector(kInst, 2, origin);
    const float cullDist = Scr_GetOptionalFloat(kInst, 3, 0.0f);
    // Directions start at argument 4 because argument 3 is the cull distance, so a script that
    // wants a direction must pass a cull distance too.
    EffectAngles(4, id, kLoopedFxTexts, angles);
    game_entity_t *ent = SpawnFxEntity(ET_LOOP_FX, id, origin, angles);
    ent->s.lerp.u.loopFx.cullDist = cullDist;
    ent->s.lerp.u.loopFx.period = period;
    SV_LinkEntity(ent);
    GScr_AddEntity(ent);
}

void GScr_SpawnFX()
{
    const int id = EffectIdArg(0);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 1, origin);
    const dvar_t *createfx = Dvar_FindVar("createfx");
    const char *mode = createfx ? Dvar_GetString(createfx) : "";
    // Unless the createfx dvar is set to something other than "0", the origin loses its fractions
    // towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    if (!*mode || std::strcmp(mode, "0") == 0)
        for (float &c : origin)
            c = std::trunc(c);
    EffectAngles(2, id, kSpawnFxTexts, angles);
    game_entity_t *ent = SpawnFxEntity(ET_FX, id, origin, angles);
    // The start time stays zero until GScr_TriggerFX writes one.
    ent->s.time2 = 0;
    SV_LinkEntity(ent);
    GScr_AddEntity(ent);
}

void GScr_TriggerFX()
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (ent->s.eType != ET_FX)
        Scr_ParamError(kInst, 0, "entity wasn't created with 'newFx'");
    // An explicit time is stored as it is, not added to the current level time: an argument of
    // 12.5 stores 12500. Without it the effect gets the present time.
    ent->s.time2 = Scr_GetNumParam(kInst) > 1 ? MsFromSeconds(1) : level.time;
}

void GScr_SetExpFog()
{
    const float start = Scr_GetFloat(kInst, 0);
    const float halfway = Scr_GetFloat(kInst, 1);
    if (start < 0.0f)
        Scr_Error(kInst, "setExpFog: startDist must be greater or equal to 0", false);
    if (halfway <= 0.0f)
        Scr_Error(kInst, "setExpFog: halfwayDist must be greater than 0", false);
    // Zeroed first, because the height density, base height, sun angles and the last two sun
    // direction components are not set below and must be written as 0.
    FogValues fog{};
    for (int i = 0; i < 3; ++i)
        fog.color[i] = Scr_GetFloat(kInst, 2 + i);
    const float seconds = Scr_GetFloat(kInst, 5);
    Dvar_SetColor(g_fogColorReadOnly, fog.color[0], fog.color[1], fog.color[2], 1.0f);
    Dvar_SetFloat(g_fogStartDistReadOnly, start);
    Dvar_SetFloat(g_fogHalfDistReadOnly, halfway);
    FogTransitionCheck("setExpFog", seconds);
    fog.start = start;
    // Density is the reciprocal of the halfway distance, so 500 units give 0.002; the check above
    // keeps the divisor positive.
    fog.density = 1.0f / halfway;
    fog.transitionMs = seconds * 1000.0f;
    fog.colorScale = 1.0f;
    fog.sunColor[0] = fog.sunColor[1] = fog.sunColor[2] = 0.5f;
    fog.sunDir[0] = 1.0f;
    fog.last = 1.0f;
    WriteFog(fog);
}

void GScr_SetVolFog()
{
    const unsigned int count = Scr_GetNumParam(kInst);
    // The count alone selects the argument layout, so any number other than these two is refused
    // before an argument is read.
    if (count != 8 && count != 18)
        Scr_Error(kInst, kVolFogUsage, false);
    FogValues fog{};
    fog.start = Scr_GetFloat(kInst, 0);
    const float halfway = Scr_GetFloat(kInst, 1);
    const float halfwayHeight = Scr_GetFloat(kInst, 2);
    if (fog.start < 0.0f)
        Scr_Error(kInst, "setVolFog: startDist must be greater or equal to 0", false);
    if (halfway <= 0.0f)
        Scr_Error(kInst, "setVolFog: halfwayDist must be greater than 0", false);
    if (halfwayHeight < 0.0f)
        Scr_Error(kInst, "setVolFog: halfwayHeight must be greater or equal to 0", false);
    fog.density = 1.0f / halfway;
    // Heights below 1 switch the height falloff off and do not divide by a tiny number or zero:
    // 200 gives 0.005, while 0.5 gives 0.
    fog.heightDensity = halfwayHeight >= 1.0f ? 1.0f / halfwayHeight : 0.0f;
    fog.baseHeight = Scr_GetFloat(kInst, 3);
    for (int i = 0; i < 3; ++i)
        fog.color[i] = Scr_GetFloat(kInst, 4 + i);
    if (count == 18)
        ReadVolFogLong(fog);
    else
        ReadVolFogShort(fog);
    if (fog.start < 0.0f)
        Scr_Errorf(kInst, "%s: near distance must be >= 0", "setVolFog");
    // The value is in milliseconds by now, but only its sign is tested, so the unit makes no
    // difference.
    FogTransitionCheck("setVolFog", fog.transitionMs);
    WriteFog(fog);
}

void GScr_SetCullDist()
{
    SV_SetConfigstring(kCsCullDist, va("%g", Scr_GetFloat(kInst, 0)));
}

void GScr_VisionSetNaked()
{
    VisionSet(CS_VISION_NAKED);
}

void GScr_VisionSetNight()
{
    VisionSet(CS_VISION_NIGHT);
}

void GScr_VisionSetLastStand()
{
    VisionSet(kCsVisionLastStand);
}

// The renderer's script fog of the first local client, in its order.
void GScr_GetFogSettings()
{
    float settings[SCRIPT_FOG_VALUE_COUNT];
    R_GetScriptFog(settings);
    Scr_MakeArray(kInst);
    for (const float value : settings) {
        // Each value is pushed and then moved into the array, so the two calls must stay paired
        // and in this order.
        Scr_AddFloat(kInst, value);
        Scr_AddArray(kInst);
    }
}

void GScr_Earthquake()
{
    const float scale = Scr_GetFloat(kInst, 0);
    const int duration = Scr_GetMsec(kInst, 1);
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
    const float radius = Scr_GetFloat(kInst, 3);
    if (scale <= 0.0f)
        Scr_ParamError(kInst, 0, "Scale must be greater than 0");
    if (duration <= 0)
        Scr_ParamError(kInst, 1, "duration must be greater than 0");
    if (radius <= 0.0f)
        Scr_ParamError(kInst, 3, "Radius must be greater than 0");
    game_entity_t *player = Scr_GetNumParam(kInst) > 4 ? GScr_GetEntity(4) : nullptr;
    // Only a client has a bit in the event's client mask.
    if (player && !player->client)
        Scr_ParamErrorf(kInst, 4, "entity %i is not a player", player->s.number);
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_EARTHQUAKE);
    // The slots are integers, so the floats go in as raw bit patterns and have to be read back the
    // same way. The order is scale, radius, duration, which differs from the order of the script's
    // arguments.
    ent->s.lerp.u.anonymous.data[0] = std::bit_cast<int32_t>(scale);
    ent->s.lerp.u.anonymous.data[1] = std::bit_cast<int32_t>(radius);
    ent->s.lerp.u.anonymous.data[2] = duration;
    if (player)
        ent->s.clientMask[0] = ~(1u << player->s.number);
}

void GScr_PlayRumbleOnPosition()
{
    RumbleEvent(EV_PLAY_RUMBLE_ON_POS);
}

void GScr_PlayRumbleLoopOnPosition()
{
    RumbleEvent(EV_PLAY_RUMBLELOOP_ON_POS);
}

void GScr_StopAllRumbles()
{
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    G_SpawnTempEntity(origin, EV_STOP_ALL_RUMBLES)->s.eventParm = 0;
}

void GScr_CreateStreamerHint()
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const float factor = Scr_GetFloat(kInst, 1);
    // Zero is allowed; only a negative factor is an error.
    if (factor < 0.0f)
        Scr_ParamError(kInst, 1, "streamer hint factor is negative");
    game_entity_t *ent = G_Spawn();
    ent->s.lerp.eFlags |= EF_STREAMER_HINT;
    ent->s.eType = ET_STREAMER_HINT;
    G_SetEntityOrigin(ent, origin);
    // Kept as the float's bit pattern in an integer slot, as with the earthquake values, and set
    // before the entity is linked.
    ent->s.lerp.u.anonymous.data[0] = std::bit_cast<int32_t>(factor);
    SV_LinkEntity(ent);
    GScr_AddEntity(ent);
}

void GScr_AreTexturesLoaded()
{
    Scr_AddBool(kInst, 1);
}

// The renderer changes nothing while no render world is loaded, as on the dedicated server.
void GScr_EnableOccluder()
{
    const char *name = Scr_GetString(kInst, 0);
    const bool enable = Scr_GetInt(kInst, 1) != 0;
    R_EnableOccluder(name, enable);
}

// Profiler events and markers open only on the render thread, which scripts never run on.
void GScr_PixBeginEvent()
{
    PIXBeginNamedEvent(0, PIXEventName("SCRIPT: %s", Scr_GetString(kInst, 0)));
}

void GScr_PixEndEvent()
{
    // Closes the event opened by GScr_PixBeginEvent, so scripts have to call the two in pairs.
    PIXEndNamedEvent();
}

void GScr_PixMarker()
{
    Prof_SetMarker(0, PIXEventName("SCRIPT: %s", Scr_GetString(kInst, 0)));
}
