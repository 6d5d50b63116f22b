/*
 * Fixes the byte layout of the weapon records that zone loading fills and the weapon code reads,
 * so the declarations are a binary contract rather than ordinary structs. A variant points at its
 * weapon definition and at lists of attachments and unique attachments; the definition and the
 * unique attachment each point on to a camouflage. The layout assumes 4-byte pointers, and the
 * static_asserts after the structs stop the build when a size or a checked offset moves. Any edit
 * has to keep the total size and the place of the fields that follow.
 */
#pragma once
// The weapon assets as fast files store them (32-bit layouts): weapon variants with the shared
// weapon definition they point at, attachments, unique attachments and camouflages. The fields
// the zone stream fills are named after their byte offsets until the weapon code gives them
// their roles; the bytes between them are the weapon code's plain data.
#include <cstddef>
#include <cstdint>

// The structs hold these types through pointers, so a declaration is enough here and the header
// needs no renderer or effects header. Code that looks inside one must include its full
// definition. WeaponCamo is declared early because WeaponDef and WeaponAttachmentUnique point at
// it before its body appears at the end.
struct FxEffectDef;
struct GfxImage;
struct Material;
struct TracerDef;
struct XModel;
struct WeaponCamo;

// Fixed element counts and byte sizes, kept as constants because the records carry no length
// beside lists such as models4 or scriptStrings16. No struct below is dimensioned with them, so a
// wrong value here passes the static_asserts unnoticed.
enum : int {
    WEAPON_DEF_MODELS = 16,
    WEAPON_DEF_SCRIPT_STRINGS = 20,
    WEAPON_DEF_STRING_LIST = 32,
    WEAPON_PAIR_BYTES = 8,
    WEAPON_DATA2300_BYTES = 84,
    WEAPON_DATA1880_BYTES = 128,
    WEAPON_VARIANT_ATTACHMENTS = 63,
    WEAPON_VARIANT_UNIQUES = 95,
    WEAPON_VARIANT_STRING_LIST = 88,
    WEAPON_VARIANT_SCRIPT_STRINGS = 32,
    WEAPON_VARIANT_MODELS = 8,
    WEAPON_UNIQUE_SCRIPT_STRINGS = 32,
    WEAPON_UNIQUE_STRING_LIST = 88,
    WEAPON_UNIQUE_DATA_BYTES = 84,
};

// Reached from WeaponDef through materialGroup2364 and materialGroup2368 instead of being
// embedded, so its size does not count towards the 2448 bytes of the definition. The sum is 432
// plain bytes, one pointer (436), eight pointers (468) and four pointers (484).
struct WeaponMaterialGroup {
    uint8_t data0[432];
    const char *string432;
    Material *materials[8];
    const char *strings468[4];
};
// This holds with 4-byte pointers. With 8-byte pointers the pointer members alone would grow by 52
// bytes, so a 64-bit build stops here instead of misreading stored data.
static_assert(sizeof(WeaponMaterialGroup) == 484);
static_assert(offsetof(WeaponMaterialGroup, string432) == 432 && offsetof(WeaponMaterialGroup, materials) == 436);
static_assert(offsetof(WeaponMaterialGroup, strings468) == 468);

