// Bullet impacts: the impact table cell and sound chosen by impact kind, surface and flags; what
// a hit plays (effect with its axis, marked entity and bone, sounds) and the event values that
// must be refused before they index a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_riotshield_fx.h"
#include "client/client.h"
#include "cgame/cg_bullet_impacts.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_world_fixture.h"
#include "support/efx_fixtures.h"
#include "support/xmodel_in_memory.h"
#include "sound/snd_banks.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

// Feeds hits to the impact code with weapons that differ only in impactType, and checks what
// CgImpactRecorder caught. The early tests ask the choosers for a table cell and sound directly;
// the later ones send whole hits through CG_BulletImpact and the bullet hit events.
// CgImpactTableFixture names each effect after its cell, so "r4c5" shows that row 4, column 5 was
// read. Hits name entities by number, so a test sets up the shooter and the target with Entity()
// before the first hit. Entities, settings and client info that a test bends for its own case are
// put back before it ends.
constexpr int kShooter = 3;
// The entity number a hit on the world carries; the number after it, 1023, means no entity.
constexpr int kWorld = 1022;

// The harness is a member, so it stands before SetUp asks for the client globals and is still
// there when TearDown clears the event state.
class CgBulletImpactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->predictedPlayerState.clientNum = 0;
        cgameGlob->predictedPlayerState.waterLevel = 0;
        cgameGlob->time = 5000;
        // Client numbers run from 0 to 17. The corpses at 18 and 19, and the 18 tried in the view
        // test, lie just past them.
        EngineEnv_SetInt("com_maxclients", 18);
    }
    void TearDown() override { CG_ClearEventState(0); }
    // Sets the flags outright instead of adding to them, so a number used again starts clean. With
    // valid false the entity keeps its state but counts as absent from the snapshot.
    static centity_t *Entity(int number, int eType, bool valid = true)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->flags = valid ? static_cast<uint32_t>(CENT_FLAG_NEXT_VALID) : 0u;
        return cent;
    }
    // The effect a flesh hit shows without mature content, following the bone it is played on.
    void WriteBoltedBloodlessEffect()
    {
        // Has to be written before the hit that plays it. "runRelToEffect" is what makes the
        // effect need a bone, so the entity hit must also have a model.
        harness.WriteFile("main_shared/fx/impacts/fx_flesh_hit_noblood.efx",
                          EfxOneSegment(EfxDrawnSegment("noblood", "light", "").Field("flags", "runRelToEffect")));
    }
    // Everything but the impact type stays zero, so a difference between two cases can only come
    // from that type.
    static WeaponDef Kind(int impactType)
    {
        WeaponDef def{};
        def.impactType = impactType;
        return def;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgBulletImpactsTest, KindSurfaceAndFlagsChooseTheCellAndTheSound)
{
    struct Case {
        int impactType;
        int surface;
        int flags;
        int row;
        int column;
        const char *sound;
    };
    // Surface 7, flesh, has columns of its own from 32: flag 1 adds two and flag 2 adds one, so
    // flags 3 give 32 + 2 + 1 = 35, with the sound unchanged. Other surfaces are their own column.
    // Flag 4 picks the exit row and sound, taking type 2 from row 3 to row 4. Flag 8 brings the
    // larger types down to small sounds: type 2 lands on row 2, and type 3 with flags 8 + 4 = 12
    // on row 1.
    const Case cases[] = {
        {1, 7, 1, 0, 34, "prj_bullet_impact_small_flesh"},
        {1, 7, 3, 0, 35, "prj_bullet_impact_small_flesh"},
        {1, 7, 2, 0, 33, "prj_bullet_impact_small_flesh"},
        {2, 5, 4, 4, 5, "prj_bullet_impact_large_exit_concrete"},
        {2, 5, 0, 3, 5, "prj_bullet_impact_large_concrete"},
        {2, 5, 8, 2, 5, "prj_bullet_impact_small_concrete"},
        {3, 5, 12, 1, 5, "prj_bullet_impact_small_exit_concrete"},
        {5, 5, 4, 6, 5, "prj_bulletspray_impact_small_exit_concrete"},
        {5, 5, 0, 5, 5, "prj_bulletspray_small_concrete"},
        {12, 5, 0, 16, 5, "wpn_mortar_shell_concrete"},
        {14, 20, 4, 19, 20, "prj_bolt_impact_exit_water"},
        // No bank holds a vehicle sound here: the surface's stays.
        {2, 5, 16, 3, 5, "prj_bullet_impact_large_concrete"},
        {2, 5, 32, 3, 5, "prj_bullet_impact_large_concrete"},
        {0, 5, 0, -1, 5, nullptr},
    };
    for (const Case &c : cases) {
        CgTestWeapon weapon(Kind(c.impactType));
        const CgImpactChoice choice = CG_ChooseImpact(weapon.weapon(), c.surface, c.flags);
        const std::string what = std::to_string(c.impactType) + "/" + std::to_string(c.surface) + "/" +
                                 std::to_string(c.flags);
        EXPECT_EQ(c.row, choice.row) << what;
        // A row of -1 means no impact at all, so the column beside it carries no meaning and is
        // not compared.
        if (c.row >= 0) {
            EXPECT_EQ(c.column, choice.column) << what;
        }
        // A null sound becomes "-" on both sides, because a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(std::string(c.sound ? c.sound : "-"), std::string(choice.sound ? choice.sound : "-")) << what;
    }
    CgTestWeapon small(Kind(1));
    // Surfaces run from 0 to 31, so 32 is the first one past the end.
    for (int surface : {-1, 32, 255})
        EXPECT_EQ(-1, CG_ChooseImpact(small.weapon(), surface, 0).row) << surface;
}

