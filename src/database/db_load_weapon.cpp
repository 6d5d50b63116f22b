// The stream layouts of weapon variants with their shared weapon definitions, attachments,
// unique attachments, camouflages, vehicle definitions, zombie barriers and the footstep tables.
// The records are large and mostly plain data; what follows them is strings and asset pointers.
#include "database/db_load.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

// Walks weapon, vehicle, barrier and footstep records in stream order and resolves the strings,
// script strings, asset references and data blocks they lead to. Each public loader gives
// Load_Asset its global field pointer, a callback for the record's fields and the asset type; the
// global must be set beforehand. Large records are split over several helpers that have to run in
// the order shown, since each continues where the last one stopped reading. Weapon variants and
// unique attachments end with a check of their model offsets, and a bad value there is reported as
// a corrupt zone.
WeaponVariantDef **varWeaponVariantDefPtr;
WeaponAttachment **varWeaponAttachmentPtr;
WeaponAttachmentUnique **varWeaponAttachmentUniquePtr;
WeaponCamo **varWeaponCamoPtr;
VehicleDef **varVehicleDefPtr;
ZBarrier **varZBarrierPtr;
FootstepTable **varFootstepTablePtr;
FootstepFXTable **varFootstepFXTablePtr;

// ---- weapon definitions -----------------------------------------------------------------------

// The offsets and angles that place a weapon's attached models on a skeleton (every float from
// first to last, a run of the record): each is a number, or the object built from them is not.
static bool DB_WeaponModelOffsetsFinite(const void *record, size_t first, size_t last)
{
    // Both offsets are in bytes from the start of the record, and the whole span between them must
    // consist of floats.
    const float *values = reinterpret_cast<const float *>(static_cast<const uint8_t *>(record) + first);
    // The last offset is that of the final float, not one past it, hence the inclusive bound. A
    // distance of 20 bytes gives 20 / 4 = 5, so indexes 0 to 5 are tested, six floats.
    for (size_t i = 0; i <= (last - first) / sizeof(float); ++i) {
        // Infinities are refused as well as NaNs.
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

static void Load_flameTableRef(flameTable **field)
{
    // The two flame table fields of a definition may lead to the same record. Its contents are
    // read only when this call reports a new one.
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(flameTable), DB_KIND_WEAPON_MATERIAL_GROUP))
        return;
    flameTable *group = *field;
    Load_XStringField(&group->name);
    // Only the first field's address and a count are passed, so the eight material pointers
    // starting at fire must stay adjacent in the record. The same holds for the four strings below
    // and for the other counted runs in these loaders.
    Load_AssetRefs(ASSET_TYPE_MATERIAL, &group->fire, 8);
    Load_XStringFields(&group->flameOffLoopSound, 4);
}

static void Load_WeaponPairs(void **field, int32_t count)
{
    // The count is in pairs, not in floats or bytes; WEAPON_PAIR_BYTES gives the size of one.
    Load_FullDataArray(field, 3, count, WEAPON_PAIR_BYTES);
}

