// The effect file text: the header word and version, the effect fields, then up to 32 segments
// of element fields, read into the editor records.
#include <cmath>
#include <iterator>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EffectsCore/fx_curve.h"
#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_load.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_xsurface.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// The highest version accepted, and also the one from which an effect's own priority counts:
// FX_ParseEffectText compares against it in both places, so raising it also changes how version 3
// files get their priority.
constexpr int kEffectFileVersion = 3;
// Counts single floats, key times included. A one-dimensional key takes 2 of them and a colour key
// 4, so a curve can have at most 256 or 128 keys.
constexpr int kCurveValuesMax = 512;
// One less than the constant, so FX_ParseTrailDef reports an error as soon as the file holds
// FX_EDITOR_TRAIL_INDS_MAX indices.
constexpr int kTrailIndsAllowed = FX_EDITOR_TRAIL_INDS_MAX - 1;

// The most recent efPriority read from any file, effect-level or element-level; files older
// than version 3 take it as their effect priority.
int s_lastElemPriority;

// Where a flag word goes.
enum FxFlagDest : uint8_t {
    FX_FLAG_DEST_EDITOR = 1,
    FX_FLAG_DEST_ELEM = 2,
    FX_FLAG_DEST_ATLAS = 4,
    FX_FLAG_DEST_EFFECT = 8,
};

// One row of the word table. The bits in mask are cleared in the destination first and those in
// value set after, so value must lie inside mask. Where the two are equal the word can only switch
// its bit on, and repeating it changes nothing.
struct FxFlagWord {
    const char *name;
    FxFlagDest dest;
    uint32_t mask;
    uint32_t value;
};

// Words of a multi-bit field carry the whole field as their mask, so the last one wins.
const FxFlagWord s_flagWords[] = {
    {"looping", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_LOOPING, FX_ED_FLAG_LOOPING},
    {"useRandColor", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_COLOR, FX_ED_FLAG_USE_RANDOM_COLOR},
    {"useRandAlpha", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_ALPHA, FX_ED_FLAG_USE_RANDOM_ALPHA},
    {"useRandSize0", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_SIZE_0, FX_ED_FLAG_USE_RANDOM_SIZE_0},
    {"useRandSize1", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_SIZE_1, FX_ED_FLAG_USE_RANDOM_SIZE_1},
    {"useRandScale", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_SCALE, FX_ED_FLAG_USE_RANDOM_SCALE},
    {"useRandRotDelta", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_ROTATION_DELTA, FX_ED_FLAG_USE_RANDOM_ROTATION_DELTA},
    {"modColorByAlpha", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_MODULATE_COLOR_BY_ALPHA, FX_ED_FLAG_MODULATE_COLOR_BY_ALPHA},
    {"useRandVel0", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_VELOCITY_0, FX_ED_FLAG_USE_RANDOM_VELOCITY_0},
    {"useRandVel1", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_USE_RANDOM_VELOCITY_1, FX_ED_FLAG_USE_RANDOM_VELOCITY_1},
    {"useBackCompatVel", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_BACKCOMPAT_VELOCITY, FX_ED_FLAG_BACKCOMPAT_VELOCITY},
    {"absVel0", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_ABSOLUTE_VELOCITY_0, FX_ED_FLAG_ABSOLUTE_VELOCITY_0},
    {"absVel1", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_ABSOLUTE_VELOCITY_1, FX_ED_FLAG_ABSOLUTE_VELOCITY_1},
    {"playOnTouch", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_PLAY_ON_TOUCH, FX_ED_FLAG_PLAY_ON_TOUCH},
    {"playOnDeath", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_PLAY_ON_DEATH, FX_ED_FLAG_PLAY_ON_DEATH},
    {"playOnRun", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_PLAY_ON_RUN, FX_ED_FLAG_PLAY_ON_RUN},
    {"boundingSphere", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_BOUNDING_SPHERE, FX_ED_FLAG_BOUNDING_SPHERE},
    {"playAttached", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_PLAY_ATTACHED, FX_ED_FLAG_PLAY_ATTACHED},
    {"disabled", FX_FLAG_DEST_EDITOR, FX_ED_FLAG_DISABLED, FX_ED_FLAG_DISABLED},
    {"spawnRelative", FX_FLAG_DEST_ELEM, FX_ELEM_SPAWN_RELATIVE_TO_EFFECT, FX_ELEM_SPAWN_RELATIVE_TO_EFFECT},
    {"spawnFrustumCull", FX_FLAG_DEST_ELEM, FX_ELEM_SPAWN_FRUSTUM_CULL, FX_ELEM_SPAWN_FRUSTUM_CULL},
    {"runnerUsesRandRot", FX_FLAG_DEST_ELEM, FX_ELEM_RUNNER_USES_RAND_ROT, FX_ELEM_RUNNER_USES_RAND_ROT},
    {"spawnOffsetNone", FX_FLAG_DEST_ELEM, FX_ELEM_SPAWN_OFFSET_MASK, FX_ELEM_SPAWN_OFFSET_NONE},
    {"spawnOffsetSphere", FX_FLAG_DEST_ELEM, FX_ELEM_SPAWN_OFFSET_MASK, FX_ELEM_SPAWN_OFFSET_SPHERE},
    {"spawnOffsetCylinder", FX_FLAG_DEST_ELEM, FX_ELEM_SPAWN_OFFSET_MASK, FX_ELEM_SPAWN_OFFSET_CYLINDER},
    {"runRelToWorld", FX_FLAG_DEST_ELEM, FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_WORLD},
    {"runRelToSpawn", FX_FLAG_DEST_ELEM, FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_SPAWN},
    {"runRelToEffect", FX_FLAG_DEST_ELEM, FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_EFFECT},
    {"runRelToOffset", FX_FLAG_DEST_ELEM, FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_OFFSET},
    {"runRelToOffsetEffectNow", FX_FLAG_DEST_ELEM, FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW},
    {"useCollision", FX_FLAG_DEST_ELEM, FX_ELEM_USE_COLLISION, FX_ELEM_USE_COLLISION},
    {"dieOnTouch", FX_FLAG_DEST_ELEM, FX_ELEM_DIE_ON_TOUCH, FX_ELEM_DIE_ON_TOUCH},
    {"drawPastFog", FX_FLAG_DEST_ELEM, FX_ELEM_DRAW_PAST_FOG, FX_ELEM_DRAW_PAST_FOG},
    {"drawWithViewModel", FX_FLAG_DEST_ELEM, FX_ELEM_DRAW_WITH_VIEWMODEL, FX_ELEM_DRAW_WITH_VIEWMODEL},
    {"blocksSight", FX_FLAG_DEST_ELEM, FX_ELEM_BLOCK_SIGHT, FX_ELEM_BLOCK_SIGHT},
    {"useItemClip", FX_FLAG_DEST_ELEM, FX_ELEM_USE_ITEM_CLIP, FX_ELEM_USE_ITEM_CLIP},
    {"useOcclusionQuery", FX_FLAG_DEST_ELEM, FX_ELEM_USE_OCCLUSION_QUERY, FX_ELEM_USE_OCCLUSION_QUERY},
    {"useThermal", FX_FLAG_DEST_ELEM, FX_ELEM_USE_THERMAL, FX_ELEM_USE_THERMAL},
    {"disableAlphaCulling", FX_FLAG_DEST_ELEM, FX_ELEM_DISABLE_ALPHA_CULLING, FX_ELEM_DISABLE_ALPHA_CULLING},
    {"useWorldUp", FX_FLAG_DEST_ELEM, FX_ELEM_USE_WORLD_UP, FX_ELEM_USE_WORLD_UP},
    {"alignViewpoint", FX_FLAG_DEST_ELEM, FX_ELEM_ALIGN_VIEWPOINT, FX_ELEM_ALIGN_VIEWPOINT},
    {"useBillboardPivot", FX_FLAG_DEST_ELEM, FX_ELEM_USE_BILLBOARD_PIVOT, FX_ELEM_USE_BILLBOARD_PIVOT},
    {"useGaussianCloud", FX_FLAG_DEST_ELEM, FX_ELEM_USE_GAUSSIAN_CLOUD, FX_ELEM_USE_GAUSSIAN_CLOUD},
    {"useRotationAxis", FX_FLAG_DEST_ELEM, FX_ELEM_USE_ROTATION_AXIS, FX_ELEM_USE_ROTATION_AXIS},
    {"modelUsesPhysics", FX_FLAG_DEST_ELEM, FX_ELEM_USE_MODEL_PHYSICS, FX_ELEM_USE_MODEL_PHYSICS},
    {"nonUniformScale", FX_FLAG_DEST_ELEM, FX_ELEM_NON_UNIFORM_SCALE, FX_ELEM_NON_UNIFORM_SCALE},
    {"flamechunk", FX_FLAG_DEST_ELEM, FX_ELEM_FLAME_CHUNK, FX_ELEM_FLAME_CHUNK},
    {"hasReflection", FX_FLAG_DEST_ELEM, FX_ELEM_HAS_REFLECTION, FX_ELEM_HAS_REFLECTION},
    {"isMatureContent", FX_FLAG_DEST_ELEM, FX_ELEM_IS_MATURE_CONTENT, FX_ELEM_IS_MATURE_CONTENT},
    {"startFixed", FX_FLAG_DEST_ATLAS, FX_ATLAS_START_MASK, FX_ATLAS_START_FIXED},
    {"startRandom", FX_FLAG_DEST_ATLAS, FX_ATLAS_START_MASK, FX_ATLAS_START_RANDOM},
    {"startIndexed", FX_FLAG_DEST_ATLAS, FX_ATLAS_START_MASK, FX_ATLAS_START_INDEXED},
    {"startFixedRange", FX_FLAG_DEST_ATLAS, FX_ATLAS_START_MASK, FX_ATLAS_START_FIXED_RANGE},
    {"playOverLife", FX_FLAG_DEST_ATLAS, FX_ATLAS_PLAY_OVER_LIFE, FX_ATLAS_PLAY_OVER_LIFE},
    {"loopOnlyNTimes", FX_FLAG_DEST_ATLAS, FX_ATLAS_LOOP_ONLY_N_TIMES, FX_ATLAS_LOOP_ONLY_N_TIMES},
    {"efUseBoundingBox", FX_FLAG_DEST_EFFECT, FX_DEF_USE_BOUNDING_BOX, FX_DEF_USE_BOUNDING_BOX},
    {"efLocalBoundingBox", FX_FLAG_DEST_EFFECT, FX_DEF_LOCAL_BOUNDING_BOX, FX_DEF_LOCAL_BOUNDING_BOX},
    {"efSpawnCullBoundingBox", FX_FLAG_DEST_EFFECT, FX_DEF_SPAWN_CULL_BOUNDING_BOX, FX_DEF_SPAWN_CULL_BOUNDING_BOX},
    {"efPortalledBoundingBox", FX_FLAG_DEST_EFFECT, FX_DEF_PORTALLED_BOUNDING_BOX, FX_DEF_PORTALLED_BOUNDING_BOX},
    {"efIgnoreTeleporting", FX_FLAG_DEST_EFFECT, FX_DEF_IGNORE_TELEPORTING, FX_DEF_IGNORE_TELEPORTING},
};

