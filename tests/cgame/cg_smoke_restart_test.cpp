// After a jump in time the smoke of each grenade still burning at the client game's time plays
// again from its own start, along the direction of its explosion; others are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_smoke_restart.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

class CgSmokeRestartTest : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        cg = CG_GetLocalClientGlobals(0);
        cgs = CG_GetLocalClientStatics(0);
        cg->time = 5000;
        cg->nextSnap = &cg->activeSnapshots[0];
        m_smoke.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 20000);
        m_firstWeapon = BG_GetNumWeapons();
        m_def.projExplosionEffect = m_smoke.Def();
        m_variant.szInternalName = "smoke_restart_mp";
        m_variant.weapDef = &m_def;
        m_weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_variant));
        cgs->grenadeFx[0] = m_smoke.Def();
        cgs->grenadeFxCount = 1;
    }
    void TearDown() override
    {
        for (int index = m_firstWeapon; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_firstWeapon - 1;
        FxSystemTest::TearDown();
    }
    // A grenade's entity that exploded at start and burns until end.
    entity_state_t &Grenade(int start, int end, int event = EV_GRENADE_EXPLODE, int directionByte = 5)
    {
        entity_state_t &es = cg->nextSnap->entities[cg->nextSnap->numEntities++];
        es = {};
        es.eType = ET_GENERAL;
        es.lerp.eFlags = 0x4000;
        es.time2 = end;
        es.lerp.u.anonymous.data[0] = start;
        es.eventSequence = 6;
        es.events[1] = static_cast<uint8_t>(event);
        es.eventParms[1] = directionByte;
        es.weapon = m_weapon;
        Vec3Set(es.lerp.pos.trBase, static_cast<float>(start), 20.0f, 0.0f);
        return es;
    }
    // The start times of the smoke definition's effects still alive.
    std::vector<int> SmokeStarts()
    {
        std::vector<int> starts;
        FxSystemShared *shared = m_system->shared;
        for (int32_t i = shared->firstActiveEffect.load(); i != shared->firstFreeEffect.load(); ++i) {
            const FxEffect *e = FX_EffectFromHandle(m_system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]);
            if (e && e->def == m_smoke.Def() && RefCount(e) > 0)
                starts.push_back(e->msecBegin);
        }
        return starts;
    }
    CgameGlobals *cg = nullptr;
    CgameStatic *cgs = nullptr;
    FxTestDef m_smoke{"test/smoke"};
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    Weapon m_weapon{};
    int m_firstWeapon = 0;
};

TEST_F(CgSmokeRestartTest, OnlyGrenadesBurningAtTheClientTimeSmokeAgainFromTheirStart)
{
    Grenade(3000, 8000);                          // burning
    Grenade(1000, 4000);                          // burnt out before now
    Grenade(6000, 9000);                          // not yet thrown
    Grenade(2000, 9000).lerp.eFlags = 0;          // not a smoke grenade
    Grenade(2100, 9000, EV_GRENADE_EXPLODE - 1);  // its last event is no explosion
    Grenade(2500, 9000, EV_TIMED_FX, 200);        // a direction byte off the table
    Grenade(2600, 9000).lerp.pos.trBase[1] = NAN; // nowhere
    FX_SpawnOrientedEffect(0, m_smoke.Def(), 1000, kAxis[0], kAxis); // the smoke played before the jump
    EnginePrintCapture prints;
    CG_RestartSmokeGrenades(0);
    EXPECT_TRUE(prints.Saw("Playing smoke grenades at time 5000\n"));
    EXPECT_EQ(prints.Count("Restarting smoke grenade at time"), 2) << prints.Text();
    EXPECT_TRUE(prints.Saw("Restarting smoke grenade at time 3000 at ( 3000.000000, 20.000000, 0.000000 )\n"));
    EXPECT_EQ(SmokeStarts(), (std::vector<int>{3000, 2500}));
}

} // namespace