// Rows 1 to 7 of the definition: names, models, texts, effects and materials.
static void Load_WeaponDefLooks(WeaponDef *def)
{
    Load_XStringField(&def->AIOverlayDescription);
    // The field points to a separate list of WEAPON_DEF_MODELS models, whereas handModel below is
    // a single reference held in the record itself.
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &def->gunModel, WEAPON_DEF_MODELS, true);
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->handModel);
    Load_XStringField(&def->modeName);
    // Keys and values are two lists of equal length, and the keys come first in the stream.
    Load_ScriptStringArrayPtr(&def->notetrackSoundMapKeys, 1, WEAPON_DEF_SCRIPT_STRINGS, true);
    Load_ScriptStringArrayPtr(&def->notetrackSoundMapValues, 1, WEAPON_DEF_SCRIPT_STRINGS, true);
    Load_XStringField(&def->parentWeaponName);
    Load_AssetRefs(ASSET_TYPE_FX, &def->viewFlashEffect, 3);
    // This run covers 72 string pointers in a row from pickupSound on. A member inserted, removed
    // or moved within it would make the loader treat the wrong fields as strings.
    Load_XStringFields(&def->pickupSound, 72);
    // Unlike the run above, bounceSound is one pointer to a list of strings stored outside the
    // record.
    Load_XStringArrayPtr(&def->bounceSound, WEAPON_DEF_STRING_LIST, true);
    Load_XStringFields(&def->standMountedWeapdef, 3);
    Load_AssetRefs(ASSET_TYPE_FX, &def->viewShellEjectEffect, 4);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->reticleCenter);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->reticleSide);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &def->worldModel, WEAPON_DEF_MODELS, true);
    Load_AssetRefs(ASSET_TYPE_XMODEL, &def->worldClipModel, 4);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->fireTypeIcon);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->hudIcon);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->ammoCounterIcon);
    Load_XStringField(&def->sharedAmmoCapName);
    // Script strings go through their own call and not through the text loaders, so a field of
    // this kind must not be folded into a neighbouring string run.
    Load_ScriptStringRemap(&def->explosionTag);
    Load_XStringFields(&def->spinLoopSound, 6);
    Load_XStringField(&def->stackSound);
    // These two are read in this order, not by offset.
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->killIcon);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->indicatorIcon);
    Load_XStringField(&def->grenadeWeapon);
    Load_XStringField(&def->DualWieldWeapon);
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->projectileModel);
    // The effects are named one by one, so this loop does not depend on their being adjacent. The
    // order of the list is still the stream order, with the dud effect last.
    for (FxEffectDef **effect : {&def->projExplosionEffect, &def->projExplosionEffect2, &def->projExplosionEffect3, &def->projExplosionEffect4,
                                 &def->projExplosionEffect5, &def->projDudEffect})
        Load_AssetRef(ASSET_TYPE_FX, effect);
    Load_XStringFields(&def->projExplosionSound, 4);
}

// Rows 8 to 13: data blocks, more effects and texts, tracers, material groups, the camouflage.
static void Load_WeaponDefData(WeaponDef *def)
{
    // The two bounce tables have the same size but are separate pointers, each with its own place
    // in the stream.
    Load_FullDataPtr(reinterpret_cast<void **>(&def->parallelBounce), 3, WEAPON_DATA1880_BYTES);
    Load_FullDataPtr(reinterpret_cast<void **>(&def->perpendicularBounce), 3, WEAPON_DATA1880_BYTES);
    Load_AssetRef(ASSET_TYPE_FX, &def->projTrailEffect);
    Load_AssetRef(ASSET_TYPE_FX, &def->projIgnitionEffect);
    Load_XStringField(&def->projIgnitionSound);
    Load_XStringField(&def->aiVsAiAccuracyGraph);
    // The graph's name comes before its knots, and the knots come before the original copy of
    // them.
    Load_WeaponPairs(&def->aiVsAiAccuracyGraphKnots, def->aiVsAiAccuracyGraphKnotCount);
    // The original knots have no count of their own. Both arrays use aiVsAiAccuracyGraphKnotCount,
    // so with 6 knots each one is 6 pairs long; the player graph below shares its count in the
    // same way.
    Load_WeaponPairs(&def->originalAiVsAiAccuracyGraphKnots, def->aiVsAiAccuracyGraphKnotCount);
    Load_XStringField(&def->aiVsPlayerAccuracyGraph);
    Load_WeaponPairs(&def->aiVsPlayerAccuracyGraphKnots, def->aiVsPlayerAccuracyGraphKnotCount);
    Load_WeaponPairs(&def->originalAiVsPlayerAccuracyGraphKnots, def->aiVsPlayerAccuracyGraphKnotCount);
    Load_XStringField(&def->useHintString);
    Load_XStringField(&def->dropHintString);
    Load_XStringField(&def->script);
    Load_FullDataPtr(reinterpret_cast<void **>(&def->locationDamageMultipliers), 3, WEAPON_DATA2300_BYTES);
    Load_XStringFields(&def->fireRumble, 4);
    Load_AssetRef(ASSET_TYPE_TRACER, &def->tracerType);
    Load_AssetRef(ASSET_TYPE_TRACER, &def->enemyTracerType);
    // Both flame table names are read before either table. Pairing each name with its table would
    // break the stream order.
    Load_XStringField(&def->flameTableFirstPerson);
    Load_XStringField(&def->flameTableThirdPerson);
    Load_flameTableRef(&def->flameTableFirstPersonDef);
    Load_flameTableRef(&def->flameTableThirdPersonDef);
    Load_AssetRef(ASSET_TYPE_FX, &def->tagFx_preparationEffect);
    Load_AssetRef(ASSET_TYPE_FX, &def->tagFlash_preparationEffect);
    Load_AssetRefs(ASSET_TYPE_FX, &def->meleeSwipeEffect, 3);
    Load_XStringField(&def->throwBackType);
    // The camouflage is a reference to an asset of another type, loaded through Load_AssetRef and
    // not as part of the definition.
    Load_AssetRef(ASSET_TYPE_WEAPON_CAMO, &def->camo);
}