// The words a flag list may hold land in these; a destination a list does not take is null.
struct FxFlagTargets {
    // Element lists supply editorFlags and elemFlags, the atlas list atlasBehavior and the efFlags
    // list effectFlags. The pointers lead straight into the record being filled.
    uint32_t *editorFlags;
    uint32_t *elemFlags;
    int *atlasBehavior;
    uint16_t *effectFlags;
};

// Reading

// The text ended inside a braced list; reported as a missing closing brace.
bool FX_EndedEarly(const char *const *text, const char *token)
{
    // The text has ended only when the cursor is null and the token is empty as well; an empty
    // token alone, such as a quoted empty string gives, is an ordinary one.
    if (*text || *token)
        return false;
    Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "}");
    return true;
}

bool FX_TokenToFloat(const char *token, float *out)
{
    // atof gives 0 for a word that is not a number, so such a word is read as 0; the test refuses
    // infinities and NaN. It is made after narrowing to float, so 1e39, which fits a double but
    // not a float, is refused too. On failure out keeps its old value.
    const float value = static_cast<float>(atof(token));
    if (!std::isfinite(value)) {
        Com_ParsePrintError("Expected a finite number, found '%s' instead.\n", token);
        return false;
    }
    *out = value;
    return true;
}

bool FX_ParseFloats(const char **text, int count, float *out)
{
    // Stops at the first bad number. Those before it are already stored, and the callers then give
    // up the file.
    for (int i = 0; i < count; ++i) {
        if (!FX_TokenToFloat(Com_Parse(text), &out[i]))
            return false;
    }
    return true;
}

// Has no failure result, unlike FX_ParseFloats: the callers report success after it, and whatever
// follows the numbers is checked by the match of ";" after the field.
void FX_ParseInts(const char **text, int count, int *out)
{
    for (int i = 0; i < count; ++i)
        out[i] = Com_ParseInt(text);
}

