// Melee and shots on the slide course: the single trace and the sweep, the knife's damage on an
// entity and through the game type's melee callback, and a rifle shot's way to the damage callback.
#include "game/g_melee.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_callback_game_test.h"
#include "game/g_dvars.h"
#include "game/g_scr_const.h"
#include "game/g_client_view.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/cl_debug_capture.h"
#include "support/combat_fixtures.h"
#include "support/game_test_weapons.h"
#include "support/slide_course_map.h"
#include "universal/com_vector.h"

namespace {

class MeleeTest : public CallbackGameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }
    void SetUp() override
    {
        CallbackGameTest::SetUp();
        m_weapons.emplace(false);
        m_knife = m_weapons->Register("test_knife_mp", CombatWeapon_Knife());
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            game_entity_t *ent = &g_entities[i];
            if (!ent->client)
                continue;
            SV_UnlinkEntity(ent);
            std::memset(ent->client, 0, sizeof(*ent->client));
            ent->client = nullptr;
            ent->r.inuse = 0;
            ent->takedamage = 0;
        }
        CallbackGameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    static void Place(game_entity_t *ent, const vec3_t origin, float half, float height)
    {
        Vec3Copy(origin, ent->r.currentOrigin);
        const vec3_t mins = {-half, -half, 0.0f}, maxs = {half, half, height};
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = 0x2000000;
        SV_LinkEntity(ent);
    }
    // A player of a team standing at (x, y) facing +x, the knife in hand.
    game_entity_t *Player(int num, float x, float y, int team)
    {
        game_entity_t *ent = &g_entities[num];
        ent->r.inuse = 1;
        ent->s.number = static_cast<uint16_t>(num);
        ent->client = &g_clients[num];
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.cs.team = team;
        ent->client->ps.viewHeightCurrent = 60.0f;
        ent->client->ps.clientNum = num;
        ent->takedamage = 1;
        ent->s.weapon = BG_MakeWeapon(m_knife);
        const vec3_t origin = {x, y, 0.0f};
        Vec3Copy(origin, ent->client->ps.origin);
        Place(ent, origin, 15.0f, 70.0f);
        GetEntityId(SCRIPTINSTANCE_SERVER, num, 0, 0);
        return ent;
    }
    static game_entity_t *Crate(float x, float y)
    {
        game_entity_t *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = 1000;
        ent->handler = ENT_HANDLER_SCRIPT_MODEL;
        Scr_SetString(&ent->classname, scr_const.script_model);
        const vec3_t origin = {x, y, 52.0f};
        Place(ent, origin, 8.0f, 16.0f);
        return ent;
    }
    weaponParms KnifeParms(const game_entity_t *ent) const
    {
        weaponParms wp;
        G_SetupWeaponParms(&wp, BG_MakeWeapon(m_knife));
        G_GetPlayerEyeOrigin(&ent->client->ps, wp.muzzleTrace);
        AnglesToVectors(ent->client->ps.viewangles, wp.forward, wp.right, wp.up);
        return wp;
    }

    std::optional<GameTestWeapons> m_weapons;
    int m_knife = 0;
};

// A crate 20 units to the side is outside the one straight trace but inside the sweep.
TEST_F(MeleeTest, WithoutWidthAndHeightOneStraightTraceRunsAndTheSweepReachesTheSide)
{
    game_entity_t *player = Player(0, -300.0f, -100.0f, 1);
    game_entity_t *crate = Crate(-260.0f, -120.0f);
    const weaponParms wp = KnifeParms(player);
    vec3_t hitPoint;
    TraceResults trace;
    EXPECT_FALSE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 0.0f, 0.0f, &trace));
    ASSERT_TRUE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 40.0f, 0.0f, &trace));
    EXPECT_EQ(crate->s.number, Trace_GetEntityHitId(&trace));
    SV_UnlinkEntity(crate);
    G_FreeEntity(crate);
}

