/*
 * Checks how the zone manager queues, orders, loads, refuses and unloads zones, without starting
 * the database thread. The tests write small fast files into a temporary zone folder, request them
 * through DB_LoadXAssets, and read the outcome from the registry, the zone tables and the printed
 * lines. A request entry holds a zone name, the kind bits to load it under and the kind bits to
 * unload. Loaded zones carry over from one request to the next within a test, so the order of
 * requests decides the results. The last test loads no zone and checks how names are classified.
 */
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_gump.h"
#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "database/db_file_load.h"
#include "gfx_d3d/r_image.h"
#include "database/db_registry.h"
#include "client/cl_challenges.h"
#include "gfx_d3d/rb_fonticon.h"
#include "live/live_storage_ffotd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "support/fastfile_writer.h"
#include "support/zone_asset_writer.h"
#include "universal/com_stream.h"
#include "universal/physicalmemory.h"

namespace {

class ZoneManager : public ZoneFolderTest {};

bool Loaded(const char *name)
{
    return DB_IsZoneLoaded(name);
}

TEST_F(ZoneManager, LevelRequestUnloadsItsKindAndTheKindsAboveUpToGumps)
{
    struct Zone {
        const char *name;
        int flags;
        bool unloadedByLevel;
    };
    // The level request has kind 0x8000. The table has zones below it (0x80, 0x4000), at it, and
    // above it (0x100000, 0x1000000, 0x2000000); of those above, only 0x100000 goes with the
    // level.
    const Zone zones[] = {
        {"ui_z", 0x2000000, false},      {"common_z", 0x80, false},     {"levelpatch_z", 0x4000, false},
        {"level_z", 0x8000, true},       {"kind100000_z", 0x100000, true}, {"cmd_z", 0x1000000, false},
    };
    for (const Zone &zone : zones) {
        WriteZone(zone.name, {ZoneAsset_RawFile(std::string(zone.name) + ".txt", zone.name)});
        // The zones expected to stay must also survive the later turns of this loop, because the
        // check after the level request finds them still loaded.
        const XZoneInfo info = {zone.name, zone.flags, static_cast<int32_t>(DB_ZONE_FREE_MASK)};
        DB_LoadXAssets(&info, 1, true);
        ASSERT_TRUE(Loaded(zone.name)) << zone.name;
    }
    CmdPrintCapture prints;
    // No file is written for mp_x: the unloading follows from the request itself, not from a
    // successful load.
    const XZoneInfo level = {"mp_x", 0x8000, 0};
    DB_LoadXAssets(&level, 1, true);
    for (const Zone &zone : zones)
        EXPECT_EQ(Loaded(zone.name), !zone.unloadedByLevel) << zone.name;
    EXPECT_TRUE(prints.Saw("Unloaded fastfile 'level_z'\n"));
    EXPECT_TRUE(prints.Saw("Adding fastfile 'mp_x' to queue\n"));
    EXPECT_EQ(RawFileText("level_z.txt"), "<missing>");

    // An unload request of the "loadzone" kind takes only that kind.
    const XZoneInfo command = {nullptr, 0, 0x1000000};
    // A null name loads nothing, so the entry only unloads. Here the bits do not reach upwards:
    // ui_z, at 0x2000000, stays although its kind lies above 0x1000000.
    DB_LoadXAssets(&command, 1, true);
    EXPECT_FALSE(Loaded("cmd_z"));
    EXPECT_TRUE(Loaded("ui_z"));
    EXPECT_TRUE(Loaded("common_z"));
}

TEST_F(ZoneManager, PatchedZonesLoadTheirPatchRightAfter)
{
    WriteZone("common_mp", {ZoneAsset_RawFile("common.txt", "c")});
    WriteZone("common_patch_mp", {ZoneAsset_RawFile("patch.txt", "p")});
    CmdPrintCapture prints;
    const XZoneInfo common = {"common_mp", 0x80, 0};
    DB_LoadXAssets(&common, 1, true);
    // One zone was requested and two are queued. The patch gets a kind of its own, 0x100, which
    // sorts after the common zone's 0x80.
    EXPECT_EQ(QueuedZoneNames(prints.Text()), (std::vector<std::string>{"common_mp", "common_patch_mp"}));
    EXPECT_TRUE(DB_IsZoneTypeComplete(0x100));
    EXPECT_EQ(RawFileText("patch.txt"), "p");

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CmdPrintCapture zombiesPrints;
    // Neither zone has a file here; the queue lines alone show the order.
    const XZoneInfo map = {"zm_transit", 0x40000, 0};
    DB_LoadXAssets(&map, 1, false);
    // The session mode is global, so it is put back before the checks and does not leak into later
    // tests.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // The batch is sorted by kind: the patch kind 0x20000 comes before the map's 0x40000.
    EXPECT_EQ(QueuedZoneNames(zombiesPrints.Text()), (std::vector<std::string>{"zm_transit_patch", "zm_transit"}));
}

TEST_F(ZoneManager, MissingXpatchLoadsTheDefaultZone)
{
    WriteZone("default", {ZoneAsset_RawFile("default.txt", "d")});
    CmdPrintCapture prints;
    const XZoneInfo info = {"mp_x_xpatch", 0x4000, 0};
    DB_LoadXAssets(&info, 1, true);
    EXPECT_TRUE(prints.Saw("WARNING: Could not find zone '"));
    EXPECT_TRUE(Loaded("default"));
    EXPECT_FALSE(Loaded("mp_x_xpatch"));
    // The default zone stands in under the kind that was asked for, so 0x4000 counts as loaded
    // although no zone named mp_x_xpatch is.
    EXPECT_TRUE(DB_IsZoneTypeLoaded(0x4000));
    // A zone that was not found must give its count back too; a value above zero would still mean
    // a load in progress.
    EXPECT_EQ(g_loadingZoneCount.load(), 0);
}

TEST_F(ZoneManager, DependenciesLoadWithTheSameKindUnlessAlreadyLoaded)
{
    WriteZone("dep_b", {ZoneAsset_RawFile("b.txt", "b")});
    WriteZone("dep_c", {ZoneAsset_RawFile("c.txt", "c")});
    WriteZone("dep_a", {ZoneAsset_RawFile("a.txt", "a")}, {"dep_c", "dep_b"});
    const XZoneInfo c = {"dep_c", 0x80, 0};
    // dep_c is loaded first, under 0x80, a kind that the later 0x8000 request leaves alone. Of
    // dep_a's two dependencies only dep_b is then left to load.
    DB_LoadXAssets(&c, 1, true);
    CmdPrintCapture prints;
    const XZoneInfo a = {"dep_a", 0x8000, 0};
    DB_LoadXAssets(&a, 1, true);
    EXPECT_TRUE(Loaded("dep_a"));
    EXPECT_TRUE(Loaded("dep_b"));
    EXPECT_FALSE(prints.Saw("Loading fastfile 'dep_c'"));
    EXPECT_TRUE(DB_IsZoneTypeComplete(0x8000));
    // The names come in load order: dep_c from the first request, then dep_a, then dep_b, which is
    // known only from dep_a's own file.
    EXPECT_EQ(std::string(DB_GetZoneNameList()), "dep_c dep_a dep_b");
    EXPECT_EQ(g_loadingZoneCount.load(), 0);
}

// No assertion handler is installed: the corrupt zone is refused with its error, everything it
// took is given back, and the rest of the batch loads.
TEST_F(ZoneManager, CorruptZoneIsRefusedAndTheBatchGoesOn)
{
    // The 12-byte record holds a pointer at 0, a length of 50000 at 4 and a pointer at 8, both
    // pointers marked as having their data inline. Only the name is written after it, so the
    // promised 50000 bytes are not there.
    ZoneRecord tooLong(12);
    tooLong.U32(0, ZONE_PTR_INLINE).U32(4, 50000).U32(8, ZONE_PTR_INLINE);
    // first.txt stands ahead of the broken record, so the check that it is missing shows that
    // assets read before the error are taken back as well.
    WriteZone("corrupt_z", {ZoneAsset_RawFile("first.txt", "kept until the error"),
                            {41, tooLong.Bytes(), [](ZoneStreamBuilder &b) { b.String("long.txt"); }}});
    WriteZone("good_z", {ZoneAsset_RawFile("good.txt", "good")});
    const int lowAllocations = g_physicalMemory.prim[PHYS_ALLOC_LOW].allocListCount;

    CmdPrintCapture prints;
    const XZoneInfo batch[2] = {{"corrupt_z", 0x8000, 0}, {"good_z", 0x8000, 0}};
    DB_LoadXAssets(batch, 2, true);
    EXPECT_TRUE(prints.Saw("Fastfile for zone 'corrupt_z' is corrupt or unreadable."));
    EXPECT_FALSE(Loaded("corrupt_z"));
    EXPECT_EQ(RawFileText("first.txt"), "<missing>");
    EXPECT_TRUE(Loaded("good_z"));
    EXPECT_EQ(RawFileText("good.txt"), "good");
    EXPECT_FALSE(Com_ErrorIsPending());
    EXPECT_EQ(g_zoneCount, 1);
    // The one extra allocation is good_z's. A second would mean that memory of corrupt_z was kept.
    EXPECT_EQ(g_physicalMemory.prim[PHYS_ALLOC_LOW].allocListCount, lowAllocations + 1);
    EXPECT_EQ(g_loadingZoneCount.load(), 0);
}

Material *IconMaterial(const char *name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, 0).material;
}