// Members follow one another without padding: the number in a name is the previous member's number
// plus its size, as in strings148[72], which ends at 148 + 72 * 4 = 436, where strings436 begins.
// To give bytes inside a data block a real type, split the block and keep the sum. data944[4] can
// become one int32_t, but data1070 starts at 1070, which is not a multiple of 4, so an int32_t
// placed first there would be pushed to 1072.
struct WeaponDef {
    const char *string0;
    XModel **models4;
    XModel *model8;
    const char *string12;
    // A pointer to a separate list of 16-bit values, 4 bytes in this record; scriptString1068 in
    // contrast stores its single 16-bit value in place.
    uint16_t *scriptStrings16;
    uint16_t *scriptStrings20;
    uint8_t data24[40];
    const char *string64;
    uint8_t data68[40];
    FxEffectDef *effects108[3];
    uint8_t data120[28];
    const char *strings148[72];
    const char **strings436;
    const char *strings440[3];
    uint8_t data452[12];
    FxEffectDef *effects464[4];
    uint8_t data480[48];
    Material *material528;
    Material *material532;
    uint8_t data536[380];
    // One pointer to a list of model pointers held elsewhere, so reaching a model takes two steps.
    // models920 next to it is four model pointers inside the record itself, and swapping the two
    // forms would change 4 bytes into 16.
    XModel **models916;
    XModel *models920[4];
    Material *material936;
    Material *material940;
    uint8_t data944[4];
    Material *material948;
    uint8_t data952[4];
    Material *material956;
    uint8_t data960[20];
    const char *string980;
    uint8_t data984[84];
    // Two bytes wide, so the block after it starts at 1070 and needs 30 bytes, not 32, to bring
    // strings1100 back to a multiple of 4.
    uint16_t scriptString1068;
    uint8_t data1070[30];
    const char *strings1100[6];
    uint8_t data1124[264];
    const char *string1388;
    uint8_t data1392[240];
    Material *material1632;
    uint8_t data1636[16];
    const char *string1652;
    const char *string1656;
    uint8_t data1660[108];
    XModel *model1768;
    uint8_t data1772[4];
    FxEffectDef *effect1776;
    uint8_t data1780[4];
    FxEffectDef *effect1784;
    uint8_t data1788[4];
    FxEffectDef *effect1792;
    uint8_t data1796[4];
    FxEffectDef *effect1800;
    uint8_t data1804[4];
    FxEffectDef *effect1808;
    uint8_t data1812[4];
    FxEffectDef *effect1816;
    const char *strings1820[4];
    uint8_t data1836[44];
    // Untyped, so the compiler knows neither the element type nor the length of what it points at;
    // code using it must supply both.
    void *data1880;
    void *data1884;
    FxEffectDef *effect1888;
    uint8_t data1892[24];
    FxEffectDef *effect1916;
    const char *string1920;
    uint8_t data1924[200];
    const char *string2124;
    const char *string2128;
    // Four untyped lists are followed by two counts, so a list does not have a count of its own in
    // this record. Check which count governs a list in the code that walks it before changing
    // either.
    void *pairs2132;
    void *pairs2136;
    void *pairs2140;
    void *pairs2144;
    int32_t pairCount2148;
    int32_t pairCount2152;
    uint8_t data2156[80];
    const char *string2236;
    const char *string2240;
    uint8_t data2244[40];
    const char *string2284;
    uint8_t data2288[12];
    void *data2300;
    const char *strings2304[4];
    TracerDef *tracer2320;
    TracerDef *tracer2324;
    uint8_t data2328[28];
    const char *string2356;
    const char *string2360;
    WeaponMaterialGroup *materialGroup2364;
    WeaponMaterialGroup *materialGroup2368;
    FxEffectDef *effect2372;
    FxEffectDef *effect2376;
    uint8_t data2380[24];
    FxEffectDef *effects2404[3];
    const char *string2416;
    WeaponCamo *camo2420;
    uint8_t data2424[24];
};
// The size check alone would miss two fields of equal size changing places, for example string2236
// and string2240; the offset checks catch that. Data blocks are not checked themselves, but a
// wrong length shows up as a shifted offset in the next checked field or in the total.
static_assert(sizeof(WeaponDef) == 2448);
static_assert(offsetof(WeaponDef, string0) == 0 && offsetof(WeaponDef, models4) == 4);
static_assert(offsetof(WeaponDef, model8) == 8 && offsetof(WeaponDef, string12) == 12);
static_assert(offsetof(WeaponDef, scriptStrings16) == 16 && offsetof(WeaponDef, scriptStrings20) == 20);
static_assert(offsetof(WeaponDef, string64) == 64 && offsetof(WeaponDef, effects108) == 108);
static_assert(offsetof(WeaponDef, strings148) == 148 && offsetof(WeaponDef, strings436) == 436);
static_assert(offsetof(WeaponDef, strings440) == 440 && offsetof(WeaponDef, effects464) == 464);
static_assert(offsetof(WeaponDef, material528) == 528 && offsetof(WeaponDef, material532) == 532);
static_assert(offsetof(WeaponDef, models916) == 916 && offsetof(WeaponDef, models920) == 920);
static_assert(offsetof(WeaponDef, material936) == 936 && offsetof(WeaponDef, material940) == 940);
static_assert(offsetof(WeaponDef, material948) == 948 && offsetof(WeaponDef, material956) == 956);
static_assert(offsetof(WeaponDef, string980) == 980 && offsetof(WeaponDef, scriptString1068) == 1068);
static_assert(offsetof(WeaponDef, strings1100) == 1100 && offsetof(WeaponDef, string1388) == 1388);
static_assert(offsetof(WeaponDef, material1632) == 1632 && offsetof(WeaponDef, string1652) == 1652);
static_assert(offsetof(WeaponDef, string1656) == 1656 && offsetof(WeaponDef, model1768) == 1768);
static_assert(offsetof(WeaponDef, effect1776) == 1776 && offsetof(WeaponDef, effect1784) == 1784);
static_assert(offsetof(WeaponDef, effect1792) == 1792 && offsetof(WeaponDef, effect1800) == 1800);
static_assert(offsetof(WeaponDef, effect1808) == 1808 && offsetof(WeaponDef, effect1816) == 1816);
static_assert(offsetof(WeaponDef, strings1820) == 1820 && offsetof(WeaponDef, data1880) == 1880);
static_assert(offsetof(WeaponDef, data1884) == 1884 && offsetof(WeaponDef, effect1888) == 1888);
static_assert(offsetof(WeaponDef, effect1916) == 1916 && offsetof(WeaponDef, string1920) == 1920);
static_assert(offsetof(WeaponDef, string2124) == 2124 && offsetof(WeaponDef, string2128) == 2128);
static_assert(offsetof(WeaponDef, pairs2132) == 2132 && offsetof(WeaponDef, pairs2136) == 2136);
static_assert(offsetof(WeaponDef, pairs2140) == 2140 && offsetof(WeaponDef, pairs2144) == 2144);
static_assert(offsetof(WeaponDef, pairCount2148) == 2148 && offsetof(WeaponDef, pairCount2152) == 2152);
static_assert(offsetof(WeaponDef, string2236) == 2236 && offsetof(WeaponDef, string2240) == 2240);
static_assert(offsetof(WeaponDef, string2284) == 2284 && offsetof(WeaponDef, data2300) == 2300);
static_assert(offsetof(WeaponDef, strings2304) == 2304 && offsetof(WeaponDef, tracer2320) == 2320);
static_assert(offsetof(WeaponDef, tracer2324) == 2324 && offsetof(WeaponDef, string2356) == 2356);
static_assert(offsetof(WeaponDef, string2360) == 2360 && offsetof(WeaponDef, materialGroup2364) == 2364);
static_assert(offsetof(WeaponDef, materialGroup2368) == 2368 && offsetof(WeaponDef, effect2372) == 2372);
static_assert(offsetof(WeaponDef, effect2376) == 2376 && offsetof(WeaponDef, effects2404) == 2404);
static_assert(offsetof(WeaponDef, string2416) == 2416 && offsetof(WeaponDef, camo2420) == 2420);