// Words up to the ";", which is left for the field's own.
bool FX_ParseFlagList(const char **text, const FxFlagTargets &targets)
{
    // Words are applied in file order on top of what the target already holds, so bits from an
    // earlier list of the same element stay unless a new word's mask covers them.
    for (;;) {
        const char *token = Com_Parse(text);
        if (!strcmp(token, ";")) {
            UngetToken();
            return true;
        }
        if (!*text && !*token)
            return true;
        // A word that no row names runs through the loop and is passed over without a message. So
        // is one whose destination this list does not supply: "startRandom" in a "flags" list
        // leaves the element as it was.
        for (const FxFlagWord &word : s_flagWords) {
            if (strcmp(word.name, token))
                continue;
            switch (word.dest) {
            case FX_FLAG_DEST_EDITOR:
                if (targets.editorFlags)
                    *targets.editorFlags = (*targets.editorFlags & ~word.mask) | word.value;
                break;
            case FX_FLAG_DEST_ELEM:
                if (targets.elemFlags)
                    *targets.elemFlags = (*targets.elemFlags & ~word.mask) | word.value;
                break;
            case FX_FLAG_DEST_ATLAS:
                if (targets.atlasBehavior)
                    *targets.atlasBehavior =
                        static_cast<int>((static_cast<uint32_t>(*targets.atlasBehavior) & ~word.mask) | word.value);
                break;
            case FX_FLAG_DEST_EFFECT:
                if (targets.effectFlags)
                    *targets.effectFlags = static_cast<uint16_t>((*targets.effectFlags & ~word.mask) | word.value);
                break;
            }
            break;
        }
    }
}

// "{" keys "}": each key a time and dims values, the values clamped to [minValue, maxValue].
bool FX_ParseCurve(const char **text, int dims, float minValue, float maxValue, const FxCurve **out)
{
    if (!MatchToken(text, "{", 1))
        return false;
    // The time comes first in each key, so a number's place modulo keySize tells what it is: 0 for
    // a time, anything else for a graph value. In one dimension "0 0.2 1 0.8" has keySize 2, with
    // times at places 0 and 2 and values at 1 and 3.
    const int keySize = dims + 1;
    float values[kCurveValuesMax];
    int count = 0;
    for (;;) {
        const char *token = Com_Parse(text);
        if (!strcmp(token, "}"))
            break;
        if (FX_EndedEarly(text, token))
            return false;
        if (count == kCurveValuesMax) {
            Com_ParsePrintError("%i-dimensional values cannot have more than %i keys.\n", dims,
                                kCurveValuesMax / keySize);
            return false;
        }
        float value;
        if (!FX_TokenToFloat(token, &value))
            return false;
        // Times skip the clamp, as they have checks of their own below. With the range [-0.5, 0.5]
        // a graph value of 0.8 becomes 0.5 without an error.
        if (count % keySize)
            value = I_fclamp(value, minValue, maxValue);
        values[count++] = value;
    }
    // Must come before the division, which would drop an incomplete key unnoticed: 5 numbers of a
    // one-dimensional curve would pass as 2 keys.
    if (count % keySize) {
        Com_ParsePrintError("Curve has a partial key.\n");
        return false;
    }
    const int keyCount = count / keySize;
    // Also guards the reads that follow: with empty braces, values[0] would be uninitialised.
    if (keyCount < 2) {
        Com_ParsePrintError("Curves must always have at least 2 keys.\n");
        return false;
    }
    // The comparison is exact, so a last time of 0.999 is refused. The last key's time stands at
    // (keyCount - 1) * keySize, which is place 8 for 3 keys of size 4.
    if (values[0] != 0.0f || values[(keyCount - 1) * keySize] != 1.0f) {
        Com_ParsePrintError("Curves must always start at time 0 and end at time 1.\n");
        return false;
    }
    for (int key = 1; key < keyCount; ++key) {
        const float time = values[key * keySize];
        const float previous = values[(key - 1) * keySize];
        // Equal times are refused too, so there is a positive distance between neighbouring keys.
        if (!(time > previous)) {
            Com_ParsePrintError("Curves times must be monotonically increasing (key %i is at %g <= %g).\n", key,
                                time, previous);
            return false;
        }
    }
    *out = FxCurve_AllocAndCreateWithKeys(values, dims, keyCount);
    return true;
}

// scale { curve curve }; a null scale reads the scale and drops it.
bool FX_ParseGraph(const char **text, int dims, float minValue, float maxValue, float *scale, const FxCurve **shapes)
{
    float value;
    if (!FX_TokenToFloat(Com_Parse(text), &value))
        return false;
    if (scale)
        *scale = value;
    return MatchToken(text, "{", 1) && FX_ParseCurve(text, dims, minValue, maxValue, &shapes[0]) &&
           FX_ParseCurve(text, dims, minValue, maxValue, &shapes[1]) && MatchToken(text, "}", 1);
}

// Visual lookups

Material *FX_RegisterMaterial(const char *name)
{
    if (!strcmp(name, "$default"))
        name = "$default3d";
    return Material_Register(name, 6, true, -1);
}

bool FX_RegisterMarkVisuals(const char *name, FxElemMarkVisuals *out)
{
    if (!strcmp(name, "$default"))
        name = "$default3d";
    // Leaves room for the three characters of "mc/" or "wc/" and the terminator besides the name.
    // The default name is swapped before the prefix goes on, so "$default" looks up
    // "mc/$default3d" and "wc/$default3d".
    char path[MAX_TOKEN_CHARS + 4];
    snprintf(path, sizeof(path), "%s/%s", "mc", name);
    out->materials[0] = Material_Register(path, 6, true, -1);
    snprintf(path, sizeof(path), "%s/%s", "wc", name);
    out->materials[1] = Material_Register(path, 6, true, -1);
    // A decal needs both materials; one without the other counts as a failed lookup.
    return out->materials[0] && out->materials[1];
}

// Stands for the renderer's light-definition lookup: the light definitions the asset database
// holds.
GfxLightDef *FX_RegisterLightDef(const char *name)
{
    const XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_LIGHT_DEF, name);
    return entry ? entry->asset.header.lightDef : nullptr;
}

// One visual of the element's type from its name; false when the lookup finds nothing.
// A sound name kept on the hunk with the definitions that name it.
const char *FX_CopyName(const char *name, const char *label)
{
    // Counts the terminator in, so the copy is a complete string that no longer depends on the
    // parser's token.
    const size_t size = strlen(name) + 1;
    char *copy = static_cast<char *>(Hunk_AllocAlign(static_cast<int>(size), 1, label, TRACK_FX));
    memcpy(copy, name, size);
    return copy;
}

