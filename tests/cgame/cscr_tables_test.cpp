// The client builtin tables and their lookups, and what the linker makes of their rows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods.h"

namespace {

// Bare names stand for rows of the common function table. A developer row in the multiplayer table
// is recorded as "mp " plus its name, so one appearing there would not match this list.
const std::set<std::string> s_developerFunctions = {
    "print",      "print3d",         "assert",           "assertmsg",         "debugbreak", "println",
    "line",       "box",             "debugstar",        "getdebugdvar",      "getdebugdvarint",
    "getdebugdvarfloat", "openfile", "closefile",        "fprintln",          "fprintfields", "freadln", "fgetarg"};
const std::set<std::string> s_developerMethods = {"print", "getentnum"};

// Rejects upper-case letters and the empty name; digits and underscores pass.
bool IsLowerCase(const char *name)
{
    for (const char *c = name; *c; ++c) {
        // isupper is undefined for negative values other than EOF, and plain char may be signed,
        // so each character goes through unsigned char.
        if (std::isupper(static_cast<unsigned char>(*c)))
            return false;
    }
    return *name != 0;
}

} // namespace

TEST(CScrTables, EveryRowIsWellFormed)
{
    std::set<std::string> emptyRows;
    std::set<std::string> developerRows;
    // Declared outside the loop so it spans both function tables: a name in the common and the
    // multiplayer table fails, not just a repeat within one. Methods get no such check, as
    // "earthquake" and "getstance" appear in both method tables.
    std::set<std::string> functionNames;
    for (bool multiplayer : {false, true}) {
        for (const CScrBuiltinDef &row : CScr_GetFunctionTable(multiplayer)) {
            // Puts the row's name in a failure message, which would otherwise not say which row
            // broke.
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(IsLowerCase(row.name));
            EXPECT_TRUE(functionNames.insert(row.name).second); // no name twice among the functions
            EXPECT_TRUE(row.handler.function);
            // Together with the next check this also keeps maxArgs from being negative.
            EXPECT_GE(row.minArgs, 0);
            EXPECT_LE(row.minArgs, row.maxArgs);
            EXPECT_TRUE(row.type == BUILTIN_DEVELOPER_ONLY || row.type == BUILTIN_ANY);
            if (row.type == BUILTIN_DEVELOPER_ONLY)
                developerRows.insert(multiplayer ? std::string("mp ") + row.name : row.name);
            // Rows that point at the shared empty handler are gathered here, so giving one a real
            // handler, or stubbing another, shows up in the comparison at the end.
            if (row.handler.function == CScr_EmptyFunction)
                emptyRows.insert(row.name);
        }
        for (const CScrBuiltinDef &row : CScr_GetMethodTable(multiplayer)) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(IsLowerCase(row.name));
            EXPECT_TRUE(row.handler.method);
            EXPECT_GE(row.minArgs, 0);
            EXPECT_LE(row.minArgs, row.maxArgs);
            EXPECT_TRUE(row.type == BUILTIN_DEVELOPER_ONLY || row.type == BUILTIN_ANY);
            // The prefix keeps methods apart from functions: "print" is a developer row in both
            // kinds and would otherwise collapse into one set entry.
            if (row.type == BUILTIN_DEVELOPER_ONLY)
                developerRows.insert((multiplayer ? "mp method " : "method ") + std::string(row.name));
            if (row.handler.method == CScr_EmptyMethod)
                emptyRows.insert("method " + std::string(row.name));
        }
    }
    // Adding or removing a row means changing the count here; the names at the table ends below
    // also pin where each table starts and stops.
    EXPECT_EQ(CScr_GetFunctionTable(false).size(), 250u);
    EXPECT_EQ(CScr_GetFunctionTable(true).size(), 81u);
    EXPECT_EQ(CScr_GetMethodTable(false).size(), 166u);
    EXPECT_EQ(CScr_GetMethodTable(true).size(), 44u);
    EXPECT_STREQ(CScr_GetFunctionTable(false).back().name, "getscreenheight");
    EXPECT_STREQ(CScr_GetFunctionTable(true).front().name, "getgridfrompos");
    EXPECT_STREQ(CScr_GetFunctionTable(true).back().name, "setflagasaway");
    EXPECT_STREQ(CScr_GetMethodTable(false).back().name, "setforcenotsimple");
    EXPECT_STREQ(CScr_GetMethodTable(true).front().name, "gettagorigin");
    EXPECT_STREQ(CScr_GetMethodTable(true).back().name, "removeflashlight");

    std::set<std::string> expectedDeveloper = s_developerFunctions;
    for (const std::string &name : s_developerMethods)
        expectedDeveloper.insert("method " + name);
    // A set comparison works in both directions: it catches a developer row that is not listed and
    // a listed name that has lost the mark.
    EXPECT_EQ(developerRows, expectedDeveloper);

    const std::set<std::string> expectedEmpty = {
        "newmaterialelem", "newtextelem", "newradialmaterialelem", "deleteelem", "setcolorelem", "moveelem",
        "rotateelem", "elemvirtualtophysical", "elemphysicaltovirtual", "argusgetui", "argusgetorigin",
        "argussetvisible", "argussetstacked", "argussetdistance", "argussetbracket", "argussetattach",
        "argussetoffset", "argussetfaderate", "argusforcedrawbracket", "luiload", "luishow", "luihide", "luievent",
        "luienable", "luidisable", "isluienabled", "suienable", "suidisable", "allowroundanimation",
        "method settargethighlight", "method setwatchstyle", "method getcontrollertype",
        "method getwiiuremotepointerposition", "method cincaptureenablealpha", "method cincapturedisablealpha"};
    // Guards the list itself: 29 functions and 6 methods make 35, and a name typed twice would
    // shrink the set.
    EXPECT_EQ(expectedEmpty.size(), 35u);
    EXPECT_EQ(emptyRows, expectedEmpty);
}

