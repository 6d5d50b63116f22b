#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_file_load.h"
#include "database/db_load.h"
#include "database/db_test_support.h"
#include "database/db_assettypes.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_xsurface.h"
#include "support/asset_registry_reset.h"
#include "support/fastfile_writer.h"
#include "support/font_file_writer.h"
#include "support/weapon_def_writer.h"
#include "support/zone_asset_writer.h"
#include "support/zone_weapon_writer.h"
#include "ddl/ddl_runtime.h"
#include "support/zone_world_writer.h"
#include "support/bsp_writer.h"
#include "support/sample_map.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_bsp.h"
#include "qcommon/cm_load.h"
#include "win32/win_critsect.h"
#include "clientscript/scr_stringlist.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

// The program keeps one collision map, world, render world and game world record: a test that
// loads one leaves it as the program starts.
void ResetSingleRecords()
{
    memset(&cm, 0, sizeof(cm));
    memset(&comWorld, 0, sizeof(comWorld));
    memset(&s_world, 0, sizeof(s_world));
    memset(&gameWorldMp, 0, sizeof(gameWorldMp));
}

XAssetEntry *Entry(XAssetType type, const std::string &name)
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    XAssetEntry *entry = DB_FindXAssetEntry(type, name.c_str());
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return entry;
}

template <class T> T *Record(XAssetType type, const std::string &name)
{
    XAssetEntry *entry = Entry(type, name);
    return entry ? static_cast<T *>(entry->asset.header.data) : nullptr;
}

class AssetLayouts : public FastFileTest {
protected:
    void TearDown() override
    {
        ResetSingleRecords();
        FastFileTest::TearDown();
    }
    // Script-string fields of the records hold index 0: the zone's list has that entry.
    std::string Load(const std::vector<ZoneAsset> &assets) { return LoadZone(ZoneStream_Build({""}, {}, assets)); }
};

// ---- records and types ------------------------------------------------------------------------

struct RecordSize {
    XAssetType type;
    size_t declared;
    int streamBytes;
};

TEST_F(AssetLayouts, DeclaredRecordsHaveTheStreamSizes)
{
    const RecordSize sizes[] = {
        {ASSET_TYPE_PHYSPRESET, sizeof(PhysPreset), 84},
        {ASSET_TYPE_PHYSCONSTRAINTS, sizeof(PhysConstraints), 2696},
        {ASSET_TYPE_DESTRUCTIBLEDEF, sizeof(DestructibleDef), 24},
        {ASSET_TYPE_XANIMPARTS, sizeof(XAnimParts), 104},
        {ASSET_TYPE_XMODEL, sizeof(XModel), 248},
        {ASSET_TYPE_MATERIAL, sizeof(Material), 112},
        {ASSET_TYPE_TECHNIQUE_SET, sizeof(MaterialTechniqueSet), 152},
        {ASSET_TYPE_IMAGE, sizeof(GfxImage), 80},
        {ASSET_TYPE_SOUND, sizeof(SndBankAsset), 4756},
        {ASSET_TYPE_SOUND_PATCH, sizeof(SndPatch), 12},
        {ASSET_TYPE_CLIPMAP_PVS, sizeof(ClipMap), 332},
        {ASSET_TYPE_COMWORLD, sizeof(ComWorld), 16},
        {ASSET_TYPE_GAMEWORLD_MP, sizeof(GameWorld), 44},
        {ASSET_TYPE_MAP_ENTS, sizeof(MapEnts), 36},
        {ASSET_TYPE_GFXWORLD, sizeof(GfxWorld), 1028},
        {ASSET_TYPE_LIGHT_DEF, sizeof(GfxLightDef), 16},
        {ASSET_TYPE_FONT, sizeof(Font), 36},
        {ASSET_TYPE_FONTICON, sizeof(FontIcon), 20},
        {ASSET_TYPE_MENULIST, sizeof(MenuList), 12},
        {ASSET_TYPE_MENU, sizeof(MenuDef), 400},
        {ASSET_TYPE_WEAPON, sizeof(WeaponVariantDef), 716},
        {ASSET_TYPE_ATTACHMENT, sizeof(WeaponAttachment), 284},
        {ASSET_TYPE_ATTACHMENT_UNIQUE, sizeof(WeaponAttachmentUnique), 424},
        {ASSET_TYPE_WEAPON_CAMO, sizeof(WeaponCamo), 28},
        {ASSET_TYPE_SNDDRIVER_GLOBALS, sizeof(SndDriverGlobals), 68},
        {ASSET_TYPE_FX, sizeof(FxEffectDef), 76},
        {ASSET_TYPE_IMPACT_FX, sizeof(FxImpactTable), 8},
        {ASSET_TYPE_GLASSES, sizeof(Glasses), 56},
        {ASSET_TYPE_VEHICLEDEF, sizeof(VehicleDef), 2604},
        {ASSET_TYPE_ADDON_MAP_ENTS, sizeof(AddonMapEnts), 52},
        {ASSET_TYPE_TRACER, sizeof(TracerDef), 128},
        {ASSET_TYPE_SKINNEDVERTS, sizeof(SkinnedVerts), 8},
        {ASSET_TYPE_FOOTSTEP_TABLE, sizeof(FootstepTable), 900},
        {ASSET_TYPE_FOOTSTEPFX_TABLE, sizeof(FootstepFXTable), 132},
        {ASSET_TYPE_ZBARRIER, sizeof(ZBarrier), 560},
    };
    for (const RecordSize &size : sizes) {
        SCOPED_TRACE(DB_GetXAssetTypeName(size.type));
        EXPECT_EQ(size.declared, static_cast<size_t>(size.streamBytes));
        EXPECT_EQ(DB_GetXAssetTypeSize(size.type), size.streamBytes);
    }
    // Records the assets own, with sizes of their own in the stream.
    EXPECT_EQ(sizeof(WeaponDef), 2448u);
    EXPECT_EQ(sizeof(FxElemDef), 292u);
    EXPECT_EQ(sizeof(ItemDef), 272u);
    EXPECT_EQ(sizeof(SndAssetBankFile), 2338u);
    EXPECT_EQ(sizeof(XSurface), 80u);
    EXPECT_EQ(sizeof(PhysConstraint), 168u);
}