// Fills slot visualCount but leaves the count to FX_ParseVisuals, which raises it after a success,
// so a failed lookup does not become a counted visual. The caller must have tested the limit,
// since the index is not checked here. Decals go into markVisuals, with a pair of materials per
// entry, and the other types into visuals.
bool FX_RegisterVisual(FxEditorElemDef *elem, const char *name)
{
    const int index = elem->visualCount;
    FxElemVisuals *visual = &elem->visuals[index];
    switch (elem->elemType) {
    case FX_ELEM_TYPE_DECAL:
        return FX_RegisterMarkVisuals(name, &elem->markVisuals[index]);
    case FX_ELEM_TYPE_MODEL:
        visual->model = R_RegisterModel(name);
        return visual->model != nullptr;
    case FX_ELEM_TYPE_SPOT_LIGHT:
        visual->lightDef = FX_RegisterLightDef(name);
        return visual->lightDef != nullptr;
    case FX_ELEM_TYPE_RUNNER:
        visual->effectDef.handle = FX_Register(name);
        return visual->effectDef.handle != nullptr;
    case FX_ELEM_TYPE_SOUND:
        visual->soundName = FX_CopyName(name, "FX_RegisterAsset_SoundAliasName");
        return true;
    // Takes in the sprite, cloud, tail, line and trail types, whose visual is a single material.
    // Omni lights do not arrive here, as their field reads no names.
    default:
        visual->material = FX_RegisterMaterial(name);
        return visual->material != nullptr;
    }
}

// Sets the element's type; then nothing, or "{" names "}".
bool FX_ParseVisuals(const char **text, FxEditorElemDef *elem, uint8_t type, bool takesNames)
{
    // FX_ResetElem sets FX_ELEM_TYPE_NONE, so this lets one visuals field through per segment.
    // Even a second field of the same type is refused, so an element's names all have to stand in
    // one list.
    if (elem->elemType != FX_ELEM_TYPE_NONE) {
        Com_ParsePrintError("More than one type of visuals present in effect element\n");
        return false;
    }
    elem->elemType = type;
    if (!takesNames)
        return true;
    const char *token = Com_Parse(text);
    if (!strcmp(token, ";")) {
        UngetToken();
        return true;
    }
    if (strcmp(token, "{")) {
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "{");
        return false;
    }
    // Decals fill an array with a limit of its own. The limit is tested before FX_RegisterVisual
    // is called, because that function writes to the slot at visualCount.
    const int limit = type == FX_ELEM_TYPE_DECAL ? FX_EDITOR_MARK_VISUALS_MAX : FX_EDITOR_VISUALS_MAX;
    for (;;) {
        token = Com_Parse(text);
        if (!strcmp(token, "}"))
            return true;
        if (FX_EndedEarly(text, token))
            return false;
        if (elem->visualCount == limit) {
            Com_ParsePrintError("More than %i visuals in array\n", limit);
            return false;
        }
        if (!FX_RegisterVisual(elem, token))
            return false;
        ++elem->visualCount;
    }
}

// An effect named by one token; empty names none.
const FxEffectDef *FX_ParseEffectRef(const char **text)
{
    // When FX_Register returns null for a name, the field simply holds null and parsing goes on. A
    // runner visual differs: there a null effect fails the parse.
    const char *token = Com_Parse(text);
    return *token ? FX_Register(token) : nullptr;
}

// "{" vertices "}" "{" indices "}": x, y and the texture coordinate per vertex, index pairs.
bool FX_ParseTrailDef(const char **text, FxEditorTrailDef *trail)
{
    // The counts restart at zero, so a second trailDef in one segment replaces the first instead
    // of adding to it.
    trail->vertCount = 0;
    trail->indCount = 0;
    if (!MatchToken(text, "{", 1))
        return false;
    for (;;) {
        const char *token = Com_Parse(text);
        if (!strcmp(token, "}"))
            break;
        if (FX_EndedEarly(text, token))
            return false;
        if (trail->vertCount == FX_EDITOR_TRAIL_VERTS_MAX) {
            Com_ParsePrintError("ran out of trail verts in edElemDef->trailDef\n");
            return false;
        }
        FxTrailVertex *vert = &trail->verts[trail->vertCount];
        // The first number is the token already in hand; the other two are read on from the text.
        // vertCount goes up only when all three are good. "{ 0 -1 0 0 1 1 }" gives two vertices:
        // (0, -1) with texture coordinate 0 and (0, 1) with 1.
        if (!FX_TokenToFloat(token, &vert->pos[0]) || !FX_ParseFloats(text, 1, &vert->pos[1]) ||
            !FX_ParseFloats(text, 1, &vert->texCoord))
            return false;
        ++trail->vertCount;
    }
    if (!MatchToken(text, "{", 1))
        return false;
    for (;;) {
        const char *token = Com_Parse(text);
        if (!strcmp(token, "}"))
            return true;
        if (FX_EndedEarly(text, token))
            return false;
        if (trail->indCount == kTrailIndsAllowed) {
            Com_ParsePrintError("ran out of trail inds in edElemDef->trailDef\n");
            return false;
        }
        trail->inds[trail->indCount++] = static_cast<uint16_t>(atoi(token));
    }
}

bool FX_ParseSpawnSound(const char **text, FxEditorElemDef *elem)
{
    if (!MatchToken(text, "{", 1))
        return false;
    const char *token = Com_Parse(text);
    // Empty braces are accepted and leave spawnSound as it is, which is null after FX_ResetElem
    // unless an earlier field set it.
    if (!strcmp(token, "}"))
        return true;
    if (FX_EndedEarly(text, token))
        return false;
    elem->spawnSound = FX_CopyName(token, "FX_ParseElemSpawnSoundAsset");
    token = Com_Parse(text);
    if (strcmp(token, "}")) {
        Com_ParsePrintError("Only 1 element spawn sound allowed\n");
        return false;
    }
    return true;
}

// Element fields

enum FxFieldKind : uint8_t {
    FX_FIELD_NAME,
    FX_FIELD_FLAGS,
    FX_FIELD_ATLAS_FLAGS,
    FX_FIELD_FLOATS,   // count floats
    FX_FIELD_INTS,     // count ints
    FX_FIELD_IGNORED,  // one float, dropped
    FX_FIELD_PRIORITY, // the last element priority
    // Handled by the same case as FX_FIELD_GRAPH; the range that sets graphs apart comes from
    // count in their row.
    FX_FIELD_VEL_GRAPH,
    FX_FIELD_GRAPH,       // one dimension, with a scale
    FX_FIELD_COLOR_GRAPH, // three dimensions, scale dropped
    FX_FIELD_ALPHA_GRAPH, // one dimension, scale dropped
    FX_FIELD_EFFECT,
    FX_FIELD_VISUALS, // count is the element type
    FX_FIELD_LIGHT,
    FX_FIELD_TRAIL_DEF,
    FX_FIELD_SPAWN_SOUND,
};