// A definition shared by several variants is read once; later variants name it by offset.
static void Load_WeaponDefRef(WeaponDef **field)
{
    // For a definition that is already loaded the call returns false with nothing left to read.
    // Going on would take the next variant's data for this definition's strings.
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(WeaponDef), DB_KIND_WEAPON_DEF))
        return;
    // The second half starts reading where the first half ends, so these calls cannot be swapped.
    Load_WeaponDefLooks(*field);
    Load_WeaponDefData(*field);
}

static void Load_WeaponVariantDefFields(WeaponVariantDef *variant)
{
    Load_XStringField(&variant->szInternalName);
    // The definition is read in the middle of the variant: all its strings, references and data
    // blocks come between the variant's internal name and its display name.
    Load_WeaponDefRef(&variant->weapDef);
    Load_XStringField(&variant->szDisplayName);
    Load_XStringField(&variant->altWeapon);
    Load_XStringField(&variant->attachmentUnique);
    Load_AssetRefArrayPtr(ASSET_TYPE_ATTACHMENT, &variant->attachments, WEAPON_VARIANT_ATTACHMENTS, true);
    Load_AssetRefArrayPtr(ASSET_TYPE_ATTACHMENT_UNIQUE, &variant->attachmentUniques, WEAPON_VARIANT_UNIQUES, true);
    Load_XStringArrayPtr(&variant->szXAnims, WEAPON_VARIANT_STRING_LIST, true);
    Load_ScriptStringArrayPtr(&variant->hideTags, 1, WEAPON_VARIANT_SCRIPT_STRINGS, true);
    // The view models, world models and their two tag lists all have WEAPON_VARIANT_MODELS
    // entries, and both model lists come before both tag lists.
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &variant->attachViewModel, WEAPON_VARIANT_MODELS, true);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &variant->attachWorldModel, WEAPON_VARIANT_MODELS, true);
    Load_XStringArrayPtr(&variant->attachViewModelTag, WEAPON_VARIANT_MODELS, true);
    Load_XStringArrayPtr(&variant->attachWorldModelTag, WEAPON_VARIANT_MODELS, true);
    Load_XStringField(&variant->ammoDisplayName);
    Load_XStringField(&variant->ammoName);
    Load_XStringField(&variant->clipName);
    Load_AssetRefs(ASSET_TYPE_MATERIAL, &variant->adsOverlayShader, 3);
    // The attached view and world models' offsets and angles, then the stowed model's: one run.
    static_assert(offsetof(WeaponVariantDef, stowedModelOffsetsF) ==
                  offsetof(WeaponVariantDef, attachWorldModelOffsetRoll8) + sizeof(float));
    // Together the two asserts pin the layout the check below relies on. Floats 0 to 95, 96 in
    // all, belong to the attached models, and the stowed model's values start at index 96 with no
    // gap.
    static_assert(offsetof(WeaponVariantDef, attachWorldModelOffsetRoll8) ==
                  offsetof(WeaponVariantDef, attachViewModelOffsetX1) + 95 * sizeof(float));
    // The asserts compare only chosen offsets, so a member of another type placed inside the run
    // without changing its length would still be read as a float.
    if (!DB_WeaponModelOffsetsFinite(variant, offsetof(WeaponVariantDef, attachViewModelOffsetX1),
                                     offsetof(WeaponVariantDef, stowedModelOffsetsRoll)))
        DB_ZoneCorrupt();
}