// Searches by the hash of the name without regard to case, as the entries are keyed; null when no
// entry has the name.
const FontIconEntry *IconEntry(const char *name, int size)
{
    return R_FontIconFindEntry(static_cast<int32_t>(Com_HashStringNoCase(name, 0)), size);
}

// Font icons reach the renderer's list from the zones that load them, in zone order, and leave it
// with their zone; a zone that holds a non-finite icon scale is refused.
TEST_F(ZoneManager, FontIconsOfLoadedZonesAreSearchedInZoneOrderAndLeaveWithTheirZone)
{
    // The unload of a zone's assets leaves copies of the default assets behind: the common zone
    // holds those.
    WriteZone("icons_common_z",
              {ZoneAsset_Material("$default"), ZoneAsset_FontIcon("fonticon/defaultFontIcon.csv", {}),
               ZoneAsset_FontIcon("fonticon/common.csv",
                                  {{"kill", ZoneAsset_Material("icon_kill_32"), 32, 2.0f, 1.0f},
                                   {"kill", ZoneAsset_Material("icon_kill_16"), 16, 1.0f, 1.0f}},
                                  {{"hs", "headshot"}})});
    WriteZone("icons_level_z", {ZoneAsset_FontIcon("fonticon/level.csv",
                                                   {{"headshot", ZoneAsset_Material("icon_hs"), 24, 3.0f, 0.5f},
                                                    {"kill", ZoneAsset_Material("icon_kill_64"), 64, 4.0f, 4.0f}})});
    WriteZone("plain_level_z", {ZoneAsset_RawFile("plain.txt", "p")});
    const XZoneInfo common = {"icons_common_z", 0x80, 0};
    const XZoneInfo level = {"icons_level_z", 0x8000, 0};
    DB_LoadXAssets(&common, 1, true);
    DB_LoadXAssets(&level, 1, true);
    ASSERT_TRUE(Loaded("icons_level_z"));

    Material *material = nullptr;
    float w = 0.0f, h = 0.0f;
    // "hs" is an alias from the common zone, while the "headshot" entry it leads to is in the
    // level zone, so aliases reach across zones.
    R_GetFontIcon("hs", 0, &material, &w, &h);
    EXPECT_EQ(IconMaterial("icon_hs"), material);
    EXPECT_EQ(3.0f, w);
    EXPECT_EQ(0.5f, h);
    // The common zone loaded first, so its "kill" entries answer even a size only the level's has.
    R_GetFontIcon("KILL", 20, &material, &w, &h);
    // Of the common sizes 16 and 32, the request for 20 gets 32: the entry must be large enough,
    // even though 16 is nearer.
    EXPECT_EQ(IconMaterial("icon_kill_32"), material);
    EXPECT_EQ(2.0f, w);
    // No common entry reaches 100. The search then gives the 16 entry rather than the nearest
    // size, 32.
    ASSERT_NE(nullptr, IconEntry("kill", 100));
    EXPECT_EQ(IconMaterial("icon_kill_16"), IconEntry("kill", 100)->material);

    // The next level takes the level zone's icons away; the common zone's stay.
    const XZoneInfo next = {"plain_level_z", 0x8000, 0};
    // Both zones are of kind 0x8000, so this request unloads the first; the common zone's 0x80
    // lies below and is not touched.
    DB_LoadXAssets(&next, 1, true);
    ASSERT_FALSE(Loaded("icons_level_z"));
    EXPECT_EQ(nullptr, IconEntry("headshot", 0));
    ASSERT_NE(nullptr, IconEntry("kill", 0));
    EXPECT_EQ(IconMaterial("icon_kill_16"), IconEntry("kill", 0)->material);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the width scale is NaN; one such number is enough to refuse the whole zone.
    WriteZone("icons_bad_z",
              {ZoneAsset_FontIcon("fonticon/bad.csv", {{"bad", ZoneAsset_Material("icon_bad"), 16, nan, 1.0f}})});
    CmdPrintCapture prints;
    const XZoneInfo bad = {"icons_bad_z", 0x8000, 0};
    DB_LoadXAssets(&bad, 1, true);
    EXPECT_TRUE(prints.Saw("Fastfile for zone 'icons_bad_z' is corrupt or unreadable."));
    EXPECT_EQ(nullptr, IconEntry("bad", 0));

    DB_UnloadAllZones();
    EXPECT_EQ(nullptr, IconEntry("kill", 0));
}