// Bounds of rows from each table and of each kind of argument list.
TEST(CScrTables, RowBounds)
{
    // The largest int as maxArgs stands for a row with no upper limit.
    constexpr int kAny = 0x7FFFFFFF;
    struct Case {
        bool method;
        const char *name;
        int minArgs;
        int maxArgs;
    };
    // The rows mix both tables of each kind, with open, fixed and ranged argument counts. For
    // instance "removeflashlight" takes nothing, "distance" exactly 2 and "bullettrace" 4 or 5.
    const Case cases[] = {
        {false, "print", 1, kAny},        {false, "box", 1, 8},          {false, "distance", 2, 2},
        {false, "array", 0, kAny},        {false, "getentarray", 1, 3},  {false, "playbink", 2, 2},
        {false, "stopbink", 1, 1},        {false, "bullettrace", 4, 5},  {false, "luiload", 0, kAny},
        {false, "getgridfrompos", 2, 2},  {false, "setflagasaway", 3, 3}, {false, "allowroundanimation", 1, 1},
        {true, "playsound", 2, 4},        {true, "istouching", 1, 1},    {true, "setanim", 1, 4},
        {true, "mapshaderconstant", 3, 7}, {true, "getstance", 1, 1},    {true, "gettagorigin", 1, 1},
        {true, "removeflashlight", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup takes the address of the name and may replace the pointer, so it gets a local
        // copy and the case table stays as written.
        const char *name = c.name;
        // Set to -1, which no row may have as a bound, so an output that was not written cannot
        // pass.
        int developer = -1, minArgs = -1, maxArgs = -1;
        const bool found = c.method ? CScr_GetMethod(&name, &developer, &minArgs, &maxArgs) != nullptr
                                    : CScr_GetFunction(&name, &developer, &minArgs, &maxArgs) != nullptr;
        ASSERT_TRUE(found);
        EXPECT_EQ(minArgs, c.minArgs);
        EXPECT_EQ(maxArgs, c.maxArgs);
    }
}

TEST(CScrTables, LookupsMatchExactNamesCommonRowsFirst)
{
    const char *name = "Print";
    // 7 marks the outputs, so a failed lookup that still wrote to them would be seen.
    int developer = 7, minArgs = 7, maxArgs = 7;
    EXPECT_EQ(CScr_GetFunction(&name, &developer, &minArgs, &maxArgs), nullptr);
    EXPECT_EQ(CScr_GetMethod(&name, &developer, &minArgs, &maxArgs), nullptr);
    EXPECT_EQ(developer, 7); // outputs untouched
    EXPECT_STREQ(name, "Print");

    // The std::string has its own storage, so a pointer that differs after the call shows the
    // lookup swapped in the table's text.
    const std::string asked = "print";
    name = asked.c_str();
    ASSERT_TRUE(CScr_GetFunction(&name, &developer, &minArgs, &maxArgs));
    EXPECT_NE(name, asked.c_str()); // the table's own text
    EXPECT_EQ(developer, 1);
    EXPECT_EQ(minArgs, 1);
    EXPECT_EQ(maxArgs, 0x7FFFFFFF);

    // A multiplayer function is found after the common ones.
    name = "allowroundanimation";
    ASSERT_TRUE(CScr_GetFunction(&name, &developer, &minArgs, &maxArgs));
    EXPECT_EQ(minArgs, 1);

    // The multiplayer method of a common method's name is never reached.
    name = "getstance";
    // The common row takes exactly 1 argument while the multiplayer one has a maximum of 0, so the
    // bounds alone tell which row was found.
    const BuiltinMethod common = CScr_GetMethod(&name, &developer, &minArgs, &maxArgs);
    ASSERT_TRUE(common);
    EXPECT_EQ(minArgs, 1);
    EXPECT_EQ(maxArgs, 1);
    // Set again because the lookup above has replaced the pointer. The multiplayer table is asked
    // directly to show that it does have its own row.
    name = "getstance";
    int mpMin = -1, mpMax = -1;
    ASSERT_TRUE(CScr_GetMethodMP(&name, &developer, &mpMin, &mpMax));
    EXPECT_EQ(mpMax, 0);

    // earthquake is in both method tables; the common row is the one found.
    name = "earthquake";
    ASSERT_TRUE(CScr_GetMethod(&name, &developer, &minArgs, &maxArgs));
    // Both rows have the same text, so comparing strings would prove nothing; the address of the
    // common row's name is compared instead.
    const char *commonName = nullptr;
    for (const CScrBuiltinDef &row : CScr_GetMethodTable(false)) {
        if (std::strcmp(row.name, "earthquake") == 0)
            commonName = row.name;
    }
    EXPECT_EQ(name, commonName);
}