void Load_WeaponVariantDefPtr(bool atStreamStart)
{
    // Load_Asset calls the field callback by pointer, so every field loader in these files takes
    // just a pointer to its record.
    Load_Asset(atStreamStart, varWeaponVariantDefPtr, Load_WeaponVariantDefFields, ASSET_TYPE_WEAPON);
}

// ---- attachments and camouflages --------------------------------------------------------------

static void Load_WeaponAttachmentFields(WeaponAttachment *attachment)
{
    Load_XStringField(&attachment->szInternalName);
    Load_XStringField(&attachment->displayName);
}

void Load_WeaponAttachmentPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponAttachmentPtr, Load_WeaponAttachmentFields, ASSET_TYPE_ATTACHMENT);
}

static void Load_WeaponAttachmentUniqueFields(WeaponAttachmentUnique *unique)
{
    Load_XStringField(&unique->szInternalName);
    Load_XStringField(&unique->altWeapon);
    Load_XStringField(&unique->DualWieldWeapon);
    // This list holds WEAPON_UNIQUE_SCRIPT_STRINGS entries, a length separate from that of the
    // variant's hideTags.
    Load_ScriptStringArrayPtr(&unique->hideTags, 1, WEAPON_UNIQUE_SCRIPT_STRINGS, true);
    // Five adjacent model pointers start at viewModel; the tags that follow are plain strings and
    // are read one by one.
    Load_AssetRefs(ASSET_TYPE_XMODEL, &unique->viewModel, 5);
    Load_XStringField(&unique->viewModelTag);
    Load_XStringField(&unique->worldModelTag);
    Load_AssetRef(ASSET_TYPE_WEAPON_CAMO, &unique->camo);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &unique->adsOverlayShader);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &unique->adsOverlayShaderLowRes);
    Load_XStringArrayPtr(&unique->szXAnims, WEAPON_UNIQUE_STRING_LIST, true);
    Load_FullDataPtr(reinterpret_cast<void **>(&unique->locationDamageMultipliers), 3, WEAPON_UNIQUE_DATA_BYTES);
    // Fourteen string pointers in a row start at fireSound.
    Load_XStringFields(&unique->fireSound, 14);
    Load_AssetRef(ASSET_TYPE_FX, &unique->viewFlashEffect);
    Load_AssetRef(ASSET_TYPE_FX, &unique->worldFlashEffect);
    Load_AssetRef(ASSET_TYPE_TRACER, &unique->tracerType);
    Load_AssetRef(ASSET_TYPE_TRACER, &unique->enemyTracerType);
    // The first run goes from float 0 to float 23, which makes 24 values to check.
    static_assert(offsetof(WeaponAttachmentUnique, worldModelAddOffsetRoll) ==
                  offsetof(WeaponAttachmentUnique, viewModelOffsetX) + 23 * sizeof(float));
    // The second run goes from float 0 to float 5, six values. It is tested separately because
    // nothing here states that it adjoins the first.
    static_assert(offsetof(WeaponAttachmentUnique, worldModelOffsetBaseAttachmentZ) ==
                  offsetof(WeaponAttachmentUnique, viewModelOffsetBaseAttachmentX) + 5 * sizeof(float));
    // One bad value in either run is enough to report corruption. The second run is looked at only
    // if the first one passes.
    if (!DB_WeaponModelOffsetsFinite(unique, offsetof(WeaponAttachmentUnique, viewModelOffsetX),
                                     offsetof(WeaponAttachmentUnique, worldModelAddOffsetRoll)) ||
        !DB_WeaponModelOffsetsFinite(unique, offsetof(WeaponAttachmentUnique, viewModelOffsetBaseAttachmentX),
                                     offsetof(WeaponAttachmentUnique, worldModelOffsetBaseAttachmentZ)))
        DB_ZoneCorrupt();
}

void Load_WeaponAttachmentUniquePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponAttachmentUniquePtr, Load_WeaponAttachmentUniqueFields,
               ASSET_TYPE_ATTACHMENT_UNIQUE);
}