// Every type a fast file carries: a zone of one such asset loads and the asset is found under its
// name (collision maps as the multiplayer map). No record of game_map_sp exists in this program.
TEST_F(AssetLayouts, EveryCarriedTypeLoadsAndIsFound)
{
    for (int type : ZoneAsset_CarriedTypes()) {
        SCOPED_TRACE(DB_GetXAssetTypeName(type));
        AssetRegistryTest_Reset();
        ResetSingleRecords();
        const std::string name = std::string("asset_") + DB_GetXAssetTypeName(type);
        const std::string error = Load({ZoneAsset_Minimal(type, name)});
        if (type == ASSET_TYPE_GAMEWORLD_SP) {
            EXPECT_EQ(error, "\x15" "Asset type 14 has no loader");
            continue;
        }
        ASSERT_EQ(error, "");
        const XAssetType registered = static_cast<XAssetType>(ZoneAsset_RegisteredType(type));
        const XAssetEntry *entry = Entry(registered, ZoneAsset_RegisteredName(type, name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->zoneIndex, 1);
        EXPECT_EQ(DB_GetLoadedXAssetList()->assets[0].header.data, entry->asset.header.data);
        EXPECT_EQ(g_streamPosStackIndex, 0);
    }
}

// ---- nested and shared records ----------------------------------------------------------------

// A material naming a second (with an alias slot) that names a third: all three load, in nesting
// order, and each enclosing field holds its own registered material.
TEST_F(AssetLayouts, NestedMaterialsLoadInNestingOrder)
{
    const ZoneAsset third = ZoneAsset_Material("mtl_third");
    ZoneAsset second = ZoneAsset_Material("mtl_second", {}, &third);
    second.code = ZONE_PTR_INSERT;
    ASSERT_EQ(Load({ZoneAsset_Material("mtl_first", {ZoneAsset_Image("img_first")}, &second)}), "");

    const Material *first = Record<Material>(ASSET_TYPE_MATERIAL, "mtl_first");
    const Material *middle = Record<Material>(ASSET_TYPE_MATERIAL, "mtl_second");
    const Material *last = Record<Material>(ASSET_TYPE_MATERIAL, "mtl_third");
    ASSERT_TRUE(first && middle && last);
    EXPECT_EQ(first->companionMaterial, middle);
    EXPECT_EQ(middle->companionMaterial, last);
    EXPECT_EQ(last->companionMaterial, nullptr);
    EXPECT_EQ(first->textureTable[0].image, Record<GfxImage>(ASSET_TYPE_IMAGE, "img_first"));
    // The image's load definition is not kept once the image is built.
    EXPECT_EQ(first->textureTable[0].image->texture.loadDef, nullptr);
    // The names lie in the stream in the order the materials nest.
    EXPECT_LT(first->info.name, middle->info.name);
    EXPECT_LT(middle->info.name, last->info.name);
    EXPECT_EQ(varMaterialPtr, &DB_GetLoadedXAssetList()->assets[0].header.material);
}

// Frame indices are bytes below 256 frames and 16-bit from 256 on, in the index table and in
// every root-motion part; a wrong width would put every later value out of step.
TEST_F(AssetLayouts, AnimationIndicesFollowTheFrameCount)
{
    for (uint16_t numframes : {uint16_t(255), uint16_t(256)}) {
        SCOPED_TRACE(numframes);
        AssetRegistryTest_Reset();
        ASSERT_EQ(Load({ZoneAsset_XAnim("anim", numframes, 3, 2)}), "");
        const XAnimParts *parts = Record<XAnimParts>(ASSET_TYPE_XANIMPARTS, "anim");
        ASSERT_NE(parts, nullptr);
        const bool bytes = numframes < 256;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bytes ? parts->indices._1[i] : parts->indices._2[i], i + 1);
        const XAnimRootDelta *delta = parts->rootDelta;
        ASSERT_NE(delta, nullptr);
        const XAnimDynamicIndices &rot2D = delta->rot2D->u.frames.indices;
        const XAnimDynamicIndices &rot3D = delta->rot3D->u.frames.indices;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bytes ? delta->pos->u.frames.indices._1[i] : delta->pos->u.frames.indices._2[i], i + 1);
            EXPECT_EQ(bytes ? rot2D._1[i] : rot2D._2[i], i + 1);
            EXPECT_EQ(bytes ? rot3D._1[i] : rot3D._2[i], i + 1);
        }
        EXPECT_EQ(delta->pos->u.frames.keys._1[2][2], 0x48);
        EXPECT_EQ(delta->rot2D->u.frames.keys[2][1], 0x4B4A);
        EXPECT_EQ(delta->rot3D->u.frames.keys[2][3], 0x5756);
    }
}