// A graph's value range: velocity and rotation graphs [-0.5, 0.5], the others [0, 1].
enum : int {
    FX_GRAPH_SIGNED = 0,
    FX_GRAPH_UNIT = 1,
};

// A row of the table that drives FX_ParseElemField: name selects the row, kind the reader and
// offset the member that takes the result. The member is reached through a cast, so the compiler
// cannot notice a kind that disagrees with its type or a count larger than its array; both have to
// be checked by hand for a new row.
struct FxElemField {
    const char *name;
    FxFieldKind kind;
    int count; // values, the element type or the graph range
    size_t offset;
    size_t shapeOffset; // graphs: their two curves
};

#define FX_FIELD(member) offsetof(FxEditorElemDef, member)

// In the order the unknown-field list prints them.
const FxElemField s_elemFields[] = {
    {"name", FX_FIELD_NAME, 0, FX_FIELD(name), 0},
    {"editorFlags", FX_FIELD_FLAGS, 0, 0, 0},
    {"flags", FX_FIELD_FLAGS, 0, 0, 0},
    {"spawnRange", FX_FIELD_FLOATS, 2, FX_FIELD(spawnRange), 0},
    {"fadeInRange", FX_FIELD_FLOATS, 2, FX_FIELD(fadeInRange), 0},
    {"fadeOutRange", FX_FIELD_FLOATS, 2, FX_FIELD(fadeOutRange), 0},
    {"spawnFrustumCullRadius", FX_FIELD_FLOATS, 1, FX_FIELD(spawnFrustumCullRadius), 0},
    {"spawnLooping", FX_FIELD_INTS, 2, FX_FIELD(spawnLooping), 0},
    {"spawnOneShot", FX_FIELD_INTS, 2, FX_FIELD(spawnOneShot), 0},
    {"spawnDelayMsec", FX_FIELD_INTS, 2, FX_FIELD(spawnDelayMsec), 0},
    {"lifeSpanMsec", FX_FIELD_INTS, 2, FX_FIELD(lifeSpanMsec), 0},
    {"spawnOrgX", FX_FIELD_FLOATS, 2, FX_FIELD(spawnOrigin[0]), 0},
    {"spawnOrgY", FX_FIELD_FLOATS, 2, FX_FIELD(spawnOrigin[1]), 0},
    {"spawnOrgZ", FX_FIELD_FLOATS, 2, FX_FIELD(spawnOrigin[2]), 0},
    {"spawnOffsetRadius", FX_FIELD_FLOATS, 2, FX_FIELD(spawnOffsetRadius), 0},
    {"spawnOffsetHeight", FX_FIELD_FLOATS, 2, FX_FIELD(spawnOffsetHeight), 0},
    {"spawnAnglePitch", FX_FIELD_FLOATS, 2, FX_FIELD(spawnAngles[0]), 0},
    {"spawnAngleYaw", FX_FIELD_FLOATS, 2, FX_FIELD(spawnAngles[1]), 0},
    {"spawnAngleRoll", FX_FIELD_FLOATS, 2, FX_FIELD(spawnAngles[2]), 0},
    {"angleVelPitch", FX_FIELD_FLOATS, 2, FX_FIELD(angularVelocity[0]), 0},
    {"angleVelYaw", FX_FIELD_FLOATS, 2, FX_FIELD(angularVelocity[1]), 0},
    {"angleVelRoll", FX_FIELD_FLOATS, 2, FX_FIELD(angularVelocity[2]), 0},
    {"initialRot", FX_FIELD_FLOATS, 2, FX_FIELD(initialRotation), 0},
    {"rotationAxis", FX_FIELD_FLOATS, 4, FX_FIELD(rotationAxis), 0},
    {"gravity", FX_FIELD_FLOATS, 2, FX_FIELD(gravity), 0},
    {"elasticity", FX_FIELD_FLOATS, 2, FX_FIELD(elasticity), 0},
    {"windinfluence", FX_FIELD_FLOATS, 1, FX_FIELD(windInfluence), 0},
    {"atlasBehavior", FX_FIELD_ATLAS_FLAGS, 0, 0, 0},
    {"atlasIndex", FX_FIELD_INTS, 1, FX_FIELD(atlas.index), 0},
    {"atlasFps", FX_FIELD_INTS, 1, FX_FIELD(atlas.fps), 0},
    {"atlasLoopCount", FX_FIELD_INTS, 1, FX_FIELD(atlas.loopCount), 0},
    {"atlasColIndexBits", FX_FIELD_INTS, 1, FX_FIELD(atlas.colIndexBits), 0},
    {"atlasRowIndexBits", FX_FIELD_INTS, 1, FX_FIELD(atlas.rowIndexBits), 0},
    {"atlasEntryCount", FX_FIELD_INTS, 1, FX_FIELD(atlas.entryCount), 0},
    {"atlasIndexRange", FX_FIELD_INTS, 1, FX_FIELD(atlas.indexRange), 0},
    {"velGraph0X", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[0][0]), FX_FIELD(velShape[0][0])},
    {"velGraph0Y", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[0][1]), FX_FIELD(velShape[0][1])},
    {"velGraph0Z", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[0][2]), FX_FIELD(velShape[0][2])},
    {"velGraph1X", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[1][0]), FX_FIELD(velShape[1][0])},
    {"velGraph1Y", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[1][1]), FX_FIELD(velShape[1][1])},
    {"velGraph1Z", FX_FIELD_VEL_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(velScale[1][2]), FX_FIELD(velShape[1][2])},
    {"rotGraph", FX_FIELD_GRAPH, FX_GRAPH_SIGNED, FX_FIELD(rotationScale), FX_FIELD(rotationShape)},
    {"sizeGraph0", FX_FIELD_GRAPH, FX_GRAPH_UNIT, FX_FIELD(sizeScale[0]), FX_FIELD(sizeShape[0])},
    {"sizeGraph1", FX_FIELD_GRAPH, FX_GRAPH_UNIT, FX_FIELD(sizeScale[1]), FX_FIELD(sizeShape[1])},
    {"scaleGraph", FX_FIELD_GRAPH, FX_GRAPH_UNIT, FX_FIELD(scaleScale), FX_FIELD(scaleShape)},
    {"colorGraph", FX_FIELD_COLOR_GRAPH, FX_GRAPH_UNIT, 0, FX_FIELD(colorShape)},
    {"alphaGraph", FX_FIELD_ALPHA_GRAPH, FX_GRAPH_UNIT, 0, FX_FIELD(alphaShape)},
    {"lightingFrac", FX_FIELD_FLOATS, 1, FX_FIELD(lightingFrac), 0},
    {"collOffset", FX_FIELD_FLOATS, 3, FX_FIELD(collOffset), 0},
    {"collRadius", FX_FIELD_FLOATS, 1, FX_FIELD(collRadius), 0},
    {"fxOnImpact", FX_FIELD_EFFECT, 0, FX_FIELD(effectOnImpact), 0},
    {"fxOnDeath", FX_FIELD_EFFECT, 0, FX_FIELD(effectOnDeath), 0},
    {"sortOrder", FX_FIELD_INTS, 1, FX_FIELD(sortOrder), 0},
    {"efPriority", FX_FIELD_PRIORITY, 0, 0, 0},
    {"emission", FX_FIELD_EFFECT, 0, FX_FIELD(effectEmitted), 0},
    {"emitDist", FX_FIELD_FLOATS, 2, FX_FIELD(emitDist), 0},
    {"emitDistVariance", FX_FIELD_FLOATS, 2, FX_FIELD(emitDistVariance), 0},
    {"attachment", FX_FIELD_EFFECT, 0, FX_FIELD(effectAttached), 0},
    {"trailRepeatTime", FX_FIELD_IGNORED, 0, 0, 0},
    {"trailSplitDist", FX_FIELD_INTS, 1, FX_FIELD(trailSplitDist), 0},
    {"trailScrollTime", FX_FIELD_FLOATS, 1, FX_FIELD(trailScrollTime), 0},
    {"trailRepeatDist", FX_FIELD_INTS, 1, FX_FIELD(trailRepeatDist), 0},
    {"trailDef", FX_FIELD_TRAIL_DEF, 0, 0, 0},
    {"billboardSprite", FX_FIELD_VISUALS, FX_ELEM_TYPE_SPRITE_BILLBOARD, 0, 0},
    {"orientedSprite", FX_FIELD_VISUALS, FX_ELEM_TYPE_SPRITE_ORIENTED, 0, 0},
    {"rotatedSprite", FX_FIELD_VISUALS, FX_ELEM_TYPE_SPRITE_ROTATED, 0, 0},
    {"cloud", FX_FIELD_VISUALS, FX_ELEM_TYPE_CLOUD, 0, 0},
    {"tail", FX_FIELD_VISUALS, FX_ELEM_TYPE_TAIL, 0, 0},
    {"line", FX_FIELD_VISUALS, FX_ELEM_TYPE_LINE, 0, 0},
    {"trail", FX_FIELD_VISUALS, FX_ELEM_TYPE_TRAIL, 0, 0},
    {"decal", FX_FIELD_VISUALS, FX_ELEM_TYPE_DECAL, 0, 0},
    {"model", FX_FIELD_VISUALS, FX_ELEM_TYPE_MODEL, 0, 0},
    {"light", FX_FIELD_LIGHT, FX_ELEM_TYPE_OMNI_LIGHT, 0, 0},
    {"spotLight", FX_FIELD_VISUALS, FX_ELEM_TYPE_SPOT_LIGHT, 0, 0},
    {"runner", FX_FIELD_VISUALS, FX_ELEM_TYPE_RUNNER, 0, 0},
    {"sound", FX_FIELD_VISUALS, FX_ELEM_TYPE_SOUND, 0, 0},
    {"alphafadetimemsec", FX_FIELD_INTS, 1, FX_FIELD(alphaFadeTimeMsec), 0},
    {"maxwind_mag", FX_FIELD_INTS, 1, FX_FIELD(maxWindStrength), 0},
    {"maxwind_life", FX_FIELD_INTS, 1, FX_FIELD(lifespanAtMaxWind), 0},
    {"maxwind_interval", FX_FIELD_INTS, 1, FX_FIELD(spawnIntervalAtMaxWind), 0},
    {"billboardTopWidth", FX_FIELD_FLOATS, 1, FX_FIELD(billboardTopWidth), 0},
    {"billboardBottomWidth", FX_FIELD_FLOATS, 1, FX_FIELD(billboardBottomWidth), 0},
    {"elemSpawnSound", FX_FIELD_SPAWN_SOUND, 0, 0, 0},
    {"cloudDensity", FX_FIELD_INTS, 2, FX_FIELD(cloudDensity), 0},
    {"billboardPivot", FX_FIELD_FLOATS, 2, FX_FIELD(billboardPivot), 0},
    {"spotLightFovInnerFraction", FX_FIELD_FLOATS, 1, FX_FIELD(spotLightFovInnerFraction), 0},
    {"spotLightStartRadius", FX_FIELD_FLOATS, 1, FX_FIELD(spotLightStartRadius), 0},
    {"spotLightEndRadius", FX_FIELD_FLOATS, 1, FX_FIELD(spotLightEndRadius), 0},
};
// Adding or removing a row stops the build until this number is changed to match.
static_assert(std::size(s_elemFields) == 88);

