// The stream layouts of weapon variants with their shared weapon definitions, attachments,
// unique attachments, camouflages, vehicle definitions, zombie barriers and the footstep tables.
// The records are large and mostly plain data; what follows them is strings and asset pointers.
#include "database/db_load.h"

#include <initializer_list>

WeaponVariantDef **varWeaponVariantDefPtr;
WeaponAttachment **varWeaponAttachmentPtr;
WeaponAttachmentUnique **varWeaponAttachmentUniquePtr;
WeaponCamo **varWeaponCamoPtr;
VehicleDef **varVehicleDefPtr;
ZBarrier **varZBarrierPtr;
FootstepTable **varFootstepTablePtr;
FootstepFXTable **varFootstepFXTablePtr;

// ---- weapon definitions -----------------------------------------------------------------------

static void Load_WeaponMaterialGroupRef(WeaponMaterialGroup **field)
{
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(WeaponMaterialGroup), DB_KIND_WEAPON_MATERIAL_GROUP))
        return;
    WeaponMaterialGroup *group = *field;
    Load_XStringField(&group->string432);
    Load_AssetRefs(ASSET_TYPE_MATERIAL, group->materials, 8);
    Load_XStringFields(group->strings468, 4);
}

static void Load_WeaponPairs(void **field, int32_t count)
{
    Load_FullDataArray(field, 3, count, WEAPON_PAIR_BYTES);
}

// Rows 1 to 7 of the definition: names, models, texts, effects and materials.
static void Load_WeaponDefLooks(WeaponDef *def)
{
    Load_XStringField(&def->string0);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &def->models4, WEAPON_DEF_MODELS, true);
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->model8);
    Load_XStringField(&def->string12);
    Load_ScriptStringArrayPtr(&def->scriptStrings16, 1, WEAPON_DEF_SCRIPT_STRINGS, true);
    Load_ScriptStringArrayPtr(&def->scriptStrings20, 1, WEAPON_DEF_SCRIPT_STRINGS, true);
    Load_XStringField(&def->string64);
    Load_AssetRefs(ASSET_TYPE_FX, def->effects108, 3);
    Load_XStringFields(def->strings148, 72);
    Load_XStringArrayPtr(&def->strings436, WEAPON_DEF_STRING_LIST, true);
    Load_XStringFields(def->strings440, 3);
    Load_AssetRefs(ASSET_TYPE_FX, def->effects464, 4);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material528);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material532);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &def->models916, WEAPON_DEF_MODELS, true);
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->models920, 4);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material936);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material940);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material956);
    Load_XStringField(&def->string980);
    Load_ScriptStringRemap(&def->scriptString1068);
    Load_XStringFields(def->strings1100, 6);
    Load_XStringField(&def->string1388);
    // These two are read in this order, not by offset.
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material1632);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material948);
    Load_XStringField(&def->string1652);
    Load_XStringField(&def->string1656);
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->model1768);
    for (FxEffectDef **effect : {&def->effect1776, &def->effect1784, &def->effect1792, &def->effect1800,
                                 &def->effect1808, &def->effect1816})
        Load_AssetRef(ASSET_TYPE_FX, effect);
    Load_XStringFields(def->strings1820, 4);
}

// Rows 8 to 13: data blocks, more effects and texts, tracers, material groups, the camouflage.
static void Load_WeaponDefData(WeaponDef *def)
{
    Load_FullDataPtr(&def->data1880, 3, WEAPON_DATA1880_BYTES);
    Load_FullDataPtr(&def->data1884, 3, WEAPON_DATA1880_BYTES);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect1888);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect1916);
    Load_XStringField(&def->string1920);
    Load_XStringField(&def->string2124);
    Load_WeaponPairs(&def->pairs2132, def->pairCount2148);
    Load_WeaponPairs(&def->pairs2140, def->pairCount2148);
    Load_XStringField(&def->string2128);
    Load_WeaponPairs(&def->pairs2136, def->pairCount2152);
    Load_WeaponPairs(&def->pairs2144, def->pairCount2152);
    Load_XStringField(&def->string2236);
    Load_XStringField(&def->string2240);
    Load_XStringField(&def->string2284);
    Load_FullDataPtr(&def->data2300, 3, WEAPON_DATA2300_BYTES);
    Load_XStringFields(def->strings2304, 4);
    Load_AssetRef(ASSET_TYPE_TRACER, &def->tracer2320);
    Load_AssetRef(ASSET_TYPE_TRACER, &def->tracer2324);
    Load_XStringField(&def->string2356);
    Load_XStringField(&def->string2360);
    Load_WeaponMaterialGroupRef(&def->materialGroup2364);
    Load_WeaponMaterialGroupRef(&def->materialGroup2368);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect2372);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect2376);
    Load_AssetRefs(ASSET_TYPE_FX, def->effects2404, 3);
    Load_XStringField(&def->string2416);
    Load_AssetRef(ASSET_TYPE_WEAPON_CAMO, &def->camo2420);
}

