// The client builtin tables and their lookups, and what the linker makes of their rows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods.h"

namespace {

const std::set<std::string> s_developerFunctions = {
    "print",      "print3d",         "assert",           "assertmsg",         "debugbreak", "println",
    "line",       "box",             "debugstar",        "getdebugdvar",      "getdebugdvarint",
    "getdebugdvarfloat", "openfile", "closefile",        "fprintln",          "fprintfields", "freadln", "fgetarg"};
const std::set<std::string> s_developerMethods = {"print", "getentnum"};

bool IsLowerCase(const char *name)
{
    for (const char *c = name; *c; ++c) {
        if (std::isupper(static_cast<unsigned char>(*c)))
            return false;
    }
    return *name != 0;
}

} // namespace

TEST(CScrTables, EveryRowIsWellFormed)
{
    int emptyRows = 0;
    std::set<std::string> functionNames;
    for (bool multiplayer : {false, true}) {
        for (const CScrBuiltinDef &row : CScr_GetFunctionTable(multiplayer)) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(IsLowerCase(row.name));
            EXPECT_TRUE(functionNames.insert(row.name).second); // no name twice among the functions
            EXPECT_TRUE(row.handler.function);
            EXPECT_GE(row.minArgs, 0);
            EXPECT_LE(row.minArgs, row.maxArgs);
            EXPECT_EQ(row.type == BUILTIN_DEVELOPER_ONLY, s_developerFunctions.count(row.name) == 1);
            EXPECT_EQ(row.type == BUILTIN_DEVELOPER_ONLY || row.type == BUILTIN_ANY, true);
            emptyRows += row.handler.function == CScr_EmptyFunction;
        }
        for (const CScrBuiltinDef &row : CScr_GetMethodTable(multiplayer)) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(IsLowerCase(row.name));
            EXPECT_TRUE(row.handler.method);
            EXPECT_LE(row.minArgs, row.maxArgs);
            EXPECT_EQ(row.type == BUILTIN_DEVELOPER_ONLY, !multiplayer && s_developerMethods.count(row.name) == 1);
            emptyRows += row.handler.method == CScr_EmptyMethod;
        }
    }
    EXPECT_EQ(emptyRows, 35);
}

TEST(CScrTables, LookupsMatchExactNamesCommonRowsFirst)
{
    const char *name = "Print";
    int developer = 7, minArgs = 7, maxArgs = 7;
    EXPECT_EQ(CScr_GetFunction(&name, &developer, &minArgs, &maxArgs), nullptr);
    EXPECT_EQ(CScr_GetMethod(&name, &developer, &minArgs, &maxArgs), nullptr);
    EXPECT_EQ(developer, 7); // outputs untouched
    EXPECT_STREQ(name, "Print");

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
    const BuiltinMethod common = CScr_GetMethod(&name, &developer, &minArgs, &maxArgs);
    ASSERT_TRUE(common);
    EXPECT_EQ(minArgs, 1);
    EXPECT_EQ(maxArgs, 1);
    name = "getstance";
    int mpMin = -1, mpMax = -1;
    ASSERT_TRUE(CScr_GetMethodMP(&name, &developer, &mpMin, &mpMax));
    EXPECT_EQ(mpMax, 0);
}