// Two pointers and 276 plain bytes make 284. The record points at no other asset through a typed
// field, unlike WeaponAttachmentUnique.
struct WeaponAttachment {
    const char *name;
    const char *displayName;
    uint8_t data8[276];
};
static_assert(sizeof(WeaponAttachment) == 284);
static_assert(offsetof(WeaponAttachment, name) == 0 && offsetof(WeaponAttachment, displayName) == 4);

// Laid out by the same offset rule as WeaponDef: models40[5] ends at 40 + 20 = 60, and
// strings256[14] ends at 256 + 56 = 312, which leaves data312 to fill the 4 bytes before
// effect316.
struct WeaponAttachmentUnique {
    const char *name;
    uint8_t data4[16];
    const char *string20;
    uint8_t data24[4];
    const char *string28;
    uint8_t data32[4];
    uint16_t *scriptStrings36;
    XModel *models40[5];
    const char *string60;
    const char *string64;
    uint8_t data68[96];
    WeaponCamo *camo164;
    uint8_t data168[28];
    Material *material196;
    Material *material200;
    uint8_t data204[28];
    // A pointer to a list of strings, whereas strings256 holds its fourteen string pointers in the
    // record.
    const char **strings232;
    uint8_t data236[12];
    void *data248;
    uint8_t data252[4];
    const char *strings256[14];
    uint8_t data312[4];
    FxEffectDef *effect316;
    FxEffectDef *effect320;
    TracerDef *tracer324;
    TracerDef *tracer328;
    uint8_t data332[92];
};
static_assert(sizeof(WeaponAttachmentUnique) == 424);
static_assert(offsetof(WeaponAttachmentUnique, name) == 0 && offsetof(WeaponAttachmentUnique, string20) == 20);
static_assert(offsetof(WeaponAttachmentUnique, string28) == 28 && offsetof(WeaponAttachmentUnique, scriptStrings36) == 36);
static_assert(offsetof(WeaponAttachmentUnique, models40) == 40 && offsetof(WeaponAttachmentUnique, string60) == 60);
static_assert(offsetof(WeaponAttachmentUnique, string64) == 64 && offsetof(WeaponAttachmentUnique, camo164) == 164);
static_assert(offsetof(WeaponAttachmentUnique, material196) == 196 && offsetof(WeaponAttachmentUnique, material200) == 200);
static_assert(offsetof(WeaponAttachmentUnique, strings232) == 232 && offsetof(WeaponAttachmentUnique, data248) == 248);
static_assert(offsetof(WeaponAttachmentUnique, strings256) == 256 && offsetof(WeaponAttachmentUnique, effect316) == 316);
static_assert(offsetof(WeaponAttachmentUnique, effect320) == 320 && offsetof(WeaponAttachmentUnique, tracer324) == 324);
static_assert(offsetof(WeaponAttachmentUnique, tracer328) == 328);