static void Load_WeaponCamoMaterialSet(WeaponCamoMaterialSet *set)
{
    // Without a newly read material array there are no lists to follow, so the set is finished.
    if (!Load_PlainArray(DB_Field(&set->materials), 3, set->count, sizeof(WeaponCamoMaterial)))
        return;
    for (uint32_t i = 0; i < set->count; ++i) {
        WeaponCamoMaterial *material = &set->materials[i];
        // The loop variable is a reference to the pointer in the record. With a copy, the address
        // passed on would be that of a local and the record's own field would stay unresolved.
        // Each list has material->count entries.
        for (Material **&list : material->materials)
            Load_AssetRefArrayPtr(ASSET_TYPE_MATERIAL, &list, material->count, false);
    }
}

static void Load_WeaponCamoFields(WeaponCamo *camo)
{
    Load_XStringField(&camo->name);
    Load_AssetRefs(ASSET_TYPE_IMAGE, camo->baseImages, 2);
    // The whole array of sets is read first and the images of each set after it. Reading set and
    // images in turn would not match the stream.
    if (Load_PlainArray(DB_Field(&camo->camoSets), 3, camo->numCamoSets, sizeof(WeaponCamoSet))) {
        for (uint32_t i = 0; i < camo->numCamoSets; ++i)
            Load_AssetRefs(ASSET_TYPE_IMAGE, camo->camoSets[i].images, 2);
    }
    // Material sets nest twice: the array of sets, then for each set its materials, then for each
    // material its lists.
    if (Load_PlainArray(DB_Field(&camo->materialSets), 3, camo->numMaterialSets, sizeof(WeaponCamoMaterialSet))) {
        for (uint32_t i = 0; i < camo->numMaterialSets; ++i)
            Load_WeaponCamoMaterialSet(&camo->materialSets[i]);
    }
}

void Load_WeaponCamoPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponCamoPtr, Load_WeaponCamoFields, ASSET_TYPE_WEAPON_CAMO);
}

// ---- vehicles ---------------------------------------------------------------------------------

static void Load_VehicleDefNames(VehicleDef *def)
{
    Load_XStringField(&def->name);
    Load_XStringField(&def->turretWeapon);
    // The weapon names of the gunners are an array inside the record, so the array itself is
    // passed, with one string per gunner.
    Load_XStringFields(def->gunnerWeapon, VEH_GUNNERS);
    Load_XStringField(&def->turretSpinSnd);
    Load_XStringField(&def->turretStopSnd);
    Load_XStringField(&def->wheelRoadNoiseSnd);
    Load_XStringField(&def->wheelSlidingSnd);
    Load_XStringField(&def->wheelPeelingOutSnd);
    Load_XStringField(&def->futzSnd);
    Load_XStringField(&def->animSet);
    // Four adjacent script strings start at extraWheelLeft1. The driver's hide tag comes next but
    // is read by a call of its own.
    Load_ScriptStringFields(&def->extraWheelLeft1, 4);
    Load_ScriptStringRemap(&def->driverHideTag1);
    // Models and tags are parallel arrays of VEH_MODEL_SLOTS entries. All models are read before
    // the tags, first for the normal attachments and then for the death attachments.
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->attachmentModels, VEH_MODEL_SLOTS);
    Load_ScriptStringFields(def->attachmentTags, VEH_MODEL_SLOTS);
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->deathAttachmentModels, VEH_MODEL_SLOTS);
    Load_ScriptStringFields(def->deathAttachmentTags, VEH_MODEL_SLOTS);
    Load_AssetRefs(ASSET_TYPE_XMODEL, &def->worldModel, 4);
}

