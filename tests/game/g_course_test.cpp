// The course map through the real game start: its spawn points and trigger spawn, a player is
// placed by the spawn system, fires through a wall and walks into the trigger.
#include <cstring>

#include <gtest/gtest.h>

#include "bgame/bg_penetration.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/bullet.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/slide_course_map.h"
#include "support/weapon_data_writers.h"

namespace {

// Counts the trigger notifies of one object. The members are static because the listener gets no
// context pointer, so the object id and the count must be set before it is registered.
struct CourseNotifies {
    static inline unsigned int trigger;
    static inline int count;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (objectId == trigger && stringValue == scr_const.trigger)
            ++count;
    }
};

// Starts the game on the slide course with its own penetration table, and undoes by hand what the
// test does to entity 0 and to the global tables.
class CourseTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }

    void TearDown() override
    {
        // The listener goes first, then the player leaves the spawn system and the world, all
        // while the game is still up. The penetration tables are cleared after the base tear-down
        // so that this test's values do not carry over.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        game_entity_t *player = &g_entities[0];
        SpawnSystem_EntityFreed(player);
        SV_UnlinkEntity(player);
        player->r.inuse = 0;
        GameTest::TearDown();
        BG_ClearPenetrationTables();
    }
    // The table is read from the game's folder in place of the sample one.
    void BeforeGameStart() override
    {
        GameFiles().Write("main_shared/info/bullet_penetration_mp", PenetrationTable_Text({{"small_wood", "20"}}));
        // Clearing before loading makes the values come from the file just written, not from
        // tables loaded earlier.
        BG_ClearPenetrationTables();
        BG_LoadPenetrationTables();
    }

    std::vector<game_entity_t *> EntitiesOfClass(const char *name)
    {
        std::vector<game_entity_t *> found;
        const unsigned int wanted = SL_FindString(name);
        for (int i = 0; i < level.num_entities; ++i) {
            // An id of 0 means the name is not in the string table. Without the test on it,
            // entities that have no classname would match.
            if (g_entities[i].r.inuse && wanted && g_entities[i].classname == wanted)
                found.push_back(&g_entities[i]);
        }
        return found;
    }
};

TEST_F(CourseTest, PlayerSpawnsFiresThroughTheWallAndEntersTheTrigger)
{
    const std::vector<game_entity_t *> spawns = EntitiesOfClass("mp_tdm_spawn");
    const std::vector<game_entity_t *> triggers = EntitiesOfClass("trigger_radius");
    ASSERT_EQ(spawns.size(), 2u);
    ASSERT_EQ(triggers.size(), 1u);
    for (game_entity_t *spawn : spawns)
        ASSERT_TRUE(SpawnSystem_AddSpawnPoint(1, spawn));
    // Points are added first, then sorted, then chosen from. The index that comes back refers to
    // the sorted list and has to be turned into an entity number before it can be compared with a
    // spawn entity.
    SpawnSystem_SortSpawnPoints();
    // An enemy's influencer near the first point sends the player to the other one.
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, spawns[0]->r.currentOrigin, 64.0f, -100.0f, 0, 0,
                                    ENTITYNUM_NONE, 0, "enemy");
    const int index = SpawnSystem_GetBestSpawnPoint(nullptr, 1, 1, 1 << 2, true);
    const game_entity_t *chosen = &g_entities[SpawnSystem_GetSortedPointEntNum(1, index)];
    EXPECT_EQ(chosen, spawns[1]);

    game_entity_t *player = &g_entities[0];
    player->r.inuse = 1;
    player->s.number = 0;
    player->s.eType = ET_PLAYER;
    player->client->sess.connected = CON_CONNECTED;
    player->client->sess.cs.team = 1;
    Vec3Copy(chosen->r.currentOrigin, player->r.currentOrigin);
    const vec3_t mins = {-15, -15, 0}, maxs = {15, 15, 70};
    Vec3Copy(mins, player->r.mins);
    Vec3Copy(maxs, player->r.maxs);
    player->r.contents = 0x2000000;
    SV_LinkEntity(player);

    // A shot down the thin wall's lane reaches the target behind the wood at half damage.
    game_entity_t *target = G_Spawn();
    target->takedamage = 1;
    target->health = 100;
    const vec3_t targetOrigin = {kCourseWoodWallX + 60.0f, kCourseThinWallLaneY, 0.0f};
    Vec3Copy(targetOrigin, target->r.currentOrigin);
    Vec3Copy(mins, target->r.mins);
    Vec3Copy(maxs, target->r.maxs);
    target->r.contents = 0x2000000;
    SV_LinkEntity(target);
    WeaponDef def{};
    // With both damage values at 100, distance cannot lower the hit, so any loss on the way to the
    // target comes from the wall.
    def.damage = def.minDamage = 100;
    def.penetrateType = PENETRATE_TYPE_SMALL;
    weaponParms wp{};
    wp.weapDef = &def;
    // The shot runs along x at height 40, inside the target's box of 0 to 70, and keeps to the
    // same y lane as the target. The axes below match it: forward is +x, right is -y and up is +z.
    const vec3_t muzzle = {-200.0f, kCourseThinWallLaneY, 40.0f};
    Vec3Copy(muzzle, wp.muzzleTrace);
    wp.forward[0] = 1.0f;
    wp.right[1] = -1.0f;
    wp.up[2] = 1.0f;
    Bullet_Fire(player, 0.0f, &wp, player, level.time);
    // 100 health less about half of the 100 damage, with 3 points of slack.
    EXPECT_NEAR(target->health, 50, 3);

    // Walking into the trigger queues its touch; the frame's trigger pass notifies "trigger".
    game_entity_t *trigger = triggers[0];
    CourseNotifies::trigger = GetEntityId(SCRIPTINSTANCE_SERVER, trigger->s.number, 0, 0);
    CourseNotifies::count = 0;
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, CourseNotifies::Listen);
    // Checks that the trigger's handler has a touch function before it is called directly, which
    // replaces moving the player into the volume.
    ASSERT_TRUE(entityHandlers[trigger->handler].touch);
    entityHandlers[trigger->handler].touch(trigger, player, 1);
    G_ProcessTriggerList();
    EXPECT_EQ(CourseNotifies::count, 1);
}

} // namespace