// A vehicle hit takes the impact type's armour or locomotion sound where a bank holds it, else
// keeps the surface's.
TEST_F(CgBulletImpactsTest, AVehicleHitTakesItsVehicleSoundOnlyWhereABankHoldsIt)
{
    CgImpactRecorder recorder;
    // Only the armour sound for large bullets is made known. The locomotion case below therefore
    // finds none in a bank and falls back to concrete.
    recorder.AddAliases({"prj_impact_veh_armor_bullet_large"});
    CgTestWeapon weapon(Kind(2));
    struct Case {
        int flags;
        const char *sound;
    };
    const Case cases[] = {
        {CG_IMPACT_FLAG_VEHICLE_ARMOR, "prj_impact_veh_armor_bullet_large"},
        {CG_IMPACT_FLAG_VEHICLE_LOCOMOTION, "prj_bullet_impact_large_concrete"},
        {0, "prj_bullet_impact_large_concrete"},
    };
    for (const Case &c : cases) {
        const FxEffectDef *fx = nullptr;
        const char *sound = nullptr;
        // No impact table is set up in this test, so only the sound is compared.
        CG_GetImpactEffectAndSound(weapon.weapon(), 5, c.flags, &fx, &sound);
        EXPECT_STREQ(c.sound, sound) << c.flags;
    }
}

