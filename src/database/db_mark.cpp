// The reference-marking walk: goes over assets already in memory and reports every asset and
// script string each refers to as still in use, so that the registry keeps them when it replaces
// or frees others. It reads no stream and changes no record.
#include "database/db_load.h"

#include <initializer_list>

#include "database/db_registry.h"

namespace {

// Declared ahead because the templates below call it, while it dispatches to the walks that use
// those templates: marking is recursive. No list of visited assets is kept, so an asset referenced
// twice is walked twice. The recursion ends because walked references run one way between types,
// for instance weapon to effect to model to material. The material is the type that can lead back
// to itself, and it has a depth limit. A new Mark_Ref that closes a loop between types would need
// Mark_Only or a limit of its own.
void Mark_Asset(XAssetType type, const void *header);

// Follows a single reference, including what the referenced asset's own walk reaches. The null
// test sits in Mark_Asset, so optional references need none at the call. Nothing checks that type
// fits T: a wrong pairing compiles, and the walk then reads the record with another type's layout.
template <class T> void Mark_Ref(XAssetType type, T *header)
{
    Mark_Asset(type, header);
}

// Follows count references stored side by side. A null array is accepted whatever the count, null
// elements are skipped by Mark_Asset, and a count of zero or less does nothing. Some callers pass
// the address of the first of several pointer fields instead of an array; that relies on those
// fields being adjacent and of one type, so such a group must not be reordered or split in its
// struct.
template <class T> void Mark_Refs(XAssetType type, T *const *refs, int count)
{
    if (!refs)
        return;
    for (int i = 0; i < count; ++i)
        Mark_Asset(type, refs[i]);
}

// Marks an asset without walking what it refers to.
template <class T> void Mark_Only(XAssetType type, T *header)
{
    if (header) {
        XAssetHeader h;
        // XAssetHeader holds a non-const pointer, hence the cast. The pointer serves to identify
        // the record; nothing is written through it here.
        h.data = const_cast<void *>(static_cast<const void *>(header));
        DB_MarkXAssetInUse(type, h);
    }
}

// The parameter is a reference because Mark_ScriptString is handed the address of the field
// itself. Taken by value, it would get the address of a local copy.
void Mark_String(const uint16_t &field)
{
    Mark_ScriptString(const_cast<uint16_t *>(&field));
}

// The script string counterpart of Mark_Refs: a null array is skipped, and it too is used on runs
// of adjacent fields through the address of the first one.
void Mark_Strings(const uint16_t *fields, int count)
{
    if (!fields)
        return;
    for (int i = 0; i < count; ++i)
        Mark_String(fields[i]);
}

// ---- physics, models and animations -----------------------------------------------------------

void Mark_PhysConstraint(const PhysConstraint &constraint)
{
    Mark_String(constraint.targetname);
    Mark_String(constraint.targetEnt1);
    Mark_String(constraint.targetEnt2);
    Mark_Ref(ASSET_TYPE_MATERIAL, constraint.material);
}

void Mark_PhysConstraints(const PhysConstraints *constraints)
{
    // The whole data array is visited and no count is consulted, so a slot without a material must
    // hold null there.
    for (const PhysConstraint &constraint : constraints->data)
        Mark_PhysConstraint(constraint);
}

void Mark_DestructibleDef(const DestructibleDef *def)
{
    // Both models come before the test for pieces, so a def that has no piece array still keeps
    // them.
    Mark_Ref(ASSET_TYPE_XMODEL, def->model);
    Mark_Ref(ASSET_TYPE_XMODEL, def->pristineModel);
    if (!def->pieces)
        return;
    for (int i = 0; i < def->numPieces; ++i) {
        const DestructiblePiece &piece = def->pieces[i];
        for (const DestructibleStage &stage : piece.stages) {
            Mark_String(stage.showBone);
            Mark_Ref(ASSET_TYPE_FX, stage.breakEffect);
            // Every stage has a fixed number of model slots; unused ones are null and fall out in
            // Mark_Asset.
            Mark_Refs(ASSET_TYPE_XMODEL, stage.spawnModel, DESTRUCTIBLE_STAGE_MODELS);
            Mark_Ref(ASSET_TYPE_PHYSPRESET, stage.physPreset);
        }
        Mark_Ref(ASSET_TYPE_PHYSCONSTRAINTS, piece.physConstraint);
        Mark_Ref(ASSET_TYPE_FX, piece.burnEffect);
        Mark_String(piece.pieceLabel);
    }
}

void Mark_XAnimParts(const XAnimParts *parts)
{
    // boneCount is indexed by part type. The PART_TYPE_ALL slot is taken as the length of the
    // whole name list, so the counts of the other part types must not be added to it.
    Mark_Strings(parts->partNames, parts->boneCount[PART_TYPE_ALL]);
    if (!parts->notify)
        return;
    for (int i = 0; i < parts->notifyCount; ++i)
        Mark_String(parts->notify[i].name);
}

void Mark_XModel(const XModel *model)
{
    Mark_Strings(model->boneNames, model->numBones);
    // The list runs parallel to the surfaces, one material for each. A material shared by several
    // surfaces is therefore walked once per surface, which costs time but changes nothing in the
    // result.
    Mark_Refs(ASSET_TYPE_MATERIAL, model->surfMaterials, model->numsurfs);
    Mark_Ref(ASSET_TYPE_PHYSPRESET, model->physPreset);
    Mark_Ref(ASSET_TYPE_PHYSCONSTRAINTS, model->physConstraints);
}

// ---- materials --------------------------------------------------------------------------------

// Companion materials may name each other in a ring across overridden zones: the chain is
// followed this far at most (every material of a ring is marked well before).
enum : int {
    // The first material is walked at depth 0, its companion at depth 1 and so on. The one reached
    // at depth 64 is still marked with its images, but its companion is not followed, so one
    // starting material leads to 65 visits at most. In a ring of two, those visits simply
    // alternate between the pair.
    MARK_MATERIAL_CHAIN_LIMIT = 64,
};
// Kept per thread because walks can run on several threads at once: with a shared counter, one
// walk's depth would cut another's chain short. Every increment is paired with a decrement, so it
// is back at 0 when the outermost material returns.
thread_local int s_materialChainDepth;

void Mark_Material(const Material *material)
{
    // Technique sets and images have no walk of their own in the dispatch below, so marking them
    // alone loses nothing.
    Mark_Only(ASSET_TYPE_TECHNIQUE_SET, material->techniqueSet);
    if (material->textureTable) {
        for (int i = 0; i < material->textureCount; ++i)
            Mark_Only(ASSET_TYPE_IMAGE, material->textureTable[i].image);
    }
    if (!material->companionMaterial || s_materialChainDepth >= MARK_MATERIAL_CHAIN_LIMIT)
        return;
    ++s_materialChainDepth;
    Mark_Ref(ASSET_TYPE_MATERIAL, material->companionMaterial);
    --s_materialChainDepth;
}

void Mark_GfxLightDef(const GfxLightDef *def)
{
    Mark_Only(ASSET_TYPE_IMAGE, def->attenuation.image);
}

// ---- worlds -----------------------------------------------------------------------------------

void Mark_DynEntityDefs(const DynEntityDef *defs, int count)
{
    if (!defs)
        return;
    for (int i = 0; i < count; ++i) {
        const DynEntityDef &def = defs[i];
        Mark_Ref(ASSET_TYPE_XMODEL, def.xModel);
        Mark_Ref(ASSET_TYPE_XMODEL, def.destroyedModel);
        Mark_Ref(ASSET_TYPE_FX, def.destroyFx);
        // The destroy pieces are not marked as an asset themselves; the walk reaches through them
        // for the models they name.
        if (def.destroyPieces && def.destroyPieces->pieces) {
            for (int p = 0; p < def.destroyPieces->numPieces; ++p)
                Mark_Ref(ASSET_TYPE_XMODEL, def.destroyPieces->pieces[p].model);
        }
        Mark_Ref(ASSET_TYPE_PHYSPRESET, def.physPreset);
        Mark_String(def.targetname);
        Mark_String(def.target);
    }
}

void Mark_ClipMap(const ClipMap *map)
{
    if (map->staticModelList) {
        for (uint32_t i = 0; i < map->numStaticModels; ++i)
            Mark_Ref(ASSET_TYPE_XMODEL, map->staticModelList[i].xmodel);
    }
    Mark_Only(ASSET_TYPE_MAP_ENTS, map->mapEnts);
    // The definitions and their counts are parallel arrays indexed by the draw list, so both must
    // be read with the same index.
    for (int list = 0; list < DYNENT_DRAW_COUNT; ++list)
        Mark_DynEntityDefs(map->dynEntDefList[list], map->dynEntCount[list]);
    // These constraints are stored inside the map and are not separate assets, so their contents
    // are marked in place with the same helper that serves the constraint asset type.
    if (map->constraints) {
        for (uint32_t i = 0; i < map->numConstraints; ++i)
            Mark_PhysConstraint(map->constraints[i]);
    }
}

void Mark_GameWorld(const GameWorld *world)
{
    if (!world->path.nodes)
        return;
    // The walk goes PATH_MAX_RUNTIME_NODES entries past nodeCount, so the node array must really
    // be that long: with a nodeCount of 100, the last index is 99 + PATH_MAX_RUNTIME_NODES. The
    // sum is made in 64 bits so that a large nodeCount cannot overflow an int.
    const int64_t count = static_cast<int64_t>(world->path.nodeCount) + PATH_MAX_RUNTIME_NODES;
    // The script strings of a node are read as one array starting at targetname. The fields after
    // it must stay adjacent 16-bit strings, PATH_NODE_SCRIPT_STRINGS of them.
    for (int64_t i = 0; i < count; ++i)
        Mark_Strings(&world->path.nodes[i].constant.targetname, PATH_NODE_SCRIPT_STRINGS);
}

void Mark_GfxWorldLighting(const GfxWorld *world)
{
    // The light def gets a full walk, which also keeps its attenuation image; the probe and
    // lightmap images below have nothing further to follow.
    if (world->sunLight)
        Mark_Ref(ASSET_TYPE_LIGHT_DEF, world->sunLight->def);
    const GfxWorldDraw &draw = world->draw;
    if (draw.reflectionProbes) {
        for (uint32_t i = 0; i < draw.reflectionProbeCount; ++i)
            Mark_Only(ASSET_TYPE_IMAGE, draw.reflectionProbes[i].reflectionImage);
    }
    if (draw.lightmaps) {
        for (int i = 0; i < draw.lightmapCount; ++i) {
            Mark_Only(ASSET_TYPE_IMAGE, draw.lightmaps[i].primary);
            Mark_Only(ASSET_TYPE_IMAGE, draw.lightmaps[i].secondary);
        }
    }
}

void Mark_GfxWorld(const GfxWorld *world)
{
    Mark_GfxWorldLighting(world);
    // The world's material list is marked, but what those materials use is not.
    if (world->materialMemory) {
        for (int i = 0; i < world->materialMemoryCount; ++i)
            Mark_Only(ASSET_TYPE_MATERIAL, world->materialMemory[i].material);
    }
    Mark_Ref(ASSET_TYPE_MATERIAL, world->sun.spriteMaterial);
    Mark_Ref(ASSET_TYPE_MATERIAL, world->sun.flareMaterial);
    Mark_Only(ASSET_TYPE_IMAGE, world->outdoorImage);
    const GfxWorldDpvs &dpvs = world->dpvs;
    // Materials met through a surface do get the full walk, unlike those of the list above. This
    // is how the technique sets and images that the world's surfaces draw with are kept.
    if (dpvs.surfaces) {
        for (int i = 0; i < world->surfaceCount; ++i)
            Mark_Ref(ASSET_TYPE_MATERIAL, dpvs.surfaces[i].material);
    }
    if (dpvs.smodelDrawInsts) {
        for (uint32_t i = 0; i < dpvs.smodelCount; ++i)
            Mark_Ref(ASSET_TYPE_XMODEL, dpvs.smodelDrawInsts[i].model);
    }
    Mark_Refs(ASSET_TYPE_MATERIAL, world->extraMaterials, GFX_WORLD_EXTRA_MATERIALS);
}

void Mark_Glasses(const Glasses *glasses)
{
    if (!glasses->glasses)
        return;
    for (uint32_t i = 0; i < glasses->numGlasses; ++i) {
        // Several panes may share one glass type; its materials and effects are then walked again
        // for each pane. A pane without a type is passed over.
        const GlassType *type = glasses->glasses[i].type;
        if (!type)
            continue;
        Mark_Refs(ASSET_TYPE_MATERIAL, type->materials, GLASS_TYPE_MATERIALS);
        Mark_Refs(ASSET_TYPE_FX, type->effects, GLASS_TYPE_EFFECTS);
    }
}

// ---- fonts and menus --------------------------------------------------------------------------

void Mark_Font(const Font *font)
{
    Mark_Ref(ASSET_TYPE_MATERIAL, font->material);
    Mark_Ref(ASSET_TYPE_MATERIAL, font->glowMaterial);
}

void Mark_FontIcon(const FontIcon *icon)
{
    if (!icon->entries)
        return;
    for (int i = 0; i < icon->numEntries; ++i)
        Mark_Ref(ASSET_TYPE_MATERIAL, icon->entries[i].material);
}

void Mark_MenuDef(const MenuDef *menu)
{
    Mark_Ref(ASSET_TYPE_MATERIAL, menu->window.background);
    if (!menu->items)
        return;
    for (int i = 0; i < menu->itemCount; ++i) {
        // The items are an array of pointers, and a null one is skipped without ending the loop.
        const ItemDef *item = menu->items[i];
        if (!item)
            continue;
        Mark_Ref(ASSET_TYPE_MATERIAL, item->window.background);
        // The type is tested before typeData is read as text, because the same storage is used
        // according to the item's type. Items that are not list boxes contribute their background
        // alone.
        if (item->type != ITEM_TYPE_LISTBOX || !item->typeData.text)
            continue;
        // Three levels lead to the list box, from text to focus item to list box, and each can be
        // null. The 3 passed below is the number of materials a list box has.
        const focusItemDef *focus = item->typeData.text->textTypeData.focusItem;
        if (focus && focus->focusTypeData.listBox)
            Mark_Refs(ASSET_TYPE_MATERIAL, focus->focusTypeData.listBox->materials, 3);
    }
}

void Mark_MenuList(const MenuList *list)
{
    // Each menu goes through its own walk, so keeping a list also keeps the backgrounds and list
    // box materials of its menus.
    Mark_Refs(ASSET_TYPE_MENU, list->menus, list->menuCount);
}

// ---- weapons and game data --------------------------------------------------------------------

void Mark_TracerDef(const TracerDef *tracer)
{
    Mark_Ref(ASSET_TYPE_MATERIAL, tracer->material);
}

void Mark_WeaponCamo(const WeaponCamo *camo)
{
    for (const GfxImage *image : camo->baseImages)
        Mark_Only(ASSET_TYPE_IMAGE, image);
    if (camo->camoSets) {
        for (uint32_t i = 0; i < camo->numCamoSets; ++i) {
            for (const GfxImage *image : camo->camoSets[i].images)
                Mark_Only(ASSET_TYPE_IMAGE, image);
        }
    }
    if (!camo->materialSets)
        return;
    for (uint32_t s = 0; s < camo->numMaterialSets; ++s) {
        const WeaponCamoMaterialSet &set = camo->materialSets[s];
        if (!set.materials)
            continue;
        for (uint32_t m = 0; m < set.count; ++m) {
            // An entry has several material lists that share one count, so each list must be
            // either null or exactly that long.
            for (Material *const *list : set.materials[m].materials)
                Mark_Refs(ASSET_TYPE_MATERIAL, list, set.materials[m].count);
        }
    }
}

void Mark_WeaponDefModelsAndStrings(const WeaponDef *def)
{
    Mark_Refs(ASSET_TYPE_XMODEL, def->gunModel, WEAPON_DEF_MODELS);
    Mark_Ref(ASSET_TYPE_XMODEL, def->handModel);
    Mark_Refs(ASSET_TYPE_XMODEL, def->worldModel, WEAPON_DEF_MODELS);
    // Covers worldClipModel and the three model pointers that directly follow it in the struct.
    Mark_Refs(ASSET_TYPE_XMODEL, &def->worldClipModel, 4);
    Mark_Ref(ASSET_TYPE_XMODEL, def->projectileModel);
    Mark_Strings(def->notetrackSoundMapKeys, WEAPON_DEF_SCRIPT_STRINGS);
    Mark_Strings(def->notetrackSoundMapValues, WEAPON_DEF_SCRIPT_STRINGS);
    Mark_String(def->explosionTag);
}

void Mark_WeaponDefEffectsAndMaterials(const WeaponDef *def)
{
    // Takes three adjacent effect fields from viewFlashEffect on, then four from
    // viewShellEjectEffect on. The effects named one by one in the loop below do not depend on the
    // struct's layout, so a field added to the struct has to be added there by hand.
    Mark_Refs(ASSET_TYPE_FX, &def->viewFlashEffect, 3);
    Mark_Refs(ASSET_TYPE_FX, &def->viewShellEjectEffect, 4);
    for (const FxEffectDef *effect : {def->projExplosionEffect, def->projExplosionEffect2, def->projExplosionEffect3, def->projExplosionEffect4,
                                      def->projExplosionEffect5, def->projDudEffect, def->projTrailEffect, def->projIgnitionEffect,
                                      def->tagFx_preparationEffect, def->tagFlash_preparationEffect})
        Mark_Ref(ASSET_TYPE_FX, effect);
    Mark_Refs(ASSET_TYPE_FX, &def->meleeSwipeEffect, 3);
    for (const Material *material : {def->reticleCenter, def->reticleSide, def->fireTypeIcon, def->hudIcon,
                                     def->ammoCounterIcon, def->killIcon, def->indicatorIcon})
        Mark_Ref(ASSET_TYPE_MATERIAL, material);
    Mark_Ref(ASSET_TYPE_TRACER, def->tracerType);
    Mark_Ref(ASSET_TYPE_TRACER, def->enemyTracerType);
    // The flame tables are read straight through their pointers and are not marked themselves.
    // Their materials are marked without a walk, so nothing those refer to is kept from here.
    for (const flameTable *group : {def->flameTableFirstPersonDef, def->flameTableThirdPersonDef}) {
        if (!group)
            continue;
        for (const Material *material : {group->fire, group->smoke, group->heat, group->drips, group->streamFuel,
                                         group->streamFuel2, group->streamFlame, group->streamFlame2})
            Mark_Only(ASSET_TYPE_MATERIAL, material);
    }
    Mark_Ref(ASSET_TYPE_WEAPON_CAMO, def->camo);
}

void Mark_WeaponVariantDef(const WeaponVariantDef *variant)
{
    // A variant without a weapon def still goes on to mark its own attachments, tags, models and
    // overlay materials.
    if (const WeaponDef *def = variant->weapDef) {
        Mark_WeaponDefModelsAndStrings(def);
        Mark_WeaponDefEffectsAndMaterials(def);
    }
    if (variant->attachments) {
        for (int i = 0; i < WEAPON_VARIANT_ATTACHMENTS; ++i)
            Mark_Only(ASSET_TYPE_ATTACHMENT, variant->attachments[i]);
    }
    // Uniques get the full walk since they bring models, effects and tracers of their own. The
    // plain attachments above are marked alone, as their type has no walk in the dispatch.
    Mark_Refs(ASSET_TYPE_ATTACHMENT_UNIQUE, variant->attachmentUniques, WEAPON_VARIANT_UNIQUES);
    Mark_Strings(variant->hideTags, WEAPON_VARIANT_SCRIPT_STRINGS);
    Mark_Refs(ASSET_TYPE_XMODEL, variant->attachViewModel, WEAPON_VARIANT_MODELS);
    Mark_Refs(ASSET_TYPE_XMODEL, variant->attachWorldModel, WEAPON_VARIANT_MODELS);
    Mark_Refs(ASSET_TYPE_MATERIAL, &variant->adsOverlayShader, 3);
}

void Mark_WeaponAttachmentUnique(const WeaponAttachmentUnique *unique)
{
    Mark_Strings(unique->hideTags, WEAPON_UNIQUE_SCRIPT_STRINGS);
    // Covers viewModel and the four model pointers that directly follow it.
    Mark_Refs(ASSET_TYPE_XMODEL, &unique->viewModel, 5);
    Mark_Ref(ASSET_TYPE_WEAPON_CAMO, unique->camo);
    Mark_Ref(ASSET_TYPE_MATERIAL, unique->adsOverlayShader);
    Mark_Ref(ASSET_TYPE_MATERIAL, unique->adsOverlayShaderLowRes);
    Mark_Ref(ASSET_TYPE_FX, unique->viewFlashEffect);
    Mark_Ref(ASSET_TYPE_FX, unique->worldFlashEffect);
    Mark_Ref(ASSET_TYPE_TRACER, unique->tracerType);
    Mark_Ref(ASSET_TYPE_TRACER, unique->enemyTracerType);
}

void Mark_VehicleDef(const VehicleDef *def)
{
    // Reads extraWheelLeft1 and the three tags directly after it as one array.
    Mark_Strings(&def->extraWheelLeft1, 4);
    Mark_String(def->driverHideTag1);
    Mark_Strings(def->attachmentTags, VEH_MODEL_SLOTS);
    Mark_Strings(def->deathAttachmentTags, VEH_MODEL_SLOTS);
    Mark_String(def->deathFxTag);
    Mark_Strings(def->lightFxTag, VEH_LIGHT_FX);
    Mark_String(def->friendlyLightFxTag);
    Mark_String(def->enemyLightFxTag);
    // Vehicle models are marked without a walk, here and in the two loops below: their materials
    // and bone names are not kept on the vehicle's account. The effects and the compass material
    // further down are walked in full.
    for (const XModel *model : def->attachmentModels)
        Mark_Only(ASSET_TYPE_XMODEL, model);
    for (const XModel *model : def->deathAttachmentModels)
        Mark_Only(ASSET_TYPE_XMODEL, model);
    for (const XModel *model : {def->worldModel, def->viewModel, def->deathModel, def->enemyModel})
        Mark_Only(ASSET_TYPE_XMODEL, model);
    for (const FxEffectDef *effect : {def->exhaustFx, def->deathFx, def->friendlyLightFx, def->enemyLightFx})
        Mark_Ref(ASSET_TYPE_FX, effect);
    Mark_Refs(ASSET_TYPE_FX, def->treadFx, VEH_TREAD_FX);
    Mark_Refs(ASSET_TYPE_FX, def->lightFx, VEH_LIGHT_FX);
    Mark_Ref(ASSET_TYPE_MATERIAL, def->compassIconMaterial);
}

void Mark_ZBarrier(const ZBarrier *barrier)
{
    Mark_Strings(barrier->scriptStrings, 2);
    // No count is consulted: every board slot is visited, and empty ones must hold nulls.
    for (const ZBarrierBoard &board : barrier->boards) {
        Mark_Refs(ASSET_TYPE_XMODEL, board.models, ZBARRIER_BOARD_MODELS);
        Mark_Refs(ASSET_TYPE_FX, board.effects, 2);
        Mark_Strings(board.scriptStrings, 2);
    }
}

void Mark_EmblemSet(const EmblemSet *set)
{
    if (set->icons) {
        for (int i = 0; i < set->iconCount; ++i)
            Mark_Only(ASSET_TYPE_IMAGE, set->icons[i].image);
    }
    if (set->backgrounds) {
        for (int i = 0; i < set->backgroundCount; ++i)
            Mark_Only(ASSET_TYPE_MATERIAL, set->backgrounds[i].material);
    }
}

// ---- effects ----------------------------------------------------------------------------------

// One visual of an element; names (sounds, runners) mark nothing.
void Mark_FxElemVisual(uint8_t elemType, const FxElemVisuals &visual)
{
    // The visual is one pointer whose meaning depends on the element type, so the type must be
    // tested first. Types not listed are taken to hold a material; a new type whose visual is
    // something else needs its own case, or its pointer would be walked as a material.
    switch (elemType) {
    case FX_ELEM_TYPE_MODEL:
        Mark_Ref(ASSET_TYPE_XMODEL, visual.model);
        break;
    case FX_ELEM_TYPE_SPOT_LIGHT:
        Mark_Ref(ASSET_TYPE_LIGHT_DEF, visual.lightDef);
        break;
    case FX_ELEM_TYPE_OMNI_LIGHT:
    case FX_ELEM_TYPE_SOUND:
    case FX_ELEM_TYPE_RUNNER:
        break;
    default:
        Mark_Ref(ASSET_TYPE_MATERIAL, visual.material);
        break;
    }
}

void Mark_FxElemDef(const FxElemDef &elem)
{
    const FxElemDefVisuals &visuals = elem.visuals;
    // Decals come first because their visuals are stored as an array of material pairs even when
    // there is just one; the rule for a single inline visual below does not hold for them.
    if (elem.elemType == FX_ELEM_TYPE_DECAL) {
        if (!visuals.markArray)
            return;
        for (int i = 0; i < elem.visualCount; ++i) {
            Mark_Only(ASSET_TYPE_MATERIAL, visuals.markArray[i].materials[0]);
            Mark_Only(ASSET_TYPE_MATERIAL, visuals.markArray[i].materials[1]);
        }
        return;
    }
    // With fewer than two visuals the pointer is held inline, and from two on it leads to an
    // array. Thus a count of 1 reads instance, while a count of 3 reads array[0] to array[2]. A
    // count of 0 also reads instance, where null marks nothing.
    if (elem.visualCount < 2) {
        Mark_FxElemVisual(elem.elemType, visuals.instance);
        return;
    }
    if (!visuals.array)
        return;
    for (int i = 0; i < elem.visualCount; ++i)
        Mark_FxElemVisual(elem.elemType, visuals.array[i]);
}

void Mark_FxEffectDef(const FxEffectDef *def)
{
    if (!def->elemDefs)
        return;
    // The three kinds of elements share one array, so the counts are added: 2 looping, 3 one-shot
    // and 1 emission element give indexes 0 to 5.
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
    for (int i = 0; i < count; ++i)
        Mark_FxElemDef(def->elemDefs[i]);
}

void Mark_FxImpactTable(const FxImpactTable *table)
{
    if (!table->table)
        return;
    for (int i = 0; i < FX_IMPACT_SURFACE_TYPES; ++i) {
        // The table has one row per surface type, each with fixed slots for both kinds of impact;
        // null slots are skipped.
        Mark_Refs(ASSET_TYPE_FX, table->table[i].nonflesh, FX_IMPACT_NONFLESH);
        Mark_Refs(ASSET_TYPE_FX, table->table[i].flesh, FX_IMPACT_FLESH);
    }
}

void Mark_FootstepFXTable(const FootstepFXTable *table)
{
    Mark_Refs(ASSET_TYPE_FX, table->footstepFX, FOOTSTEP_SURFACE_TYPES);
}

// ---- dispatch ---------------------------------------------------------------------------------

template <class T> void Mark_Walk(const void *header, void (*walk)(const T *))
{
    // T is deduced from the walk function, so the cast follows the function named in the dispatch.
    // The compiler cannot check that the function suits the asset type of the case.
    walk(static_cast<const T *>(header));
}

// The reference walk of each type that has one; the others mark only themselves.
void Mark_Walk(XAssetType type, const void *header)
{
    // A type that is missing here is still marked by Mark_Asset, but what it refers to is not.
    // When a record type gains references, its walk must be listed here for them to be kept.
    switch (type) {
    case ASSET_TYPE_PHYSCONSTRAINTS:
        return Mark_Walk(header, Mark_PhysConstraints);
    case ASSET_TYPE_DESTRUCTIBLEDEF:
        return Mark_Walk(header, Mark_DestructibleDef);
    case ASSET_TYPE_XANIMPARTS:
        return Mark_Walk(header, Mark_XAnimParts);
    case ASSET_TYPE_XMODEL:
        return Mark_Walk(header, Mark_XModel);
    case ASSET_TYPE_MATERIAL:
        return Mark_Walk(header, Mark_Material);
    case ASSET_TYPE_LIGHT_DEF:
        return Mark_Walk(header, Mark_GfxLightDef);
    case ASSET_TYPE_CLIPMAP:
    case ASSET_TYPE_CLIPMAP_PVS:
        return Mark_Walk(header, Mark_ClipMap);
    case ASSET_TYPE_GAMEWORLD_SP:
    case ASSET_TYPE_GAMEWORLD_MP:
        return Mark_Walk(header, Mark_GameWorld);
    case ASSET_TYPE_GFXWORLD:
        return Mark_Walk(header, Mark_GfxWorld);
    case ASSET_TYPE_FONT:
        return Mark_Walk(header, Mark_Font);
    case ASSET_TYPE_FONTICON:
        return Mark_Walk(header, Mark_FontIcon);
    case ASSET_TYPE_MENULIST:
        return Mark_Walk(header, Mark_MenuList);
    case ASSET_TYPE_MENU:
        return Mark_Walk(header, Mark_MenuDef);
    case ASSET_TYPE_WEAPON:
        return Mark_Walk(header, Mark_WeaponVariantDef);
    case ASSET_TYPE_ATTACHMENT_UNIQUE:
        return Mark_Walk(header, Mark_WeaponAttachmentUnique);
    case ASSET_TYPE_WEAPON_CAMO:
        return Mark_Walk(header, Mark_WeaponCamo);
    case ASSET_TYPE_FX:
        return Mark_Walk(header, Mark_FxEffectDef);
    case ASSET_TYPE_IMPACT_FX:
        return Mark_Walk(header, Mark_FxImpactTable);
    case ASSET_TYPE_GLASSES:
        return Mark_Walk(header, Mark_Glasses);
    case ASSET_TYPE_VEHICLEDEF:
        return Mark_Walk(header, Mark_VehicleDef);
    case ASSET_TYPE_TRACER:
        return Mark_Walk(header, Mark_TracerDef);
    case ASSET_TYPE_EMBLEMSET:
        return Mark_Walk(header, Mark_EmblemSet);
    case ASSET_TYPE_FOOTSTEPFX_TABLE:
        return Mark_Walk(header, Mark_FootstepFXTable);
    case ASSET_TYPE_ZBARRIER:
        return Mark_Walk(header, Mark_ZBarrier);
    default:
        return;
    }
}

// Marks an asset, then walks what it refers to.
void Mark_Asset(XAssetType type, const void *header)
{
    if (!header)
        return;
    // Marking comes before the walk, so an asset counts as used even when its walk stops early, as
    // at the end of a long companion chain.
    Mark_Only(type, header);
    Mark_Walk(type, header);
}

// Types a fast file cannot carry mark nothing; collision maps are the multiplayer one.
XAssetType Mark_TypeOf(XAssetType type)
{
    // The registry hashes and compares by type, so a map stored under ASSET_TYPE_CLIPMAP_PVS would
    // not be found under the other value.
    if (type == ASSET_TYPE_CLIPMAP)
        return ASSET_TYPE_CLIPMAP_PVS;
    return type;
}

bool Mark_TypeHasLoader(XAssetType type)
{
    switch (type) {
    case ASSET_TYPE_XMODELPIECES:
    case ASSET_TYPE_UI_MAP:
    case ASSET_TYPE_WEAPONDEF:
    case ASSET_TYPE_WEAPON_VARIANT:
    case ASSET_TYPE_WEAPON_FULL:
        return false;
    default:
        // The range test also turns away values outside the enum, and the types from
        // ASSET_TYPE_AITYPE to ASSET_TYPE_XMODELALIAS, both included, are refused as a block.
        return type >= 0 && type < ASSET_TYPE_COUNT && !(type >= ASSET_TYPE_AITYPE && type <= ASSET_TYPE_XMODELALIAS);
    }
}

} // namespace

// The walk passes what it works on along instead of through the loaders' current items: the
// registry runs it on other threads while a zone loads.
void Mark_XAssetHeader(XAssetType type, XAssetHeader header)
{
    // The check uses the type as given, before the collision map types are merged, and returns
    // before the header is touched.
    if (!Mark_TypeHasLoader(type))
        return;
    Mark_Asset(Mark_TypeOf(type), header.data);
}

void Mark_XAsset(XAsset *asset)
{
    Mark_XAssetHeader(asset->type, asset->header);
}