// An image whose pixels the zone left for later is finished by the batch's delayed-image pass:
// without loading for the renderer only its card memory goes to the image-memory total, once.
TEST_F(ZoneManager, TheBatchFinishesImagesWhosePixelsWereDelayed)
{
    ZoneAsset delayed = ZoneAsset_Image("img_delayed");
    // The record is the image's raw bytes, so fields are written at their offsets. The card memory
    // goes in by memcpy because a byte array promises no alignment for an int32_t.
    delayed.record[offsetof(GfxImage, delayLoadPixels)] = 1;
    const int32_t cardMemory = 4096;
    std::memcpy(&delayed.record[offsetof(GfxImage, cardMemory)], &cardMemory, sizeof(cardMemory));
    // The zone's unload leaves copies of the default image behind: the zone holds it too.
    WriteZone("delayed_z", {ZoneAsset_Image("$white"), delayed, ZoneAsset_Image("img_plain")});
    // The total is shared by the whole process and may already be above zero, so the checks
    // compare against this starting value.
    const int32_t before = DB_ImageMemoryTotal.load();
    const XZoneInfo info = {"delayed_z", 0x80, 0};
    DB_LoadXAssets(&info, 1, true);
    ASSERT_TRUE(Loaded("delayed_z"));
    const XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_IMAGE, "img_delayed");
    ASSERT_NE(nullptr, entry);
    const GfxImage *image = entry->asset.header.image;
    // Flag and card memory are both cleared in the loaded record once the amount is counted, which
    // leaves nothing for a later pass to add again.
    EXPECT_EQ(0, image->delayLoadPixels);
    EXPECT_EQ(0, image->cardMemory[0]);
    EXPECT_EQ(before + cardMemory, DB_ImageMemoryTotal.load());
    WriteZone("next_z", {ZoneAsset_RawFile("next.txt", "n")});
    const XZoneInfo next = {"next_z", 0x8000, 0};
    // This second batch gives the pass another chance to count the image: delayed_z has kind 0x80
    // and stays loaded through a 0x8000 request, yet the total must not move.
    DB_LoadXAssets(&next, 1, true);
    EXPECT_EQ(before + cardMemory, DB_ImageMemoryTotal.load());
    DB_UnloadAllZones();
}