// The walking animation of the sample zombies and the boned model without surfaces, as their
// writers lay them out: the walk's root moves its distance along +x between its two key frames
// (the first and the last), the model's bones sit at their parents plus their offsets.
TEST_F(AssetLayouts, AWalkingAnimationAndABonedModelLoadAsWritten)
{
    const std::vector<std::string> strings = {"", "end", "tag_origin", "tag_eye", "tag_hand"};
    const std::vector<ZoneModelBone> bones = {
        {2, -1, {0, 0, 0}, 12.0f}, {3, 0, {0, 0, 40}, 6.0f}, {4, 1, {10, 0, -8}, 2.0f}};
    ASSERT_EQ(LoadZone(ZoneStream_Build(strings, {},
                                        {ZoneAsset_WalkXAnim("walk", 30, 30.0f, true, 1, 96.0f),
                                         ZoneAsset_BonedXModel("body", bones)})),
              "");
    const XAnimParts *walk = Record<XAnimParts>(ASSET_TYPE_XANIMPARTS, "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(30, walk->numframes);
    EXPECT_TRUE(walk->bLoop);
    EXPECT_TRUE(walk->hasRootDelta2D);
    ASSERT_EQ(1, walk->notifyCount);
    EXPECT_STREQ("end", SL_ConvertToString(walk->notify[0].name));
    ASSERT_NE(walk->rootDelta, nullptr);
    EXPECT_EQ(nullptr, walk->rootDelta->rot2D);
    EXPECT_EQ(nullptr, walk->rootDelta->rot3D);
    const XAnimPartTrans *pos = walk->rootDelta->pos;
    ASSERT_NE(pos, nullptr);
    ASSERT_EQ(1, pos->lastKey);
    EXPECT_EQ(1, pos->bytePacked);
    EXPECT_EQ(0, pos->u.frames.indices._1[0]);
    EXPECT_EQ(30, pos->u.frames.indices._1[1]);
    EXPECT_FLOAT_EQ(96.0f, pos->u.frames.base[0] + pos->u.frames.range[0] * pos->u.frames.keys._1[1][0]);
    EXPECT_EQ(0, pos->u.frames.keys._1[1][1]);

    const XModel *body = Record<XModel>(ASSET_TYPE_XMODEL, "body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(3, body->numBones);
    EXPECT_EQ(1, body->numRootBones);
    EXPECT_EQ(0, body->numsurfs);
    EXPECT_EQ(-1, body->collLod);
    EXPECT_STREQ("tag_eye", SL_ConvertToString(body->boneNames[1]));
    EXPECT_STREQ("tag_hand", SL_ConvertToString(body->boneNames[2]));
    EXPECT_EQ(1, body->parentList[0]);
    EXPECT_EQ(1, body->parentList[1]) << "the hand hangs from the eye";
    EXPECT_EQ(40.0f, body->localTrans[0][2]);
    EXPECT_EQ(32767, body->localQuats[1][3]);
    EXPECT_EQ(10.0f, body->basePose[2].trans[0]);
    EXPECT_EQ(32.0f, body->basePose[2].trans[2]);
    EXPECT_EQ(-6.0f, body->boneBounds[1].bounds[0][0]);
    EXPECT_EQ(255, body->boneBounds[1].collmapIndex);
    EXPECT_EQ(-12.0f, body->mins[0]);
    EXPECT_EQ(46.0f, body->maxs[2]);
}

// Models and animations whose values the skeleton, the evaluation, the bone maps and the traces
// would take as they are: each one refuses its zone. Just within the bounds the same kinds load.
TEST_F(AssetLayouts, ModelsAndAnimationsTheSkeletonCannotTakeRefuseTheirZone)
{
    const std::vector<std::string> strings = {"", "end", "tag_origin", "tag_eye"};
    const auto body = [](float offset, int parent = 0, const ZoneModelShape &shape = {}) {
        return ZoneAsset_BonedXModel("body", {{2, -1, {0, 0, 0}, 12.0f}, {3, parent, {0, 0, offset}, 6.0f}}, shape);
    };
    // A root and its chain of children: an object of this model alone has that many bones.
    const auto chain = [](int bones) {
        std::vector<ZoneModelBone> list = {{2, -1, {0, 0, 0}, 12.0f}};
        for (int i = 1; i < bones; ++i)
            list.push_back({3, i - 1, {0, 0, 1}, 1.0f});
        return ZoneAsset_BonedXModel("chain", list);
    };
    const auto shaped = [&](void (*change)(ZoneModelShape *)) {
        ZoneModelShape shape;
        change(&shape);
        return body(40.0f, 0, shape);
    };
    ZoneAsset contentsWithoutSurfaces = body(40.0f);
    const int32_t solid = 1;
    std::memcpy(contentsWithoutSurfaces.record.data() + offsetof(XModel, contents), &solid, sizeof(solid));
    const ZoneAsset noBones = {ASSET_TYPE_XMODEL, ZoneRecord(sizeof(XModel)).U32(0, ZONE_PTR_INLINE).Bytes(),
                               [](ZoneStreamBuilder &b) { b.String("empty"); }};
    ZoneAsset unnamedParts = ZoneAsset_StillXAnim("still", 30, 30.0f, false, 1);
    unnamedParts.record[offsetof(XAnimParts, boneCount) + PART_TYPE_ALL] = 5;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        ZoneAsset asset;
    } cases[] = {
        {"a bone offset that is no number", body(nan)},
        {"a bone offset past the coordinate bound", body(2.0e6f)},
        {"a bone that hangs from itself", body(40.0f, 1)},
        {"contents without hit-trace surfaces", contentsWithoutSurfaces},
        {"as many bones as an object holds", chain(DOBJ_MAX_PARTS)},
        {"no root bone", noBones},
        {"bones without their names", shaped([](ZoneModelShape *s) { s->boneNames = false; })},
        {"bones without their hit-location classes", shaped([](ZoneModelShape *s) { s->partClass = false; })},
        {"bones without their base poses", shaped([](ZoneModelShape *s) { s->basePose = false; })},
        {"bones without their hit boxes", shaped([](ZoneModelShape *s) { s->boneBounds = false; })},
        {"a solid hit-trace surface past the last bone", shaped([](ZoneModelShape *s) { s->collSurfs = {{2, 1}}; })},
        {"a solid hit-trace surface before the first bone",
         shaped([](ZoneModelShape *s) { s->collSurfs = {{0, 1}, {-1, 1}}; })},
        {"a root translation that is no number", ZoneAsset_WalkXAnim("walk", 30, 30.0f, true, 1, nan)},
        {"a looping animation without frames", ZoneAsset_StillXAnim("still", 0, 30.0f, true, 1)},
        {"a frame rate that is no number", ZoneAsset_StillXAnim("still", 30, nan, false, 1)},
        {"more animation parts than an object has bones",
         ZoneAsset_StillXAnim("still", 1, 30.0f, false, 1, std::vector<uint16_t>(DOBJ_MAX_PARTS + 1, 3))},
        {"animation parts without their names", unnamedParts},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AssetRegistryTest_Reset();
        EXPECT_EQ(LoadZone(ZoneStream_Build(strings, {}, {c.asset})), kCorruptZone);
    }
    AssetRegistryTest_Reset();
    EXPECT_EQ(LoadZone(ZoneStream_Build(strings, {},
                                        {body(40.0f), ZoneAsset_WalkXAnim("walk", 30, 30.0f, true, 1, 96.0f)})),
              "");
    // A surface without contents is never traced, whatever bone it names.
    AssetRegistryTest_Reset();
    EXPECT_EQ(LoadZone(ZoneStream_Build(
                  strings, {},
                  {chain(DOBJ_MAX_PARTS - 1), shaped([](ZoneModelShape *s) { s->collSurfs = {{1, 1}, {7, 0}}; }),
                   ZoneAsset_StillXAnim("still", 1, 30.0f, false, 1, std::vector<uint16_t>(DOBJ_MAX_PARTS, 3))})),
              "");
    const XModel *surfaced = Record<XModel>(ASSET_TYPE_XMODEL, "body");
    ASSERT_NE(surfaced, nullptr);
    ASSERT_EQ(surfaced->collSurfCount, 2);
    EXPECT_EQ(surfaced->collSurfs[0].boneIdx, 1);
    EXPECT_EQ(surfaced->contents, 1);
    const XAnimParts *still = Record<XAnimParts>(ASSET_TYPE_XANIMPARTS, "still");
    ASSERT_NE(still, nullptr);
    EXPECT_STREQ(SL_ConvertToString(still->partNames[DOBJ_MAX_PARTS - 1]), "tag_eye");
}

// A surface flagged as having no vertex data loads without a vertex pointer, whatever bytes the
// file stored in the field.
TEST_F(AssetLayouts, ASurfaceWithoutVertexDataKeepsNoVertexPointer)
{
    ASSERT_EQ(Load({ZoneAsset_SurfacedXModel("bare", [](ZoneStreamBuilder &b) {
                  b.Align(15);
                  b.Write(ZoneRecord(sizeof(XSurface))
                              .U16(offsetof(XSurface, flags), XSURFACE_FLAG_NO_VERTS0)
                              .U16(offsetof(XSurface, vertCount), 1)
                              .U32(offsetof(XSurface, verts0), 0x12345678u)
                              .Bytes()
                              .data(),
                          sizeof(XSurface));
                  b.Align(3);
                  const ZoneAsset material = ZoneAsset_Material("mtl_bare");
                  b.U32(material.code);
                  ZoneStream_WriteRef(b, material);
              })}),
              "");
    const XModel *bare = Record<XModel>(ASSET_TYPE_XMODEL, "bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->surfs, nullptr);
    EXPECT_EQ(bare->surfs[0].verts0, nullptr);
}

// A second variant names the first one's weapon definition by offset and shares it; the two
// materials of the definition are read +1632 first, then +948.
TEST_F(AssetLayouts, WeaponDefinitionByOffsetIsSharedAndItsMaterialsReadInOrder)
{
    uint32_t defPos = 0;
    const ZoneAsset first = ZoneAsset_Weapon("weapon_first", ZONE_PTR_INLINE, ZoneAsset_Material("mtl_at_1632"),
                                             ZoneAsset_Material("mtl_at_948"), &defPos);
    const ZoneAsset none = {ASSET_TYPE_MATERIAL, {}, nullptr, 0};
    // A first pass finds where the definition lands; the offset does not move it.
    ZoneStream_Build({""}, {}, {first, ZoneAsset_Weapon("weapon_second", 0, none, none)});
    const ZoneAsset second = ZoneAsset_Weapon("weapon_second", ZoneOffset(XFILE_BLOCK_VIRTUAL, defPos), none, none);
    ASSERT_EQ(Load({first, second}), "");

    const WeaponVariantDef *a = Record<WeaponVariantDef>(ASSET_TYPE_WEAPON, "weapon_first");
    const WeaponVariantDef *b = Record<WeaponVariantDef>(ASSET_TYPE_WEAPON, "weapon_second");
    ASSERT_TRUE(a && b && a->weapDef);
    EXPECT_EQ(b->weapDef, a->weapDef);
    EXPECT_STREQ(a->weapDef->killIcon->info.name, "mtl_at_1632");
    EXPECT_STREQ(a->weapDef->indicatorIcon->info.name, "mtl_at_948");
}

// A weapon the game's parser made loads back from the zone its writer stores it in: the plain
// values as parsed, the texts and data blocks in place, the left-out references null.
TEST_F(AssetLayouts, ParsedWeaponLoadsBackFromItsZone)
{
    const std::string file = WeaponDef_WeaponFile({{"displayName", "WEAPON_ZONE_RIFLE"}, {"weaponType", "bullet"},
                                                   {"inventoryType", "primary"}, {"fireType", "Full Auto"},
                                                   {"fireTime", "0.12"}, {"damage", "30"}, {"clipSize", "30"},
                                                   {"maxAmmo", "90"}, {"useHintString", "ZONE_HINT"}});
    ASSERT_EQ(Load({ZoneAsset_WeaponFile("zone_rifle_mp", file)}), "");
    const WeaponVariantDef *variant = Record<WeaponVariantDef>(ASSET_TYPE_WEAPON, "zone_rifle_mp");
    ASSERT_TRUE(variant && variant->weapDef);
    EXPECT_STREQ(variant->szDisplayName, "WEAPON_ZONE_RIFLE");
    const WeaponDef *def = variant->weapDef;
    EXPECT_EQ(def->fireTime, 120);
    EXPECT_EQ(def->damage, 30);
    EXPECT_EQ(variant->clipSize, 30);
    EXPECT_EQ(def->maxAmmo, 90);
    EXPECT_STREQ(def->useHintString, "ZONE_HINT");
    ASSERT_NE(def->locationDamageMultipliers, nullptr);
}

// The offsets and angles that place a weapon's attached and stowed models on a player's skeleton
// are numbers: a variant or a unique attachment with one that is not refuses its zone, the same
// records with plain numbers load.
TEST_F(AssetLayouts, WeaponModelOffsetsThatAreNoNumberRefuseTheirZone)
{
    const std::string file = WeaponDef_WeaponFile({{"weaponType", "bullet"}, {"inventoryType", "primary"}});
    const auto variant = [&](size_t offset, float value) {
        ZoneAsset asset = ZoneAsset_WeaponFile("offset_rifle_mp", file);
        std::memcpy(asset.record.data() + offset, &value, sizeof(value));
        return asset;
    };
    const auto unique = [](size_t offset, float value) {
        return ZoneAsset{ASSET_TYPE_ATTACHMENT_UNIQUE,
                         ZoneRecord(sizeof(WeaponAttachmentUnique))
                             .U32(offsetof(WeaponAttachmentUnique, szInternalName), ZONE_PTR_INLINE)
                             .Put(offset, &value, sizeof(value))
                             .Bytes(),
                         [](ZoneStreamBuilder &b) { b.String("offset_rifle_mp_reflex"); }};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char *what;
        ZoneAsset (*make)(size_t, float);
        size_t offset;
    } cases[] = {
        {"the stowed model's forward offset", nullptr, offsetof(WeaponVariantDef, stowedModelOffsetsF)},
        {"the stowed model's roll", nullptr, offsetof(WeaponVariantDef, stowedModelOffsetsRoll)},
        {"the first attached view model's offset", nullptr, offsetof(WeaponVariantDef, attachViewModelOffsetX1)},
        {"the last attached world model's roll", nullptr, offsetof(WeaponVariantDef, attachWorldModelOffsetRoll8)},
        {"a unique's view model offset", +unique, offsetof(WeaponAttachmentUnique, viewModelOffsetX)},
        {"a unique's world model offset", +unique, offsetof(WeaponAttachmentUnique, worldModelOffsetY)},
        {"a unique's second world model's roll", +unique, offsetof(WeaponAttachmentUnique, worldModelAddOffsetRoll)},
        {"a unique's base attachment offset", +unique,
         offsetof(WeaponAttachmentUnique, worldModelOffsetBaseAttachmentZ)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const float bad : {nan, inf}) {
            AssetRegistryTest_Reset();
            EXPECT_EQ(Load({c.make ? c.make(c.offset, bad) : variant(c.offset, bad)}), kCorruptZone);
        }
        AssetRegistryTest_Reset();
        EXPECT_EQ(Load({c.make ? c.make(c.offset, -12.5f) : variant(c.offset, -12.5f)}), "");
    }
}

// A definition of two versions loads back as the DDL layer's own records and is what it finds by
// name; a version with a member past its struct is refused with the zone.
TEST_F(AssetLayouts, DdlAssetLoadsBackAndTheDdlLayerFindsItsNewestVersion)
{
    const ddlMemberDef_t oldMembers[] = {{"count", 8, 0, DDL_UINT_TYPE, 0, 1, 0}};
    const ddlStructDef_t oldStructs[] = {{"root", 8, 1, oldMembers}};
    const ddlDef_t oldDef = {1, 8, oldStructs, 1};
    const ddlMemberDef_t inner[] = {{"score", 16, 0, DDL_UINT_TYPE, 0, 1, 0}};
    ddlMemberDef_t members[] = {{"count", 8, 0, DDL_UINT_TYPE, 0, 1, 0}, {"name", 64, 8, DDL_STRING_TYPE, 0, 1, 0},
                                {"entries", 16, 72, DDL_STRUCT_TYPE, 1, 3, 0}};
    const ddlStructDef_t structs[] = {{"root", 120, 3, members}, {"entry", 16, 1, inner}};
    ddlDef_t def = {2, 120, structs, 2};
    def.next = &oldDef;
    const ddlRoot_t root = {"ddl_mp/zone_test.ddl", &def};
    ASSERT_EQ(Load({ZoneAsset_Ddl(root)}), "");
    EXPECT_EQ(DDL_FindDef("ddl_mp/missing.ddl"), nullptr);
    const ddlDef_t *found = DDL_FindDef("DDL_MP/ZONE_TEST.DDL");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->version, 2);
    ASSERT_NE(found->next, nullptr);
    EXPECT_EQ(found->next->version, 1);
    std::vector<uint8_t> buffer(DDL_GetBufferSize(found));
    DDL_InitBuffer(buffer.data(), static_cast<int>(buffer.size()), found);
    ddlState_t state;
    DDL_GetRootState(&state, found);
    ASSERT_TRUE(DDL_MoveToPath(&state, &state, 3, "entries", "2", "score"));
    EXPECT_TRUE(DDL_SetUInt(&state, 0xBEE, buffer.data()));
    EXPECT_EQ(DDL_GetUInt(&state, buffer.data()), 0xBEEu);

    AssetRegistryTest_Reset();
    members[2].arraySize = 4;
    EXPECT_EQ(Load({ZoneAsset_Ddl(root)}), kCorruptZone);
}

struct WorldTrace {
    vec3_t start, end, mins, maxs;
};

TraceResults TraceWorld(const WorldTrace &t)
{
    TraceResults trace;
    CM_BoxTrace(&trace, t.start, t.end, t.mins, t.maxs, -1, nullptr);
    return trace;
}

// The sample map's collision and world, written from what the loose BSP road loaded, load back
// from a zone: the map names its own info and entity text, and traces against the walls, the
// ramp's triangles and the floor, and one through the open room, end where they ended on the
// loose road.
TEST_F(AssetLayouts, LooseMapWorldLoadsBackFromItsZone)
{
    const char *name = "maps/mp/mp_room.d3dbsp";
    const WorldTrace traces[] = {
        {{-64, 0, 16}, {-300, 0, 16}, {0, 0, 0}, {0, 0, 0}},      // the west wall
        {{-100, -100, 64}, {100, 100, 64}, {-8, -8, -8}, {8, 8, 8}}, // across the open room
        {{48, 0, 100}, {48, 0, -50}, {0, 0, 0}, {0, 0, 0}},       // down onto the ramp
        {{-64, -64, 50}, {-64, -64, -50}, {-15, -15, 0}, {15, 15, 70}}, // a player onto the floor
    };
    std::vector<TraceResults> loose;
    std::vector<uint8_t> zone;
    uint32_t looseLights = 0;
    {
        BspLoadScope scope;
        scope.LoadMap(SampleMap_Build(), name);
        for (const WorldTrace &t : traces)
            loose.push_back(TraceWorld(t));
        looseLights = comWorld.primaryLightCount;
        // A zone may store the world's in-use flag clear: the level's load sets it.
        ComWorld stored = comWorld;
        stored.isInUse = 0;
        zone = ZoneStream_Build({""}, {},
                                {ZoneAsset_ClipMap(cm, ZoneAsset_MapEnts(name, SampleMap_Entities())), ZoneAsset_ComWorld(stored)});
    }
    ASSERT_EQ(LoadZone(zone), "");
    uint32_t checksum = 0;
    CM_LoadMap(name, &checksum);
    Com_LoadWorld(name);
    EXPECT_STREQ(cm.name, name);
    EXPECT_EQ(cm.pInfo, &cm.info);
    ASSERT_NE(cm.mapEnts, nullptr);
    EXPECT_EQ(std::string(CM_EntityString()), SampleMap_Entities());
    EXPECT_EQ(comWorld.primaryLightCount, looseLights);
    EXPECT_EQ(1, comWorld.isInUse);
    for (size_t i = 0; i < std::size(traces); ++i) {
        SCOPED_TRACE(i);
        const TraceResults trace = TraceWorld(traces[i]);
        EXPECT_EQ(trace.fraction, loose[i].fraction);
        EXPECT_EQ(trace.startsolid, loose[i].startsolid);
        EXPECT_EQ(trace.contents, loose[i].contents);
        EXPECT_EQ(trace.normal[2], loose[i].normal[2]);
    }
    for (int hit : {0, 2, 3})
        EXPECT_LT(loose[hit].fraction, 1.0f) << hit;
    EXPECT_EQ(loose[1].fraction, 1.0f);
    CM_Shutdown();
    Com_ShutdownWorld();
}

// An item of type 17 has no type data: its set pointer reads nothing, and the next item's text
// data is read in step.
TEST_F(AssetLayouts, MenuItemOfType17ReadsNoTypeData)
{
    ASSERT_EQ(Load({ZoneAsset_Menu("menu", {{17, ZONE_PTR_INLINE, ""}, {1, ZONE_PTR_INLINE, "after"}})}), "");
    const MenuDef *menu = Record<MenuDef>(ASSET_TYPE_MENU, "menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(menu->items[0]->typeData.data), ZONE_PTR_INLINE);
    EXPECT_STREQ(menu->items[1]->typeData.text->text, "after");
}

// The shared collision info: a null field stays null; one that follows is read into temporary
// memory and the map then names the global map's info.
TEST_F(AssetLayouts, CollisionMapNamesTheGlobalInfo)
{
    for (uint32_t code : {0u, ZONE_PTR_INLINE}) {
        SCOPED_TRACE(code);
        AssetRegistryTest_Reset();
        ResetSingleRecords();
        ZoneAsset map = ZoneAsset_Minimal(ASSET_TYPE_CLIPMAP, "maps/mp/mp_test.d3dbsp");
        map.record = ZoneRecord(332).U32(0, ZONE_PTR_INLINE).U32(80, code).Bytes();
        map.owned = [code](ZoneStreamBuilder &b) {
            b.String("maps/mp/mp_test.d3dbsp");
            if (!code)
                return;
            b.Push(XFILE_BLOCK_TEMP);
            b.Align(3);
            b.Write(ZoneRecord(72).Bytes().data(), 72);
            b.Pop();
        };
        ASSERT_EQ(Load({map}), "");
        EXPECT_EQ(cm.pInfo, code ? &cm.info : nullptr);
        EXPECT_STREQ(cm.name, "maps/mp/mp_test.d3dbsp");
    }
}

// A runner element names three effects; the names become the registered effects: one loaded
// earlier in the zone, none, and a missing one that the registry stands in for.
TEST_F(AssetLayouts, EffectNamesResolveToRegisteredEffects)
{
    SetZone(2, "code_post_gfx_mp", 0x8);
    g_zoneIndex = 2;
    static FxEffectDef missing;
    missing.name = "misc/missing_fx";
    Add(ASSET_TYPE_FX, &missing);
    g_zoneIndex = 1;
    ZoneRecord runner = ZoneRecord(76).U32(0, ZONE_PTR_INLINE).U16(8, 1).U32(28, ZONE_PTR_INLINE);
    const ZoneAsset fx = {ASSET_TYPE_FX, runner.Bytes(), [](ZoneStreamBuilder &b) {
                              b.String("fx_runner");
                              b.Align(3);
                              const ZoneRecord elem =
                                  ZoneRecord(292).U8(184, FX_ELEM_TYPE_RUNNER).U8(185, 3).U32(196, ZONE_PTR_INLINE);
                              b.Write(elem.Bytes().data(), 292);
                              b.Align(3);
                              for (uint32_t code : {ZONE_PTR_INLINE, 0u, ZONE_PTR_INLINE})
                                  b.U32(code);
                              b.String("fx_target");
                              b.String("fx_elsewhere");
                          }};
    ASSERT_EQ(Load({ZoneAsset_Minimal(ASSET_TYPE_FX, "fx_target"), fx}), "");
    const FxEffectDef *def = Record<FxEffectDef>(ASSET_TYPE_FX, "fx_runner");
    ASSERT_NE(def, nullptr);
    const FxElemVisuals *visuals = def->elemDefs[0].visuals.array;
    EXPECT_EQ(visuals[0].effectDef.handle, Record<FxEffectDef>(ASSET_TYPE_FX, "fx_target"));
    EXPECT_EQ(visuals[1].effectDef.handle, nullptr);
    const XAssetEntry *standIn = Entry(ASSET_TYPE_FX, "fx_elsewhere");
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->zoneIndex, 0);
    EXPECT_EQ(visuals[2].effectDef.handle, standIn->asset.header.fx);
}

// A font loads with its glyph table, its kerning pairs (the count word is the last pair's index)
// and its two materials, and measures text as written.
TEST_F(AssetLayouts, AFontLoadsItsGlyphsKerningAndMaterials)
{
    FontFileSpec spec;
    spec.name = "fonts/720/test";
    spec.material = "fonts/test_mtl";
    spec.extraLetters = {0xE9};
    spec.kerning = {{65, 66, -3}, {65, 67, 2}};
    ASSERT_EQ(Load({ZoneAsset_Font(spec)}), "");
    const Font *font = Record<Font>(ASSET_TYPE_FONT, "fonts/720/test");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphCount, FONT_FIXED_GLYPH_COUNT + 1);
    EXPECT_EQ(font->kerningPairsCount, 1);
    EXPECT_EQ(font->material, Record<Material>(ASSET_TYPE_MATERIAL, "fonts/test_mtl"));
    EXPECT_EQ(font->glowMaterial, Record<Material>(ASSET_TYPE_MATERIAL, "fonts/test_mtl_glow"));
    EXPECT_EQ(R_GetCharacterGlyph(font, 0xE9)->letter, 0xE9);
    EXPECT_EQ(R_GetKerning(font, 65, 67), 2);
    EXPECT_EQ(R_TextWidth(0, "a.b", 0, font), 24);
}

