// The map's glass set from a fast file: the Glasses asset of two panes loads with its pane and
// type records, and a game start with fast files on binds both panes, pristine at full health.
#include <gtest/gtest.h>

#include "database/db_test_support.h"
#include "glass/glass_assets.h"
#include "glass/glass_server.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/glass_zone_writer.h"
#include "support/zone_asset_writer.h"

namespace {

class GlassFastFileTest : public FastFileTest {
protected:
    void TearDown() override
    {
        GlassSv_Shutdown();
        FastFileTest::TearDown();
    }
};

TEST_F(GlassFastFileTest, TheMapsGlassSetLoadsAndBindsItsPanesAtTheGameStart)
{
    ASSERT_EQ("", LoadZone(ZoneStream_Build({}, {}, {ZoneAsset_Glasses("maps/mp/test", GlassZone_TwoPanes())})));
    const Glasses *set = DB_FindXAssetHeader(ASSET_TYPE_GLASSES, "maps/mp/test", false, 0).glasses;
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(2u, set->numGlasses);
    EXPECT_EQ(-60.0f, set->glasses[1].origin[0]);
    EXPECT_EQ(1u, set->glasses[1].index);
    EXPECT_EQ(1, set->glasses[0].brushModel);
    ASSERT_NE(nullptr, set->glasses[1].type);
    EXPECT_EQ(100, set->glasses[1].type->maxHealth);
    EXPECT_STREQ("glass_fixture", set->glasses[1].type->name);

    // The game start takes the map's set only while fast files are on.
    const dvar_t *saved = useFastFile;
    useFastFile = Dvar_FindByName("useFastFile");
    if (!useFastFile)
        useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
    const bool wasOn = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, false);
    GlassSv_Init();
    EXPECT_EQ(0u, GlassSv_NumGlasses());
    Dvar_SetBool(useFastFile, true);
    GlassSv_Init();
    Dvar_SetBool(useFastFile, wasOn);
    useFastFile = saved;
    ASSERT_EQ(2u, GlassSv_NumGlasses());
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(GLASS_PRISTINE, GlassSv_GetState(GlassSv_GetPane(i)));
        EXPECT_EQ(100.0f, GlassSv_GetPane(i)->health);
        EXPECT_EQ(&set->glasses[i], GlassSv_GetPane(i)->pane);
    }
}

} // namespace