TEST_F(ZoneManager, FastFileOfTheDayLoadsOnlyWhenStorageHandedItIn)
{
    FastFileWriter writer;
    const std::vector<uint8_t> file =
        writer.Write(ZoneStream_Build({}, {}, {ZoneAsset_RawFile("ffotd.txt", "of the day")}));
    const XZoneInfo ffotd = {FFOTD_FAST_FILE_NAME, DB_ZONE_FFOTD, 0};

    CmdPrintCapture missing;
    // Nothing has been handed in yet, so the zone is reported missing like one without a file.
    DB_LoadXAssets(&ffotd, 1, true);
    EXPECT_TRUE(missing.Saw(std::string("WARNING: Could not find zone '") + FFOTD_FAST_FILE_NAME + "'\n"));

    CmdPrintCapture refused;
    EXPECT_FALSE(FastFile_HandInFFOTD(file, "elsewhere.test"));
    std::vector<uint8_t> tampered = file;
    // Flipping one bit of the last byte keeps the size right, while the digest passed below is
    // still that of the untouched file.
    tampered.back() ^= 1;
    EXPECT_FALSE(LiveStorage_SetFFOTD(tampered.data(), static_cast<int>(tampered.size()), kFFOTDStorageHost,
                                      FastFile_Sha256(file).data()));
    EXPECT_TRUE(refused.Saw("Skipping the fast file of the day from 'elsewhere.test': it does not come from the "
                            "configured storage\n"));
    EXPECT_TRUE(refused.Saw("its integrity check failed\n"));
    // Neither refused hand-in may leave data behind that this request could load.
    DB_LoadXAssets(&ffotd, 1, true);
    EXPECT_FALSE(Loaded(FFOTD_FAST_FILE_NAME));

    ASSERT_TRUE(FastFile_HandInFFOTD(file));
    DB_LoadXAssets(&ffotd, 1, true);
    EXPECT_TRUE(Loaded(FFOTD_FAST_FILE_NAME));
    EXPECT_EQ(RawFileText("ffotd.txt"), "of the day");
    // The handed-in file is held by the storage and not by the fixture, so the test clears it
    // itself.
    LiveStorage_ClearFFOTD();
}

