/*
 * Builds a map's dynamic entities from its entity text, or checks the ones that came with an
 * already built clip map. The text is walked several times: to count, so the arrays can be sized,
 * then for the constraints, then for the definitions, which are sorted and split into a brush list
 * and a model list with spare model slots behind it. Ids are final only after that, so constraint
 * ends, ropes and the state lists come last. Results go into the shared cm and live in hunk
 * memory; bad map data ends the load through Com_Error with ERR_DROP.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_constraints.h"
#include "EffectsCore/fx_load.h"
#include "database/db_assettypes.h"
#include "clientscript/scr_stringlist.h"
#include "physics/phys_info_files.h"
#include "qcommon/cm_entity_block.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"
#include "universal/com_filenames.h"
#include "universal/com_hunk.h"
#include "universal/com_quat.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    DYNENT_ALLOC_TYPE = 24,
    DYNENT_ALLOC_COLL_TYPE = 31,
};

// What one entity block says about a dynamic entity.
struct DynEntSpawnParams {
    // Set by the classname pair, which may stand anywhere in the block, so the other pairs are
    // collected before it is known whether they matter.
    bool isDynEnt;
    // In the text fields an empty string means the key was absent. Values longer than the array
    // are cut.
    char type[CM_ENTITY_PAIR_SIZE];
    char model[CM_ENTITY_PAIR_SIZE];
    char destroyedModel[CM_ENTITY_PAIR_SIZE];
    char physicsModel[CM_ENTITY_PAIR_SIZE];
    char destroyFx[CM_ENTITY_PAIR_SIZE];
    char destroySound[CM_ENTITY_PAIR_SIZE];
    char destroyPieces[CM_ENTITY_PAIR_SIZE];
    char physPreset[CM_ENTITY_PAIR_SIZE];
    char targetname[CM_ENTITY_PAIR_SIZE];
    char target[CM_ENTITY_PAIR_SIZE];
    vec3_t origin;
    vec3_t angles;
    vec3_t centerOfMass;
    int health;
    int spawnflags;
    float mass;
    float bounce;
    float friction;
};

// The presets made up during one load, kept so that dynents with the same xmodel share one. Only
// the first count pointers are valid, and the presets themselves belong to the hunk.
struct GeneratedPresets {
    PhysPreset *presets[DYNENT_MAX_GENERATED_PRESETS];
    int count;
};

GeneratedPresets s_generatedPresets;

} // namespace

// Indexed by dynent type, so the rows must stay in the order of the DYNENT_TYPE values. The name
// is what the map's "type" key is matched against.
static const DynEntityProps s_dynEntProps[DYNENT_TYPE_COUNT] = {
    {"invalid", 0, 0, 0, 0},
    {"clutter", 0, 0, 1, 0},
    {"destruct", 0, 0, 0, 1},
};

// Asking for the invalid type is an error, so an extra model slot may be looked up here only once
// it has been given a real type.
const DynEntityProps *DynEnt_GetEntityProps(int type)
{
    ASSERT_MSG(type >= 0 && type < DYNENT_TYPE_COUNT, "dynEntType doesn't index DYNENT_TYPE_COUNT\n\t%i not in [0, %i)",
               type, DYNENT_TYPE_COUNT);
    ASSERT(type != DYNENT_TYPE_INVALID);
    return &s_dynEntProps[type];
}

// Allocators

static void *DynEnt_Alloc(int size, const char *name, int type)
{
    ASSERT(size > 0);
    return Hunk_Alloc(size, name, type);
}

// Handed to XModelPrecache as a callback together with DynEnt_AllocXModelColl, which is how a
// model's collision data gets an allocation type of its own.
void *DynEnt_AllocXModel(int size)
{
    return DynEnt_Alloc(size, "DynEnt_AllocXModel", DYNENT_ALLOC_TYPE);
}

void *DynEnt_AllocXModelColl(int size)
{
    return DynEnt_Alloc(size, "DynEnt_AllocXModelColl", DYNENT_ALLOC_COLL_TYPE);
}

void *DynEnt_AllocPhysPreset(int size)
{
    return DynEnt_Alloc(size, "DynEnt_AllocPhysPreset", DYNENT_ALLOC_TYPE);
}

void *DynEnt_AllocXModelPieces(int size)
{
    return DynEnt_Alloc(size, "DynEnt_AllocXModelPieces", DYNENT_ALLOC_TYPE);
}

// The entity text

static bool DynEnt_IsDynEntClass(const char *value)
{
    return !I_stricmp(value, "dyn_brushmodel") || !I_stricmp(value, "dyn_model");
}

static bool DynEnt_IsConstraintClass(const char *value)
{
    static const char *const kConstraintClasses[] = {
        "dyn_pointconstraint",
        "dyn_hingeconstraint",
        "dyn_lightconstraint",
        "rope",
    };
    for (const char *name : kConstraintClasses) {
        if (!I_stricmp(value, name))
            return true;
    }
    return false;
}

// Works on its own copy of the text pointer, so the caller can walk the same text again. Its
// totals size the definition and constraint arrays and must therefore use the same classname test
// as DynEnt_ReadPair.
static void DynEnt_CountEntities(const char *text, int *dynEntCount, int *constraintCount)
{
    *dynEntCount = 0;
    *constraintCount = 0;
    bool isDynEnt = false;
    bool isConstraint = false;
    auto onPair = [&](const char *key, const char *value) {
        if (I_stricmp(key, "classname"))
            return;
        isDynEnt |= DynEnt_IsDynEntClass(value);
        isConstraint |= !DynEnt_IsDynEntClass(value) && DynEnt_IsConstraintClass(value);
    };
    // The flags describe one block at a time: each adds 0 or 1 to its total and is cleared before
    // the next block, whatever the number of pairs in between.
    while (CM_ParseEntityBlock(&text, onPair)) {
        *dynEntCount += isDynEnt;
        *constraintCount += isConstraint;
        isDynEnt = false;
        isConstraint = false;
    }
}

// A model name without its "xmodel/" folder.
static void DynEnt_CopyModelName(char *dest, const char *value)
{
    // The folder prefix is seven characters long: "xmodel/crate" is stored as "crate", and a name
    // without the prefix is copied as it is.
    I_strlcpy(dest, Com_IsXModelPath(value) ? value + 7 : value, CM_ENTITY_PAIR_SIZE);
}

// Cuts at the last dot only, so "dust.big.efx" becomes "dust.big"; a name without a dot is kept
// whole.
static void DynEnt_CopyWithoutExtension(char *dest, const char *value)
{
    I_strlcpy(dest, value, CM_ENTITY_PAIR_SIZE);
    if (char *dot = strrchr(dest, '.'))
        *dot = 0;
}

// Components the text does not supply keep their old value, which is 0 because the params are
// cleared for each block: "10 20" gives 10, 20, 0. Words such as "nan" or "inf" are parsed as
// numbers too, which is why DynEnt_SetupDef tests the placement.
static void DynEnt_ReadVec3(const char *value, vec3_t out)
{
    sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]);
}

// Keys are matched without regard to case and unknown ones are ignored. When a key is repeated the
// last value wins, except for the classname, where one matching value is enough.
static void DynEnt_ReadPair(const char *key, const char *value, DynEntSpawnParams *params)
{
    if (!I_stricmp(key, "classname"))
        params->isDynEnt |= DynEnt_IsDynEntClass(value);
    else if (!I_stricmp(key, "type"))
        I_strlcpy(params->type, value, sizeof(params->type));
    else if (!I_stricmp(key, "model"))
        DynEnt_CopyModelName(params->model, value);
    else if (!I_stricmp(key, "destroyedModel"))
        DynEnt_CopyModelName(params->destroyedModel, value);
    else if (!I_stricmp(key, "physicsmodel"))
        DynEnt_CopyModelName(params->physicsModel, value);
    else if (!I_stricmp(key, "destroyEfx"))
        DynEnt_CopyWithoutExtension(params->destroyFx, value);
    else if (!I_stricmp(key, "destroySound"))
        I_strlcpy(params->destroySound, value, sizeof(params->destroySound));
    else if (!I_stricmp(key, "destroyPieces"))
        DynEnt_CopyWithoutExtension(params->destroyPieces, value);
    else if (!I_stricmp(key, "origin"))
        DynEnt_ReadVec3(value, params->origin);
    else if (!I_stricmp(key, "angles"))
        DynEnt_ReadVec3(value, params->angles);
    else if (!I_stricmp(key, "health"))
        params->health = atoi(value);
    else if (!I_stricmp(key, "physPreset"))
        I_strlcpy(params->physPreset, value, sizeof(params->physPreset));
    else if (!I_stricmp(key, "centerofmass"))
        DynEnt_ReadVec3(value, params->centerOfMass);
    else if (!I_stricmp(key, "targetname"))
        I_strlcpy(params->targetname, value, sizeof(params->targetname));
    else if (!I_stricmp(key, "target"))
        I_strlcpy(params->target, value, sizeof(params->target));
    else if (!I_stricmp(key, "mass"))
        params->mass = static_cast<float>(atof(value));
    else if (!I_stricmp(key, "bounch"))
        params->bounce = static_cast<float>(atof(value));
    else if (!I_stricmp(key, "friction"))
        params->friction = static_cast<float>(atof(value));
    else if (!I_stricmp(key, "spawnflags"))
        params->spawnflags = atoi(value);
}

// Definitions

static int DynEnt_TypeForName(const char *name)
{
    // A block without a "type" key is clutter. An unknown name gives the invalid type, which
    // DynEnt_SetupDef turns into an error.
    if (!name[0])
        return DYNENT_TYPE_CLUTTER;
    for (int type = DYNENT_TYPE_INVALID + 1; type < DYNENT_TYPE_COUNT; ++type) {
        if (!I_stricmp(name, s_dynEntProps[type].name))
            return type;
    }
    return DYNENT_TYPE_INVALID;
}

// The number behind a "*N" brush model name, or -1 when it names no submodel of the map.
static int DynEnt_SubModelIndex(const char *name)
{
    // "*12" gives 12, if the map has that many submodels. "*" fails because no digit was read,
    // "*12a" because of the trailing letter, and "*0" because 0 in a definition means no brush
    // model. The upper limit of 0xFFFF is there because the index is stored in 16 bits.
    char *end = nullptr;
    const long index = strtol(name + 1, &end, 10);
    if (end == name + 1 || *end || index <= 0 || index > 0xFFFF || static_cast<uint32_t>(index) >= cm.numSubModels)
        return -1;
    return static_cast<int>(index);
}

static XModel *DynEnt_LoadXModel(const char *name)
{
    ASSERT(name);
    return XModelPrecache(name, DynEnt_AllocXModel, DynEnt_AllocXModelColl);
}

// Both messages are format strings that take the model's name as their one argument. A negative
// collLod means the model has no collision geometry to use, and such a model is refused.
static XModel *DynEnt_LoadModelWithCollision(const char *name, const char *missing, const char *noLod)
{
    XModel *model = DynEnt_LoadXModel(name);
    if (!model)
        Com_Error(ERR_DROP, missing, name);
    // Reading the model here relies on Com_Error having left the load when it was null.
    if (model->collLod < 0)
        Com_Error(ERR_DROP, noLod, name);
    return model;
}

// Sets either brushModel or xModel, and the sorting, the draw type and the preset choice all go by
// which one it was. Expects a zeroed definition, since the other field is left untouched.
static void DynEnt_SetupModels(const DynEntSpawnParams *params, DynEntityDef *def)
{
    if (params->model[0] == '*') {
        const int index = DynEnt_SubModelIndex(params->model);
        if (index < 0)
            Com_Error(ERR_DROP, "Couldn't find brush model [%s] for Dyn Entity.\n", params->model);
        def->brushModel = static_cast<uint16_t>(index);
        // A submodel may be made of brushes, terrain or both, so its contents are the union of the
        // two masks.
        const CollisionLeaf &leaf = cm.cmodels[index].leaf;
        def->contents = leaf.brushContents | leaf.terrainContents;
    } else {
        def->xModel = DynEnt_LoadModelWithCollision(params->model, "Couldn't find xmodel [%s] for Dyn Entity.\n",
                                                    "Dyn Entity xmodel [%s] has no collision LOD set.\n");
        def->contents = def->xModel->contents;
    }
    // The physics shape is taken only from a "*N" name; otherwise physicsBrushModel stays 0,
    // meaning none.
    if (params->physicsModel[0] == '*') {
        const int index = DynEnt_SubModelIndex(params->physicsModel);
        if (index < 0)
            Com_Error(ERR_DROP, "Couldn't find brush model [%s] for Dyn Entity.\n", params->physicsModel);
        def->physicsBrushModel = static_cast<uint16_t>(index);
    }
}

// Each asset is optional, but one that is named must load. Has to run after DynEnt_SetupModels,
// because a destroyed model replaces the contents set there, and before DynEnt_SetupPreset, which
// looks at the destroyed model.
static void DynEnt_SetupDestruction(const DynEntSpawnParams *params, DynEntityDef *def)
{
    if (params->destroyFx[0]) {
        def->destroyFx = FX_Register(params->destroyFx);
        if (!def->destroyFx)
            Com_Error(ERR_DROP, "Couldn't find fx [%s] for Dyn Entity.\n", params->destroyFx);
    }
    if (params->destroySound[0]) {
        def->destroySound = SND_HashName(params->destroySound);
        if (!def->destroySound)
            Com_Error(ERR_DROP, "Couldn't find destroy sound [%s] for Dyn Entity.\n", params->destroySound);
    }
    if (params->destroyedModel[0]) {
        def->destroyedModel =
            DynEnt_LoadModelWithCollision(params->destroyedModel, "Couldn't find destroyed xmodel [%s] for Dyn Entity.\n",
                                          "Dyn Entity destroyed xmodel [%s] has no collision LOD set.\n");
        def->contents = def->destroyedModel->contents;
    }
    if (params->destroyPieces[0]) {
        ASSERT(params->destroyPieces);
        def->destroyPieces = XModelPiecesPrecache(params->destroyPieces, DynEnt_AllocXModelPieces);
        if (!def->destroyPieces)
            Com_Error(ERR_DROP, "Couldn't find pieces [%s] for Dyn Entity.\n", params->destroyPieces);
    }
}

// Gives a generated preset a name that lives as long as the preset does; the number used for brush
// models sits in a local buffer of the caller. The size includes the terminating zero.
static char *DynEnt_HunkCopy(const char *text)
{
    const int size = static_cast<int>(strlen(text)) + 1;
    char *copy = static_cast<char *>(DynEnt_AllocPhysPreset(size));
    memcpy(copy, text, static_cast<size_t>(size));
    return copy;
}

// Dynents with the same xmodel share one generated preset, found by the model's name. The first of
// them in map order decides its mass, bounce and friction, and the values given on later ones are
// not looked at. Brush dynents skip the search and get a preset each.
static PhysPreset *DynEnt_CreatePhysPreset(const DynEntityDef *def, const DynEntSpawnParams *params)
{
    if (def->xModel) {
        for (int i = 0; i < s_generatedPresets.count; ++i) {
            if (!I_stricmp(s_generatedPresets.presets[i]->name, def->xModel->name))
                return s_generatedPresets.presets[i];
        }
    }
    PhysPreset *preset = static_cast<PhysPreset *>(DynEnt_AllocPhysPreset(sizeof(PhysPreset)));
    memset(preset, 0, sizeof(*preset));
    char number[16];
    // Brush dynents have no model name to lend, so the preset is named by its number: with three
    // presets on record the next is "4".
    snprintf(number, sizeof(number), "%d", s_generatedPresets.count + 1);
    preset->name = DynEnt_HunkCopy(def->xModel ? def->xModel->name : number);
    // Values from the map's text: an infinite one is passed over like one not above 0.
    if (params->mass > 0.0f && std::isfinite(params->mass))
        preset->mass = params->mass;
    if (params->bounce > 0.0f && std::isfinite(params->bounce))
        preset->bounce = params->bounce;
    if (params->friction > 0.0f && std::isfinite(params->friction))
        preset->friction = params->friction;
    preset->flags |= 1;
    // With the table full the preset is still returned and used; it just cannot be found again for
    // sharing.
    if (s_generatedPresets.count < DYNENT_MAX_GENERATED_PRESETS)
        s_generatedPresets.presets[s_generatedPresets.count++] = preset;
    return preset;
}

// Later sources override earlier ones: the model's own preset, then the destroyed model's, then
// the one named in the map, and a generated one if none was found. With presets on both models and
// a map name that fails to load, the destroyed model's preset stays.
static void DynEnt_SetupPreset(const DynEntSpawnParams *params, DynEntityDef *def)
{
    if (!s_dynEntProps[def->type].usePhysics)
        return;
    if (def->xModel && def->xModel->physPreset)
        def->physPreset = def->xModel->physPreset;
    if (def->destroyedModel && def->destroyedModel->physPreset)
        def->physPreset = def->destroyedModel->physPreset;
    if (params->physPreset[0]) {
        if (PhysPreset *preset = PhysPreset_Load(params->physPreset, DynEnt_AllocPhysPreset))
            def->physPreset = preset;
    }
    if (!def->physPreset)
        def->physPreset = DynEnt_CreatePhysPreset(def, params);
    ASSERT(def->physPreset);
}

// The constraint entities the definitions link to while they are read.
struct DynEntConstraintInput {
    const DynEntConstraintSpawn *records;
    int count;
};

static void DynEnt_SetupDef(const DynEntSpawnParams *params, DynEntityDef *def, const DynEntConstraintInput &input)
{
    // The placement comes from the map's text: a value that is not a finite number is refused.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(params->origin[i]) || !std::isfinite(params->angles[i]))
            Com_Error(ERR_DROP, "Invalid Dyn Entity placement [%s]\n", params->model);
    }
    // The setup steps below write only what the map gives and test earlier fields for null, so
    // they depend on this clearing and on their order: type, models, destruction, preset.
    memset(def, 0, sizeof(*def));
    def->type = DynEnt_TypeForName(params->type);
    if (def->type == DYNENT_TYPE_INVALID)
        Com_Error(ERR_DROP, "Invalid Dyn Entity type [%s]\n", params->type);
    DynEnt_SetupModels(params, def);
    DynEnt_SetupDestruction(params, def);
    DynEnt_SetupPreset(params, def);
    // Lowercased so that names match whatever case the map used; 0 stands for no name.
    def->targetname = static_cast<uint16_t>(params->targetname[0] ? SL_GetLowercaseString(params->targetname, 0) : 0);
    def->target = static_cast<uint16_t>(params->target[0] ? SL_GetLowercaseString(params->target, 0) : 0);
    memcpy(def->origin, params->origin, sizeof(def->origin));
    AnglesToQuat(params->angles, def->quat);
    // A dynent that has a destroyed model but no health gets 1, so that it can be destroyed at
    // all. A health of 50 stays 50, and without a destroyed model 0 stays 0.
    def->health = def->destroyedModel && !params->health ? 1 : params->health;
    def->flags = static_cast<uint32_t>(params->spawnflags) & DYNENT_FLAG_SPAWNFLAGS_MASK;
    // The slots hold constraint indices and 0 is a usable index, so the cleared memory does not
    // mark them as free.
    for (int16_t &slot : def->physConstraints)
        slot = DYNENT_CONSTRAINT_EMPTY;
    // Links by name only, since this dynent's id is not known before sorting;
    // DynEnt_ResolveConstraintEnds fills the ids in later.
    DynEnt_LinkConstraints(params->targetname, params->origin, params->angles, DYNENT_CONSTRAINT_END_DYNENT,
                           input.records, input.count, def->physConstraints);
}

// Orders brushes before models, then by the type's sortAfter, then by model name or submodel
// number. A brush against a model gives 0 - 1 = -1, and brush model 7 against 3 gives 4.
// DynEnt_SplitByDrawType depends on the brushes coming first.
int DynEnt_CompareDefs(const DynEntityDef *a, const DynEntityDef *b)
{
    ASSERT(a && b);
    ASSERT(a->type < DYNENT_TYPE_COUNT && b->type < DYNENT_TYPE_COUNT);
    const int byDraw = (a->xModel != nullptr) - (b->xModel != nullptr);
    if (byDraw)
        return byDraw;
    const int byType = s_dynEntProps[a->type].sortAfter - s_dynEntProps[b->type].sortAfter;
    if (byType)
        return byType;
    // Both sides are of the same draw type here, so testing one of them is enough.
    if (a->xModel)
        return I_stricmp(a->xModel->name, b->xModel->name);
    return a->brushModel - b->brushModel;
}

// The load

// Reads every dynent block into the definitions; returns how many were kept.
static int DynEnt_ReadDefs(const char *text, DynEntityDef *defs, int countedDynEnts,
                           const DynEntConstraintInput &constraints)
{
    int kept = 0;
    DynEntSpawnParams params;
    memset(&params, 0, sizeof(params));
    auto onPair = [&](const char *key, const char *value) { DynEnt_ReadPair(key, value, &params); };
    while (CM_ParseEntityBlock(&text, onPair)) {
        if (params.isDynEnt) {
            ASSERT(kept < countedDynEnts + DYNENT_EXTRA_MODEL_COUNT);
            DynEnt_SetupDef(&params, &defs[kept], constraints);
            ++kept;
        }
        // Cleared after blocks that are not dynents as well, or their origin and model would leak
        // into the next one.
        memset(&params, 0, sizeof(params));
    }
    return kept;
}

// Sorted in place, ties in map order.
static void DynEnt_SortDefs(DynEntityDef *defs, int count)
{
    std::stable_sort(defs, defs + count,
                     [](const DynEntityDef &a, const DynEntityDef &b) { return DynEnt_CompareDefs(&a, &b) < 0; });
}

// Needs sorted definitions, because each list is just a pointer to its first entry and a count.
// With 3 brushes and 5 models the brush list starts at defs[0], the model list at defs[3], and the
// extra slots at defs[8].
static void DynEnt_SplitByDrawType(DynEntityDef *defs, int kept)
{
    for (int i = 0; i < kept; ++i) {
        DynEntityDef *def = &defs[i];
        const int drawType = def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
        if (def->xModel) {
            def->flags |= DYNENT_FLAG_MODEL;
        } else {
            ASSERT(def->brushModel);
            def->flags |= DYNENT_FLAG_BRUSH;
        }
        if (!cm.dynEntDefList[drawType])
            cm.dynEntDefList[drawType] = def;
        ++cm.dynEntCount[DynEntGetClientCollType(drawType)];
        ++cm.dynEntCount[DynEntGetServerCollType(drawType)];
    }
    // Without any placed model the list starts right behind the brushes, so that the extra slots
    // can still be reached through it.
    if (!cm.dynEntDefList[DYNENT_DRAW_MODEL])
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = defs + kept;
    ASSERT(cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] + cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] == kept);
    // The placed count must be taken before the extras are added. The extras go into the client
    // count alone; the server's model count stays at the placed models.
    cm.dynEntPlacedModelCount = cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] += DYNENT_EXTRA_MODEL_COUNT;
    DynEntityDef *extras = cm.dynEntDefList[DYNENT_DRAW_MODEL] + cm.dynEntPlacedModelCount;
    for (int i = 0; i < DYNENT_EXTRA_MODEL_COUNT; ++i) {
        for (int16_t &slot : extras[i].physConstraints)
            slot = DYNENT_CONSTRAINT_EMPTY;
    }
}

// Returns zeroed hunk memory. A count of 0 is not allowed, so callers skip empty lists and leave
// their pointers null.
template <typename T> static T *DynEnt_AllocList(int count)
{
    ASSERT(count > 0);
    T *list = static_cast<T *>(Hunk_Alloc(count * static_cast<int>(sizeof(T)), "DynEnt_LoadEntities", TRACK_HUNK));
    memset(list, 0, sizeof(T) * static_cast<size_t>(count));
    return list;
}

// Client lists have room for the extra model slots and server lists do not, so the two sides are
// sized separately. The counts must be final, which is why this is the last step of the load.
static void DynEnt_AllocStateLists()
{
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int clientCount = cm.dynEntCount[DynEntGetClientCollType(drawType)];
        if (clientCount) {
            cm.dynEntPoseList[drawType] = DynEnt_AllocList<DynEntityPose>(clientCount);
            cm.dynEntClientList[drawType] = DynEnt_AllocList<DynEntityClient>(clientCount);
            cm.dynEntCollList[DynEntGetClientCollType(drawType)] = DynEnt_AllocList<DynEntityColl>(clientCount);
        }
        const int serverCount = cm.dynEntCount[DynEntGetServerCollType(drawType)];
        if (serverCount) {
            cm.dynEntServerList[drawType] = DynEnt_AllocList<DynEntityServer>(serverCount);
            cm.dynEntCollList[DynEntGetServerCollType(drawType)] = DynEnt_AllocList<DynEntityColl>(serverCount);
        }
    }
}

// Only forgets the old pointers, without freeing anything. The load relies on this:
// DynEnt_SplitByDrawType adds to the counts and takes a null list pointer to mean that the first
// entry has not been seen.
static void DynEnt_ClearClipMapPart()
{
    cm.dynEntPlacedModelCount = 0;
    memset(cm.dynEntCount, 0, sizeof(cm.dynEntCount));
    memset(cm.dynEntDefList, 0, sizeof(cm.dynEntDefList));
    memset(cm.dynEntPoseList, 0, sizeof(cm.dynEntPoseList));
    memset(cm.dynEntClientList, 0, sizeof(cm.dynEntClientList));
    memset(cm.dynEntServerList, 0, sizeof(cm.dynEntServerList));
    memset(cm.dynEntCollList, 0, sizeof(cm.dynEntCollList));
    cm.numConstraints = 0;
    cm.constraints = nullptr;
    cm.ropeCount = 0;
    cm.ropes = nullptr;
    DynEnt_ForgetCollWorlds();
}

// The load itself; the target records live only while it runs, also when it ends in an error.
static void DynEnt_LoadWithTargets(const char *entityText);

void DynEnt_LoadEntitiesFromText(const char *entityText)
{
    DynEnt_ClearClipMapPart();
    DynEnt_GatherTargets(entityText);
    try {
        DynEnt_LoadWithTargets(entityText);
    } catch (...) {
        DynEnt_ReleaseTargets();
        throw;
    }
    DynEnt_ReleaseTargets();
}

static void DynEnt_LoadWithTargets(const char *entityText)
{
    // Starts the sharing anew, so no preset from an earlier load is handed out.
    s_generatedPresets.count = 0;
    int dynEntCount = 0;
    int constraintCount = 0;
    DynEnt_CountEntities(entityText, &dynEntCount, &constraintCount);
    // Reaching the limit is already an error, so the largest accepted count is one below it; the
    // same goes for the dynents.
    if (constraintCount >= DYNENT_MAX_CONSTRAINTS)
        Com_Error(ERR_DROP, "Max number of contraints exceeded [%d]\n", DYNENT_MAX_CONSTRAINTS);
    if (dynEntCount >= DYNENT_MAX_COUNT)
        Com_Error(ERR_DROP, "Found [%d] Dyn Entities, Max is [%d]\n", dynEntCount, DYNENT_MAX_COUNT - 1);
    const int defCount = dynEntCount + DYNENT_EXTRA_MODEL_COUNT;
    DynEntityDef *defs =
        static_cast<DynEntityDef *>(Hunk_Alloc(defCount * static_cast<int>(sizeof(DynEntityDef)), "DynEnt_LoadDefs", TRACK_HUNK));
    memset(defs, 0, sizeof(DynEntityDef) * static_cast<size_t>(defCount));
    // Working records for this function only, while cm.constraints stays with the map. They must
    // outlive DynEnt_ResolveConstraintEnds, which reads them again.
    std::vector<DynEntConstraintSpawn> spawnRecords(static_cast<size_t>(constraintCount));
    if (constraintCount) {
        cm.constraints = DynEnt_AllocList<DynEntityConstraint>(constraintCount);
        cm.numConstraints = static_cast<uint32_t>(constraintCount);
        DynEnt_ParseConstraints(entityText, spawnRecords.data(), cm.constraints, constraintCount);
    }
    const DynEntConstraintInput constraints = {spawnRecords.data(), constraintCount};
    const int kept = DynEnt_ReadDefs(entityText, defs, dynEntCount, constraints);
    // Every absolute id stays below DYNENT_MAX_COUNT: the brushes are numbered after the placed
    // models and the extra model slots.
    if (kept + DYNENT_EXTRA_MODEL_COUNT > DYNENT_MAX_COUNT)
        Com_Error(ERR_DROP, "Found [%d] Dyn Entities, Max is [%d]\n", kept, DYNENT_MAX_COUNT - DYNENT_EXTRA_MODEL_COUNT);
    // The order matters from here on. Sorting moves the definitions, the split turns their
    // positions into ids, the constraint ends need those ids, and the state lists need the counts.
    DynEnt_SortDefs(defs, kept);
    DynEnt_SplitByDrawType(defs, kept);
    DynEnt_ResolveConstraintEnds(spawnRecords.data(), constraintCount);
    DynEnt_SetupRopes();
    DynEnt_AllocStateLists();
}

void DynEnt_LoadEntities()
{
    // The map's own text: the clip map's copy leaves the dynamic entities out.
    const char *text = Com_GetBspEntityString(nullptr);
    // A map without entity text is loaded as an empty one, which still clears the old state and
    // sets up the extra model slots.
    DynEnt_LoadEntitiesFromText(text ? text : "");
}

// A loaded clip map

namespace {

void DynEnt_RefuseLoaded(const char *what, int index, const char *problem)
{
    Com_Error(ERR_DROP, "Map %s %d: %s\n", what, index, problem);
}

bool DynEnt_AllFinite(const float *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// Checks the counts against each other and against the lists. With 5 placed models the server must
// have 5 and the client 5 plus the extras; a map with no models at all may also leave the extras
// out.
void DynEnt_ValidateLoadedCounts()
{
    const int placed = cm.dynEntPlacedModelCount;
    const uint16_t *counts = cm.dynEntCount;
    const bool noExtras = placed == 0 && counts[DYNENT_COLL_CLIENT_MODEL] == 0;
    if (counts[DYNENT_COLL_SERVER_MODEL] != placed ||
        (!noExtras && counts[DYNENT_COLL_CLIENT_MODEL] != placed + DYNENT_EXTRA_MODEL_COUNT))
        DynEnt_RefuseLoaded("dynamic entity counts", placed, "the model counts do not fit the placed models");
    if (counts[DYNENT_COLL_SERVER_BRUSH] != counts[DYNENT_COLL_CLIENT_BRUSH])
        DynEnt_RefuseLoaded("dynamic entity counts", counts[DYNENT_COLL_CLIENT_BRUSH],
                            "the brush counts of client and server differ");
    // The extras are counted even when the map has none, because brush ids start behind them.
    if (placed + DYNENT_EXTRA_MODEL_COUNT + counts[DYNENT_COLL_CLIENT_BRUSH] > DYNENT_MAX_COUNT)
        DynEnt_RefuseLoaded("dynamic entity counts", counts[DYNENT_COLL_CLIENT_BRUSH], "too many dynamic entities");
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int client = counts[DynEntGetClientCollType(drawType)];
        const int server = counts[DynEntGetServerCollType(drawType)];
        if ((client && (!cm.dynEntDefList[drawType] || !cm.dynEntPoseList[drawType] ||
                        !cm.dynEntClientList[drawType] || !cm.dynEntCollList[DynEntGetClientCollType(drawType)])) ||
            (server && (!cm.dynEntServerList[drawType] || !cm.dynEntCollList[DynEntGetServerCollType(drawType)])))
            DynEnt_RefuseLoaded("dynamic entity lists", drawType, "a list is missing");
        // Nothing may reach a list the map does not have (a map without extra slots spawns none).
        if (!client) {
            cm.dynEntDefList[drawType] = nullptr;
            cm.dynEntPoseList[drawType] = nullptr;
            cm.dynEntClientList[drawType] = nullptr;
        }
    }
    if (cm.numConstraints >= DYNENT_MAX_CONSTRAINTS || (cm.numConstraints && !cm.constraints))
        DynEnt_RefuseLoaded("constraints", int(cm.numConstraints), "too many or missing");
    if (cm.ropeCount > DYNENT_MAX_ROPES || (cm.ropeCount && !cm.ropes))
        DynEnt_RefuseLoaded("ropes", int(cm.ropeCount), "too many or missing");
}

// An extra slot must still have the invalid type and is not checked further; a placed dynent must
// have a real type and pass the remaining tests.
void DynEnt_ValidateLoadedDef(const DynEntityDef *def, int id, int drawType)
{
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(id, drawType);
    const bool extra = drawType == DYNENT_DRAW_MODEL && id >= cm.dynEntPlacedModelCount;
    if (def->type < 0 || def->type >= DYNENT_TYPE_COUNT || (extra ? def->type != DYNENT_TYPE_INVALID
                                                                  : def->type == DYNENT_TYPE_INVALID)) {
        DynEnt_RefuseLoaded("dynamic entity", absId, "bad type");
        // The type is used as an index into s_dynEntProps further down, so a bad one must not get
        // past this point.
        return;
    }
    if (extra)
        return;
    // A model entry needs its xModel. A brush entry must have none, and needs a submodel number
    // from 1 up to the last one in the map.
    if (drawType == DYNENT_DRAW_MODEL ? !def->xModel
                                      : (def->xModel || !def->brushModel || def->brushModel >= cm.numSubModels))
        DynEnt_RefuseLoaded("dynamic entity", absId, "bad model");
    if (def->physicsBrushModel >= cm.numSubModels)
        DynEnt_RefuseLoaded("dynamic entity", absId, "bad physics brush model");
    if (!DynEnt_AllFinite(def->quat, 4) || !DynEnt_AllFinite(def->origin, 3))
        DynEnt_RefuseLoaded("dynamic entity", absId, "a placement that is not a number");
    if (s_dynEntProps[def->type].usePhysics && !def->physPreset)
        DynEnt_RefuseLoaded("dynamic entity", absId, "no physics preset");
    for (int16_t slot : def->physConstraints) {
        if (slot != DYNENT_CONSTRAINT_EMPTY && (slot < 0 || static_cast<uint32_t>(slot) >= cm.numConstraints))
            DynEnt_RefuseLoaded("dynamic entity", absId, "bad constraint slot");
    }
}

// A dyn entity end names a map-placed model or brush dynent (or none).
bool DynEnt_ValidLoadedEnd(int32_t kind, int32_t id)
{
    // World and script ends are accepted without looking at their id.
    if (kind == DYNENT_CONSTRAINT_END_WORLD || kind == DYNENT_CONSTRAINT_END_SCRIPT)
        return true;
    if (kind != DYNENT_CONSTRAINT_END_DYNENT || id < -1)
        return false;
    // Also lets through -1, the id of an end that names no dynent. Ids from here up to the first
    // brush belong to the extra slots and are refused: with 5 placed models, -1 to 4 pass.
    if (id < cm.dynEntPlacedModelCount)
        return true;
    const int brushBase = cm.dynEntPlacedModelCount + DYNENT_EXTRA_MODEL_COUNT;
    return id >= brushBase && id < brushBase + cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
}

void DynEnt_ValidateLoadedConstraint(DynEntityConstraint *constraint, int index)
{
    const int32_t type = constraint->type;
    if (type != CONSTRAINT_POINT && type != CONSTRAINT_DISTANCE && type != CONSTRAINT_HINGE &&
        type != CONSTRAINT_ROPE && type != CONSTRAINT_LIGHT)
        DynEnt_RefuseLoaded("constraint", index, "bad type");
    // A light's second end is a primary light number, not an entity.
    if (!DynEnt_ValidLoadedEnd(constraint->targetKind1, constraint->targetIndex1) ||
        (type != CONSTRAINT_LIGHT && !DynEnt_ValidLoadedEnd(constraint->targetKind2, constraint->targetIndex2)))
        DynEnt_RefuseLoaded("constraint", index, "bad end");
    // Collects the single values so that one call can test them all.
    const float numbers[] = {constraint->distance, constraint->damp,     constraint->power,
                             constraint->spinScale, constraint->minAngle, constraint->maxAngle};
    if (!DynEnt_AllFinite(constraint->offset, 3) || !DynEnt_AllFinite(constraint->pos, 3) ||
        !DynEnt_AllFinite(constraint->pos2, 3) || !DynEnt_AllFinite(constraint->dir, 3) ||
        !DynEnt_AllFinite(numbers, int(sizeof(numbers) / sizeof(numbers[0]))))
        DynEnt_RefuseLoaded("constraint", index, "a value that is not a number");
    // These fields describe objects of the running game, so whatever the loaded map held is
    // replaced: no handle, no rope and no client entities.
    constraint->handle = nullptr;
    constraint->ropeIndex = -1;
    for (int32_t &entity : constraint->centityNum)
        entity = -1;
}

} // namespace

// The counts come first because the loops below index the lists by them. The definitions' loop
// runs over the client count and so covers the extra model slots too.
void DynEnt_ValidateLoaded()
{
    DynEnt_ValidateLoadedCounts();
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        for (int id = 0; id < cm.dynEntCount[DynEntGetClientCollType(drawType)]; ++id)
            DynEnt_ValidateLoadedDef(&cm.dynEntDefList[drawType][id], id, drawType);
    }
    for (uint32_t i = 0; i < cm.numConstraints; ++i)
        DynEnt_ValidateLoadedConstraint(&cm.constraints[i], static_cast<int>(i));
}
