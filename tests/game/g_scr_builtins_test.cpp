/*
 * Checks the lookup of script builtins by name and the way builtins refuse bad arguments. The
 * first group asks the lookup functions directly and compares row counts, search order, type marks
 * and argument bounds; it needs no running game. The second group calls builtins through the
 * player fixture, as a script would, and compares the exact error text. Its results also tell
 * whether an error was terminal, because a bad argument should stop the one call and not the map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_test_support.h"

namespace {

// What a lookup reported, with the outputs kept as plain integers so that untouched ones can be
// recognised.
struct Found {
    bool found;
    int type;
    int minArgs;
    int maxArgs;
};

// Functions and methods differ only in their handler type, so one template serves both lookups.
// The handler itself is handed out only when the caller asks for it.
template <typename Handler>
Found LookUp(Handler (*lookup)(const char **, int *, int *, int *), const char *name, Handler *handler)
{
    // The lookup may replace the name pointer it is given, so it gets a copy.
    const char *asked = name;
    // -5 marks an output that was not written. -1 would not do, because some rows really report it
    // as a bound.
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
    // The common functions hold the four bad-place and six threat-bias rows beside the shipped
    // 220; the common methods the two threat-bias group methods beside the shipped 94.
    const int rows[BUILTIN_TABLE_COUNT] = {330, 230, 275, 22, 114, 29, 29, 109, 96, 285};
    // The sizes are compared table by table in search order, so a row moved to another table fails
    // even though the total stays the same.
    for (int table = 0; table < BUILTIN_TABLE_COUNT; ++table)
        EXPECT_EQ(GScr_GetBuiltinTable(table).size(), static_cast<size_t>(rows[table])) << "table " << table;
}

// A name may stand in more than one table. The argument bounds tell which row answered where the
// rows differ in them.
TEST(GScrBuiltins, TheFirstMatchInSearchOrderWins)
{
    // The MP row shadows the common function of the same name.
    BuiltinFunction mp = nullptr;
    LookUpFunction("getweaponfusetime", &mp);
    const char *name = "getweaponfusetime";
    int type, minArgs, maxArgs;
    EXPECT_NE(mp, nullptr);
    // The common table still has its own row when asked directly; the search across all tables
    // just never gets that far.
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

    // A local array guarantees an address other than the table's, which the pointer comparison
    // below depends on.
    char asked[] = "getent";
    const char *name = asked;
    int type = -5, minArgs = -5, maxArgs = -5;
    EXPECT_NE(GScr_GetFunction(&name, &type, &minArgs, &maxArgs), nullptr);
    // After a match the name points at the table's own text, so it stays valid when the caller's
    // buffer is gone.
    EXPECT_NE(name, asked);
    EXPECT_STREQ(name, "getent");
    EXPECT_EQ(minArgs, 2);
    EXPECT_EQ(maxArgs, 2);

    // Without a match the outputs stay as they were.
    name = "nosuch";
    // Set back to the marker, since the successful lookup above has filled them with 2.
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
    // A row may report -1 for both bounds, as "setarchive" does, while "array" takes from 0
    // arguments up to the largest int.
    const Case cases[] = {
        {"getentbynum", false, BUILTIN_DEVELOPER_ONLY, 1, 1},
        {"starthostmigration", false, BUILTIN_DEVELOPER_ONLY, 0, 0},
        {"openfile", false, BUILTIN_DEVELOPER_ONLY, 2, 2},
        {"drawnode", false, BUILTIN_DEVELOPER_ONLY, 1, 1},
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

// The same name may be both a function and a method, and each lookup sees only its own kind:
// "getent" exists as a function alone.
TEST(GScrBuiltins, FunctionsAndMethodsAreSeparateNameSpaces)
{
    EXPECT_TRUE(LookUpFunction("iprintln").found);
    EXPECT_TRUE(LookUpMethod("iprintln").found);
    EXPECT_TRUE(LookUpFunction("logstring").found);
    EXPECT_TRUE(LookUpMethod("logstring").found);
    EXPECT_FALSE(LookUpMethod("getent").found);
}

// Builtins given what the shared argument readers refuse: each is refused by the reader, with its
// text, before the builtin acts on it.
namespace {

// Lets the tests below keep their calls in tables and run functions and methods the same way.
class BuiltinArgumentTest : public PlayerBuiltinTest {
protected:
    struct Call {
        bool method; // on player 0
        const char *name;
        std::vector<Arg> args;
    };
    Result Run(const Call &call)
    {
        return call.method ? Method(0, call.name, call.args) : Function(call.name, call.args);
    }
    // Looks through the entities in use for an origin with a NaN or an infinity in any axis, the
    // trace a builtin would leave if it acted on such a vector.
    static bool AnyEntityAtANonFiniteOrigin()
    {
        for (const game_entity_t &ent : g_entities) {
            if (ent.r.inuse && (!std::isfinite(ent.r.currentOrigin[0]) || !std::isfinite(ent.r.currentOrigin[1]) ||
                                !std::isfinite(ent.r.currentOrigin[2])))
                return true;
        }
        return false;
    }
};

// Undefined stands where each builtin expects a string, in the first or the last place, and the
// error is the reader's in every case.
TEST_F(BuiltinArgumentTest, StringArgumentsThatAreNoStringRaiseTheCastErrorAtOnce)
{
    const Call calls[] = {
        {true, "setstance", {U()}},
        {false, "obituary", {E(0), E(1), S("none"), U()}},
        {false, "spawn", {U(), V(0, 0, 0)}},
    };
    for (const Call &call : calls) {
        const Result result = Run(call);
        EXPECT_EQ(result.error, "cannot cast undefined to string") << call.name;
        // The error ends the call without being terminal.
        EXPECT_FALSE(result.terminal) << call.name;
    }
    // Three of the four arguments were good, yet no event may have been sent.
    EXPECT_EQ(TempEvent(EV_OBITUARY), nullptr) << "the obituary stopped at its argument";
}

// Covers both ways a number arrives, alone and as one axis of a vector. For a vector the text
// shows all three axes, so the bad one can be seen.
TEST_F(BuiltinArgumentTest, NumbersThatAreNotFiniteAreRefusedAndNoEntityLandsOnOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Call call;
        const char *error;
    } cases[] = {
        {{false, "spawn", {S("script_model"), V(nan, 0, 0)}}, "vector (nan, 0, 0) is not a finite number"},
        {{true, "setorigin", {V(inf, 0, 0)}}, "vector (inf, 0, 0) is not a finite number"},
        {{false, "earthquake", {F(nan), F(1), V(0, 0, 0), F(100)}}, "float nan is not a finite number"},
        {{false, "radiusdamage", {V(0, nan, 0), F(100), F(10), F(5)}}, "vector (0, nan, 0) is not a finite number"},
        {{false, "radiusdamage", {V(0, 0, 0), F(100), F(-inf), F(5)}}, "float -inf is not a finite number"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Run(c.call).error, c.error) << c.call.name;
    // Neither the refused spawn nor the refused setorigin may have left its vector in an entity.
    EXPECT_FALSE(AnyEntityAtANonFiniteOrigin());
}

// An int ends at 2147483647. Seconds are counted in milliseconds, so 3e6 seconds are already too
// many at 3e9, and 1e10 is too large as it stands.
TEST_F(BuiltinArgumentTest, FloatsAndSecondsNoIntHoldsAreRefused)
{
    const struct {
        Call call;
        const char *error;
    } cases[] = {
        {{false, "earthquake", {F(1), F(1e9f), V(0, 0, 0), F(100)}}, "1e+09 seconds is out of range"},
        {{false, "int", {F(1e10f)}}, "1e+10 is out of the range of an int"},
        {{false, "int", {F(-3e9f)}}, "-3e+09 is out of the range of an int"},
        {{false, "soundfade", {F(1), F(1e9f)}}, "1e+09 seconds is out of range"},
        {{false, "setslowmotion", {F(1), F(1), F(3e6f)}}, "3e+06 seconds is out of range"},
        {{true, "setblur", {F(1), F(1e9f)}}, "1e+09 seconds is out of range"},
        {{true, "setburn", {F(1e9f)}}, "1e+09 seconds is out of range"},
        {{false, "radiusdamage", {V(0, 0, 0), F(100), F(1e30f), F(5)}}, "1e+30 is out of the range of an int"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Run(c.call).error, c.error) << c.call.name;
    // A value in range is cut towards zero: -2.75 gives -2, not -3.
    EXPECT_EQ(Value("int", {F(-2.75f)}), "-2");
}

// A name longer than the message buffer is cut in the builtin's own text; the map goes on.
TEST_F(BuiltinArgumentTest, ALongNameIsCutInTheErrorText)
{
    // 4096 characters, more than the message buffer holds.
    const std::string name(4096, 'x');
    const struct {
        Call call;
        const char *start;
    } cases[] = {
        {{false, "magicbullet", {S(name), V(0, 0, 0), V(1, 0, 0)}}, "MagicBullet called with unknown weapon name xxx"},
        {{false, "obituary", {E(0), E(1), S("none"), S(name)}}, "Unknown means of death \"xxx"},
        {{false, "getteamscore", {S(name)}}, "'xxx"},
    };
    for (const auto &c : cases) {
        const Result result = Run(c.call);
        EXPECT_FALSE(result.terminal) << c.call.name;
        // A reverse search from position 0 can match only at the start, so this tests the
        // beginning of the text; the rest is cut and not compared.
        EXPECT_EQ(result.error.rfind(c.start, 0), 0u) << c.call.name << ": " << result.error.substr(0, 60);
        // Strictly smaller, because the buffer also needs room for the terminating zero.
        EXPECT_LT(result.error.size(), static_cast<size_t>(SCR_ERROR_MESSAGE_SIZE)) << c.call.name;
    }
}

} // namespace