#undef FX_FIELD

// T has to be the member's real type, for example float for a scale and const FxCurve * for a
// shape. A shape offset leads to the first of two neighbouring pointers, the pair that
// FX_ParseGraph fills.
template <class T> T *FX_FieldAt(FxEditorElemDef *elem, size_t offset)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(elem) + offset);
}

float FX_GraphMin(int range)
{
    return range == FX_GRAPH_SIGNED ? -0.5f : 0.0f;
}

float FX_GraphMax(int range)
{
    return range == FX_GRAPH_SIGNED ? 0.5f : 1.0f;
}

// Reads what follows the field's name and stops before the ";", which FX_ParseSegment matches.
// elem must have been reset beforehand, as the flag lists merge into its old bits and the visuals
// fields test its old type.
bool FX_ParseElemField(const char **text, const FxElemField &field, FxEditorElemDef *elem)
{
    // "editorFlags" and "flags" share this one set of targets, so "looping" also works in a
    // "flags" list and "dieOnTouch" in an "editorFlags" list. Atlas words take effect in
    // "atlasBehavior" only.
    const FxFlagTargets elemTargets = {&elem->editorFlags, &elem->flags, nullptr, nullptr};
    const FxFlagTargets atlasTargets = {nullptr, nullptr, &elem->atlas.behavior, nullptr};
    switch (field.kind) {
    case FX_FIELD_NAME:
        // A name too long for the member is cut to fit, terminator included.
        I_strlcpy(elem->name, Com_Parse(text), sizeof(elem->name));
        return true;
    case FX_FIELD_FLAGS:
        return FX_ParseFlagList(text, elemTargets);
    case FX_FIELD_ATLAS_FLAGS:
        return FX_ParseFlagList(text, atlasTargets);
    case FX_FIELD_FLOATS:
        return FX_ParseFloats(text, field.count, FX_FieldAt<float>(elem, field.offset));
    case FX_FIELD_INTS:
        FX_ParseInts(text, field.count, FX_FieldAt<int>(elem, field.offset));
        return true;
    case FX_FIELD_IGNORED: {
        float ignored;
        return FX_ParseFloats(text, 1, &ignored);
    }
    case FX_FIELD_PRIORITY:
        // Nothing is stored in the element itself; the number matters only as the latest one read,
        // for the priority rule at the end of FX_ParseEffectText.
        s_lastElemPriority = Com_ParseInt(text);
        return true;
    case FX_FIELD_VEL_GRAPH:
    case FX_FIELD_GRAPH:
        return FX_ParseGraph(text, 1, FX_GraphMin(field.count), FX_GraphMax(field.count),
                             FX_FieldAt<float>(elem, field.offset), FX_FieldAt<const FxCurve *>(elem, field.shapeOffset));
    case FX_FIELD_COLOR_GRAPH:
        // Colour keys hold a time and three values. The scale must still stand in the file, as
        // FX_ParseGraph reads it before dropping it.
        return FX_ParseGraph(text, 3, 0.0f, 1.0f, nullptr, FX_FieldAt<const FxCurve *>(elem, field.shapeOffset));
    case FX_FIELD_ALPHA_GRAPH:
        return FX_ParseGraph(text, 1, 0.0f, 1.0f, nullptr, FX_FieldAt<const FxCurve *>(elem, field.shapeOffset));
    case FX_FIELD_EFFECT:
        *FX_FieldAt<const FxEffectDef *>(elem, field.offset) = FX_ParseEffectRef(text);
        return true;
    case FX_FIELD_VISUALS:
        return FX_ParseVisuals(text, elem, static_cast<uint8_t>(field.count), true);
    case FX_FIELD_LIGHT:
        return FX_ParseVisuals(text, elem, static_cast<uint8_t>(field.count), false);
    case FX_FIELD_TRAIL_DEF:
        return FX_ParseTrailDef(text, &elem->trailDef);
    case FX_FIELD_SPAWN_SOUND:
        return FX_ParseSpawnSound(text, elem);
    }
    return false;
}

