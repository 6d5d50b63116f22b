/*
 * Compares the engine's dvar table, g_engineDvarRows, with the store that start-up fills from it.
 * The first tests walk the rows and check registration, handles, types and flags, once in the
 * running store and once in a fresh one inside a child process. The others sample defaults and
 * domains through the global handles and then set and list table dvars as the console would.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "qcommon/cmd.h"
#include "support/engine_test_env.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

class DvarTable : public ::testing::Test {
protected:
    void SetUp() override { CmdTest_Init(); }
};

} // namespace

TEST_F(DvarTable, EveryRowIsRegisteredWithItsHandleTypeAndFlags)
{
    std::map<dvarType_t, int> types;
    int boolsOn = 0;
    for (const EngineDvarRow &row : g_engineDvarRows) {
        ++types[row.type];
        // The type test comes first, so value.enabled is read only for bool rows.
        boolsOn += row.type == DVAR_TYPE_BOOL && row.value.enabled;
        const dvar_t *dvar = Dvar_FindByName(row.name);
        ASSERT_NE(dvar, nullptr) << row.name;
        EXPECT_EQ(*row.handle, dvar) << row.name;
        const std::string name = row.name;
        // Two rows have flags of their own, picked out by name; every other row must carry the
        // common value.
        const uint32_t flags = name == "sv_cheats" ? 0x18u : name == "allClientDvarsEnabled" ? 0x20000u : 0x84000u;
        EXPECT_EQ(row.flags, flags) << row.name;
    }
    // The figures for the eight types add up to 653 rows. Adding, removing or retyping a row means
    // changing the matching figure here.
    EXPECT_EQ(types[DVAR_TYPE_BOOL], 217);
    EXPECT_EQ(boolsOn, 72) << "every other switch of the table starts off";
    EXPECT_EQ(types[DVAR_TYPE_FLOAT], 228);
    EXPECT_EQ(types[DVAR_TYPE_INT], 112);
    EXPECT_EQ(types[DVAR_TYPE_STRING], 29);
    EXPECT_EQ(types[DVAR_TYPE_FLOAT_2], 16);
    EXPECT_EQ(types[DVAR_TYPE_FLOAT_3], 8);
    EXPECT_EQ(types[DVAR_TYPE_FLOAT_4], 41);
    EXPECT_EQ(types[DVAR_TYPE_COLOR], 2);
    // The two rows with flags of their own must stay at the end of the table.
    EXPECT_EQ(std::string(g_engineDvarRows[ENGINE_DVAR_COUNT - 2].name), "sv_cheats");
    EXPECT_EQ(std::string(g_engineDvarRows[ENGINE_DVAR_COUNT - 1].name), "allClientDvarsEnabled");
}

TEST_F(DvarTable, AFreshStoreHoldsTheTableFlaggedExternal)
{
    // Shutting the store down would take the dvars away from later tests, so this runs in a child.
    // The external total is two short of the table because the last two rows lack that flag.
    // std::_Exit ends the child without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            Dvar_Shutdown();
            Dvar_Init();
            int external = 0;
            for (const EngineDvarRow &row : g_engineDvarRows) {
                // A missing row is not dereferenced; it only lowers the external total, which then
                // fails the final check.
                const dvar_t *dvar = Dvar_FindByName(row.name);
                if (dvar && (Dvar_GetFlags(dvar) & DVAR_EXTERNAL))
                    ++external;
            }
            const bool ok = Dvar_GetCount() == ENGINE_DVAR_COUNT && external == ENGINE_DVAR_COUNT - 2 &&
                            Dvar_GetBool(sv_cheats) && Dvar_GetBool(useFastFile) && Dvar_GetBool(cg_brass) &&
                            Dvar_GetInt(sv_maxRate) == 5000 && Cmd_FindCommand("dvarlist") != nullptr;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DvarTable, RowsKeepTheirDefaultsAndDomains)
{
    EXPECT_EQ(Dvar_GetResetInt(cl_maxpackets), 30);
    EXPECT_EQ(Dvar_GetDomainIntMin(cl_maxpackets), 15);
    EXPECT_EQ(Dvar_GetDomainIntMax(cl_maxpackets), 100);
    EXPECT_STREQ(Dvar_GetResetString(con_default_console_filter), "*");
    EXPECT_STREQ(Dvar_GetResetString(riotshield_carry_model), "q7_wpn_shield_carry_world");
    float v[3];
    Dvar_GetResetVec3(compassCoords, v);
    EXPECT_EQ(v[0], 740.0f);
    EXPECT_EQ(v[1], 3590.0f);
    EXPECT_EQ(v[2], 400.0f);
    EXPECT_EQ(Dvar_GetType(ui_playerNemesisColor), DVAR_TYPE_COLOR);
    EXPECT_STREQ(Dvar_GetDescription(sv_maxRate), "Maximum byte rate (per second)");
    EXPECT_EQ(Dvar_GetDomainFloatMax(glassLowLodDist), 100000.0f);
}

TEST_F(DvarTable, ConsoleSetsStayInsideTheDomains)
{
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "set sv_maxRate 30000", false);
    // A value outside the domain is refused, not moved to the nearest bound: 30000 leaves the 5000
    // in place.
    EXPECT_EQ(Dvar_GetInt(sv_maxRate), 5000);
    EXPECT_TRUE(prints.Saw("'30000' is not a valid value for dvar 'sv_maxRate'"));

    // Both ends of the domain are themselves valid values.
    for (const int value : {-1, 1023}) {
        Dvar_SetIntFromSource(xanim_monitorEnt, value, DVAR_SOURCE_EXTERNAL);
        EXPECT_EQ(Dvar_GetInt(xanim_monitorEnt), value);
    }
    Dvar_SetIntFromSource(xanim_monitorEnt, 1024, DVAR_SOURCE_EXTERNAL);
    // 1024 is one past the upper end, so the dvar still reads 1023, the value from the last pass
    // of the loop.
    EXPECT_EQ(Dvar_GetInt(xanim_monitorEnt), 1023);
    // Puts the default back for the tests that share this store.
    Dvar_Reset(xanim_monitorEnt, DVAR_SOURCE_INTERNAL);
}

TEST_F(DvarTable, ListingShowsTheExternalLetter)
{
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "dvarlist cl_socketpool_*", false);
    // E fills the last column but one, and the blank after it is the column where V would stand.
    EXPECT_TRUE(prints.Saw(" , , , , , , , , , , ,E, ,cl_socketpool_enabled,\"0\"\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("cl_socketpool_size,\"10\"\n"));
}
