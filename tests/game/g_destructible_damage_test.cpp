#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "game/g_destructible_damage.h"
#include "game/g_destructible_test_support.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "physics/phys_nitrous_vehicle.h"
#include "vehicle/vehicle_record.h"
#include "sound/snd_banks.h"
#include "support/engine_env.h"

namespace {

// Three pieces of full health 100 on the test model: the base piece on "tag_origin", pieces 1
// and 2 on "tag_upper", each with stages ending at 1.0, 0.5 and 0.
class DestructibleDamageTest : public DestructibleEntityTest {
protected:
    void SetUp() override
    {
        DestructibleEntityTest::SetUp();
        UseThreeStagedPieces();
    }
    game_entity_t *Spawn()
    {
        game_entity_t *ent = SpawnCrate();
        EXPECT_NE(ent->destructible, nullptr);
        return ent;
    }
    int Health(const game_entity_t *ent, int piece) const { return ent->destructible->pieceArray[piece].health; }
    static void FreeEvents()
    {
        for (int i = 0; i < level.num_entities; ++i) {
            game_entity_t *e = &g_entities[i];
            if (e->r.inuse && e->s.eType >= ET_EVENTS)
                G_FreeEntity(e);
        }
    }

    const vec3_t m_point = {0.0f, 0.0f, 8.0f};
    const vec3_t m_dir = {1.0f, 0.0f, 0.0f};
    const Weapon m_noWeapon = {};
};

} // namespace