// ---- corrupt zones ----------------------------------------------------------------------------

// A path tree whose first child nests depth levels deep.
ZoneAsset DeepPathTree(int depth)
{
    ZoneRecord record(44);
    record.U32(0, ZONE_PTR_INLINE).U32(4 + 32, 1).U32(4 + 36, ZONE_PTR_INLINE);
    return {ASSET_TYPE_GAMEWORLD_MP, record.Bytes(), [depth](ZoneStreamBuilder &b) {
                b.String("maps/mp/mp_test.d3dbsp");
                for (int i = 0; i <= depth; ++i) {
                    b.Align(3);
                    b.Write(ZoneRecord(16).U32(8, i < depth ? ZONE_PTR_INLINE : 0).Bytes().data(), 16);
                }
            }};
}

ZoneRecord RecordOf(const ZoneAsset &asset)
{
    ZoneRecord record(asset.record.size());
    record.Put(0, asset.record.data(), asset.record.size());
    return record;
}

ZoneAsset WithRecord(ZoneAsset asset, const ZoneRecord &record)
{
    asset.record = record.Bytes();
    return asset;
}

struct CorruptCase {
    const char *what;
    std::vector<ZoneAsset> assets;
};

std::vector<CorruptCase> CorruptCases()
{
    uint32_t defPos = 0;
    const ZoneAsset weapon = ZoneAsset_Weapon("weapon_first", ZONE_PTR_INLINE, {6, {}, nullptr, 0}, {6, {}, nullptr, 0},
                                              &defPos);
    ZoneStream_Build({""}, {}, {weapon, ZoneAsset_Weapon("weapon_second", 0, {}, {})});
    ZoneAsset image = ZoneAsset_Image("img");
    image.code = ZONE_PTR_INSERT;
    // The script-string list (an entry and its text) and two list entries lead block virtual;
    // the image's alias slot follows them.
    const ZoneAsset materialByImageSlot = {ASSET_TYPE_MATERIAL, {}, nullptr, ZoneOffset(XFILE_BLOCK_VIRTUAL, 24)};
    const ZoneAsset model = ZoneAsset_Minimal(ASSET_TYPE_XMODEL, "m");
    const ZoneAsset gfxWorld = ZoneAsset_Minimal(ASSET_TYPE_GFXWORLD, "w");
    const ZoneRecord modelRecord = RecordOf(model);
    const ZoneRecord world = ZoneRecord(1028).U32(0, ZONE_PTR_INLINE);
    const ZoneRecord mapEnts = ZoneRecord(36).U32(0, ZONE_PTR_INLINE).U32(4, ZONE_PTR_INLINE).U32(8, 2);
    const ZoneRecord fx = ZoneRecord(76).U32(0, ZONE_PTR_INLINE).U16(8, 0xFFFF).U32(28, ZONE_PTR_INLINE);
    FontFileSpec fontSpec;
    std::vector<Glyph> unboundGlyphs = FontFile_Glyphs(fontSpec);
    unboundGlyphs[40].t1 = std::numeric_limits<float>::infinity();
    const ZoneAsset font = ZoneAsset_Font(fontSpec);
    return {
        {"a glyph's atlas corner not finite", {ZoneAsset_Font(fontSpec, &unboundGlyphs)}},
        {"negative glyph count", {WithRecord(font, ZoneRecord(sizeof(Font)).U32(0, ZONE_PTR_INLINE)
                                                       .U32(offsetof(Font, glyphCount), 0xFFFFFFFFu)
                                                       .U32(offsetof(Font, glyphs), ZONE_PTR_INLINE))}},
        {"more root bones than bones", {WithRecord(model, ZoneRecord(modelRecord).U8(4, 1).U8(5, 2))}},
        {"surfaces named but not carried", {WithRecord(model, ZoneRecord(modelRecord).U8(6, 1))}},
        {"a level-of-detail class past the renderer's two", {WithRecord(model, ZoneRecord(modelRecord).U8(7, 2))}},
        {"no primary light besides the sun", {WithRecord(gfxWorld, ZoneRecord(world).U32(756, ZONE_PTR_INLINE))}},
        {"light grid row axis past the three", {WithRecord(gfxWorld, ZoneRecord(world).U32(484, 3).U32(492, ZONE_PTR_INLINE))}},
        {"negative element count", {WithRecord(ZoneAsset_Minimal(ASSET_TYPE_FX, "fx"), fx)}},
        {"entity text without its NUL", {{16, mapEnts.Bytes(), [](ZoneStreamBuilder &b) {
                                              b.String("e");
                                              b.Write("ab", 2);
                                          }}}},
        {"definition offset inside a definition",
         {weapon, ZoneAsset_Weapon("weapon_second", ZoneOffset(XFILE_BLOCK_VIRTUAL, defPos + 4), {}, {})}},
        {"alias slot of another type", {image, materialByImageSlot}},
        {"path tree deeper than any map's", {DeepPathTree(DB_MAX_RECORD_DEPTH + 1)}},
    };
}

