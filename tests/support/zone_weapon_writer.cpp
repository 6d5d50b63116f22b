/*
 * Turns a weapon variant, given as a live record or parsed from weapon file text, into a ZoneAsset
 * that holds copies of all it will write. Each record is copied, its pointer fields are coded
 * through a ZoneFieldQueue, and the queue later writes their targets in the order they were coded.
 * The definition and its flame tables have queues of their own, which run right after their
 * records. The order of the calls is therefore the order of the stream: moving one shifts all the
 * data behind it.
 */
#include "support/zone_weapon_writer.h"

#include <memory>
#include <stdexcept>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons_def.h"
#include "database/db_assettypes.h"
#include "support/zone_asset_writer.h"
#include "support/zone_record_coding.h"

namespace {

// Queues a flame table behind the field, or leaves a null field null. Its texts go into a separate
// queue, so they land straight after its record and before whatever the caller queues next.
void FlameTable(ZoneFieldQueue &q, flameTable **field)
{
    if (!*field)
        return;
    flameTable table = ZoneCopied(**field);
    *field = ZoneCode<flameTable>(ZONE_PTR_INLINE);
    ZoneFieldQueue owned;
    owned.String(&table.name);
    // The address of the first field stands for a run of eight adjacent pointers, so this count,
    // like the others in these functions, depends on the order of the struct's fields.
    owned.Nulls(&table.fire, 8);
    owned.Strings(&table.flameOffLoopSound, 4);
    // The closure copies table and owned, so every field must be coded before this point; a later
    // change would not reach the stream.
    q.Then([table, owned](ZoneStreamBuilder &b) {
        b.Align(3);
        ZoneWriteRecord(b, table);
        owned.Write(b);
    });
}

// The pointer already in the field is never read: the name alone decides between null and an
// inline material.
void MaterialRef(ZoneFieldQueue &q, Material **field, const std::string &name)
{
    if (name.empty()) {
        q.Null(field);
        return;
    }
    *field = ZoneCode<Material>(ZONE_PTR_INLINE);
    const ZoneAsset material = ZoneAsset_Material(name);
    q.Then([material](ZoneStreamBuilder &b) { ZoneStream_WriteRef(b, material); });
}

// Rows 1 to 7 of the definition: names, models, texts, effects and materials.
void DefLooks(ZoneFieldQueue &q, WeaponDef &def, const ZoneWeaponReticle &reticle)
{
    q.String(&def.AIOverlayDescription);
    q.EmptyArray(&def.gunModel, 3, WEAPON_DEF_MODELS * sizeof(XModel *));
    q.Null(&def.handModel);
    q.String(&def.modeName);
    // Two-byte elements, hence alignment mask 1 where the pointer arrays use 3. A null array stays
    // null and writes nothing.
    q.EmptyArray(&def.notetrackSoundMapKeys, 1, WEAPON_DEF_SCRIPT_STRINGS * sizeof(uint16_t));
    q.EmptyArray(&def.notetrackSoundMapValues, 1, WEAPON_DEF_SCRIPT_STRINGS * sizeof(uint16_t));
    q.String(&def.parentWeaponName);
    q.Nulls(&def.viewFlashEffect, 3);
    q.Strings(&def.pickupSound, 72);
    q.StringList(&def.bounceSound, WEAPON_DEF_STRING_LIST);
    q.Strings(&def.standMountedWeapdef, 3);
    q.Nulls(&def.viewShellEjectEffect, 4);
    MaterialRef(q, &def.reticleCenter, reticle.center);
    MaterialRef(q, &def.reticleSide, reticle.side);
    q.EmptyArray(&def.worldModel, 3, WEAPON_DEF_MODELS * sizeof(XModel *));
    q.Nulls(&def.worldClipModel, 4);
    q.Null(&def.fireTypeIcon);
    q.Null(&def.hudIcon);
    q.Null(&def.ammoCounterIcon);
    q.String(&def.sharedAmmoCapName);
    // Held in the record itself rather than behind a pointer, so it is cleared in place and
    // nothing is queued for it.
    def.explosionTag = 0;
    q.Strings(&def.spinLoopSound, 6);
    q.String(&def.stackSound);
    q.Null(&def.killIcon);
    q.Null(&def.indicatorIcon);
    q.String(&def.grenadeWeapon);
    q.String(&def.DualWieldWeapon);
    q.Null(&def.projectileModel);
    for (FxEffectDef **effect : {&def.projExplosionEffect, &def.projExplosionEffect2, &def.projExplosionEffect3,
                                 &def.projExplosionEffect4, &def.projExplosionEffect5, &def.projDudEffect})
        q.Null(effect);
    q.Strings(&def.projExplosionSound, 4);
}

// Rows 8 to 13: data blocks, more effects and texts, tracers, material groups, the camouflage.
void DefData(ZoneFieldQueue &q, WeaponDef &def)
{
    q.Data(&def.parallelBounce, 3, WEAPON_DATA1880_BYTES);
    q.Data(&def.perpendicularBounce, 3, WEAPON_DATA1880_BYTES);
    q.Null(&def.projTrailEffect);
    q.Null(&def.projIgnitionEffect);
    q.String(&def.projIgnitionSound);
    q.String(&def.aiVsAiAccuracyGraph);
    // Both knot arrays of a graph share one count and so one byte size, which must cover no more
    // than either array holds, since Data copies that many bytes at once.
    const size_t aiKnots = static_cast<size_t>(def.aiVsAiAccuracyGraphKnotCount) * WEAPON_PAIR_BYTES;
    q.Data(&def.aiVsAiAccuracyGraphKnots, 3, aiKnots);
    q.Data(&def.originalAiVsAiAccuracyGraphKnots, 3, aiKnots);
    q.String(&def.aiVsPlayerAccuracyGraph);
    const size_t playerKnots = static_cast<size_t>(def.aiVsPlayerAccuracyGraphKnotCount) * WEAPON_PAIR_BYTES;
    q.Data(&def.aiVsPlayerAccuracyGraphKnots, 3, playerKnots);
    q.Data(&def.originalAiVsPlayerAccuracyGraphKnots, 3, playerKnots);
    q.String(&def.useHintString);
    q.String(&def.dropHintString);
    q.String(&def.script);
    q.Data(&def.locationDamageMultipliers, 3, WEAPON_DATA2300_BYTES);
    q.Strings(&def.fireRumble, 4);
    q.Null(&def.tracerType);
    q.Null(&def.enemyTracerType);
    q.String(&def.flameTableFirstPerson);
    q.String(&def.flameTableThirdPerson);
    FlameTable(q, &def.flameTableFirstPersonDef);
    FlameTable(q, &def.flameTableThirdPersonDef);
    q.Null(&def.tagFx_preparationEffect);
    q.Null(&def.tagFlash_preparationEffect);
    q.Nulls(&def.meleeSwipeEffect, 3);
    q.String(&def.throwBackType);
    q.Null(&def.camo);
}

void Definition(ZoneFieldQueue &q, WeaponDef **field, const ZoneWeaponReticle &reticle)
{
    if (!*field)
        return;
    WeaponDef def = ZoneCopied(**field);
    *field = ZoneCode<WeaponDef>(ZONE_PTR_INLINE);
    ZoneFieldQueue owned;
    DefLooks(owned, def, reticle);
    DefData(owned, def);
    q.Then([def, owned](ZoneStreamBuilder &b) {
        b.Align(3);
        ZoneWriteRecord(b, def);
        owned.Write(b);
    });
}

} // namespace