// A dynamic entity's impact names only the bullet impact type (1 to 5) of the attacker's weapon:
// it picks that table's cell and surface sound; other types and surfaces out of range give none.
TEST_F(CgBulletImpactsTest, ADynamicEntitysImpactTypeChoosesItsBulletCellAndSound)
{
    CgImpactTableFixture table;
    struct Case {
        int impactType;
        int surface;
        const char *effect;
        const char *sound;
    };
    // Rows do not follow the order of the types: 1 to 5 start at rows 0, 3, 7, 9 and 5. Surface 7
    // gives the plain flesh column, 32. Type 6 is refused here although CG_ChooseImpact accepts
    // larger ones such as 12.
    const Case cases[] = {
        {1, 5, "r0c5", "prj_bullet_impact_small_concrete"},
        {2, 7, "r3c32", "prj_bullet_impact_large_flesh"},
        {3, 5, "r7c5", "prj_bullet_impact_ap_concrete"},
        {4, 5, "r9c5", "prj_bullet_impact_xtreme_concrete"},
        {5, 20, "r5c20", "prj_bulletspray_small_water"},
        {0, 5, nullptr, nullptr},
        {6, 5, nullptr, nullptr},
        {1, 32, nullptr, nullptr},
        {1, -1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // Both outputs start as values that are neither null nor zero, so a refused case passes
        // only if the call itself clears them.
        const FxEffectDef *effect = reinterpret_cast<const FxEffectDef *>(1);
        unsigned int soundId = 1;
        CG_GetWeaponImpactEffects(c.impactType, c.surface, &effect, &soundId);
        const std::string what = std::to_string(c.impactType) + "/" + std::to_string(c.surface);
        EXPECT_EQ(std::string(c.effect ? c.effect : "-"), std::string(effect ? effect->name : "-")) << what;
        EXPECT_EQ(c.sound ? SND_GetAliasId(c.sound) : 0u, soundId) << what;
    }
}

// The bullet flies along +x while the normal points up, so the test can tell which of the two the
// effect is turned to.
TEST_F(CgBulletImpactsTest, AnExitOnConcretePlaysItsCellOnTheNormalAndItsSoundOnTheWorld)
{
    CgImpactTableFixture table;
    CgImpactRecorder recorder;
    CgTestWeapon large(Kind(2));
    Entity(kShooter, ET_PLAYER);
    Entity(kWorld, ET_GENERAL);
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t position = {100.0f, 0.0f, 0.0f};
    const vec3_t normal = {0.0f, 0.0f, 1.0f};
    CG_BulletImpact(start, position, 0, kShooter, kWorld, large.weapon(), normal, 5, CG_IMPACT_FLAG_EXIT, 0, 254);
    ASSERT_EQ(recorder.Effects().size(), 1u);
    const CgImpactRecorder::Entry fx = recorder.Effects()[0];
    // Type 2 enters on row 3 and leaves on row 4; concrete is column 5.
    EXPECT_EQ(fx.name, "r4c5");
    EXPECT_EQ(fx.position[0], 100.0f);
    EXPECT_NEAR(fx.axis[0][2], 1.0f, 1e-6f);
    // Only the first axis is fixed by the normal. The second may point anywhere in the surface as
    // long as it has unit length, so no exact direction is expected.
    EXPECT_NEAR(Vec3Dot(fx.axis[1], fx.axis[0]), 0.0f, 1e-5f) << "right lies in the surface";
    EXPECT_NEAR(Vec3Length(fx.axis[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(Vec3Dot(fx.axis[2], fx.axis[1]), 0.0f, 1e-5f);
    EXPECT_EQ(fx.markEntity, kWorld);
    // The bone passed in was 254, yet the effect must come out with -1.
    EXPECT_EQ(fx.bone, -1);
    ASSERT_EQ(recorder.Sounds(), std::vector<std::string>{"prj_bullet_impact_large_exit_concrete"});
    EXPECT_EQ(recorder.SoundEntries().front().entity, kWorld) << "the sound plays on the world";
}

TEST_F(CgBulletImpactsTest, FleshWithoutMatureContentShowsTheBloodlessEffectOnTheBone)
{
    CgImpactTableFixture table;
    CgImpactRecorder recorder;
    CgTestWeapon small(Kind(1));
    // The bloodless effect follows the bone it is played on: the hit player's model has it.
    WriteBoltedBloodlessEffect();
    CgWorldFixture world;
    // Thirteen bones, numbered 0 to 12, so the bone named by the hit is the last one the model
    // has.
    InMemoryModel body(13);
    Entity(kShooter, ET_PLAYER);
    Entity(7, ET_PLAYER);
    // Without a model on the hit entity there would be no bone for the effect to follow.
    world.GiveModel(7, body.Get());
    // Registered (when missing) with its own default first, so the client game's registration agrees.
    EngineEnv_SetBool("cg_allow_mature", true);
    EngineEnv_SetBool("cg_allow_mature", false);
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t position = {50.0f, 0.0f, 40.0f};
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    CG_BulletImpact(start, position, 0, kShooter, 7, small.weapon(), normal, 7, CG_IMPACT_FLAG_HEAD, 0, 12);
    // Turned on again before the ASSERT, which could end the test early and leave the setting off.
    EngineEnv_SetBool("cg_allow_mature", true);
    ASSERT_EQ(recorder.Effects().size(), 1u);
    // The name comes from the written file and not from a table cell, so the flesh cell was
    // replaced. The sound below is the usual flesh sound.
    EXPECT_EQ(recorder.Effects()[0].name, "impacts/fx_flesh_hit_noblood");
    EXPECT_EQ(recorder.Effects()[0].entity, 7);
    EXPECT_EQ(recorder.Effects()[0].bone, 12);
    EXPECT_EQ(recorder.Sounds(), std::vector<std::string>{"prj_bullet_impact_small_flesh"});
}

// A flesh hit on a player who is gone moves to the corpse he just left, one that came in with the
// current snapshot or later; an older corpse of his keeps its marks to itself.
TEST_F(CgBulletImpactsTest, AHitOnAGonePlayerMovesToHisFreshCorpseOnly)
{
    CgImpactTableFixture table;
    CgImpactRecorder recorder;
    CgTestWeapon small(Kind(1));
    WriteBoltedBloodlessEffect();
    CgWorldFixture world;
    InMemoryModel body(13);
    EngineEnv_SetBool("cg_allow_mature", true);
    EngineEnv_SetBool("cg_allow_mature", false);
    Entity(kShooter, ET_PLAYER);
    // Still a player by type but not valid in the snapshot, which is what makes him gone.
    centity_t *gone = Entity(7, ET_PLAYER, false);
    gone->nextState.clientNum = 7;
    // The line between fresh and old: a corpse counts when its createTime is 4950 or later.
    cgameGlob->snap->serverTime = 4950;
    struct Corpse {
        int number;
        int createTime;
    };
    // The old corpse has the lower number, so a search that stopped at the first corpse of this
    // client would choose wrongly.
    const Corpse corpses[] = {{18, 1000}, {19, 4950}};
    for (const Corpse &c : corpses) {
        centity_t *corpse = Entity(c.number, ET_PLAYER_CORPSE);
        // The client number, not the entity number, ties a corpse to the player.
        corpse->nextState.clientNum = 7;
        corpse->createTime = c.createTime;
        // Both corpses get the model, so a hit sent to the wrong one could show its effect there
        // too.
        world.GiveModel(c.number, body.Get());
    }
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t position = {50.0f, 0.0f, 40.0f};
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    CG_BulletImpact(start, position, 0, kShooter, 7, small.weapon(), normal, 7, 0, 0, 12);
    ASSERT_EQ(1u, recorder.Effects().size());
    EXPECT_EQ(19, recorder.Effects()[0].entity) << "the corpse of this snapshot, not the older one";
    EXPECT_EQ(19, CG_RedirectImpactToCorpse(0, 7));
    // Now 4000 is below 4950 and neither corpse is fresh, so the number comes back unchanged.
    CG_GetEntity(0, 19)->createTime = 4000;
    EXPECT_EQ(7, CG_RedirectImpactToCorpse(0, 7)) << "no fresh corpse: the player himself";
    for (const Corpse &c : corpses)
        *CG_GetEntity(0, c.number) = centity_t{};
    *gone = centity_t{};
    EngineEnv_SetBool("cg_allow_mature", true);
}

TEST_F(CgBulletImpactsTest, EventValuesOutOfRangeGiveNoEffectAndNoSound)
{
    CgImpactTableFixture table;
    CgImpactRecorder recorder;
    CgTestWeapon small(Kind(1));
    Entity(kShooter, ET_PLAYER);
    Entity(kWorld, ET_GENERAL);
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float position[3] = {10.0f, 0.0f, 0.0f};
    const float dir[3] = {0.0f, 0.0f, 1.0f};
    struct Case {
        int surface;
        int bone;
        int shooter;
        int hit;
    };
    // Each row has one bad value among good ones: surfaces outside 0 to 31, bones outside 0 to
    // 255, a shooter and a hit entity that are no entity numbers. A refusal can then be put down
    // to that value alone.
    const Case cases[] = {
        {32, 0, kShooter, kWorld}, {-1, 0, kShooter, kWorld}, {200, 0, kShooter, kWorld},
        {5, 256, kShooter, kWorld}, {5, -1, kShooter, kWorld}, {5, 0, 5000, kWorld}, {5, 0, kShooter, -7},
    };
    for (const Case &c : cases) {
        CG_BulletHitEvent(0, c.shooter, c.hit, small.weapon(), start, position, dir, c.surface, EV_BULLET_HIT, 0,
                          c.bone);
        CG_BulletHitEvent(0, c.shooter, c.hit, small.weapon(), start, position, dir, c.surface, EV_BULLET_HIT_SHIELD,
                          0, c.bone);
        CG_BulletImpact(start, position, 0, c.shooter, c.hit, small.weapon(), dir, c.surface, 0, 0, c.bone);
        // A client hit names no bone, and its hit entity is only passed on.
        if (c.bone == 0 && c.hit == kWorld)
            CG_BulletHitClientEvent(0, position, c.shooter, c.hit, small.weapon(), start, c.surface,
                                    EV_BULLET_HIT_CLIENT_SMALL);
        // Entries() is checked rather than Effects(), so a stray sound fails the case as well.
        EXPECT_TRUE(recorder.Entries().empty()) << c.surface << " " << c.bone << " " << c.shooter << " " << c.hit;
    }
    // Capturing starts after the loop, so the count covers only the unknown event below.
    EnginePrintCapture prints;
    // All arguments are in range and only the event number is wrong: EV_BULLET_HIT, 62, is not one
    // of the client hit events.
    CG_BulletHitClientEvent(0, position, kShooter, kWorld, small.weapon(), start, 7, EV_BULLET_HIT);
    EXPECT_TRUE(recorder.Entries().empty());
    EXPECT_EQ(prints.Count("CG_BulletHitClientEvent: Unknown event [62]"), 1);
    // The same arguments with proper events do play, which shows that the silence above came from
    // the refusals and not from the setup. For flesh this path says "player" where CG_BulletImpact
    // says "flesh".
    CG_BulletHitClientEvent(0, position, kShooter, kWorld, small.weapon(), start, 7, EV_BULLET_HIT_CLIENT_SMALL);
    CG_BulletHitClientEvent(0, position, kShooter, kWorld, small.weapon(), start, 5, EV_BULLET_HIT_CLIENT_LARGE);
    EXPECT_EQ(recorder.Sounds(),
              (std::vector<std::string>{"prj_bullet_impact_small_player", "prj_bullet_impact_large_concrete"}));
}

TEST_F(CgBulletImpactsTest, UnderWaterOnlyADownwardBulletSplashesAsAnExit)
{
    CgImpactTableFixture table;
    CgImpactRecorder recorder;
    CgTestWeapon small(Kind(1));
    Entity(kShooter, ET_PLAYER);
    Entity(kWorld, ET_GENERAL);
    // Puts the viewer under water, the condition for the special handling of hits on surface 20,
    // water.
    cgameGlob->predictedPlayerState.waterLevel = 6;
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float below[3] = {0.0f, 0.0f, -50.0f};
    const float above[3] = {0.0f, 0.0f, 50.0f};
    // From z = -50 to z = 0 the bullet is rising, so it plays nothing.
    CG_BulletHitEvent(0, kShooter, kWorld, small.weapon(), below, position, up, 20, EV_BULLET_HIT, 0, 0);
    EXPECT_TRUE(recorder.Entries().empty()) << "an upward bullet";
    // From z = 50 to z = 0 the direction is (0, 0, -1). It replaces the upward normal passed in,
    // and the cell is row 1, the small exit row, though the event is a plain hit.
    CG_BulletHitEvent(0, kShooter, kWorld, small.weapon(), above, position, up, 20, EV_BULLET_HIT, 0, 0);
    ASSERT_EQ(recorder.Effects().size(), 1u);
    EXPECT_EQ(recorder.Effects()[0].name, "r1c20");
    EXPECT_NEAR(recorder.Effects()[0].axis[0][2], -1.0f, 1e-6f) << "the bullet's direction is the normal";
    EXPECT_EQ(recorder.Sounds(), std::vector<std::string>{"prj_bullet_impact_small_exit_water"});
}

TEST_F(CgBulletImpactsTest, AHitOnAShieldMoverMarksItUnlessTheMarkIsRefused)
{
    CgImpactTableFixture table;
    CgTestWeapon small(Kind(1));
    Entity(kShooter, ET_PLAYER);
    // Only a valid script mover with flag bit 0 takes shield marks (a second, duplicate mark is
    // refused and marks no entity); the same bit on another kind of entity, a mover without it
    // or a mover not in the snapshot is marked like any entity.
    const struct {
        int eType;
        uint8_t moverFlags;
        bool valid;
        // The entity expected to be marked by the second, identical hit: 60 when it is marked as
        // usual, 1023 when the mark is refused.
        int secondMark;
    } cases[] = {
        {ET_SCRIPTMOVER, 1, true, 1023},
        {ET_SCRIPTMOVER, 0, true, 60},
        {ET_GENERAL, 1, true, 60},
        {ET_SCRIPTMOVER, 1, false, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "eType " << c.eType << " flags " << int(c.moverFlags) << " valid " << c.valid);
        // Made anew for each case, so the two effects counted below belong to this case alone.
        CgImpactRecorder recorder;
        centity_t *target = Entity(60, c.eType, c.valid);
        // Set for the ET_GENERAL case too, so the bit alone must not be enough to make an entity a
        // shield mover.
        target->nextState.lerp.u.scriptMover.flags = c.moverFlags;
        // At the origin and unrotated, the mover's own space is the world's, so the hit point has
        // the same coordinates in both.
        Vec3Clear(target->pose.origin);
        Vec3Clear(target->pose.angles);
        // A mark left from an earlier case at the same spot would make the first hit the
        // duplicate.
        CG_ClearShieldImpactMarks(0, 60);
        EXPECT_EQ(CG_IsBulletDamageScriptMover(0, target), c.secondMark == 1023);
        const vec3_t start = {100.0f, 0.0f, 20.0f};
        const vec3_t position = {1.0f, 5.0f, 20.0f};
        const vec3_t normal = {1.0f, 0.0f, 0.0f};
        // Two equal hits: the first leaves the mark, the second meets it. Surface 31 is the
        // highest valid one and gives column 31.
        CG_BulletImpact(start, position, 0, kShooter, 60, small.weapon(), normal, 31, 0, 0, 254);
        CG_BulletImpact(start, position, 0, kShooter, 60, small.weapon(), normal, 31, 0, 0, 254);
        CG_ClearShieldImpactMarks(0, 60);
        target->nextState.lerp.u.scriptMover.flags = 0;
        const auto effects = recorder.Effects();
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0].name, "r0c31");
        EXPECT_EQ(effects[0].markEntity, 60);
        // A refused mark does not silence the hit: the second effect is still played and only
        // loses the entity it would mark.
        EXPECT_EQ(effects[1].markEntity, c.secondMark);
    }
}

TEST_F(CgBulletImpactsTest, AnEntityLooksAlongTheViewersOwnViewElseItsStoredAngles)
{
    const int followed = 4;
    // The three possible sources point in different directions, so forward tells which was used:
    // predicted yaw 90 is +y, stored yaw 180 is -x, and no angles at all is +x.
    cgameGlob->predictedPlayerState.viewangles[1] = 90.0f;
    cg_client_info_t &ci = cgameGlob->clientinfo[followed];
    // The whole record is kept and put back at the end, since the test changes both its angles and
    // its validity.
    const cg_client_info_t saved = ci;
    ci.infoValid = 1;
    Vec3Set(ci.playerAngles, 0.0f, 180.0f, 0.0f);
    vec3_t forward;
    vec3_t right;
    vec3_t up;

    // Not followed by the local client: the angles the entity pass stored.
    cgameGlob->nextSnap->ps.otherFlags = 0;
    // The snapshot already names client 4, but with these flags at 0 that is not enough to count
    // as following him.
    cgameGlob->nextSnap->ps.clientNum = followed;
    CG_GetEntityViewDirection(0, followed, forward, right, up);
    EXPECT_NEAR(-1.0f, forward[0], 1e-6f);

    // Followed by an active local client: its predicted view; one not yet in the game follows nobody.
    cgameGlob->nextSnap->ps.otherFlags = 2;
    LocalClientState *state = CL_GetLocalClientState(0);
    const int32_t savedState = state->connectionState;
    // The flags now say followed, yet the client is still loading, so the stored -x is expected
    // again.
    state->connectionState = CA_LOADING;
    CG_GetEntityViewDirection(0, followed, forward, right, up);
    EXPECT_NEAR(-1.0f, forward[0], 1e-6f);
    state->connectionState = CA_ACTIVE;
    CG_GetEntityViewDirection(0, followed, forward, right, up);
    // Put back before the checks, so the rest of the test runs with the connection state it found.
    state->connectionState = savedState;
    EXPECT_NEAR(1.0f, forward[1], 1e-6f);
    EXPECT_NEAR(1.0f, up[2], 1e-6f);

    // A number outside the clients, or a client without info, looks straight along +x.
    cgameGlob->nextSnap->ps.otherFlags = 0;
    // One below the clients, the first number past the 18 of them, and one far beyond.
    for (const int entnum : {-1, 18, 700}) {
        CG_GetEntityViewDirection(0, entnum, forward, right, up);
        EXPECT_EQ(1.0f, forward[0]) << entnum;
    }
    // The angles are still stored, but without valid info they must not be used.
    ci.infoValid = 0;
    CG_GetEntityViewDirection(0, followed, forward, right, up);
    EXPECT_EQ(1.0f, forward[0]);
    ci = saved;
    cgameGlob->nextSnap->ps.clientNum = 0;
    cgameGlob->predictedPlayerState.viewangles[1] = 0.0f;
}

} // namespace