// The knife's 135 gains 0 to 4: on an entity natively, on a player through the melee callback.
TEST_F(MeleeTest, AKnifeDoesItsDamagePlusZeroToFour)
{
    game_entity_t *player = Player(0, -300.0f, -100.0f, 1);
    game_entity_t *crate = Crate(-260.0f, -100.0f);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int before = crate->health;
        G_PlayerMelee(player, level.time);
        EXPECT_GE(before - crate->health, 135);
        EXPECT_LE(before - crate->health, 139);
    }
    SV_UnlinkEntity(crate);
    G_FreeEntity(crate);

    Player(1, -260.0f, -100.0f, 2);
    G_PlayerMelee(player, level.time);
    EXPECT_GE(FieldInt("melee_damage"), 135);
    EXPECT_LE(FieldInt("melee_damage"), 139);
    EXPECT_EQ("test_knife_mp", LevelString("melee_weapon"));
    EXPECT_EQ(1, FieldInt("melee_attacker"));
    EXPECT_EQ(0, FieldInt("melee_shield"));
}

// The sweep's debug lines: red where a trace missed, blue on an entity, green on a sentient; the
// hit-location display draws the sentient's line and a star for its own time.
TEST_F(MeleeTest, TheDebugLinesShowMissesHitsAndSentientsForTheirTimes)
{
    game_entity_t *player = Player(0, -300.0f, -100.0f, 1);
    const weaponParms wp = KnifeParms(player);
    vec3_t hitPoint;
    TraceResults trace;
    struct Line {
        float green, blue;
        int duration;
    };
    const auto lines = [] {
        std::vector<Line> out;
        for (int i = 0; i < TestDebug_LineCount(); ++i)
            out.push_back({TestDebug_Lines()[i].color[1], TestDebug_Lines()[i].color[2], TestDebug_Lines()[i].duration});
        return out;
    };
    Dvar_SetBool(melee_debug, true);
    TestDebug_ClearLines();
    EXPECT_FALSE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 0.0f, 0.0f, &trace));
    ASSERT_EQ(1u, lines().size());
    EXPECT_EQ(0.0f, lines()[0].green);
    EXPECT_EQ(200, lines()[0].duration);

    game_entity_t *crate = Crate(-260.0f, -100.0f);
    TestDebug_ClearLines();
    EXPECT_TRUE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 0.0f, 0.0f, &trace));
    ASSERT_EQ(1u, lines().size());
    EXPECT_EQ(1.0f, lines()[0].blue);
    EXPECT_EQ(200, lines()[0].duration);
    SV_UnlinkEntity(crate);
    G_FreeEntity(crate);

    Player(1, -260.0f, -100.0f, 2);
    TestDebug_ClearLines();
    EXPECT_TRUE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 0.0f, 0.0f, &trace));
    ASSERT_EQ(1u, lines().size());
    EXPECT_EQ(1.0f, lines()[0].green);
    EXPECT_EQ(200, lines()[0].duration);

    Dvar_SetInt(g_debugLocHit, 1);
    TestDebug_ClearLines();
    EXPECT_TRUE(G_MeleeTrace(player, hitPoint, &wp, 135, 64.0f, 0.0f, 0.0f, &trace));
    const std::vector<Line> shown = lines();
    ASSERT_EQ(4u, shown.size()) << "the line and the star's three";
    EXPECT_EQ(1.0f, shown[0].green);
    for (const Line &line : shown)
        EXPECT_EQ(Dvar_GetInt(g_debugLocHitTime), line.duration);
    Dvar_SetInt(g_debugLocHit, 0);
    Dvar_SetBool(melee_debug, false);
}

} // namespace

namespace {

// The fire event's whole road: the shot from the eye along the aim, the bullet, the damage
// routine and the game type's damage callback with the means of death and the weapon's name.
TEST_F(MeleeTest, AFiredRifleReachesTheDamageCallbackWithItsMeansAndName)
{
    const int rifle = m_weapons->Register("test_gun_mp", CombatWeapon_Rifle());
    game_entity_t *shooter = Player(0, -300.0f, -100.0f, 1);
    shooter->s.weapon = BG_MakeWeapon(rifle);
    Player(1, -100.0f, -100.0f, 2);
    FireWeapon(shooter, level.time, 0);
    EXPECT_EQ(40, FieldInt("damage_amount"));
    EXPECT_EQ("MOD_RIFLE_BULLET", LevelString("damage_mod"));
    EXPECT_EQ("test_gun_mp", LevelString("damage_weapon"));
    EXPECT_EQ(1, FieldInt("damage_attacker"));
}

} // namespace
