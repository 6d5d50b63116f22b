/*
 * Checks the registry that answers key and namespace lookups from the key/value pair assets of
 * loaded zones. Most tests build assets in memory, add them under a zone index and read the values
 * back through Walk, while the last one loads a generated zone. The registry is global and keeps
 * pointers to the assets, so the fixture resets it after each of its tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_registry.h"
#include "database/db_test_support.h"
#include "qcommon/com_keyvaluepairs.h"
#include "support/engine_test_env.h"
#include "support/fastfile_writer.h"
#include "support/keyvaluepairs_reset.h"
#include "universal/com_filters.h"

namespace {

int Hash(const char *text)
{
    return Com_HashKey(text, KEYVALUEPAIRS_HASH_MAX_CHARS);
}

// An in-memory asset whose entries point at texts the test keeps alive.
struct TestPairs {
    // The asset points into the vector's own storage, so the vector must not grow and the object
    // must outlive its registration. An empty list gives a null array.
    TestPairs(const char *name, std::vector<KeyValuePair> entries) : pairs(std::move(entries))
    {
        asset.name = name;
        asset.numVariables = static_cast<int32_t>(pairs.size());
        asset.keyValuePairs = pairs.empty() ? nullptr : pairs.data();
    }
    std::vector<KeyValuePair> pairs;
    KeyValuePairs asset = {};
};

KeyValuePair Pair(const char *key, const char *keyNamespace, const char *value)
{
    return {Hash(key), Hash(keyNamespace), value};
}

// Every value GetNext hands out for the key, in order (stopping a runaway walk at 16).
std::vector<std::string> Walk(const char *key, const char *keyNamespace)
{
    std::vector<std::string> values;
    // The cursor is the value returned last: null starts a walk, and GetNext sets it back to null
    // at the end. A walk cut off at 16 leaves it set and fails the check below.
    const char *cursor = nullptr;
    while (values.size() < 16 && KeyValuePairs_GetNext(key, keyNamespace, &cursor))
        values.push_back(cursor);
    EXPECT_EQ(cursor, nullptr);
    return values;
}

class KeyValuePairsTest : public EngineTest {
protected:
    void TearDown() override
    {
        // Assets built on a test's stack are already gone here, so any entry still registered
        // would dangle into the next lookup.
        KeyValuePairsTest_Reset();
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(KeyValuePairsTest, ValuesComeFromOneZoneInArrayOrderAndByNamespace)
{
    TestPairs low("low", {Pair("ipak_read", "GLOBAL", "a.ipak"), Pair("other", "GLOBAL", "x"),
                          Pair("ipak_read", "GLOBAL", "b.ipak"), Pair("ipak_read", "mp_dock", "dock.ipak")});
    TestPairs high("high", {Pair("ipak_read", "GLOBAL", "c.ipak")});
    // The higher zone is added first to show that the zone index, not the order of adding, decides
    // who answers.
    KeyValuePairs_Add(&high.asset, 7);
    KeyValuePairs_Add(&low.asset, 3);

    // A null namespace finds the same values as "GLOBAL", and leaves out the "mp_dock" entry.
    EXPECT_EQ(Walk("ipak_read", nullptr), (std::vector<std::string>{"a.ipak", "b.ipak"}))
        << "the lower zone answers first, and its cursor does not carry into the later zone";
    EXPECT_EQ(Walk("ipak_read", "mp_dock"), (std::vector<std::string>{"dock.ipak"}));
    EXPECT_TRUE(Walk("IPAK_READ", "GLOBAL").empty()) << "keys keep their case";

    KeyValuePairs_Remove(&low.asset);
    EXPECT_EQ(Walk("ipak_read", "GLOBAL"), (std::vector<std::string>{"c.ipak"}));
    KeyValuePairs_Remove(&high.asset);
    EXPECT_TRUE(Walk("ipak_read", "GLOBAL").empty());
}

// Zone data decides every value pointer: one text shared by several entries, or missing texts
// and arrays, must end the walk rather than send it round in a circle or read through null.
TEST_F(KeyValuePairsTest, SharedAndMissingValuesEndTheWalk)
{
    const char *shared = "shared.ipak";
    TestPairs pairs("pairs", {Pair("k", "GLOBAL", shared), Pair("k", "GLOBAL", "w"), Pair("k", "GLOBAL", shared),
                              Pair("k", "GLOBAL", nullptr), Pair("k", "GLOBAL", "last")});
    TestPairs empty("empty", {});
    // Five entries are claimed over a null array. As the lowest zone it is consulted first, and
    // the lookup has to pass on to zone 2.
    empty.asset.numVariables = 5;
    KeyValuePairs_Add(&empty.asset, 1);
    KeyValuePairs_Add(&pairs.asset, 2);
    // The walk resumes after the last entry holding the cursor's pointer. Having returned the
    // shared text from index 0, it continues behind index 2, so "w" is skipped, then the null
    // value, and "last" follows.
    EXPECT_EQ(Walk("k", "GLOBAL"), (std::vector<std::string>{"shared.ipak", "last"}));
}

TEST_F(KeyValuePairsTest, PairsFromZoneDataNeverReachAnAssertion)
{
    TestPairs first("first", {Pair("k", "GLOBAL", "one")});
    TestPairs second("second", {Pair("k", "GLOBAL", "two")});
    EnginePrintCapture prints;
    KeyValuePairs_Add(&first.asset, 4);
    KeyValuePairs_Add(&second.asset, 4);
    // Two adds are ignored: zone 4 already has an asset, and this asset is already registered,
    // even though zone 5 is free.
    KeyValuePairs_Add(&first.asset, 5);
    EXPECT_EQ(prints.Count("Ignoring key/value pairs"), 2);
    EXPECT_EQ(Walk("k", "GLOBAL"), (std::vector<std::string>{"one"}));

    KeyValuePairs_Remove(&second.asset);
    EXPECT_TRUE(prints.Saw("KeyValuePair already removed, or was never added\n"));
    KeyValuePairs_Remove(&first.asset);
    KeyValuePairs_Remove(&first.asset);
    // One message comes from the asset that was refused and one from removing the first asset
    // twice; its first removal prints nothing.
    EXPECT_EQ(prints.Count("KeyValuePair already removed, or was never added\n"), 2);
    EXPECT_TRUE(Walk("k", "GLOBAL").empty());
}

class KeyValuePairsZoneTest : public FastFileTest {};

// A zone holding two pair assets loads and unloads with the first one registered.
TEST_F(KeyValuePairsZoneTest, ZoneWithTwoPairAssetsLoadsAndUnloads)
{
    const std::vector<ZoneAsset> assets = {
        ZoneAsset_KeyValuePairs("first", {{Hash("ipak_read"), Hash("testzone"), "base.ipak"}}),
        ZoneAsset_KeyValuePairs("second", {{Hash("ipak_read"), Hash("testzone"), "extra.ipak"}}),
    };
    EnginePrintCapture prints;
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, assets)), "");
    EXPECT_TRUE(prints.Saw("Ignoring key/value pairs 'second' of zone 'testzone'"));
    EXPECT_EQ(Walk("ipak_read", "testzone"), (std::vector<std::string>{"base.ipak"}));

    DB_UnloadXZoneInternal(1, false);
    // An empty walk shows that the unload dropped the registration, which would otherwise point
    // into the memory of a zone that is gone.
    EXPECT_TRUE(Walk("ipak_read", "testzone").empty());
}
