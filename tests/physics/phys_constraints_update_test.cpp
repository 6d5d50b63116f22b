#include <gtest/gtest.h>

#include "database/db_test_support.h"
#include "physics/phys_assets.h"
#include "physics/phys_info_files.h"
#include "support/engine_env.h"

namespace {

class PhysConstraintsUpdateTest : public DatabaseTest {};

} // namespace

// The developer link parses over the loaded asset, so its types add up: a set that cannot take
// another constraint is refused with a printed line instead of dropping the level.
TEST_F(PhysConstraintsUpdateTest, AnOverflowingUpdateIsRefusedAndTheLevelGoesOn)
{
    SetZone(2, "code_post_gfx_mp", 0x8);
    g_zoneIndex = 2;
    static PhysConstraints loaded;
    loaded = {};
    loaded.name = "live";
    // The registry keeps its own copy of the record.
    PhysConstraints &live = *Add(ASSET_TYPE_PHYSCONSTRAINTS, &loaded).physConstraints;
    g_zoneIndex = 1;
    const char *fourActuators = "\\c1_type\\actuator\\c2_type\\actuator\\c3_type\\actuator\\c4_type\\actuator\\c1_power\\3";
    PhysConstraints_UpdateFromString("live", fourActuators);
    ASSERT_EQ(live.count, 8u);
    EXPECT_EQ(live.data[0].power, 3.0f);
    EXPECT_EQ(live.data[4].type, 1);

    EnginePrintCapture prints;
    EXPECT_FALSE(EngineEnv_Raises([&] { PhysConstraints_UpdateFromString("live", fourActuators); }));
    EXPECT_TRUE(prints.Saw("Cosntraints array overflow\n")) << prints.Text();
    EXPECT_EQ(live.count, 16u);
}