TEST_F(AssetLayouts, CorruptCountsAndOffsetsAreRefused)
{
    for (const CorruptCase &c : CorruptCases()) {
        SCOPED_TRACE(c.what);
        AssetRegistryTest_Reset();
        ResetSingleRecords();
        EXPECT_EQ(Load(c.assets), kCorruptZone);
    }
    // Just within the limit the same tree loads, and a skinned model's class.
    AssetRegistryTest_Reset();
    EXPECT_EQ(Load({DeepPathTree(DB_MAX_RECORD_DEPTH - 1)}), "");
    AssetRegistryTest_Reset();
    ResetSingleRecords();
    const ZoneAsset model = ZoneAsset_Minimal(ASSET_TYPE_XMODEL, "m");
    EXPECT_EQ(Load({WithRecord(model, ZoneRecord(RecordOf(model)).U8(7, 1))}), "");
}

// ---- reference marking ------------------------------------------------------------------------

class AssetMarking : public AssetLayouts {
protected:
    static void ClearInUse()
    {
        for (XAssetEntry &entry : g_assetEntryPool)
            entry.inuse = 0;
    }
    static bool InUse(XAssetType type, const std::string &name)
    {
        const XAssetEntry *entry = Entry(type, name);
        return entry && entry->inuse;
    }
    static void Mark(XAssetType type, const std::string &name)
    {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        Mark_XAsset(&DB_FindXAssetEntry(type, name.c_str())->asset);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
};

// The render world's material list is marked, but not what those materials use; the sun's
// materials are walked.
TEST_F(AssetMarking, WorldMaterialListIsMarkedButNotWalked)
{
    const ZoneAsset listed = ZoneAsset_Material("mtl_listed", {ZoneAsset_Image("img_listed")});
    const ZoneAsset sun = ZoneAsset_Material("mtl_sun", {ZoneAsset_Image("img_sun")});
    ASSERT_EQ(Load({ZoneAsset_GfxWorld("maps/mp/mp_test.d3dbsp", {listed}, sun)}), "");
    ClearInUse();
    Mark(ASSET_TYPE_GFXWORLD, "maps/mp/mp_test.d3dbsp");
    EXPECT_TRUE(InUse(ASSET_TYPE_GFXWORLD, "maps/mp/mp_test.d3dbsp"));
    EXPECT_TRUE(InUse(ASSET_TYPE_MATERIAL, "mtl_listed"));
    EXPECT_FALSE(InUse(ASSET_TYPE_IMAGE, "img_listed"));
    EXPECT_TRUE(InUse(ASSET_TYPE_MATERIAL, "mtl_sun"));
    EXPECT_TRUE(InUse(ASSET_TYPE_IMAGE, "img_sun"));
}

// A zone unloads into default stand-ins; freeing unused assets keeps those still referenced (a
// model in use and the material it draws with) and frees the rest.
TEST_F(AssetMarking, UnloadFreesOnlyUnreferencedAssets)
{
    SetZone(2, "code_post_gfx_mp", 0x8);
    g_zoneIndex = 2;
    static Material defaultMaterial;
    static XModel defaultModel;
    defaultMaterial.info.name = "$default";
    defaultModel.name = "void";
    Add(ASSET_TYPE_MATERIAL, &defaultMaterial);
    Add(ASSET_TYPE_XMODEL, &defaultModel);
    g_zoneIndex = 1;
    ASSERT_EQ(Load({ZoneAsset_XModel("model_used", ZoneAsset_Material("mtl_used")), ZoneAsset_Material("mtl_unused")}),
              "");
    ClearInUse();
    Entry(ASSET_TYPE_XMODEL, "model_used")->inuse = 1;

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnloadXZoneInternal(1, true);
    DB_FreeUnusedResources(false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_NE(Entry(ASSET_TYPE_XMODEL, "model_used"), nullptr);
    EXPECT_NE(Entry(ASSET_TYPE_MATERIAL, "mtl_used"), nullptr);
    EXPECT_EQ(Entry(ASSET_TYPE_MATERIAL, "mtl_unused"), nullptr);
    EXPECT_NE(Entry(ASSET_TYPE_MATERIAL, "$default"), nullptr);
}

// Companion materials that name each other in a ring are marked, and the walk ends.
TEST_F(AssetMarking, CompanionRingIsMarkedAndTheWalkEnds)
{
    SetZone(2, "mp_ring", 0x8000);
    g_zoneIndex = 2;
    Material a = {};
    Material b = {};
    a.info.name = "mtl_a";
    b.info.name = "mtl_b";
    Material *ra = Add(ASSET_TYPE_MATERIAL, &a).material;
    Material *rb = Add(ASSET_TYPE_MATERIAL, &b).material;
    ra->companionMaterial = rb;
    rb->companionMaterial = ra;
    ClearInUse();
    Mark(ASSET_TYPE_MATERIAL, "mtl_a");
    EXPECT_TRUE(InUse(ASSET_TYPE_MATERIAL, "mtl_a"));
    EXPECT_TRUE(InUse(ASSET_TYPE_MATERIAL, "mtl_b"));
}

} // namespace