// A definition shared by several variants is read once; later variants name it by offset.
static void Load_WeaponDefRef(WeaponDef **field)
{
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(WeaponDef), DB_KIND_WEAPON_DEF))
        return;
    Load_WeaponDefLooks(*field);
    Load_WeaponDefData(*field);
}

static void Load_WeaponVariantDefFields(WeaponVariantDef *variant)
{
    Load_XStringField(&variant->internalName);
    Load_WeaponDefRef(&variant->weapDef);
    Load_XStringField(&variant->displayName);
    Load_XStringField(&variant->altWeaponName);
    Load_XStringField(&variant->attachmentUniqueName);
    Load_AssetRefArrayPtr(ASSET_TYPE_ATTACHMENT, &variant->attachments, WEAPON_VARIANT_ATTACHMENTS, true);
    Load_AssetRefArrayPtr(ASSET_TYPE_ATTACHMENT_UNIQUE, &variant->attachmentUniques, WEAPON_VARIANT_UNIQUES, true);
    Load_XStringArrayPtr(&variant->strings32, WEAPON_VARIANT_STRING_LIST, true);
    Load_ScriptStringArrayPtr(&variant->scriptStrings36, 1, WEAPON_VARIANT_SCRIPT_STRINGS, true);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &variant->models40, WEAPON_VARIANT_MODELS, true);
    Load_AssetRefArrayPtr(ASSET_TYPE_XMODEL, &variant->models44, WEAPON_VARIANT_MODELS, true);
    Load_XStringArrayPtr(&variant->strings48, WEAPON_VARIANT_MODELS, true);
    Load_XStringArrayPtr(&variant->strings52, WEAPON_VARIANT_MODELS, true);
    Load_XStringField(&variant->string508);
    Load_XStringField(&variant->string512);
    Load_XStringField(&variant->string520);
    Load_AssetRefs(ASSET_TYPE_MATERIAL, variant->materials596, 3);
}

void Load_WeaponVariantDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponVariantDefPtr, Load_WeaponVariantDefFields, ASSET_TYPE_WEAPON);
}

// ---- attachments and camouflages --------------------------------------------------------------

static void Load_WeaponAttachmentFields(WeaponAttachment *attachment)
{
    Load_XStringField(&attachment->name);
    Load_XStringField(&attachment->displayName);
}

void Load_WeaponAttachmentPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponAttachmentPtr, Load_WeaponAttachmentFields, ASSET_TYPE_ATTACHMENT);
}

static void Load_WeaponAttachmentUniqueFields(WeaponAttachmentUnique *unique)
{
    Load_XStringField(&unique->name);
    Load_XStringField(&unique->string20);
    Load_XStringField(&unique->string28);
    Load_ScriptStringArrayPtr(&unique->scriptStrings36, 1, WEAPON_UNIQUE_SCRIPT_STRINGS, true);
    Load_AssetRefs(ASSET_TYPE_XMODEL, unique->models40, 5);
    Load_XStringField(&unique->string60);
    Load_XStringField(&unique->string64);
    Load_AssetRef(ASSET_TYPE_WEAPON_CAMO, &unique->camo164);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &unique->material196);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &unique->material200);
    Load_XStringArrayPtr(&unique->strings232, WEAPON_UNIQUE_STRING_LIST, true);
    Load_FullDataPtr(&unique->data248, 3, WEAPON_UNIQUE_DATA_BYTES);
    Load_XStringFields(unique->strings256, 14);
    Load_AssetRef(ASSET_TYPE_FX, &unique->effect316);
    Load_AssetRef(ASSET_TYPE_FX, &unique->effect320);
    Load_AssetRef(ASSET_TYPE_TRACER, &unique->tracer324);
    Load_AssetRef(ASSET_TYPE_TRACER, &unique->tracer328);
}

void Load_WeaponAttachmentUniquePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varWeaponAttachmentUniquePtr, Load_WeaponAttachmentUniqueFields,
               ASSET_TYPE_ATTACHMENT_UNIQUE);
}

static void Load_WeaponCamoMaterialSet(WeaponCamoMaterialSet *set)
{
    if (!Load_PlainArray(DB_Field(&set->materials), 3, set->count, sizeof(WeaponCamoMaterial)))
        return;
    for (uint32_t i = 0; i < set->count; ++i) {
        WeaponCamoMaterial *material = &set->materials[i];
        for (Material **&list : material->materials)
            Load_AssetRefArrayPtr(ASSET_TYPE_MATERIAL, &list, material->count, false);
    }
}

static void Load_WeaponCamoFields(WeaponCamo *camo)
{
    Load_XStringField(&camo->name);
    Load_AssetRefs(ASSET_TYPE_IMAGE, camo->baseImages, 2);
    if (Load_PlainArray(DB_Field(&camo->camoSets), 3, camo->numCamoSets, sizeof(WeaponCamoSet))) {
        for (uint32_t i = 0; i < camo->numCamoSets; ++i)
            Load_AssetRefs(ASSET_TYPE_IMAGE, camo->camoSets[i].images, 2);
    }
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
    Load_XStringField(&def->string364);
    Load_XStringFields(def->strings412, 4);
    Load_XStringFields(def->strings664, 2);
    Load_XStringFields(def->strings680, 3);
    Load_XStringField(&def->string700);
    Load_XStringField(&def->string712);
    Load_ScriptStringFields(def->scriptStrings736, 4);
    Load_ScriptStringRemap(&def->scriptString744);
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->models748, 4);
    Load_ScriptStringFields(def->scriptStrings764, 4);
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->models772, 4);
    Load_ScriptStringFields(def->scriptStrings788, 4);
    Load_AssetRefs(ASSET_TYPE_XMODEL, def->models804, 4);
}

static void Load_VehicleDefEffects(VehicleDef *def)
{
    Load_AssetRef(ASSET_TYPE_FX, &def->effect824);
    Load_AssetRefs(ASSET_TYPE_FX, def->effects832, 32);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect960);
    Load_ScriptStringRemap(&def->scriptString964);
    Load_XStringField(&def->string968);
    Load_AssetRefs(ASSET_TYPE_FX, def->effects972, 4);
    Load_ScriptStringFields(def->scriptStrings988, 4);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect996);
    Load_ScriptStringRemap(&def->scriptString1000);
    Load_AssetRef(ASSET_TYPE_FX, &def->effect1004);
    Load_ScriptStringRemap(&def->scriptString1008);
}

static void Load_VehicleDefTexts(VehicleDef *def)
{
    Load_XStringField(&def->string1024);
    Load_XStringField(&def->string1028);
    Load_XStringField(&def->string1044);
    Load_XStringField(&def->string1104);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &def->material1108);
    Load_XStringField(&def->string1112);
    for (VehicleNamedValue &value : def->values1120)
        Load_XStringField(&value.text);
    Load_XStringField(&def->record1340.text);
    for (VehicleRecord12 &record : def->records1600)
        Load_XStringField(&record.text);
    for (VehicleRecord28 &record : def->record2088.first)
        Load_XStringField(&record.text);
    for (VehicleRecord28 &record : def->record2088.second)
        Load_XStringField(&record.text);
    Load_XStringField(&def->string2576);
}

static void Load_VehicleDefFields(VehicleDef *def)
{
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
    Load_XStringField(&table->name);
}

void Load_FootstepTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFootstepTablePtr, Load_FootstepTableFields, ASSET_TYPE_FOOTSTEP_TABLE);
}

static void Load_FootstepFXTableFields(FootstepFXTable *table)
{
    Load_XStringField(&table->name);
    Load_AssetRefs(ASSET_TYPE_FX, table->footstepFX, FOOTSTEP_SURFACE_TYPES);
}

void Load_FootstepFXTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFootstepFXTablePtr, Load_FootstepFXTableFields, ASSET_TYPE_FOOTSTEPFX_TABLE);
}