TEST_F(DestructibleDamageTest, ExplosiveOnlyStageStopsBulletsAndBreaksToSplash)
{
    m_pieces[1].stages[1].flags = DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY;
    game_entity_t *ent = Spawn();
    // Enough to skip to stage 2: the fall stops in stage 1, one above its threshold.
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 60, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon), 0);
    EXPECT_EQ(Health(ent, 1), 51);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->s.un1, MOD_RIFLE_BULLET);
    EXPECT_EQ(event->s.lerp.u.anonymous.data[0], 1 << 3);
    EXPECT_EQ(event->s.lerp.pos.trBase[2], 8.0f);
    EXPECT_EQ(event->s.lerp.pos.trDelta[0], 1.0f);
    FreeEvents();
    // Bullets on that stage change nothing and send nothing.
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 60, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon), 0);
    EXPECT_EQ(Health(ent, 1), 51);
    EXPECT_EQ(LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT), nullptr);
    // A grenade's splash breaks it: destroyed, its bone hidden on the rebuilt model.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 60, MOD_GRENADE_SPLASH, 0, m_upper, m_noWeapon);
    EXPECT_EQ(Health(ent, 1), -1);
    event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->s.lerp.u.anonymous.data[0], 5 << 3);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, HitShareMeleeAttachedModelsAndBurning)
{
    m_pieces[1].entityDamageTransfer = 0.5f;
    m_pieces[1].bulletDamageScale = 2.0f;
    game_entity_t *ent = Spawn();
    // Scaled by the piece's bullet factor; the entity takes its transfer share of that.
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 10, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon), 10);
    EXPECT_EQ(Health(ent, 1), 80);
    // Melee on a stage without meleeDamage: nothing, and no share for the entity.
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 10, MOD_MELEE, 0, m_upper, m_noWeapon), 0);
    EXPECT_EQ(Health(ent, 1), 80);
    // A hit on an attached model is no piece's.
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 10, MOD_RIFLE_BULLET, 1, m_upper, m_noWeapon), 0);
    EXPECT_EQ(Health(ent, 1), 80);
    // Burning eats 1 to 10 from every piece; the entity takes the whole 10.
    const int before[3] = {Health(ent, 0), Health(ent, 1), Health(ent, 2)};
    level.time = 40000;
    EXPECT_EQ(Destructible_Damage(ent, nullptr, m_dir, m_point, 10, MOD_BURNED, 0, m_upper, m_noWeapon), 10);
    for (int p = 0; p < 3; ++p) {
        EXPECT_GE(before[p] - Health(ent, p), 1) << p;
        EXPECT_LE(before[p] - Health(ent, p), 10) << p;
        EXPECT_EQ(ent->destructible->pieceArray[p].burnTime, 40000) << p;
    }
    EXPECT_EQ(ent->destructible->burnStartTime, 40000);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, BasePieceStagesSetLoopSoundAndDestroyedFlag)
{
    m_pieces[0].stages[1].loopSound = "crate_burning";
    game_entity_t *ent = Spawn();
    EXPECT_EQ(ent->s.loopSoundId, 0);
    Destructible_Damage(ent, nullptr, m_dir, m_point, 30, MOD_RIFLE_BULLET, 0, m_root, m_noWeapon);
    EXPECT_EQ(static_cast<uint32_t>(ent->s.loopSoundId), SND_GetAliasId("crate_burning"));
    EXPECT_EQ(ent->s.loopSoundFade, 1000);
    EXPECT_EQ(ent->s.lerp.eFlags2 & 0x8000000, 0);
    // Destroyed: the base piece stays in its last stage, the sound stops and the flag is set.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 500, MOD_RIFLE_BULLET, 0, m_root, m_noWeapon);
    EXPECT_EQ(Health(ent, 0), -1);
    EXPECT_EQ(ent->s.loopSoundId, 0);
    EXPECT_NE(ent->s.lerp.eFlags2 & 0x8000000, 0);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, DamageTravelsBetweenParentAndChildrenUpToTheDepthLimit)
{
    // Two children that hand damage up to the base piece, which passes it down to the other.
    for (int p = 1; p < 3; ++p) {
        m_pieces[p].parentPiece = 0;
        m_pieces[p].parentDamagePercent = 1.0f;
        for (DestructibleStage &stage : m_pieces[p].stages)
            stage.flags = DESTRUCTIBLE_STAGE_PARENT_DAMAGE;
    }
    game_entity_t *ent = Spawn();
    EnginePrintCapture prints;
    DamagePiece(ent, 1, 1, m_point, m_dir, MOD_RIFLE_BULLET, true, -1, nullptr, 0, m_noWeapon);
    EXPECT_EQ(prints.Count("Warning: Destructible (crate): The recursion in DamagePiece is too deep."), 1);
    // Depths 0 to 20 ran: the base piece took every other call.
    EXPECT_EQ(Health(ent, 0) + Health(ent, 1) + Health(ent, 2), 300 - 21);
    // A physics piece stays on while its parent holds.
    // (Only the preset's presence is asked.)
    PhysPreset *preset = reinterpret_cast<PhysPreset *>(&m_def);
    for (DestructibleStage &stage : m_pieces[2].stages) {
        stage.flags = DESTRUCTIBLE_STAGE_PHYSICS_PARENT;
        stage.physPreset = preset;
    }
    const int held = Health(ent, 2);
    EXPECT_FALSE(DamagePiece(ent, 2, 60, m_point, m_dir, MOD_RIFLE_BULLET, true, -1, nullptr, 0, m_noWeapon));
    EXPECT_EQ(Health(ent, 2), held);
    for (DestructibleStage &stage : m_pieces[2].stages)
        stage.physPreset = nullptr;
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, RadiusDamageFallsOffToNothingAtTheRadius)
{
    m_pieces[0].entityDamageTransfer = 0.5f;
    game_entity_t *ent = Spawn();
    // Exactly at the radius from the base piece (the upper pieces farther): nothing.
    const vec3_t below = {0.0f, 0.0f, -100.0f};
    EXPECT_EQ(Destructible_RadiusDamage(ent, below, 30.0f, 10.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr, m_noWeapon),
              0.0f);
    EXPECT_EQ(Health(ent, 0), 100);
    EXPECT_EQ(Health(ent, 1), 100);
    EXPECT_EQ(LastDestructibleEvent(ent, EV_DESTRUCTIBLE_EXPLOSION_HIT), nullptr);
    // On the base piece: the maximum; the upper pieces 32 away take 10 + 0.68 x 20.
    const vec3_t at = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Destructible_RadiusDamage(ent, at, 30.0f, 10.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr, m_noWeapon),
              15.0f);
    EXPECT_EQ(Health(ent, 0), 70);
    EXPECT_EQ(Health(ent, 1), 77);
    EXPECT_EQ(Health(ent, 2), 77);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_EXPLOSION_HIT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->s.lerp.u.anonymous.data[0], 1 | (1 << 3) | (1 << 6));
    EXPECT_EQ(event->s.lerp.pos.trDelta[0], 0.0f);
    EXPECT_EQ(event->s.lerp.pos.trDelta[2], 0.0f);
    // Every piece took its share: the last damage record lists them in order.
    const DestructibleDamageRecord &last = Destructible_LastDamage();
    EXPECT_EQ(last.entNum, ent->s.number);
    EXPECT_EQ(last.slots[0].piece, 0);
    EXPECT_EQ(last.slots[0].damage, 30);
    EXPECT_EQ(last.slots[2].piece, 2);
    EXPECT_EQ(last.slots[3].piece, -1);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, ABrokenTreadCripplesTheNitrousVehicle)
{
    m_pieces[1].stages[0].breakNotify = "left_tread_destroyed";
    game_entity_t *ent = Spawn();
    NitrousVehicle *vehicle = NitrousVehicle::add_vehicle(-1);
    ASSERT_NE(vehicle, nullptr);
    vehicle->m_ent = ent;
    vehicle->m_ent_num = ent->s.number;
    vehicle->m_speed_scale = 1.0f;
    // Cracking the piece passes its first stage, whose notify names the tread.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 30, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon);
    EXPECT_EQ(vehicle->m_speed_scale, 0.0f);
    NitrousVehicle::remove_vehicle(vehicle);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, AVehiclesArmourShieldsItFromWhatItsTreadsPassOn)
{
    // The base piece hands all its blast damage to the entity; piece 3, half-transferring
    // armour, shields; pieces 1 and 2 are the treads.
    m_def.numPieces = 4;
    m_pieces[3] = m_pieces[2];
    m_pieces[0].entityDamageTransfer = 1.0f;
    m_pieces[3].entityDamageTransfer = 0.5f;
    m_pieces[1].pieceLabel = scr_const.left_tread;
    m_pieces[2].pieceLabel = scr_const.right_tread;
    game_entity_t *ent = Spawn();
    // 16 above the base piece and 16 below the others: each takes 10 + 0.84 x 20.
    const vec3_t origin = {0.0f, 0.0f, 16.0f};
    const float blast = 10.0f + (1.0f - 16.0f / 100.0f) * 20.0f;
    scr_vehicle_t vehicle = {};
    ent->vehicle = &vehicle;
    const float left =
        Destructible_RadiusDamage(ent, origin, 30.0f, 10.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr, m_noWeapon);
    ent->vehicle = nullptr;
    // The armour shields at most a quarter of the core damage; the treads take the rest.
    const float shielded = 0.25f * blast;
    EXPECT_EQ(Health(ent, 1), 100 - static_cast<int>(blast - shielded));
    EXPECT_EQ(Health(ent, 2), 100 - static_cast<int>(blast - shielded));
    EXPECT_EQ(Health(ent, 3), 100 - static_cast<int>(blast));
    // The base piece lies off the blast's origin, so the hull keeps back the shielded share.
    EXPECT_FLOAT_EQ(left, blast - shielded);
    // Without a vehicle the entity takes the whole core damage.
    EXPECT_FLOAT_EQ(
        Destructible_RadiusDamage(ent, origin, 30.0f, 10.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr, m_noWeapon), blast);
    G_FreeEntity(ent);
}

TEST_F(DestructibleDamageTest, DamageWithinAStagePlaysThePiecesDamageSoundFromTheThresholdUp)
{
    m_pieces[1].damageSound = "crate_thud";
    game_entity_t *ent = Spawn();
    const auto sounds = [&] {
        int count = 0;
        for (int i = 0; i < level.num_entities; ++i) {
            const game_entity_t *e = &g_entities[i];
            count += e->r.inuse && e->s.eType == ET_EVENTS + static_cast<int>(EV_SOUND_ALIAS) &&
                     static_cast<uint32_t>(e->s.loopSoundId) == SND_GetAliasId("crate_thud");
        }
        return count;
    };
    // Into stage 1: a stage change, no damage sound.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 20, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon);
    EXPECT_EQ(sounds(), 0);
    // Below "vehicle_piece_damagesfx_threshold" (10), then at it.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 9, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon);
    EXPECT_EQ(sounds(), 0);
    Destructible_Damage(ent, nullptr, m_dir, m_point, 10, MOD_RIFLE_BULLET, 0, m_upper, m_noWeapon);
    EXPECT_EQ(sounds(), 1);
    EXPECT_EQ(Health(ent, 1), 61);
    G_FreeEntity(ent);
}
