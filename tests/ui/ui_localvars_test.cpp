// Menu local variables: typed reads and writes, case, the probe and a full table.
#include <gtest/gtest.h>

#include <string>

#include "support/files_test_support.h"
#include "ui/ui_localvars.h"

namespace {

// Gives each test the variable table of context 0. The shutdown after each test keeps names made
// by one test out of the next.
class UiLocalVars : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        context = UILocalVars_GetContext(0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // context without checking it.
        ASSERT_NE(nullptr, context);
    }
    void TearDown() override { UILocalVars_Shutdown(); }
    UILocalVarContext *context = nullptr;
};

TEST_F(UiLocalVars, TypedReadsConvert)
{
    EXPECT_EQ(nullptr, UILocalVars_Find(context, "ui_a"));
    // Looking a name up does not create it, as the check above shows; this call does. A new
    // variable starts as an int of 0.
    UILocalVar *var = UILocalVars_FindOrCreate(context, "ui_a");
    ASSERT_NE(nullptr, var);
    EXPECT_EQ(UILOCALVAR_INT, var->type);
    EXPECT_EQ(0, UILocalVars_GetInt(var));
    // Names are case-sensitive: "UI_A" is not the variable "ui_a".
    EXPECT_EQ(nullptr, UILocalVars_Find(context, "UI_A"));

    char buffer[32];
    // The string is converted on reading: "3.5" gives 3 as an int (fraction cut), true as a bool
    // and 3.5 as a float.
    UILocalVars_SetString(var, "3.5");
    EXPECT_EQ(3, UILocalVars_GetInt(var));
    EXPECT_TRUE(UILocalVars_GetBool(var));
    EXPECT_FLOAT_EQ(3.5f, UILocalVars_GetFloat(var));
    UILocalVars_SetString(var, "abc");
    EXPECT_FALSE(UILocalVars_GetBool(var));
    UILocalVars_SetInt(var, 12);
    EXPECT_STREQ("12", UILocalVars_GetString(var, buffer, sizeof(buffer)));
    // The int read cuts toward zero, so -2.75 gives -2 and not -3.
    UILocalVars_SetFloat(var, -2.75f);
    EXPECT_EQ(-2, UILocalVars_GetInt(var));
    EXPECT_STREQ("-2.75", UILocalVars_GetString(var, buffer, sizeof(buffer)));
    // A bool has no type of its own here: it is stored as the int 1.
    UILocalVars_SetBool(var, true);
    EXPECT_EQ(UILOCALVAR_INT, var->type);
    EXPECT_EQ(1, UILocalVars_GetInt(var));
    // Changing the value and type leaves the variable in its place, so a pointer to it remains
    // valid through the setters.
    EXPECT_EQ(var, UILocalVars_Find(context, "ui_a"));
}

TEST_F(UiLocalVars, AFullTableRefusesANewName)
{
    // Fills the table with distinct names, each holding its own index, so that a mixed-up entry
    // would show as a wrong number later.
    for (int i = 0; i < UI_LOCAL_VAR_COUNT; ++i) {
        UILocalVar *var = UILocalVars_FindOrCreate(context, ("v" + std::to_string(i)).c_str());
        ASSERT_NE(nullptr, var) << i;
        UILocalVars_SetInt(var, i);
    }
    FilesPrintCapture prints;
    EXPECT_EQ(nullptr, UILocalVars_FindOrCreate(context, "one_more"));
    EXPECT_TRUE(prints.Saw("Too many menu local variables")) << prints.Text();
    // Samples the entries in steps of 37 to show that the refused name did not overwrite existing
    // ones.
    for (int i = 0; i < UI_LOCAL_VAR_COUNT; i += 37) {
        const UILocalVar *var = UILocalVars_Find(context, ("v" + std::to_string(i)).c_str());
        ASSERT_NE(nullptr, var) << i;
        EXPECT_EQ(i, UILocalVars_GetInt(var));
    }
    UILocalVars_Clear(context);
    EXPECT_EQ(nullptr, UILocalVars_Find(context, "v0"));
}

} // namespace
