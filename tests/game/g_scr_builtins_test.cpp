#include <gtest/gtest.h>

#include <cstring>

#include "game/g_scr_builtins.h"

namespace {

struct Found {
    bool found;
    int type;
    int minArgs;
    int maxArgs;
};

template <typename Handler>
Found LookUp(Handler (*lookup)(const char **, int *, int *, int *), const char *name, Handler *handler)
{
    const char *asked = name;
    Found f{false, -5, -5, -5};
    const Handler h = lookup(&asked, &f.type, &f.minArgs, &f.maxArgs);
    f.found = h != nullptr;
    if (handler)
        *handler = h;
    return f;
}

Found LookUpFunction(const char *name, BuiltinFunction *handler = nullptr)
{
    return LookUp(GScr_GetFunction, name, handler);
}

Found LookUpMethod(const char *name, BuiltinMethod *handler = nullptr)
{
    return LookUp(Scr_GetMethod, name, handler);
}

} // namespace

TEST(GScrBuiltins, TheTenTablesHoldTheirRowsInSearchOrder)
{
    // The common functions hold the four bad-place rows beside the shipped 220.
    const int rows[BUILTIN_TABLE_COUNT] = {330, 224, 275, 22, 114, 29, 29, 109, 94, 285};
    for (int table = 0; table < BUILTIN_TABLE_COUNT; ++table)
        EXPECT_EQ(GScr_GetBuiltinTable(table).size(), static_cast<size_t>(rows[table])) << "table " << table;
}

TEST(GScrBuiltins, TheFirstMatchInSearchOrderWins)
{
    // The MP row shadows the common function of the same name.
    BuiltinFunction mp = nullptr;
    LookUpFunction("getweaponfusetime", &mp);
    const char *name = "getweaponfusetime";
    int type, minArgs, maxArgs;
    EXPECT_NE(mp, nullptr);
    EXPECT_NE(GScr_GetCommonFunction(&name, &type, &minArgs, &maxArgs), nullptr);

    // The common method row wins over the MP row: one argument, not none.
    const Found platform = LookUpMethod("setmovingplatformenabled");
    EXPECT_TRUE(platform.found);
    EXPECT_EQ(platform.minArgs, 1);
    EXPECT_EQ(platform.maxArgs, 1);

    // The vehicle row answers before the helicopter row of the same name.
    const Found goal = LookUpMethod("setvehgoalpos");
    EXPECT_EQ(goal.minArgs, 1);
    EXPECT_EQ(goal.maxArgs, 4);
}

TEST(GScrBuiltins, NamesMatchExactlyAndTheCallerKeepsTheTablesText)
{
    EXPECT_FALSE(LookUpFunction("GetEnt").found);
    EXPECT_FALSE(LookUpFunction("getent ").found);
    EXPECT_FALSE(LookUpMethod("nosuchmethod").found);

    char asked[] = "getent";
    const char *name = asked;
    int type = -5, minArgs = -5, maxArgs = -5;
    EXPECT_NE(GScr_GetFunction(&name, &type, &minArgs, &maxArgs), nullptr);
    EXPECT_NE(name, asked);
    EXPECT_STREQ(name, "getent");
    EXPECT_EQ(minArgs, 2);
    EXPECT_EQ(maxArgs, 2);

    // Without a match the outputs stay as they were.
    name = "nosuch";
    type = minArgs = maxArgs = -5;
    EXPECT_EQ(GScr_GetFunction(&name, &type, &minArgs, &maxArgs), nullptr);
    EXPECT_EQ(type, -5);
    EXPECT_EQ(minArgs, -5);
}

TEST(GScrBuiltins, DeveloperMarksAndArgumentBounds)
{
    struct Case {
        const char *name;
        bool method;
        int type;
        int minArgs;
        int maxArgs;
    };
    const Case cases[] = {
        {"getentbynum", false, BUILTIN_DEVELOPER_ONLY, 1, 1},
        {"starthostmigration", false, BUILTIN_DEVELOPER_ONLY, 0, 0},
        {"openfile", false, BUILTIN_DEVELOPER_ONLY, 2, 2},
        {"setarchive", false, BUILTIN_ANY, -1, -1},
        {"array", false, BUILTIN_ANY, 0, 0x7FFFFFFF},
        // The mover table reports no type, so its developer rows count as callable anywhere.
        {"devaddpitch", true, BUILTIN_ANY, 1, 1},
        {"runscriptonent", true, BUILTIN_DEVELOPER_ONLY, 2, 2},
        {"getentnum", true, BUILTIN_DEVELOPER_ONLY, 0, 0},
        {"setturretaccuracy", true, BUILTIN_ANY, -1, -1},
        {"setreverb", true, BUILTIN_ANY, -1, -1},
    };
    for (const Case &c : cases) {
        const Found f = c.method ? LookUpMethod(c.name) : LookUpFunction(c.name);
        EXPECT_TRUE(f.found) << c.name;
        EXPECT_EQ(f.type, c.type) << c.name;
        EXPECT_EQ(f.minArgs, c.minArgs) << c.name;
        EXPECT_EQ(f.maxArgs, c.maxArgs) << c.name;
    }
}

TEST(GScrBuiltins, FunctionsAndMethodsAreSeparateNameSpaces)
{
    EXPECT_TRUE(LookUpFunction("iprintln").found);
    EXPECT_TRUE(LookUpMethod("iprintln").found);
    EXPECT_TRUE(LookUpFunction("logstring").found);
    EXPECT_TRUE(LookUpMethod("logstring").found);
    EXPECT_FALSE(LookUpMethod("getent").found);
}
