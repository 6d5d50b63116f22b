// The stream layouts of effect definitions, impact effect tables and tracers. Effects that an
// element names are stored as names and found through the registry while the zone loads.
#include "database/db_load.h"

#include "database/db_registry.h"

// Loads effects, impact tables and tracers, each through a callback that Load_Asset runs on a
// record. An effect is an array of elements, and an element's type decides how its visuals and its
// extended data are laid out. Element records are read as one array first, then the data of each
// is read in turn. The order of the calls is the order of the stream.
FxEffectDef **varFxEffectDefPtr;
FxImpactTable **varFxImpactTablePtr;
TracerDef **varTracerDefPtr;

// An effect named by an element: the name is read, then replaced by the registered effect (which
// may come from an earlier zone or be the registry's default effect).
static void Load_FxEffectDefName(FxEffectDefRef *ref)
{
    Load_XStringField(&ref->name);
    DB_ResolveFxName(&ref->name);
}

// One 4-byte visual of an element, already in memory.
static void Load_FxElemVisual(uint8_t elemType, FxElemVisuals *visual)
{
    // The visual is a union, and elemType alone tells which member is live. Omni lights have
    // nothing to load, and types without a case of their own hold a material.
    switch (elemType) {
    case FX_ELEM_TYPE_MODEL:
        Load_AssetRef(ASSET_TYPE_XMODEL, &visual->model);
        break;
    case FX_ELEM_TYPE_OMNI_LIGHT:
        break;
    case FX_ELEM_TYPE_SPOT_LIGHT:
        Load_AssetRef(ASSET_TYPE_LIGHT_DEF, &visual->lightDef);
        break;
    case FX_ELEM_TYPE_SOUND:
        Load_XStringField(&visual->soundName);
        break;
    case FX_ELEM_TYPE_RUNNER:
        Load_FxEffectDefName(&visual->effectDef);
        break;
    default:
        Load_AssetRef(ASSET_TYPE_MATERIAL, &visual->material);
        break;
    }
}

static void Load_FxElemDefVisuals(FxElemDef *elem)
{
    FxElemDefVisuals *visuals = &elem->visuals;
    const int count = elem->visualCount;
    // Decals use the array form for any count, even one. Each record holds two materials, so 3
    // visuals mean 6 references.
    if (elem->elemType == FX_ELEM_TYPE_DECAL) {
        if (!Load_PlainPtr(DB_Field(&visuals->markArray), 3, count * static_cast<int>(sizeof(FxElemMarkVisuals))))
            return;
        for (int i = 0; i < count; ++i)
            Load_AssetRefs(ASSET_TYPE_MATERIAL, visuals->markArray[i].materials, 2);
        return;
    }
    // With 0 or 1 visuals the slot in the element holds the visual itself, not a pointer. From 2
    // up the same slot points to an array, so 3 visuals read 3 * 4 = 12 bytes.
    if (count < 2) {
        Load_FxElemVisual(elem->elemType, &visuals->instance);
        return;
    }
    if (!Load_PlainPtr(DB_Field(&visuals->array), 3, count * static_cast<int>(sizeof(FxElemVisuals))))
        return;
    for (int i = 0; i < count; ++i)
        Load_FxElemVisual(elem->elemType, &visuals->array[i]);
}

static void Load_FxElemExtended(FxElemDef *elem)
{
    // The extended pointers share one union, so loading through unknownDef also sets trailDef,
    // which is read just below.
    void **field = &elem->extended.unknownDef;
    if (elem->elemType == FX_ELEM_TYPE_TRAIL) {
        if (!Load_PlainPtr(field, 3, sizeof(FxTrailDef)))
            return;
        FxTrailDef *trail = elem->extended.trailDef;
        // The vertex and index counts are in the trail record, so it must be loaded before them.
        // Indices take 2 bytes each.
        Load_PlainArray(DB_Field(&trail->verts), 3, trail->vertCount, sizeof(FxTrailVertex));
        Load_PlainArray(DB_Field(&trail->inds), 1, trail->indCount, 2);
    } else if (elem->elemType == FX_ELEM_TYPE_SPOT_LIGHT) {
        Load_PlainPtr(field, 3, sizeof(FxSpotLightDef));
    } else {
        // For the other element types the pointer, if present, leads to a single byte with no
        // alignment.
        Load_PlainPtr(field, 0, 1);
    }
}

static void Load_FxElemDef(FxElemDef *elem)
{
    // There is one sample at each end of every interval, so 4 intervals have 5 samples, and 0
    // intervals still have one. The visibility samples below are counted alike.
    Load_PlainArray(DB_Field(&elem->velSamples), 3, elem->velIntervalCount + 1, sizeof(FxElemVelStateSample));
    Load_PlainPtr(DB_Field(&elem->visSamples), 3,
                  (elem->visStateIntervalCount + 1) * static_cast<int>(sizeof(FxElemVisStateSample)));
    Load_FxElemDefVisuals(elem);
    // The four effect names are read and resolved one after another, before the extended data and
    // the spawn sound.
    Load_FxEffectDefName(&elem->effectOnImpact);
    Load_FxEffectDefName(&elem->effectOnDeath);
    Load_FxEffectDefName(&elem->effectEmitted);
    Load_FxEffectDefName(&elem->effectAttached);
    Load_FxElemExtended(elem);
    Load_XStringField(&elem->spawnSound);
}

// Looping, one-shot and emission elements, in that order.
static int FxEffectDef_ElemCount(const FxEffectDef *def)
{
    // Each count is checked before the sum, which keeps the total to at most 3 * 32767 = 98301,
    // well within an int.
    DB_CheckCount(def->elemDefCountLooping, INT16_MAX);
    DB_CheckCount(def->elemDefCountOneShot, INT16_MAX);
    DB_CheckCount(def->elemDefCountEmission, INT16_MAX);
    return def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
}

static void Load_FxEffectDefFields(FxEffectDef *def)
{
    Load_XStringField(&def->name);
    const int count = FxEffectDef_ElemCount(def);
    // The total covers all three groups, which share a single array.
    if (!Load_PlainPtr(DB_Field(&def->elemDefs), 3, count * static_cast<int>(sizeof(FxElemDef))))
        return;
    for (int i = 0; i < count; ++i)
        Load_FxElemDef(&def->elemDefs[i]);
}

void Load_FxEffectDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFxEffectDefPtr, Load_FxEffectDefFields, ASSET_TYPE_FX);
}

static void Load_FxImpactTableFields(FxImpactTable *table)
{
    Load_XStringField(&table->name);
    // The table has a fixed number of entries, one per surface type, so the record carries no
    // count to check.
    if (!Load_PlainPtr(DB_Field(&table->table), 3, FX_IMPACT_SURFACE_TYPES * sizeof(FxImpactEntry)))
        return;
    for (int i = 0; i < FX_IMPACT_SURFACE_TYPES; ++i) {
        // Within each entry the nonflesh effects come first, then the flesh ones.
        Load_AssetRefs(ASSET_TYPE_FX, table->table[i].nonflesh, FX_IMPACT_NONFLESH);
        Load_AssetRefs(ASSET_TYPE_FX, table->table[i].flesh, FX_IMPACT_FLESH);
    }
}

void Load_FxImpactTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFxImpactTablePtr, Load_FxImpactTableFields, ASSET_TYPE_IMPACT_FX);
}

static void Load_TracerDefFields(TracerDef *tracer)
{
    Load_XStringField(&tracer->name);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &tracer->material);
}

void Load_TracerDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varTracerDefPtr, Load_TracerDefFields, ASSET_TYPE_TRACER);
}