TEST_F(ZoneManager, ZoneFilesAreFoundInTheDedicatedFolderFirst)
{
    // Both files have the same zone and asset name and differ only in text, so the text tells
    // which folder was used.
    WriteZone("both_z", {ZoneAsset_RawFile("both.txt", "english")});
    WriteZone("both_z", {ZoneAsset_RawFile("both.txt", "dedicated")}, {}, "dedicated");
    EXPECT_TRUE(DB_FastFileExists("both_z"));
    EXPECT_FALSE(DB_FastFileExists("neither_z"));
    const XZoneInfo info = {"both_z", 0x8000, 0};
    DB_LoadXAssets(&info, 1, true);
    EXPECT_EQ(RawFileText("both.txt"), "dedicated");
    char path[256];
    // The built path names the english folder even though the file just loaded came from the
    // dedicated one.
    DB_BuildZonePath("both_z", ".ff", sizeof(path), path);
    EXPECT_NE(std::string(path).find("\\zone\\english\\both_z.ff"), std::string::npos);
    // Zone names are plain names: one that climbs out of the zone folder is not opened.
    WriteZone("../escape_z", {ZoneAsset_RawFile("escape.txt", "x")});
    // The file does exist, as escape_z.ff one step above the english folder, so the missing asset
    // is due to the name and not to an absent file.
    const XZoneInfo escape = {"../escape_z", 0x8000, 0};
    DB_LoadXAssets(&escape, 1, true);
    EXPECT_EQ(RawFileText("escape.txt"), "<missing>");
    EXPECT_FALSE(DB_FastFileExists("../escape_z")) << "nor is it found";
}

// The engine's own zones, their localized forms and the common zone's patch are known as such;
// a map's zone, or a name that only contains an engine zone's name, is not.
TEST(ZoneNames, TheEnginesOwnZonesAndTheirLocalizedFormsAreKnown)
{
    // The names are set up here because this test runs without a fixture.
    DB_InitFastFileNames();
    // The list covers upper case and language prefixes such as "en_" and "fr_" besides the plain
    // names.
    for (const char *name : {"code_pre_gfx_mp", "CODE_POST_GFX_MP", "en_code_post_gfx_mp", "patch_mp", "patch_ui_mp",
                             "ui_mp", "common_mp", "common_patch_mp", "dev_mp", "fr_patch_mp"})
        EXPECT_TRUE(DB_IsEngineZoneName(name)) << name;
    // The match is on the whole name: "mycode_pre_gfx_mp" has extra letters in front that are no
    // language prefix, and "ui_mp_extra" has a tail.
    for (const char *name : {"mp_room", "mp_yard", "mycode_pre_gfx_mp", "ui_mp_extra", "", "mp"})
        EXPECT_FALSE(DB_IsEngineZoneName(name)) << name;
}

} // namespace