// The field of a table named by token (exact case); an unknown one lists the table's fields on
// the effects channel and refuses the file.
template <class Field, size_t N> const Field *FX_FindField(const Field (&table)[N], const char *title, const char *token)
{
    // Searches in table order and takes the first match; the length comes from the array type, so
    // both field tables can use it. The empty token met at the end of the text matches no row,
    // which is how a segment without its closing brace gets refused.
    for (const Field &field : table) {
        if (!strcmp(field.name, token))
            return &field;
    }
    Com_Printf(CON_CHANNEL_FX, "%s", title);
    for (const Field &field : table)
        Com_Printf(CON_CHANNEL_FX, "  %s\n", field.name);
    Com_ParsePrintError("unkown field '%s'\n", token);
    return nullptr;
}

void FX_ResetElem(int version, FxEditorElemDef *elem)
{
    *elem = {};
    // Elements of version 0 and 1 files start with this flag on, and their flag lists then add to
    // it. It has to be set after the wipe above.
    if (version < 2)
        elem->editorFlags = FX_ED_FLAG_BACKCOMPAT_VELOCITY;
    // The values from here on stand for fields that the segment does not mention; members not
    // listed stay at the zero of the wipe. A field read later overwrites its default.
    elem->billboardTopWidth = 1.0f;
    elem->billboardBottomWidth = 1.0f;
    elem->elemType = FX_ELEM_TYPE_NONE;
    elem->sortOrder = 5;
    elem->rotationAxis[3] = 1.0f;
    elem->spotLightFovInnerFraction = 0.5f;
    elem->spotLightStartRadius = 36.0f;
    elem->spotLightEndRadius = 196.0f;
    elem->cloudDensity = {1024, 0};
}

// The fields of one segment, after its "{".
bool FX_ParseSegment(const char **text, int version, FxEditorElemDef *elem)
{
    FX_ResetElem(version, elem);
    for (;;) {
        const char *token = Com_Parse(text);
        if (!strcmp(token, "}"))
            break;
        const FxElemField *field = FX_FindField(s_elemFields, "Valid effects element fields:\n", token);
        // Each field is a name, its contents and a ";". The three tests stand in reading order,
        // since the contents and the ";" are taken from the same cursor.
        if (!field || !FX_ParseElemField(text, *field, elem) || !MatchToken(text, ";", 1))
            return false;
    }
    // Done after the loop because fields may come in any order, and a "flags" line after "trail"
    // would set the bits again. It drops whichever run word the file gave, while the other flags
    // stay.
    if (elem->elemType == FX_ELEM_TYPE_TRAIL)
        elem->flags &= ~FX_ELEM_RUN_MASK;
    if (elem->elemType == FX_ELEM_TYPE_NONE) {
        Com_ParsePrintError("no visual type specified\n");
        return false;
    }
    return true;
}

// Effect fields

enum FxEffectFieldKind : uint8_t {
    // Read to get past the three numbers and then dropped: FX_NormalizeBoundingBox works out the
    // dimensions and the centre from the minimum and maximum.
    FX_EFFECT_FIELD_IGNORED_VEC3,
    FX_EFFECT_FIELD_FLOATS,
    FX_EFFECT_FIELD_INT,
    FX_EFFECT_FIELD_FLAGS,
    FX_EFFECT_FIELD_PRIORITY,
};

// The same scheme as FxElemField, with offsets into FxEditorEffectDef. count steers only the
// FLOATS kind; the ignored vectors read 3 numbers and the INT kind 1, whatever the row says.
struct FxEffectField {
    const char *name;
    FxEffectFieldKind kind;
    int count;
    size_t offset;
};

const FxEffectField s_effectFields[] = {
    {"efBoundingBoxDim", FX_EFFECT_FIELD_IGNORED_VEC3, 3, 0},
    {"efBoundingBoxCentre", FX_EFFECT_FIELD_IGNORED_VEC3, 3, 0},
    {"efBoundingBoxMin", FX_EFFECT_FIELD_FLOATS, 3, offsetof(FxEditorEffectDef, boundingBoxMin)},
    {"efBoundingBoxMax", FX_EFFECT_FIELD_FLOATS, 3, offsetof(FxEditorEffectDef, boundingBoxMax)},
    {"efFlags", FX_EFFECT_FIELD_FLAGS, 0, 0},
    {"efPriority", FX_EFFECT_FIELD_PRIORITY, 0, 0},
    {"occlusionQueryDepthBias", FX_EFFECT_FIELD_FLOATS, 1, offsetof(FxEditorEffectDef, occlusionQueryDepthBias)},
    {"occlusionQueryFadeIn", FX_EFFECT_FIELD_INT, 1, offsetof(FxEditorEffectDef, occlusionQueryFadeIn)},
    {"occlusionQueryFadeOut", FX_EFFECT_FIELD_INT, 1, offsetof(FxEditorEffectDef, occlusionQueryFadeOut)},
    {"occlusionQueryScaleRange", FX_EFFECT_FIELD_FLOATS, 2, offsetof(FxEditorEffectDef, occlusionQueryScaleRange)},
};

