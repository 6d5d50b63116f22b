/*
 * Drives the asset database through its own calls: first the type tables and record pools, then
 * registration, lookup, override and unload. A registry test usually describes a zone slot with
 * SetZone, points g_zoneIndex at it so that Add registers on that zone's behalf, and checks the
 * header, entry or counters that result. An asset that competes with one already registered can
 * wait in a delayed list until DB_LinkDelayedXAssets runs, so the override tests look at the
 * record before and after that step. The registry is global state, and most direct work on entries
 * is bracketed by CRITSECT_DB_LOOKUP.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "database/db_test_support.h"
#include "qcommon/com_sessionmode.h"
#include "universal/blackbox.h"
#include "universal/memtrack.h"
#include "universal/com_stringtable.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

class AssetTypes : public DatabaseTest {};
class AssetRegistry : public DatabaseTest {};

TEST_F(AssetTypes, NamesSizesAndNameFields)
{
    EXPECT_STREQ(DB_GetXAssetTypeName(0), "xmodelpieces");
    EXPECT_STREQ(DB_GetXAssetTypeName(41), "rawfile");
    EXPECT_STREQ(DB_GetXAssetTypeName(59), "zbarrier");
    // Index 63 is read from the array itself because DB_GetXAssetTypeName accepts real asset types
    // only; the call with 60 below is expected to assert.
    EXPECT_STREQ(g_assetNames[63], "depend");
    {
        // The inner scope ends the capture's life after this one call, so the table checks further
        // down run without it.
        CmdAssertCapture asserts;
        DB_GetXAssetTypeName(60); // a pseudo type has a name but is no asset type
        EXPECT_EQ(asserts.Count(), 1);
    }

    // Literal sizes and capacities, not sizeof, so that a change of a record's layout or a pool's
    // limit fails here. The sizes rest on 32-bit pointers: a raw file, type 41, is a name pointer,
    // a length and a buffer pointer, 3 * 4 = 12 bytes, with 1024 records in its pool.
    const struct {
        int type;
        int bytes;
        int pool;
    } table[] = {{1, 84, 65},     {2, 2696, 64}, {6, 112, 4736}, {8, 80, 5088},   {9, 4756, 32},
                 {23, 400, 450},  {24, 8, 14336}, {41, 12, 1024}, {42, 20, 96},    {50, 2604, 32},
                 {59, 560, 16},   {17, 1028, 1}, {12, 332, 1},   {57, 900, 32},   {44, 564, 1}};
    for (const auto &row : table) {
        EXPECT_EQ(DB_GetXAssetTypeSize(row.type), row.bytes) << row.type;
        EXPECT_EQ(DB_XAssetPoolSize[row.type], row.pool) << row.type;
    }
    for (int type : {19, 26, 27, 28, 35, 40})
        EXPECT_FALSE(DB_XAssetTypeHasPool(type)) << type;

    // Where a name lives depends on the type, so the getter and setter have to dispatch on
    // asset.type. The image is changed through its header, which shows that the setter writes to
    // the record and not to a copy.
    GfxImage image = {};
    image.name = "img";
    XAsset asset = {ASSET_TYPE_IMAGE, {}};
    asset.header.image = &image;
    EXPECT_STREQ(DB_GetXAssetName(&asset), "img");
    DB_SetXAssetName(&asset, "renamed");
    EXPECT_STREQ(image.name, "renamed");

    // The key is the second field of this record. A getter that took the first pointer for the
    // name would return "value" instead of "REF".
    LocalizeEntry entry = {"value", "REF"};
    asset = {ASSET_TYPE_LOCALIZE_ENTRY, {}};
    asset.header.localize = &entry;
    EXPECT_STREQ(DB_GetXAssetName(&asset), "REF");

    // The answer for this type is a fixed string whatever the record holds; colorCount is set so
    // that the record is not all zero.
    EmblemSet emblems = {};
    emblems.colorCount = 7;
    asset = {ASSET_TYPE_EMBLEMSET, {}};
    asset.header.emblemSet = &emblems;
    EXPECT_STREQ(DB_GetXAssetName(&asset), "emblemset");
}

TEST_F(AssetTypes, PoolsAreLastInFirstOutAndSingleRecordTypesHandOutTheirRecord)
{
    const XAssetHeader a = DB_AllocXAssetRecord(ASSET_TYPE_RAWFILE);
    const XAssetHeader b = DB_AllocXAssetRecord(ASSET_TYPE_RAWFILE);
    ASSERT_TRUE(a.data && b.data);
    EXPECT_NE(a.data, b.data);
    // After b is freed the next allocation must return b again and not a fresh record. Other tests
    // and callers may therefore see a freed address reused at once.
    DB_FreeXAssetRecord(ASSET_TYPE_RAWFILE, b);
    EXPECT_EQ(DB_AllocXAssetRecord(ASSET_TYPE_RAWFILE).data, b.data);

    // The pool holds 65 records (type 1 in the table above), so the loop drains it exactly and the
    // 66th request gets null. The pool itself raises no error; the limit error tested further down
    // appears when an asset is added.
    for (int i = 0; i < 65; ++i)
        EXPECT_NE(DB_AllocXAssetRecord(ASSET_TYPE_PHYSPRESET).data, nullptr) << i;
    EXPECT_EQ(DB_AllocXAssetRecord(ASSET_TYPE_PHYSPRESET).data, nullptr);

    // A single-record type has no free list to run out of: both requests give the same address,
    // the start of its pool data, so a second allocation aliases the first.
    const XAssetHeader world = DB_AllocXAssetRecord(ASSET_TYPE_GFXWORLD);
    EXPECT_EQ(world.data, DB_XAssetPoolData[ASSET_TYPE_GFXWORLD]);
    EXPECT_EQ(DB_AllocXAssetRecord(ASSET_TYPE_GFXWORLD).data, world.data);
}

// Each pool is one row of memory tracking under its own name; the single-record types' records
// are the owning subsystems' and are not counted here.
TEST_F(AssetTypes, PoolsAreTrackedUnderTheirOwnNames)
{
    // Lower bounds are capacity times record size, for example 65 * 84 = 5460 bytes for
    // g_PhysPresetPool. A row may be larger than that. The entry pool has a bound of 0, so for it
    // the test checks just the row's presence and its tracking type.
    const struct {
        const char *name;
        int bytesAtLeast;
        int type;
    } pools[] = {{"g_PhysPresetPool", 65 * 84, TRACK_MISC},       {"g_GfxImagePool", 5088 * 80, TRACK_RENDERER_MISC},
                 {"g_MenuPool", 450 * 400, TRACK_MISC},           {"g_ZBarrierPool", 16 * 560, TRACK_MISC},
                 {"g_assetEntryPool", 0, TRACK_MISC},             {"g_fileBuf", 0x80000, TRACK_MISC}};
    for (const auto &pool : pools) {
        int rows = 0;
        // The walk goes on after a match, because a pool tracked twice has to show up as rows == 2
        // and fail the check below.
        for (int i = 0; i < g_staticsMemTrackCount; ++i) {
            const mem_track_t &row = g_staticsMemTrack[i];
            if (strcmp(row.name, pool.name))
                continue;
            ++rows;
            EXPECT_GE(row.size[TRACK_LOCATION_MRAM], pool.bytesAtLeast) << pool.name;
            EXPECT_EQ(row.type, pool.type) << pool.name;
        }
        EXPECT_EQ(rows, 1) << pool.name;
    }
    // The reverse check: no tracking row may carry a bare type name such as "rawfile", which would
    // mean that a pool was entered under its asset type and not under its own name.
    for (int i = 0; i < g_staticsMemTrackCount; ++i) {
        for (int type = 0; type < ASSET_TYPE_COUNT; ++type)
            EXPECT_STRNE(g_staticsMemTrack[i].name, g_assetNames[type]);
    }
}

TEST_F(AssetRegistry, MissingMaterialBecomesANamedCopyOfTheDefault)
{
    SetZone(1, "code_post_gfx_mp", 0x8);
    g_zoneIndex = 1;
    Material def = {};
    def.info.name = "$default";
    // A fill that a zeroed record cannot match. Finding it in the new material shows that the
    // contents were copied from "$default" and that the name alone was replaced.
    memset(def.stateBitsEntry, 0x5A, sizeof(def.stateBitsEntry));
    Add(ASSET_TYPE_MATERIAL, &def);

    // No entry has this name, so the lookup takes a record, copies the default into it and
    // registers it under the requested name. Asking again must find that same record, which is why
    // the count of defaults below is 1 and not 2.
    const XAssetHeader first = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "mtl_missing", true, 0);
    ASSERT_NE(first.material, nullptr);
    EXPECT_STREQ(first.material->info.name, "mtl_missing");
    EXPECT_EQ(memcmp(first.material->stateBitsEntry, def.stateBitsEntry, sizeof(def.stateBitsEntry)), 0);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "mtl_missing", true, 0).material, first.material);
    EXPECT_EQ(g_defaultAssetCount, 1);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "mtl_missing"));
    // "$default" came in through Add as a zone's own asset, so it is not itself counted as a
    // default copy.
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "$default"));

    // An unreferenced default goes when unused resources are freed; a referenced one stays.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // A lookup through DB_FindXAssetHeader sets the in-use flag, so the flag is cleared by hand to
    // make this entry look unreferenced. The entry pointer is used while the lock is held.
    DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "mtl_missing")->inuse = 0;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // Looked up after the clearing above, so its flag is still set when unused resources are
    // freed. The count of defaults goes from 1 to 2 here and back to 1 once "mtl_missing" is gone.
    DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "mtl_kept", true, 0);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_FreeUnusedResources(false);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "mtl_missing"), nullptr);
    ASSERT_NE(DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "mtl_kept"), nullptr);
    EXPECT_STREQ(DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "mtl_kept")->asset.header.material->info.name, "mtl_kept");
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(g_defaultAssetCount, 1);
}

TEST_F(AssetRegistry, MissingDataAssetsGiveNullAndMissingDefaultsRaise)
{
    // A lookup that fails must not leave an entry behind, so the count is taken first and compared
    // after both misses.
    const int entries = DB_GetXAssetEntryCount();
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "maps/none.cfg", true, 0).data, nullptr);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_LOCALIZE_ENTRY, "NO_SUCH", false, 0).data, nullptr);
    EXPECT_EQ(DB_GetXAssetEntryCount(), entries);

    // The "\x15" stands in a literal of its own because a hex escape takes in as many hex digits
    // as follow: joined to "Could", the C would become part of the escape. The same split is
    // needed before "Attempting" and "Exceeded" in later tests.
    EXPECT_EQ(RaisedError([] { DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "foo", true, 0); }),
              "\x15" "Could not load default asset '$default' for asset type 'material'.\nTried to load asset 'foo'.");
    // This type has an error text of its own that names the map, and no default asset is mentioned
    // in it.
    EXPECT_EQ(RaisedError([] { DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP_PVS, "maps/mp/mp_x.d3dbsp", true, 0); }),
              "\x15" "Couldn't find the bsp for this map.  Please build the fast file associated with "
              "maps/mp/mp_x.d3dbsp and try again.");
}

// The most entries in use at once is the telemetry's high-water mark; it stays when they go.
TEST_F(AssetRegistry, EntryPeakIsReportedAsAHighWaterMark)
{
    SetZone(1, "code_post_gfx_mp", 0x8);
    g_zoneIndex = 1;
    RawFile def = {"some_raw", 1, "x"};
    // A high-water mark does not fall by itself, so one left by earlier work could be above this
    // test's peak and break the equality check.
    Blackbox_ResetHighWater("XAssetEntryCount");
    Add(ASSET_TYPE_RAWFILE, &def);
    const int peak = DB_GetXAssetEntryCount();
    // Registering the same name again is used here as a way to get the existing mark's handle; the
    // value must survive it, as the second read after the unload relies on this too.
    const uint32_t mark = Blackbox_GetHighWater(Blackbox_RegisterHighWater("XAssetEntryCount"));
    EXPECT_EQ(mark, static_cast<uint32_t>(peak));
    // Unloading with false takes the zone's entry away, so the live count falls below the peak
    // while the mark keeps its value.
    DB_UnloadXZoneInternal(1, false);
    EXPECT_LT(DB_GetXAssetEntryCount(), peak);
    EXPECT_EQ(Blackbox_GetHighWater(Blackbox_RegisterHighWater("XAssetEntryCount")), mark);
}

// A material in a gump zone is reported once per link, on one line.
TEST_F(AssetRegistry, MaterialLinkedWhileAGumpLoadsIsReported)
{
    SetZone(1, "gump_a", 0x200000);
    g_zoneIndex = 1;
    Material material = {};
    material.info.name = "mtl_in_gump";
    // The gump load has to be open when Add runs, since that is the condition for the warning. The
    // capture starts after it and stops before Sys_GumpLoaded, so the text holds what was printed
    // while the material was linked.
    Sys_BeginGumpLoad();
    CmdPrintCapture prints;
    Add(ASSET_TYPE_MATERIAL, &material);
    const std::string text = prints.Stop();
    Sys_GumpLoaded();
    EXPECT_NE(text.find("Material mtl_in_gump is placed in a gump fastfile. Please move it to the level fastfile.\n"),
              std::string::npos)
        << text;
    // The expected message already ends in a newline; a second one directly behind it would mean
    // that the printing code had added its own.
    EXPECT_EQ(text.find("level fastfile.\n\n"), std::string::npos) << text;
}

TEST_F(AssetRegistry, BackslashAndSlashHashAlikeButNameDifferentAssets)
{
    // The hash folds case and treats both separators as one, so these two names share a hash. The
    // type takes part as well, which is why the same text hashes differently for an image and a
    // material.
    EXPECT_EQ(DB_HashForName("Textures\\A", ASSET_TYPE_IMAGE), DB_HashForName("textures/a", ASSET_TYPE_IMAGE));
    EXPECT_NE(DB_HashForName("textures/a", ASSET_TYPE_IMAGE), DB_HashForName("textures/a", ASSET_TYPE_MATERIAL));

    SetZone(1, "common_mp", 0x80);
    g_zoneIndex = 1;
    RawFile back = {"Textures\\A", 1, "b"};
    RawFile slash = {"textures/a", 1, "s"};
    // Same hash, but the name comparison keeps the separators apart, so the second Add must create
    // its own record and not be taken for an override of the first.
    const XAssetHeader b = Add(ASSET_TYPE_RAWFILE, &back);
    const XAssetHeader s = Add(ASSET_TYPE_RAWFILE, &slash);
    EXPECT_NE(b.rawfile, s.rawfile);
    // Case is ignored and the separator is not: the backslash spelling reaches the record with
    // "b", the slash spelling the one with "s".
    EXPECT_STREQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "TEXTURES\\a", false, 0).rawfile->buffer, "b");
    EXPECT_STREQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "Textures/A", false, 0).rawfile->buffer, "s");
}

TEST_F(AssetRegistry, PoolExhaustionRaisesTheLimitError)
{
    SetZone(1, "mp_x", 0x8000);
    g_zoneIndex = 1;
    // Static storage lets the lambda below use loaded[64] without a capture. There are 65
    // elements: 0 to 63 fill the pool of 64 and the last is the one that must be refused.
    static PhysConstraints loaded[65];
    static std::string names[65];
    for (int i = 0; i < 64; ++i) {
        names[i] = "pc" + std::to_string(i);
        loaded[i].name = names[i].c_str();
        Add(ASSET_TYPE_PHYSCONSTRAINTS, &loaded[i]);
    }
    names[64] = "pc64";
    loaded[64].name = names[64].c_str();
    CmdPrintCapture prints;
    EXPECT_EQ(RaisedError([] { Add(ASSET_TYPE_PHYSCONSTRAINTS, &loaded[64]); }),
              "\x15" "Exceeded limit of 64 'physconstraints' assets.\n");
    EXPECT_TRUE(prints.Saw("Exceeded limit of 64 'physconstraints' assets.\n"));
    // The limit report also prints how many overrides are waiting. The names are all different, so
    // none of these assets was postponed.
    EXPECT_TRUE(prints.Saw("Delayed assets: 0\n"));
    // The lock was given back before the error unwound.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

// The overrides of one batch come from its fast files: one too many refuses the zone that brings
// it, with the lock given back and the list kept for the link.
TEST_F(AssetRegistry, TooManyPostponedOverridesAreADropError)
{
    // One pair more than the delayed list can hold, so that the last override is the one that does
    // not fit.
    static LocalizeEntry lower[DB_MAX_COPY_INFO + 1];
    static LocalizeEntry higher[DB_MAX_COPY_INFO + 1];
    static std::string names[DB_MAX_COPY_INFO + 1];
    SetZone(1, "zone_low", 0x80);
    SetZone(2, "zone_high", 0x8000);
    // All low versions are registered before the first high one. Each Add for zone 2 then meets an
    // existing name and becomes a postponed override, not a new asset.
    for (int i = 0; i <= DB_MAX_COPY_INFO; ++i) {
        names[i] = "LOC_" + std::to_string(i);
        lower[i] = {"low", names[i].c_str()};
        higher[i] = {"high", names[i].c_str()};
        g_zoneIndex = 1;
        Add(ASSET_TYPE_LOCALIZE_ENTRY, &lower[i]);
    }
    // Elements 0 to DB_MAX_COPY_INFO - 1 fill the list exactly; the element at DB_MAX_COPY_INFO is
    // kept for the call that must fail.
    g_zoneIndex = 2;
    for (int i = 0; i < DB_MAX_COPY_INFO; ++i)
        Add(ASSET_TYPE_LOCALIZE_ENTRY, &higher[i]);
    const int entries = DB_GetXAssetEntryCount();
    CmdPrintCapture prints;
    EXPECT_EQ(RaisedError([] { Add(ASSET_TYPE_LOCALIZE_ENTRY, &higher[DB_MAX_COPY_INFO]); }),
              "\x15" "g_copyInfo exceeded");
    EXPECT_TRUE(prints.Saw("g_copyInfo exceeded: too many asset overrides in one call to DB_LoadXAssets.\n"));
    EXPECT_EQ(DB_GetDelayedXAssetCount(), static_cast<int>(DB_MAX_COPY_INFO));
    // The refused override must not keep an entry it had taken, so the count is the same as before
    // the call.
    EXPECT_EQ(DB_GetXAssetEntryCount(), entries);
    // Dropping zone 2's postponed overrides empties the list without linking them, so no pending
    // work outlives the test.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_DropDelayedXAssetsForZone(2);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 0);
}

TEST_F(AssetRegistry, HigherZoneOverridesInPlaceAndTheLowerReturnsOnUnload)
{
    SetZone(1, "zone_a", 0x40000); // priority 59
    SetZone(2, "zone_b", 0x20000); // priority 60
    // The third value is the row count, which serves as the mark of each version: 1 for zone_a's
    // table and 2 for zone_b's.
    StringTable a = {"mp/table.csv", 1, 1, nullptr, nullptr};
    StringTable b = {"mp/table.csv", 2, 2, nullptr, nullptr};
    g_zoneIndex = 1;
    const XAssetHeader registered = Add(ASSET_TYPE_STRINGTABLE, &a);
    g_zoneIndex = 2;
    // The override waits until the batch is linked on the main thread.
    EXPECT_EQ(Add(ASSET_TYPE_STRINGTABLE, &b).stringTable, registered.stringTable);
    EXPECT_EQ(registered.stringTable->rowCount, 1);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 1);

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // Linking puts zone_b's contents into the record that is already registered. Its address stays
    // and rowCount goes from 1 to 2, so a header handed out earlier sees the new table without a
    // new lookup.
    DB_LinkDelayedXAssets(false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 0);
    const XAssetHeader found = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/table.csv", true, 0);
    EXPECT_EQ(found.stringTable, registered.stringTable);
    EXPECT_EQ(found.stringTable->rowCount, 2);

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // The lookup above marked the table as in use; the flag is cleared so that the unload deals
    // with an unreferenced asset.
    DB_FindXAssetEntry(ASSET_TYPE_STRINGTABLE, "mp/table.csv")->inuse = 0;
    DB_UnloadXZoneInternal(2, true);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/table.csv", true, 0).stringTable,
              registered.stringTable);
    // zone_a's version was kept while it was overridden. It returns into the same record, rowCount
    // 1 again, and the entry belongs to slot 1 once more.
    EXPECT_EQ(registered.stringTable->rowCount, 1);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_STRINGTABLE, "mp/table.csv")->zoneIndex, 1);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

TEST_F(AssetRegistry, LowerZoneWaitsInTheOverrideListAndLeavesWithItsZone)
{
    SetZone(1, "zone_b", 0x20000); // priority 60
    SetZone(2, "zone_a", 0x40000); // priority 59
    StringTable high = {"t.csv", 1, 7, nullptr, nullptr};
    StringTable low = {"t.csv", 1, 3, nullptr, nullptr};
    g_zoneIndex = 1;
    const XAssetHeader registered = Add(ASSET_TYPE_STRINGTABLE, &high);
    g_zoneIndex = 2;
    // The mirror case: the registered version has the higher priority, so the new one replaces
    // nothing and is not put in the delayed list. The caller still gets the registered header.
    EXPECT_EQ(Add(ASSET_TYPE_STRINGTABLE, &low).stringTable, registered.stringTable);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 0);
    EXPECT_EQ(registered.stringTable->rowCount, 7);
    const int entries = DB_GetXAssetEntryCount();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnloadXZoneInternal(2, true);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // The lower version holds an entry of its own while it waits. Unloading its zone gives back
    // just that entry, and the visible table keeps its 7 rows.
    EXPECT_EQ(DB_GetXAssetEntryCount(), entries - 1);
    EXPECT_EQ(registered.stringTable->rowCount, 7);
}

TEST_F(AssetRegistry, UnloadTurnsAssetsIntoDefaultsOrRemovesThem)
{
    SetZone(1, "code_post_gfx_mp", 0x8);
    SetZone(2, "mp_x", 0x8000);
    Material def = {};
    def.info.name = "$default";
    // The first state bits tell the contents apart later: 0x11 belongs to the default and 0x22 to
    // foo's own data.
    def.stateBitsEntry[0] = 0x11;
    Material foo = {};
    foo.info.name = "foo";
    foo.stateBitsEntry[0] = 0x22;
    Material bar = {};
    bar.info.name = "bar";
    g_zoneIndex = 1;
    Add(ASSET_TYPE_MATERIAL, &def);
    g_zoneIndex = 2;
    const XAssetHeader fooHeader = Add(ASSET_TYPE_MATERIAL, &foo);
    Add(ASSET_TYPE_MATERIAL, &bar);
    RawFile raw = {"x.cfg", 0, ""};
    Add(ASSET_TYPE_RAWFILE, &raw);

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnloadXZoneInternal(2, true);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // The header obtained before the unload still points at a material called "foo", but its
    // contents are now the default's: the first state byte went from 0x22 to 0x11. The raw file
    // checked below has no default to fall back on, so its name is simply gone.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "foo", true, 0).material, fooHeader.material);
    EXPECT_STREQ(fooHeader.material->info.name, "foo");
    EXPECT_EQ(fooHeader.material->stateBitsEntry[0], 0x11);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "foo"));
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "x.cfg", false, 0).data, nullptr);

    SetZone(3, "mp_y", 0x8000);
    g_zoneIndex = 3;
    Material baz = {};
    baz.info.name = "baz";
    Add(ASSET_TYPE_MATERIAL, &baz);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // With false the unload leaves no default copy for the name, although "$default" is still
    // registered by slot 1. DB_FindXAssetEntry is used for the check because a lookup by header
    // would create a default copy itself.
    DB_UnloadXZoneInternal(3, false);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "baz"), nullptr);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

// A zone loaded again fills the stand-ins its unload left for its assets in use; only a second
// copy of an asset another zone holds is reported redundant.
TEST_F(AssetRegistry, AReloadedZoneFillsItsStandInsQuietlyAndReportsOnlyRealRedundancy)
{
    SetZone(1, "code_post_gfx_mp", 0x8);
    SetZone(2, "mp_x", 0x8000);
    Material def = {};
    def.info.name = "$default";
    Material shared = {};
    shared.info.name = "shared";
    Material level = {};
    level.info.name = "level";
    g_zoneIndex = 1;
    Add(ASSET_TYPE_MATERIAL, &def);
    Add(ASSET_TYPE_MATERIAL, &shared);
    g_zoneIndex = 2;
    const XAssetHeader inUse = Add(ASSET_TYPE_MATERIAL, &level);
    // This lookup marks "level" as in use, and that makes the unload below leave a default copy
    // under its name.
    DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "level", true, 0);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnloadXZoneInternal(2, true);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    ASSERT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "level"));

    SetZone(2, "mp_x", 0x8000);
    g_zoneIndex = 2;
    Material again = {};
    again.info.name = "level";
    again.stateBitsEntry[0] = 0x33;
    // Both additions are postponed, but for different reasons: "level" meets the default copy left
    // by the unload, while "shared" meets a real asset held by slot 1. Together they make the 2
    // delayed assets checked below.
    Add(ASSET_TYPE_MATERIAL, &again);
    Add(ASSET_TYPE_MATERIAL, &shared);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 2);
    CmdPrintCapture prints;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkDelayedXAssets(true);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(prints.Count("Redundant asset"), 1) << prints.Text();
    EXPECT_TRUE(prints.Saw("Redundant asset while loading mp_x: 'material','shared'\n")) << prints.Text();
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "level"));
    // inUse was obtained during the first load. Reading 0x33 through it shows that the reloaded
    // data went into the old record, so references kept across the reload stay usable.
    EXPECT_EQ(inUse.material->stateBitsEntry[0], 0x33);
}

TEST_F(AssetRegistry, OverridesOfTypesWithoutDefaultsAreRefused)
{
    SetZone(1, "zone_a", 0x40000);
    SetZone(2, "zone_b", 0x20000);
    SndPatch first = {};
    first.name = "patch";
    SndPatch second = {};
    second.name = "patch";
    g_zoneIndex = 1;
    Add(ASSET_TYPE_SOUND_PATCH, &first);
    g_zoneIndex = 2;
    // The zone flags are those of the string table override above, yet the conflict is an error
    // already in Add and is not postponed to the link step. The message names the holder first and
    // the newcomer second.
    EXPECT_EQ(RaisedError([&] { Add(ASSET_TYPE_SOUND_PATCH, &second); }),
              "\x15" "Attempting to override asset 'patch' from zone 'zone_a' with zone 'zone_b'");
}

TEST_F(AssetRegistry, InUseMarkingFindsTheRecordOnceAndCachesIt)
{
    SetZone(1, "mp_x", 0x8000);
    g_zoneIndex = 1;
    RawFile raw = {"a.txt", 0, ""};
    const XAssetHeader header = Add(ASSET_TYPE_RAWFILE, &raw);
    // Static storage starts zeroed and lasts beyond the enable and disable calls that bracket its
    // use.
    static uint16_t cache[DB_INUSE_CACHE_SIZE];
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_EnableInUseCache(cache);
    DB_MarkXAssetInUse(ASSET_TYPE_RAWFILE, header);
    XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "a.txt");
    EXPECT_EQ(entry->inuse, 1);
    // The flag is cleared behind the cache's back, so the next mark shows whether the entry is
    // touched. On a cache hit it stays 0: code that clears flags while the cache is enabled cannot
    // rely on a repeated mark to set them again.
    entry->inuse = 0;
    DB_MarkXAssetInUse(ASSET_TYPE_RAWFILE, header); // a cache hit: no walk
    EXPECT_EQ(entry->inuse, 0);
    // Without the cache the same call searches for the entry again and sets the flag, 0 back to 1.
    DB_DisableInUseCache();
    DB_MarkXAssetInUse(ASSET_TYPE_RAWFILE, header);
    EXPECT_EQ(entry->inuse, 1);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

TEST_F(AssetRegistry, ExistsByTypeNameAndPriorities)
{
    SetZone(1, "mp_x", 0x8000);
    g_zoneIndex = 1;
    RawFile raw = {"a.txt", 0, ""};
    Add(ASSET_TYPE_RAWFILE, &raw);
    // Both the type name and the asset name are matched without regard to case.
    EXPECT_TRUE(DB_XAssetExistsByTypeName("RAWFILE", "A.TXT"));
    EXPECT_FALSE(DB_XAssetExistsByTypeName("rawfile", "b.txt"));
    EXPECT_EQ(RaisedError([] { DB_XAssetExistsByTypeName("nothing", "a"); }),
              "\x15" "type nothing is not a valid asset type: see g_assetNames in db_assetnames.h\n");
    EXPECT_EQ(DB_GetZonePriority(0x20000), 60);
    // The extra high bit must not disturb the result: 0x40000 alone has priority 59, and so has
    // the combination.
    EXPECT_EQ(DB_GetZonePriority(0x40000 | 0x40000000), 59);
    EXPECT_EQ(DB_GetZonePriority(0x1000000), 68);
    CmdAssertCapture asserts;
    // 0x3 has two zone bits set and matches no single zone kind. It gives priority 0 and one
    // assertion, not an error that unwinds.
    EXPECT_EQ(DB_GetZonePriority(0x3), 0);
    EXPECT_EQ(asserts.Count(), 1);
}

TEST_F(AssetRegistry, StubAssetsUseWhatIsRegisteredAndDefaultsAreReleasedAtShutdown)
{
    SetZone(1, "code_post_gfx_mp", 0x8);
    SetZone(2, "mp_x", 0x8000);
    Material def = {};
    def.info.name = "$default";
    Material real = {};
    real.info.name = "real";
    real.stateBitsEntry[0] = 0x33;
    g_zoneIndex = 1;
    Add(ASSET_TYPE_MATERIAL, &def);
    const XAssetHeader registered = Add(ASSET_TYPE_MATERIAL, &real);
    g_zoneIndex = 2;
    // A stub (",name") names an asset another zone provides; it never becomes an asset of its own.
    Material stub = {};
    stub.info.name = ",real";
    // The stub resolves to the record that slot 1 registered, so zone 2 gets the same header.
    EXPECT_EQ(Add(ASSET_TYPE_MATERIAL, &stub).material, registered.material);
    Material missingStub = {};
    missingStub.info.name = ",elsewhere";
    // Nothing is registered as "elsewhere", so the stub is answered with a copy of the default.
    // The comma is a marker and not part of the name, so the copy is registered without it.
    const XAssetHeader standIn = Add(ASSET_TYPE_MATERIAL, &missingStub);
    EXPECT_STREQ(standIn.material->info.name, "elsewhere");
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "elsewhere"));

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // Zones go first and default copies last, because a default copy can outlive the zone that
    // asked for it. After the three calls neither a default nor an entry may be left.
    DB_UnloadXZoneInternal(1, false);
    DB_UnloadXZoneInternal(2, false);
    DB_ReleaseDefaultAssets();
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_EQ(g_defaultAssetCount, 0);
    EXPECT_EQ(DB_GetXAssetEntryCount(), 0);
}

// Supplies the "$default" that a missing material needs; without it such a lookup ends in the
// "Could not load default asset" error. The helper leaves g_zoneIndex at 1, so a test that adds
// assets for another zone must set it again.
class AssetLookup : public DatabaseTest {
protected:
    // The default material, registered as the first zone loads it.
    static void AddDefaultMaterial(Material *def)
    {
        SetZone(1, "code_post_gfx_mp", 0x8);
        g_zoneIndex = 1;
        def->info.name = "$default";
        Add(ASSET_TYPE_MATERIAL, def);
    }
};

TEST_F(AssetLookup, LookupDuringALoadLinksTheBatchAndFindsTheZoneAsset)
{
    Material def = {};
    AddDefaultMaterial(&def);
    // Taken before the batch begins, this lookup creates the default copy that the real material
    // has to replace in place.
    const XAssetHeader standIn = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "mtl", true, 0);
    // The level zone brings the real one; replacing the default waits for the batch's link.
    BeginBatch();
    SetZone(2, "mp_x", 0x8000);
    g_zoneIndex = 2;
    Material real = {};
    real.info.name = "mtl";
    memset(real.stateBitsEntry, 0x33, sizeof(real.stateBitsEntry));
    Add(ASSET_TYPE_MATERIAL, &real);
    ASSERT_EQ(DB_GetDelayedXAssetCount(), 1);

    // The clock advances by 1 per reading, so waiting out the 500 msec limit would take about 500
    // readings. Fewer than 10 shows that the lookup returned as soon as it had linked the batch.
    EngineEnv_InstallClock(1000, 1);
    CmdPrintCapture prints;
    // The caller does not link anything itself: the lookup finds the postponed material, empties
    // the delayed list and returns the old address with the new contents, 0x33.
    const XAssetHeader found = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "mtl", true, 500);
    const int clockReads = EngineEnv_ClockCalls();
    EngineEnv_RemoveClock();
    EXPECT_EQ(found.material, standIn.material);
    EXPECT_EQ(found.material->stateBitsEntry[0], 0x33);
    EXPECT_EQ(DB_GetDelayedXAssetCount(), 0);
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, "mtl"));
    EXPECT_TRUE(prints.Saw("Waited "));
    EXPECT_TRUE(prints.Saw(" msec for asset 'mtl' of type 'material'.\n"));
    EXPECT_LT(clockReads, 10);
}

TEST_F(AssetLookup, LookupWaitsWhileZonesLoadUnlessNothingCanArrive)
{
    Material def = {};
    AddDefaultMaterial(&def);
    BeginBatch();
    g_loadingZoneCount = 1; // a zone file is still being read

    struct Case {
        const char *what;
        XAssetType type;
        bool initPending;
        bool expectWait;
    };
    const Case cases[] = {
        {"a material waits out its time", ASSET_TYPE_MATERIAL, false, true},
        {"addon map ents never wait", ASSET_TYPE_ADDON_MAP_ENTS, false, false},
        {"code_post_gfx cannot arrive during $init", ASSET_TYPE_MATERIAL, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DB_SetInitPending(c.initPending);
        DB_ClearCodePostGfxLoaded();
        // A new name for each case, absent0 to absent2. Reusing one would let a later case find
        // the default copy that an earlier lookup had registered, and no wait would be measured.
        const std::string name = "absent" + std::to_string(n++);
        // Each reading advances the clock by 50, so the limit of 500 msec is used up after 500 /
        // 50 = 10 readings, which is the bound checked for the waiting case.
        EngineEnv_InstallClock(1000, 50);
        CmdPrintCapture prints;
        const XAssetHeader header = DB_FindXAssetHeader(c.type, name.c_str(), true, 500);
        const int clockReads = EngineEnv_ClockCalls();
        EngineEnv_RemoveClock();
        DB_SetInitPending(false);
        if (c.expectWait) {
            EXPECT_GE(clockReads, 10);
            EXPECT_TRUE(prints.Saw("msec for missing asset \"" + name + "\".\n"));
        } else {
            EXPECT_LT(clockReads, 4);
            EXPECT_FALSE(prints.Saw("msec for missing asset"));
        }
        if (c.type == ASSET_TYPE_ADDON_MAP_ENTS) {
            EXPECT_EQ(header.data, nullptr);
        } else {
            // Skipping the wait does not change the outcome: a missing material still becomes a
            // default copy under its name, whereas addon map ents give null.
            ASSERT_NE(header.material, nullptr);
            EXPECT_STREQ(header.material->info.name, name.c_str());
        }
    }
    g_loadingZoneCount = 0;
}

TEST_F(AssetLookup, ClearingInUseFlagsWaitsForTheZombiesClient)
{
    Material def = {};
    AddDefaultMaterial(&def);
    // Reads the flag under the lock, since the entry found by name is used directly.
    const auto inuse = [] {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        const int value = DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "$default")->inuse;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        return value;
    };
    DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "$default", true, 0);
    ASSERT_EQ(inuse(), 1);

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // In zombies mode a nonzero connection state blocks the clearing, so the flag survives the
    // first call. With the state back at 0 the same call clears it.
    CL_GetLocalClientState(0)->connectionState = 1;
    DB_ClearInUseFlags();
    EXPECT_EQ(inuse(), 1);
    CL_GetLocalClientState(0)->connectionState = 0;
    DB_ClearInUseFlags();
    EXPECT_EQ(inuse(), 0);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);

    // The lookup sets the flag again, for the counter-check: outside zombies mode the same
    // connection state does not hold the clearing back.
    DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "$default", true, 0);
    CL_GetLocalClientState(0)->connectionState = 1;
    DB_ClearInUseFlags();
    CL_GetLocalClientState(0)->connectionState = 0;
    EXPECT_EQ(inuse(), 0);
}

TEST_F(AssetRegistry, LinkedStringTableGetsItsCellIndexSorted)
{
    SetZone(1, "mp_x", 0x8000);
    g_zoneIndex = 1;
    // Three rows of one column, indexed against hash order.
    const char *texts[3] = {"zebra", "apple", "mango"};
    StringTableCell cells[3];
    for (int i = 0; i < 3; ++i)
        cells[i] = {texts[i], StringTable_HashString(texts[i])};
    int16_t index[3] = {0, 1, 2};
    // The comparison uses greater-than, so the index arrives in descending hash order, the
    // opposite of what the linked table must have. It passes only if linking sorts it again.
    std::sort(index, index + 3, [&](int16_t a, int16_t b) { return cells[a].hash > cells[b].hash; });
    StringTable table = {"mp/sorted.csv", 1, 3, cells, index};
    const XAssetHeader linked = Add(ASSET_TYPE_STRINGTABLE, &table);
    for (int i = 1; i < 3; ++i)
        EXPECT_LE(cells[linked.stringTable->cellIndex[i - 1]].hash, cells[linked.stringTable->cellIndex[i]].hash);
    // Sorting moves the index and not the cells, so a search by text must still report the
    // original rows: "zebra" 0, "apple" 1, "mango" 2.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(StringTable_FindRowForValue(linked.stringTable, 0, texts[row]), row);
}

} // namespace
