#pragma once
// Links weapon definitions into the asset registry, where fast-file lookups find them by name. The
// registry keeps a copy of the record (pointers inside it are shared), as a zone's asset.
struct RawFile;
struct WeaponAttachment;
struct WeaponAttachmentUnique;
struct WeaponCamo;
struct WeaponVariantDef;

// The variant's szInternalName is the asset name.
void WeaponAssetTest_Link(WeaponVariantDef *variant);
// The attachment's szInternalName is the asset name.
void WeaponAssetTest_LinkAttachment(WeaponAttachment *attachment);
// The unique's szInternalName is the asset name.
void WeaponAssetTest_LinkAttachmentUnique(WeaponAttachmentUnique *unique);
// Links the variant as the database's default placeholder for its name (no zone holds it).
void WeaponAssetTest_LinkPlaceholder(WeaponVariantDef *variant);
// Links a raw file the weapon start reads (the player anim type names); its name is the asset name.
void WeaponAssetTest_LinkRawFile(RawFile *raw);
// The camouflage's name is the asset name.
void WeaponAssetTest_LinkCamo(WeaponCamo *camo);
