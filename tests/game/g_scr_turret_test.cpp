// Turret builtins as scripts call them: modes keep the other flag bits, convergence and
// suppression times in milliseconds, owners and targets only while they are set, the turret
// check's two messages, and the player methods that carry and place turrets.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_scr_turret.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "turret/turret.h"
#include "turret/turret_placement.h"
#include "turret/turret_use.h"

namespace {

// Each test calls the builtins on one turret entity that the fixture spawns, then checks the
// TurretInfo, the entity or the player state they wrote. The TurretInfo is a member of the
// fixture, lent to the entity through pTurretInfo, so it has to be detached before the entity is
// freed. Within a test the steps build on each other: flags, targets and the carried state left by
// one call are the starting point of the next. Comparing whole flag words, not single bits, also
// catches changes to bits a call should leave alone.
class TurretBuiltinTest : public PlayerBuiltinTest {
protected:
    void SetUp() override
    {
        // The base class prepares the game state that G_Spawn needs, so it runs first.
        PlayerBuiltinTest::SetUp();
        m_turret = G_Spawn();
        m_info = TurretInfo{};
        m_turret->pTurretInfo = &m_info;
        m_turret->s.eType = ET_TURRET;
        // Carrying links the turret to the player, and this flag marks the entity as one that can
        // be linked.
        m_turret->flags |= FL_SUPPORTS_LINKTO;
    }
    void TearDown() override
    {
        // The entity references are cleared while the turret and its info still exist, before
        // anything is freed.
        m_info.scriptTarget.setEnt(nullptr);
        m_info.currentTarget.setEnt(nullptr);
        m_turret->r.ownerNum.setEnt(nullptr);
        // G_FreeEntity must not find the info: its storage belongs to the fixture, not to the
        // turret code.
        m_turret->pTurretInfo = nullptr;
        G_FreeEntity(m_turret);
        PlayerBuiltinTest::TearDown();
    }
    // The entity number, which is how Method and E() name the turret.
    int T() const { return m_turret->s.number; }


