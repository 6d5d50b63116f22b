// The sample's fast files load into a client process as the client's start-up and map load queue
// them, bring the weapons and the map's world, and unload clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "support/engine_test_env.h"
#include "support/sample_client_zones.h"

namespace {

class SampleClientZonesTest : public EngineTest {};

TEST_F(SampleClientZonesTest, TheStartUpAndMapZonesLoadWithTheirAssetsAndUnload)
{
    for (const char *map : {"mp_room", "mp_yard"}) {
        {
            SampleClientZones zones(map);
            // The UI zones give way to the level's, as at every map load.
            const std::vector<std::string> expected = {"code_pre_gfx_mp", "patch_mp",        "code_post_gfx_mp", "dev_mp",
                                                       "common_mp",       "common_patch_mp", map};
            EXPECT_EQ(expected, zones.ZoneNames()) << map;
            for (const char *weapon : {"defaultweapon_mp", "sample_rifle_mp", "sample_pistol_mp"})
                EXPECT_TRUE(DB_XAssetExists(ASSET_TYPE_WEAPON, weapon)) << weapon;
            EXPECT_TRUE(DB_XAssetExists(ASSET_TYPE_COMWORLD, (std::string("maps/mp/") + map + ".d3dbsp").c_str()));
            // What the client game's start reads by name: the fallback effect, the blood effect,
            // the held-breath shell shock and the default vision set.
            EXPECT_TRUE(DB_XAssetExists(ASSET_TYPE_FX, "misc/missing_fx"));
            EXPECT_TRUE(DB_XAssetExists(ASSET_TYPE_FX, "system_elements/fx_blood_drops_decal_emit"));
            for (const char *file : {"shock/hold_breath_mp.shock", "vision/default.vision"})
                EXPECT_TRUE(DB_XAssetExists(ASSET_TYPE_RAWFILE, file)) << file;
        }
        EXPECT_EQ(0, g_zoneCount) << map;
        EXPECT_FALSE(DB_XAssetExists(ASSET_TYPE_WEAPON, "sample_rifle_mp")) << map;
    }
}

} // namespace
