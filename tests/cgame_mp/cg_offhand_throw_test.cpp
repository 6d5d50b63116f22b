// Where an off-hand throw sounds, and which of the weapon's two throw sounds plays.
#include <gtest/gtest.h>

#include "../cgame/cg_weapon_sound_fixture.h"
#include "bgame/bg_trajectory.h"
#include "cgame_mp/cg_offhand_mp.h"

namespace {

using CgOffhandThrowTest = CgWeaponSoundTest;

TEST_F(CgOffhandThrowTest, AThrowWithoutAModelSoundsAtTheThrowersPositionNow)
{
    WeaponDef def = Rifle();
    def.fireSound = "cgt_frag_throw";
    def.fireSoundPlayer = "cgt_frag_throw_plr";
    const Weapon frag = AddWeapon(def);
    centity_t *thrower = Shooter(5, frag, false);
    // The pose lags behind: the sound follows the trajectory at the client time.
    thrower->pose.origin[0] = 0.0f;
    trajectory_t &pos = thrower->nextState.lerp.pos;
    pos.trType = TR_LINEAR;
    pos.trTime = cgameGlob->time - 500;
    pos.trBase[0] = 100.0f;
    pos.trDelta[0] = 40.0f;

    CG_PlayOffhandThrowEvent(0, thrower, frag, false);
    sounds.Collect();
    const auto thrown = sounds.Of("cgt_frag_throw");
    ASSERT_EQ(1u, thrown.size());
    EXPECT_FLOAT_EQ(120.0f, thrown[0].origin[0]);
    EXPECT_EQ(0, sounds.Count("cgt_frag_throw_plr"));

    // The local player's own throw without a view model: its own sound, at its trajectory too.
    centity_t *self = Shooter(kSelf, frag, false);
    self->nextState.lerp.pos.trType = TR_STATIONARY;
    self->nextState.lerp.pos.trBase[0] = 64.0f;
    sounds.Clear();
    CG_PlayOffhandThrowEvent(0, self, frag, true);
    sounds.Collect();
    const auto own = sounds.Of("cgt_frag_throw_plr");
    ASSERT_EQ(1u, own.size());
    EXPECT_FLOAT_EQ(64.0f, own[0].origin[0]);
}

} // namespace