    game_entity_t *m_turret = nullptr;
    TurretInfo m_info{};
};

TEST_F(TurretBuiltinTest, ModesAndFlagBits)
{
    m_info.flags = TURRET_FIRE_REQUESTED | TURRET_USABLE | TURRET_MODE_AUTO_AI;
    EXPECT_EQ("", Method(T(), "setmode", {S("manual")}).error);
    // Manual is the mode with no mode bit set: AUTO_AI goes, and only the fire and usable bits
    // remain.
    EXPECT_EQ(static_cast<uint32_t>(TURRET_FIRE_REQUESTED | TURRET_USABLE), m_info.flags);
    Method(T(), "setmode", {S("auto_nonai")});
    EXPECT_EQ(static_cast<uint32_t>(TURRET_MODE_AUTO_NONAI), m_info.flags & TURRET_MODE_MASK);
    // A refused name leaves the mode as it was; the next check of the whole word still finds
    // AUTO_NONAI.
    EXPECT_EQ("Error setting the mode of a turret.\n", Method(T(), "setmode", {S("sleepy")}).error);

    Method(T(), "stopfiring", {});
    Method(T(), "maketurretunusable", {});
    Method(T(), "setturretignoregoals", {I(1)});
    EXPECT_EQ(static_cast<uint32_t>(TURRET_MODE_AUTO_NONAI | TURRET_IGNORE_GOALS), m_info.flags);
    Method(T(), "setturretignoregoals", {I(0)});
    Method(T(), "maketurretusable", {});
    Method(T(), "startfiring", {});
    EXPECT_EQ(static_cast<uint32_t>(TURRET_MODE_AUTO_NONAI | TURRET_USABLE | TURRET_FIRE_REQUESTED), m_info.flags);
}

TEST_F(TurretBuiltinTest, TimesSpreadsAndPitches)
{
    // Script gives seconds, the field holds milliseconds: 1.5 becomes 1500. Without a second
    // argument the yaw time is set.
    Method(T(), "setconvergencetime", {F(1.5f)});
    EXPECT_EQ(1500, m_info.yawConvergenceTime);
    Method(T(), "setconvergencetime", {F(0.25f), S("pitch")});
    EXPECT_EQ(250, m_info.pitchConvergenceTime);
    EXPECT_EQ("Convergence type should be either 'pitch' or 'yaw'",
              Method(T(), "setconvergencetime", {F(1), S("roll")}).error);
    Method(T(), "setsuppressiontime", {F(2)});
    EXPECT_EQ(2000, m_info.suppressionTime);
    Method(T(), "setaispread", {F(3)});
    Method(T(), "setplayerspread", {F(4)});
    EXPECT_EQ(3.0f, m_info.aiSpread);
    EXPECT_EQ(4.0f, m_info.playerSpread);
    Method(T(), "setdefaultdroppitch", {F(12)});
    Method(T(), "setscanningpitch", {F(7)});
    EXPECT_EQ(12.0f, m_info.dropPitch);
    EXPECT_EQ(7.0f, m_info.scanningPitch);
    // Only two limits are written. The other two read 0 because SetUp resets the whole info.
    m_info.arcMinPitch = -10;
    m_info.arcMaxYaw = 45;
    EXPECT_EQ("{\"arc_min_pitch\":-10f, \"arc_min_yaw\":0f, \"arc_max_pitch\":0f, \"arc_max_yaw\":45f}",
              Method(T(), "getturretarclimits", {}).value);
}

TEST_F(TurretBuiltinTest, NonTurretsAreRefusedWithTheirMessages)
{
    game_entity_t *prop = SpawnedOfClass("script_model");
    // Two wordings exist: the firing builtins name the entity's class, while the drop pitch
    // methods give the short text.
    EXPECT_EQ("entity type 'script_model' is not a turret", Method(prop->s.number, "startfiring", {}).error);
    EXPECT_EQ("entity type 'script_model' is not a turret", Function("isturretfiring", {E(prop->s.number)}).error);
    EXPECT_EQ("entity is not a turret", Method(prop->s.number, "setdefaultdroppitch", {F(1)}).error);
    EXPECT_EQ("entity is not a turret", Method(prop->s.number, "restoredefaultdroppitch", {}).error);
    G_FreeEntity(prop);
}

TEST_F(TurretBuiltinTest, OwnerTargetAndFiringState)
{
    // The owner is reported only while the turret is active; a set ownerNum alone gives undefined.
    m_turret->active = 0;
    m_turret->r.ownerNum.setEnt(&g_entities[0]);
    EXPECT_EQ("undefined", Method(T(), "getturretowner", {}).value);
    m_turret->active = 1;
    EXPECT_EQ("entity", Method(T(), "getturretowner", {}).value);
    m_turret->r.ownerNum.setEnt(nullptr);
    EXPECT_EQ("entity", Method(T(), "getturretowner", {}).value);
    // With no owner, an active turret still answered with an entity, the one numbered
    // ENTITYNUM_NONE. Its script object is released here, since TearDown frees only the turret.
    Scr_FreeEntityNum(kInst, ENTITYNUM_NONE, CLASS_NUM_ENTITY);

    // The current target alone is not enough: getturrettarget also wants TURRET_HAS_TARGET_POS.
    m_info.currentTarget.setEnt(&g_entities[1]);
    EXPECT_EQ("undefined", Method(T(), "getturrettarget", {}).value);
    m_info.flags |= TURRET_HAS_TARGET_POS;
    EXPECT_EQ("entity", Method(T(), "getturrettarget", {}).value);
    // Script's choice goes to scriptTarget, apart from the currentTarget that getturrettarget
    // reads.
    Method(T(), "settargetentity", {E(1)});
    EXPECT_EQ(&g_entities[1], m_info.scriptTarget.ent());
    Method(T(), "cleartargetentity", {});
    EXPECT_FALSE(m_info.scriptTarget.isDefined());

    EXPECT_EQ("0", Function("isturretfiring", {E(T())}).value);
    // Locking already counts as firing, but only TURRET_LOCK_ON counts as locked on.
    m_info.lockState = TURRET_LOCK_LOCKING;
    EXPECT_EQ("1", Function("isturretfiring", {E(T())}).value);
    EXPECT_EQ("1", Method(T(), "isfiringturret", {}).value);
    EXPECT_EQ("0", Method(T(), "isturretlockedon", {}).value);
    m_info.lockState = TURRET_LOCK_ON;
    EXPECT_EQ("1", Method(T(), "isturretlockedon", {}).value);

    m_turret->s.lerp.eFlags = EF_FIRING;
    Method(T(), "stopshootturret", {});
    Method(T(), "setturretminimapvisible", {I(1)});
    EXPECT_EQ(EF_MINIMAP_VISIBLE, m_turret->s.lerp.eFlags);
    Method(T(), "setturretcarried", {I(1)});
    EXPECT_EQ(TURRET_FLAG_CARRIED, m_turret->s.lerp.u.turret.flags);
    // Ending the carry does not just clear the field: CARRIED is replaced by
    // TURRET_NET_CARRY_ENDED.
    Method(T(), "setturretcarried", {I(0)});
    EXPECT_EQ(TURRET_NET_CARRY_ENDED, m_turret->s.lerp.u.turret.flags);
}

TEST_F(TurretBuiltinTest, CarryingAndPlacing)
{
    const int t = T();
    // Gives the turret the state of a placed one, so that the checks can see carrying take it
    // away.
    m_turret->r.svFlags = SVF_TURRET_BLOCKING;
    m_turret->r.contents = TURRET_PLACED_CONTENTS;
    game_entity_t *prop = SpawnedOfClass("script_model");
    EXPECT_EQ("entity type 'script_model' is not a turret",
              Method(0, "carryturret", {E(prop->s.number), V(10, 0, 0), V(0, 0, 0)}).error);
    G_FreeEntity(prop);
    EXPECT_EQ("", Method(0, "carryturret", {E(t), V(10, 0, 0), V(0, 0, 0)}).error);
    EXPECT_EQ(0, m_turret->r.contents);
    EXPECT_EQ(0, m_turret->r.svFlags & SVF_TURRET_BLOCKING);
    EXPECT_TRUE(G_EntIsLinkedTo(m_turret, &g_entities[0]));
    EXPECT_EQ("1", Method(0, "iscarryingturret", {}).value);

    // Stopping unlinks the turret, moves it to the given point and gives back its placed contents.
    EXPECT_EQ("", Method(0, "stopcarryturret", {E(t), V(5, 6, 7)}).error);
    EXPECT_FALSE(G_EntIsLinked(m_turret));
    EXPECT_EQ(5.0f, m_turret->r.currentOrigin[0]);
    EXPECT_EQ(TURRET_PLACED_CONTENTS, m_turret->r.contents);
    EXPECT_EQ("0", Method(0, "iscarryingturret", {}).value);

    // Starts from zero, so that any flag set by the refused call would show.
    Ps(0).eFlags = 0;
    game_entity_t *other = SpawnedOfClass("script_model");
    EXPECT_EQ("entity type 'script_model' is not a turret", Method(0, "relinktoturret", {E(other->s.number)}).error);
    EXPECT_EQ(0, Ps(0).eFlags);
    G_FreeEntity(other);
    // Only the turret's user is linked again: anyone else would be taken for its user.
    Ps(0).viewlocked_entNum = ENTITYNUM_NONE;
    Method(0, "relinktoturret", {E(t)});
    EXPECT_EQ(ENTITYNUM_NONE, Ps(0).viewlocked_entNum);
    EXPECT_EQ(0, Ps(0).eFlags);
    // Now player 0 is the user. The view lock and flags are wiped again afterwards, so what the
    // check finds was restored by relinktoturret and not by Turret_Use.
    Turret_Use(m_turret, &g_entities[0], &g_entities[0]);
    Ps(0).viewlocked_entNum = ENTITYNUM_NONE;
    Ps(0).eFlags = 0;
    Method(0, "relinktoturret", {E(t)});
    EXPECT_EQ(t, Ps(0).viewlocked_entNum);
    EXPECT_EQ(EF_TURRET, Ps(0).eFlags & EF_TURRET);
    // Ends the use while the turret still exists; TearDown frees it.
    Turret_StopUse(m_turret);
    Ps(0).eFlags = 0;

    // The stored bit means "off", so the argument is inverted: 0 sets it and 1 clears it.
    Method(0, "setplacementhint", {I(0)});
    EXPECT_TRUE(Ps(0).weapFlags & PWF_PLACEMENT_HINT_OFF);
    Method(0, "setplacementhint", {I(1)});
    EXPECT_FALSE(Ps(0).weapFlags & PWF_PLACEMENT_HINT_OFF);

    // All six arguments are required; five give the usage text.
    EXPECT_EQ("USAGE: CanPlayerPlaceVehicle( <radius>, <height>, <forward distance>, <up distance>, <sweep distance>, "
              "<min normal> )\n",
              Method(0, "canplayerplacevehicle", {F(1), F(2), F(3), F(4), F(5)}).error);
    EXPECT_EQ("", Method(0, "canplayerplacevehicle", {F(1), F(2), F(3), F(4), F(5), F(0.7f)}).error);
    // A box with a negative radius or height has its mins above its maxs.
    EXPECT_EQ("USAGE: CanPlayerPlaceVehicle radius -1 must not be negative",
              Method(0, "canplayerplacevehicle", {F(-1), F(2), F(3), F(4), F(5), F(0.7f)}).error);
    EXPECT_EQ("USAGE: CanPlayerPlaceVehicle height -2.5 must not be negative",
              Method(0, "canplayerplacevehicle", {F(1), F(-2.5f), F(3), F(4), F(5), F(0.7f)}).error);
}

} // namespace