static void Load_VehicleDefEffects(VehicleDef *def)
{
    Load_AssetRef(ASSET_TYPE_FX, &def->exhaustFx);
    // The tread effects form a fixed array, and all its slots are passed whatever the vehicle
    // uses.
    Load_AssetRefs(ASSET_TYPE_FX, def->treadFx, VEH_TREAD_FX);
    Load_AssetRef(ASSET_TYPE_FX, &def->deathFx);
    Load_ScriptStringRemap(&def->deathFxTag);
    Load_XStringField(&def->deathFxSound);
    // Light effects and their tags are parallel arrays of VEH_LIGHT_FX entries, while the friendly
    // and enemy lights below alternate effect and tag.
    Load_AssetRefs(ASSET_TYPE_FX, def->lightFx, VEH_LIGHT_FX);
    Load_ScriptStringFields(def->lightFxTag, VEH_LIGHT_FX);
    Load_AssetRef(ASSET_TYPE_FX, &def->friendlyLightFx);
    Load_ScriptStringRemap(&def->friendlyLightFxTag);
    Load_AssetRef(ASSET_TYPE_FX, &def->enemyLightFx);
    Load_ScriptStringRemap(&def->enemyLightFxTag);
}

static void Load_VehicleDefTexts(VehicleDef *def)
{
    Load_XStringField(&def->shootShock);
    Load_XStringField(&def->shootRumble);
    Load_XStringField(&def->rumbleType);
    Load_XStringField(&def->compassIcon);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->compassIconMaterial);
    // Looping by reference matters here and in the sound loops below: the address passed on must
    // be that of the string field inside the record, not inside a temporary copy.
    for (VehicleNamedValue &button : def->buttons)
        Load_XStringField(&button.text);
    // Only the names of the two graphs are followed at this point.
    Load_XStringField(&def->steerGraph.name);
    Load_XStringField(&def->accelGraph.name);
    Load_XStringField(&def->nitrousVehParams.unusedName);
    for (VehicleDriveBySound &sound : def->driveBySounds)
        Load_XStringField(&sound.name);
    // The engine's onload sounds are all read before its offload sounds; the two arrays are not
    // interleaved.
    for (VehicleEngineSound &sound : def->engine.onload)
        Load_XStringField(&sound.name);
    for (VehicleEngineSound &sound : def->engine.offload)
        Load_XStringField(&sound.name);
    Load_XStringField(&def->csvInclude);
}

static void Load_VehicleDefFields(VehicleDef *def)
{
    // Three parts of a single record: names and models, then effects, then the remaining texts.
    // Each part begins where the one before it stopped.
    Load_VehicleDefNames(def);
    Load_VehicleDefEffects(def);
    Load_VehicleDefTexts(def);
}

void Load_VehicleDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varVehicleDefPtr, Load_VehicleDefFields, ASSET_TYPE_VEHICLEDEF);
}

// ---- zombie barriers and footstep tables ------------------------------------------------------

static void Load_ZBarrierFields(ZBarrier *barrier)
{
    Load_XStringField(&barrier->name);
    Load_ScriptStringFields(barrier->scriptStrings, 2);
    // Each board is completed before the next one starts: models, texts, effects, then script
    // strings. The boards lie inside the barrier record, so no array has to be read first.
    for (ZBarrierBoard &board : barrier->boards) {
        Load_AssetRefs(ASSET_TYPE_XMODEL, board.models, ZBARRIER_BOARD_MODELS);
        Load_XStringFields(board.texts, 2);
        Load_AssetRefs(ASSET_TYPE_FX, board.effects, 2);
        Load_ScriptStringFields(board.scriptStrings, 2);
    }
}

void Load_ZBarrierPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varZBarrierPtr, Load_ZBarrierFields, ASSET_TYPE_ZBARRIER);
}

static void Load_FootstepTableFields(FootstepTable *table)
{
    // The name is the one member of this record that leads to further stream data here.
    Load_XStringField(&table->name);
}

void Load_FootstepTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFootstepTablePtr, Load_FootstepTableFields, ASSET_TYPE_FOOTSTEP_TABLE);
}

static void Load_FootstepFXTableFields(FootstepFXTable *table)
{
    Load_XStringField(&table->name);
    // The table holds one effect reference per surface type, so FOOTSTEP_SURFACE_TYPES must match
    // the array's length in the record.
    Load_AssetRefs(ASSET_TYPE_FX, table->footstepFX, FOOTSTEP_SURFACE_TYPES);
}

void Load_FootstepFXTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFootstepFXTablePtr, Load_FootstepFXTableFields, ASSET_TYPE_FOOTSTEPFX_TABLE);
}