// The whole definition, with all it owns, is queued between the internal name and the display
// name, so its data comes before the variant's remaining texts.
ZoneAsset ZoneAsset_WeaponVariant(const WeaponVariantDef &variant, const ZoneWeaponReticle &reticle)
{
    WeaponVariantDef coded = ZoneCopied(variant);
    ZoneFieldQueue q;
    q.String(&coded.szInternalName);
    Definition(q, &coded.weapDef, reticle);
    q.String(&coded.szDisplayName);
    q.String(&coded.altWeapon);
    q.String(&coded.attachmentUnique);
    q.EmptyArray(&coded.attachments, 3, WEAPON_VARIANT_ATTACHMENTS * sizeof(WeaponAttachment *));
    q.EmptyArray(&coded.attachmentUniques, 3, WEAPON_VARIANT_UNIQUES * sizeof(WeaponAttachmentUnique *));
    q.StringList(&coded.szXAnims, WEAPON_VARIANT_STRING_LIST);
    q.EmptyArray(&coded.hideTags, 1, WEAPON_VARIANT_SCRIPT_STRINGS * sizeof(uint16_t));
    q.EmptyArray(&coded.attachViewModel, 3, WEAPON_VARIANT_MODELS * sizeof(XModel *));
    q.EmptyArray(&coded.attachWorldModel, 3, WEAPON_VARIANT_MODELS * sizeof(XModel *));
    q.StringList(&coded.attachViewModelTag, WEAPON_VARIANT_MODELS);
    q.StringList(&coded.attachWorldModelTag, WEAPON_VARIANT_MODELS);
    q.String(&coded.ammoDisplayName);
    q.String(&coded.ammoName);
    q.String(&coded.clipName);
    q.Nulls(&coded.adsOverlayShader, 3);
    // The bytes are taken after the last field is coded, and the closure holds a copy of the
    // queue, so variant need not live until the stream is built.
    return {ASSET_TYPE_WEAPON, ZoneRecordBytes(coded), [q](ZoneStreamBuilder &b) { q.Write(b); }};
}

ZoneAsset ZoneAsset_WeaponAttachment(const std::string &name)
{
    WeaponAttachment attachment = ZoneBlank<WeaponAttachment>();
    attachment.szInternalName = ZoneCode<const char>(ZONE_PTR_INLINE);
    return {ASSET_TYPE_ATTACHMENT, ZoneRecordBytes(attachment), [name](ZoneStreamBuilder &b) { b.String(name.c_str()); }};
}

ZoneAsset ZoneAsset_WeaponFile(const std::string &name, const std::string &fileText, const ZoneWeaponReticle &reticle)
{
    auto full = std::make_unique<WeaponFullDef>();
    BG_InitWeaponFullDef(full.get());
    if (!BG_ParseWeaponFileBuffer(full.get(), name.c_str(), fileText.c_str(), static_cast<int>(fileText.size())))
        throw std::runtime_error("the weapon " + name + " does not parse");
    // The record in full is freed on return, after the asset has copied the texts and data blocks
    // it writes.
    return ZoneAsset_WeaponVariant(full->weapVariantDef, reticle);
}
