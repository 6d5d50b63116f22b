// The default and item drawers of the entity-information display: a spawn point shows the box a
// player stands in, an item its bounds; other entities draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_dvars.h"
#include "game/g_entinfo.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"

namespace {

class EntInfoTest : public GameTest {
protected:
    void TearDown() override
    {
        // Turns the display off again before the game shuts down, so the setting does not carry
        // over into later tests.
        Dvar_SetFromStringByName("g_entinfo", "0");
        GameTest::TearDown();
    }
    static game_entity_t *Spawn(const char *classname, int handler, float x)
    {
        game_entity_t *ent = G_Spawn();
        // The lookup takes a reference of its own, dropped again once the entity's class name is
        // set.
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        ent->handler = static_cast<uint8_t>(handler);
        Vec3Set(ent->r.currentOrigin, x, 0.0f, 0.0f);
        Vec3Set(ent->r.mins, -8.0f, -8.0f, 0.0f);
        // The same 16 unit cube for each entity, standing on height 0, so a box drawn from these
        // bounds tops out at 16.
        Vec3Set(ent->r.maxs, 8.0f, 8.0f, 16.0f);
        return ent;
    }
    // The lines of one colour's box: their count and highest point.
    static int Lines(float green, float *top)
    {
        // The argument picks the colour through its red part: 1 matches red 0 with full green,
        // which is green, and 0 matches red 1 with full green, which is yellow. With no matching
        // line the top stays -1.
        int n = 0;
        *top = -1.0f;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            if (line.color[0] != 1.0f - green || line.color[1] != 1.0f)
                continue;
            ++n;
            *top = std::max(*top, std::max(line.start[2], line.end[2]));
        }
        return n;
    }
};

TEST_F(EntInfoTest, SpawnPointsAndItemsDrawTheirBoxes)
{
    Spawn("mp_tdm_spawn", ENT_HANDLER_SCRIPT_MODEL, 100.0f);
    Spawn("script_model", ENT_HANDLER_SCRIPT_MODEL, 200.0f);
    Spawn("weapon_test_mp", ENT_HANDLER_ITEM, 300.0f);
    Dvar_SetFromStringByName("g_entinfo", "1");
    TestDebug_ClearLines();
    G_DrawEntityInfo();
    float top = 0.0f;
    EXPECT_EQ(Lines(1.0f, &top), 12) << "one green box around the spawn point";
    // A box has 12 edges. Its top of 70 shows it is not drawn from the entity's own bounds, which
    // end at 16.
    EXPECT_EQ(top, 70.0f);
    EXPECT_EQ(Lines(0.0f, &top), 12) << "one yellow box round the item";
    EXPECT_EQ(top, 16.0f);
    EXPECT_EQ(TestDebug_LineCount(), 24) << "the plain script model draws nothing";
}

} // namespace