// The record the weapon table holds pointers to. Much of its content is indirect: the lists from
// attachments to strings52 are single pointers, so a copy of the struct still refers to the same
// lists, definition and strings as the source.
struct WeaponVariantDef {
    const char *internalName;
    int32_t variantCount;
    // The definition is shared, so a write through this pointer is seen by other variants that
    // point at the same one. BG_IsKnownWeapon counts a slot as known when its variant has a
    // definition here.
    WeaponDef *weapDef;
    const char *displayName;
    // A name, not a pointer to the other variant; the table turns such names into weapons when
    // variants are registered.
    const char *altWeaponName;
    const char *attachmentUniqueName;
    WeaponAttachment **attachments;
    WeaponAttachmentUnique **attachmentUniques;
    const char **strings32;
    uint16_t *scriptStrings36;
    XModel **models40;
    XModel **models44;
    const char **strings48;
    const char **strings52;
    // Covers 56 to 507. Its 452 bytes are what puts string508 on its offset, so a field carved out
    // of it has to be taken off its length.
    uint8_t data56[452];
    const char *string508;
    const char *string512;
    uint8_t data516[4];
    const char *string520;
    uint8_t data524[72];
    Material *materials596[3];
    uint8_t data608[108];
};
static_assert(sizeof(WeaponVariantDef) == 716);
static_assert(offsetof(WeaponVariantDef, internalName) == 0 && offsetof(WeaponVariantDef, variantCount) == 4);
static_assert(offsetof(WeaponVariantDef, weapDef) == 8 && offsetof(WeaponVariantDef, displayName) == 12);
static_assert(offsetof(WeaponVariantDef, altWeaponName) == 16 && offsetof(WeaponVariantDef, attachmentUniqueName) == 20);
static_assert(offsetof(WeaponVariantDef, attachments) == 24 && offsetof(WeaponVariantDef, attachmentUniques) == 28);
static_assert(offsetof(WeaponVariantDef, strings32) == 32 && offsetof(WeaponVariantDef, scriptStrings36) == 36);
static_assert(offsetof(WeaponVariantDef, models40) == 40 && offsetof(WeaponVariantDef, models44) == 44);
static_assert(offsetof(WeaponVariantDef, strings48) == 48 && offsetof(WeaponVariantDef, strings52) == 52);
static_assert(offsetof(WeaponVariantDef, string508) == 508 && offsetof(WeaponVariantDef, string512) == 512);
static_assert(offsetof(WeaponVariantDef, string520) == 520 && offsetof(WeaponVariantDef, materials596) == 596);

// Two image pointers and 12 bytes make 20, the stride when WeaponCamo::camoSets is walked as an
// array.
struct WeaponCamoSet {
    GfxImage *images[2];
    uint8_t data[12];
};
static_assert(sizeof(WeaponCamoSet) == 20);

// Materials a camouflage swaps: two lists of count materials.
struct WeaponCamoMaterial {
    // The two 16-bit members fill 4 bytes together, so the lists start at offset 4 without
    // padding. Widening one of them would move the lists.
    uint16_t flags;
    // One count serves both lists, so index i is valid in materials[0] and materials[1] for i from
    // 0 to count - 1; with a count of 0 neither list may be read.
    uint16_t count;
    Material **materials[2];
    uint8_t data[32];
};
static_assert(sizeof(WeaponCamoMaterial) == 44);
static_assert(offsetof(WeaponCamoMaterial, count) == 2 && offsetof(WeaponCamoMaterial, materials) == 4);

// The length comes first here and the pointer second, the reverse of the order in WeaponCamo. It
// counts WeaponCamoMaterial records, each of which has a further count for its own two lists.
struct WeaponCamoMaterialSet {
    uint32_t count;
    WeaponCamoMaterial *materials;
};
static_assert(sizeof(WeaponCamoMaterialSet) == 8);

// Two arrays, each a pointer followed by its own count: camoSets is bounded by numCamoSets and
// materialSets by numMaterialSets. The counts are separate fields, so an index valid for one array
// need not be valid for the other.
struct WeaponCamo {
    const char *name;
    GfxImage *baseImages[2];
    WeaponCamoSet *camoSets;
    uint32_t numCamoSets;
    WeaponCamoMaterialSet *materialSets;
    uint32_t numMaterialSets;
};
static_assert(sizeof(WeaponCamo) == 28);
static_assert(offsetof(WeaponCamo, camoSets) == 12 && offsetof(WeaponCamo, materialSets) == 20);