bool FX_ParseEffectField(const char **text, const FxEffectField &field, FxEditorEffectDef *effect)
{
    uint8_t *base = reinterpret_cast<uint8_t *>(effect);
    switch (field.kind) {
    case FX_EFFECT_FIELD_IGNORED_VEC3: {
        float ignored[3];
        return FX_ParseFloats(text, 3, ignored);
    }
    case FX_EFFECT_FIELD_FLOATS:
        return FX_ParseFloats(text, field.count, reinterpret_cast<float *>(base + field.offset));
    case FX_EFFECT_FIELD_INT:
        FX_ParseInts(text, 1, reinterpret_cast<int *>(base + field.offset));
        return true;
    case FX_EFFECT_FIELD_FLAGS:
        // Unlike an element's lists, this one starts from zero, so a later efFlags line replaces
        // an earlier one.
        effect->flags = 0;
        return FX_ParseFlagList(text, {nullptr, nullptr, nullptr, &effect->flags});
    case FX_EFFECT_FIELD_PRIORITY:
        s_lastElemPriority = Com_ParseInt(text);
        // The effect keeps the low eight bits and the static the full number: 300 is stored here
        // as 44.
        effect->priority = static_cast<uint8_t>(s_lastElemPriority);
        return true;
    }
    return false;
}

// Gives the fields that a file may leave out their defaults. The element slots are not wiped here;
// FX_ResetElem clears each one when its segment starts, so slots at or past elemCount may hold old
// data. boundingBoxDim is not set either, as FX_NormalizeBoundingBox fills it after the parse.
void FX_ResetEffect(FxEditorEffectDef *effect)
{
    effect->elemCount = 0;
    effect->flags = 0;
    effect->priority = 0;
    for (int axis = 0; axis < 3; ++axis) {
        effect->boundingBoxMin[axis] = 0.0f;
        effect->boundingBoxMax[axis] = 0.0f;
        effect->boundingBoxCentre[axis] = 0.0f;
    }
    effect->occlusionQueryDepthBias = 0.0f;
    effect->occlusionQueryFadeIn = 0;
    effect->occlusionQueryFadeOut = 0;
    effect->occlusionQueryScaleRange = {1.0f, 0.0f};
}

// A file may give the two corners in either order, so they are sorted axis by axis: a minimum of
// 10 and a maximum of -6 become -6 and 10, with centre 2 and dimension 16.
void FX_NormalizeBoundingBox(FxEditorEffectDef *effect)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float low = std::fmin(effect->boundingBoxMin[axis], effect->boundingBoxMax[axis]);
        const float high = std::fmax(effect->boundingBoxMin[axis], effect->boundingBoxMax[axis]);
        effect->boundingBoxMin[axis] = low;
        effect->boundingBoxMax[axis] = high;
        effect->boundingBoxCentre[axis] = (low + high) * 0.5f;
        effect->boundingBoxDim[axis] = high - low;
    }
}

bool FX_ParseEffectText(const char **text, FxEditorEffectDef *effect)
{
    // The header word is matched without regard to case, whereas field names must match exactly.
    if (I_stricmp(Com_Parse(text), "xqfx")) {
        Com_ParsePrintError("Effect needs to be updated from the legacy format.\n");
        return false;
    }
    const int version = Com_ParseInt(text);
    // There is only an upper bound. Older versions go through the same code with two differences:
    // below 2 the elements start with the back-compat velocity flag, and below 3 the priority
    // comes from s_lastElemPriority.
    if (version > kEffectFileVersion) {
        Com_ParsePrintError("Version %i is too high. I can only handle up to %i.\n", version, kEffectFileVersion);
        return false;
    }
    FX_ResetEffect(effect);

    const char *token = Com_Parse(text);
    // The "{" that ends this loop already belongs to the first segment. If the text runs out
    // before it, the empty token names no field, so a file without any segment is refused.
    for (; strcmp(token, "{"); token = Com_Parse(text)) {
        const FxEffectField *field = FX_FindField(s_effectFields, "Valid effect fields:\n", token);
        if (!field || !FX_ParseEffectField(text, *field, effect) || !MatchToken(text, ";", 1))
            return false;
    }

    // token holds the "{" of the segment about to be read. After each segment the next token is
    // fetched; when there is none the cursor is null and the loop ends, which is the normal way
    // out. Any other word after a segment is an error.
    while (*text) {
        if (strcmp(token, "{")) {
            Com_ParsePrintError("Expected '{' to start a new segment, found '%s' instead.\n", token);
            return false;
        }
        if (effect->elemCount == FX_EDITOR_ELEM_MAX) {
            Com_ParsePrintError("Cannot have more than %i segments.\n", FX_EDITOR_ELEM_MAX);
            return false;
        }
        // The segment is read straight into its slot and counted only on success, so elemCount
        // does not include a half-read one.
        if (!FX_ParseSegment(text, version, &effect->elems[effect->elemCount]))
            return false;
        ++effect->elemCount;
        token = Com_Parse(text);
    }

    // Has to come last, once every efPriority of the file has been read. In a version 2 file with
    // "efPriority 2;" at the top and "efPriority 7;" in an element, the effect gets 7.
    if (version < kEffectFileVersion)
        effect->priority = static_cast<uint8_t>(s_lastElemPriority);
    return true;
}

// The parse session goes whether the parse ends or raises.
struct FxParseSession {
    explicit FxParseSession(const char *path) { Com_BeginParseSession(path); }
    ~FxParseSession() { Com_EndParseSession(); }
    FxParseSession(const FxParseSession &) = delete;
    FxParseSession &operator=(const FxParseSession &) = delete;
};

} // namespace

// Reading moves a local cursor, so the caller's buffer pointer is untouched. On false the record
// may be partly filled: elemCount then tells how many segments were read completely, if the parse
// got past the header.
bool FX_ParseEffectFile(const char *buffer, const char *path, FxEditorEffectDef *editorEffect)
{
    FxParseSession session(path);
    Com_SetSpaceDelimited(0);
    Com_SetParseNegativeNumbers(1);
    const char *text = buffer;
    const bool parsed = FX_ParseEffectText(&text, editorEffect);
    // Waits until the parse is over because the minimum and maximum are separate fields that may
    // come in either order, or be missing and keep their default.
    FX_NormalizeBoundingBox(editorEffect);
    return parsed;
}
