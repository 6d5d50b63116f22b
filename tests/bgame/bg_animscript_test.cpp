/*
 * Plays scripted animations on a player and on entity states and checks what is stored: animation
 * numbers with their toggle bit, timers, durations and conditions. Tests put rules straight into
 * the script data, then run a command, a move type or an event; conditions are refreshed from the
 * player or entity state first where a rule or a debug print depends on them. The toggle bit flips
 * when an animation starts, so a check compares the number with the bit included or masks it off.
 * The global bgs points at the fixture's own state while a test runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_test_support.h"
#include "support/pmove_fake_world.h"
#include "support/print_mark.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// A side with three animations (1 run, 2 idle, 3 death) over a player standing still.
class AnimPlaybackTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        m_data = std::make_unique<anim_data_t>();
        std::memset(m_data.get(), 0, sizeof(anim_data_t));
        anim_script_data_t &script = m_data->animScriptData;
        // Four entries, because index 0 is counted too; the tests play 1 to 3, and 0 is what a
        // reset torso falls back to.
        script.numAnimations = 4;
        for (int i = 0; i < 4; ++i) {
            script.animations[i].duration = 1000;
            script.animations[i].forceAnimRate = -1.0f;
        }
        script.animations[1].moveSpeed = 200.0f;
        m_state.animData = m_data.get();
        m_saved = bgs;
        bgs = &m_state;
        InitStep(10000, 10050, 0.05f);
        StandOnGround();
    }

    void TearDown() override
    {
        // The global must not keep pointing at m_state, which is destroyed with the fixture.
        bgs = m_saved;
        PmoveStepTest::TearDown();
    }

    // A rule without conditions playing animIndex on the body part.
    anim_rule_t *Rule(anim_rule_set_t *set, int animIndex, int bodyPart)
    {
        // Rules are taken from one shared pool in call order, so the first Rule call of a test is
        // scriptItems[0]. Just the first body part slot is filled; the second stays 0 from the
        // memset.
        anim_script_data_t &script = m_data->animScriptData;
        anim_rule_t *rule = &script.scriptItems[script.numScriptItems++];
        rule->numCommands = 1;
        rule->commands[0].bodyPart[0] = static_cast<uint16_t>(bodyPart);
        rule->commands[0].animIndex[0] = static_cast<uint16_t>(animIndex);
        rule->commands[0].duration[0] = 400;
        // The position in the set is the rule's priority, since the first match wins: a test must
        // add its rules in the order they should be tried.
        set->rules[set->numRules++] = rule;
        return rule;
    }

    bgs_t m_state;
    bgs_t *m_saved = nullptr;
    std::unique_ptr<anim_data_t> m_data;
};

TEST_F(AnimPlaybackTest, TheLegsTimerLocksANewAnimationFrom50UnlessForced)
{
    SetBool(xanim_debug, true); // the started animations print what they play
    m_ps.legsAnim = 2;
    m_ps.legsTimer = 49;
    // The arguments after the command are setTimer, isContinue and the force flag. A rule duration
    // of 400 is returned and stored as 450, since 50 ms are added.
    EXPECT_EQ(450, BG_RunAnimCommand(&m_ps, &Rule(&m_data->animScriptData.scriptAnims[0][ANIM_MT_RUN], 1, ANIM_BP_LEGS)->commands[0], 1, 0, 0));
    // The old animation had no toggle bit, so the new one gets it.
    EXPECT_EQ(1 | ANIM_TOGGLEBIT, m_ps.legsAnim);
    EXPECT_EQ(450, m_ps.legsTimer);

    m_ps.legsAnim = 2;
    // One more than the 49 that passed above: from 50 the running animation is kept and the call
    // returns -1.
    m_ps.legsTimer = 50;
    // The rule made by the call above is the first in the pool, so the same command can be run
    // again without adding another.
    const anim_rule_cmd_t *run = &m_data->animScriptData.scriptItems[0].commands[0];
    EXPECT_EQ(-1, BG_RunAnimCommand(&m_ps, run, 1, 0, 0));
    EXPECT_EQ(2, m_ps.legsAnim);
    EXPECT_EQ(450, BG_RunAnimCommand(&m_ps, run, 1, 0, 1)) << "forced";
}

TEST_F(AnimPlaybackTest, ContinuingKeepsTheToggleAndBothResetsTheTorso)
{
    m_ps.legsAnim = 1 | ANIM_TOGGLEBIT;
    Rule(&m_data->animScriptData.scriptAnims[0][ANIM_MT_RUN], 1, ANIM_BP_BOTH);
    // The animation number matches once the toggle bit is ignored, so nothing starts, the result
    // is 0 and the bit stays as it was. The move type is recorded all the same.
    EXPECT_EQ(0, BG_PlayMoveTypeAnim(&m_pm, ANIM_STATE_COMBAT, ANIM_MT_RUN, 0)) << "already playing";
    EXPECT_EQ(1 | ANIM_TOGGLEBIT, m_ps.legsAnim);
    EXPECT_EQ(ANIM_MT_RUN, m_ps.moveType);

    m_ps.legsAnim = 2;
    m_ps.torsoAnim = 3;
    EXPECT_EQ(1, BG_PlayMoveTypeAnim(&m_pm, ANIM_STATE_COMBAT, ANIM_MT_RUN, 0));
    EXPECT_EQ(1 | ANIM_TOGGLEBIT, m_ps.legsAnim);
    // A rule for both parts starts the animation on the legs and sets the torso to animation 0.
    // Its toggle bit flips too, as 3 had none.
    EXPECT_EQ(0 | ANIM_TOGGLEBIT, m_ps.torsoAnim) << "the torso follows the legs";
}

// An event that plays a torso animation stores its duration beside the timer, as the legs store
// theirs; a continuation of the same animation leaves both.
TEST_F(AnimPlaybackTest, ATorsoAnimationStoresItsDuration)
{
    Rule(&m_data->animScriptData.scriptEvents[ANIM_ET_FIREWEAPON], 1, ANIM_BP_TORSO);
    int32_t seed = 1;
    BG_RunAnimScriptEvent(&m_pm, ANIM_ET_FIREWEAPON, 0, 1, &seed);
    EXPECT_EQ(1 | ANIM_TOGGLEBIT, m_ps.torsoAnim);
    EXPECT_EQ(450, m_ps.torsoTimer);
    EXPECT_EQ(450, m_ps.torsoAnimDuration);
    EXPECT_EQ(0, m_ps.legsAnimDuration) << "the legs play nothing";
}

// With xanim_debug on, a start names the move status and a continuation that starts nothing says why.
TEST_F(AnimPlaybackTest, TheDebugPrintsNameTheMoveStatusAndWhyAContinuationStartedNothing)
{
    SetBool(xanim_debug, true);
    anim_script_data_t &script = m_data->animScriptData;
    // The printed messages use the animation names, which are empty in the zeroed table.
    strcpy(script.animations[1].name, "pb_run");
    strcpy(script.animations[2].name, "pb_idle");
    // The speed must be set before the conditions are updated, because the move status is derived
    // from it: 200 units per second counts as RUN.
    Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
    BG_UpdatePlayerConditions(&m_pm);
    EXPECT_STREQ("RUN", BG_GetMoveStatusName(&m_ps));
    const anim_rule_cmd_t *run = &Rule(&script.scriptAnims[0][ANIM_MT_RUN], 1, ANIM_BP_LEGS)->commands[0];
    m_ps.legsAnim = 2;
    // Marks the current end of the output, so that the search sees what this one command prints.
    PrintMark_Set();
    // isContinue is set, but the legs were playing 2, so animation 1 does start. The cases below
    // then ask for the same animation again and get -1.
    ASSERT_EQ(450, BG_RunAnimCommand(&m_ps, run, 0, 1, 0));
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("     MoveStatus: RUN\n"));

    // The reason depends on setTimer first and then on the animation's looping flag.
    const struct {
        int setTimer;
        uint32_t flags;
        const char *why;
    } cases[] = {
        {0, 0, ", setTimer is false\n"},
        {1, 0, ", on a non-looped anim\n"},
        {1, ANIMFL_LOOPING, ", asking to play pb_run\n"},
    };
    for (const auto &c : cases) {
        script.animations[1].flags = c.flags;
        PrintMark_Set();
        EXPECT_EQ(-1, BG_RunAnimCommand(&m_ps, run, c.setTimer, 1, 0));
        // The common text already ends with "asking to play pb_run". The looping case adds no
        // further reason, so just a line break is expected after it; its flags are the only
        // non-zero ones.
        EXPECT_NE(std::string::npos,
                  PrintMark_TextSince().find(std::string("anim failed because, isContinue is true, legsAnim is pb_run, "
                                                         "asking to play pb_run") +
                                             (c.flags ? "\n" : c.why)))
            << c.why;
    }
}

TEST_F(AnimPlaybackTest, ADeadPlayerGetsOnlyTheDeathEvent)
{
    Rule(&m_data->animScriptData.scriptAnims[0][ANIM_MT_IDLE], 2, ANIM_BP_LEGS);
    Rule(&m_data->animScriptData.scriptEvents[ANIM_ET_JUMP], 1, ANIM_BP_LEGS);
    Rule(&m_data->animScriptData.scriptEvents[ANIM_ET_DEATH], 3, ANIM_BP_BOTH);
    // Death blocks both routes to a new animation: the move type call and the jump event return -1
    // although each has a rule without conditions that would match.
    m_ps.pm_type = PM_DEAD;
    int32_t seed = 7;
    EXPECT_EQ(-1, BG_PlayMoveTypeAnim(&m_pm, ANIM_STATE_COMBAT, ANIM_MT_IDLE, 1));
    EXPECT_EQ(-1, BG_RunAnimScriptEvent(&m_pm, ANIM_ET_JUMP, 0, 1, &seed));
    EXPECT_EQ(450, BG_RunAnimScriptEvent(&m_pm, ANIM_ET_DEATH, 0, 1, &seed));
    // The mask removes the toggle bit, which is set or clear depending on what played before.
    EXPECT_EQ(3, m_ps.legsAnim & ~ANIM_TOGGLEBIT);
    EXPECT_EQ(450, m_ps.legsTimer) << "events set the timer";
}

TEST_F(AnimPlaybackTest, ConditionsSelectTheFirstMatchingRule)
{
    SetBool(animscript_debug, true); // each evaluation prints its checks
    anim_rule_set_t *set = &m_data->animScriptData.scriptAnims[0][ANIM_MT_RUN];
    anim_rule_t *walkOrRun = Rule(set, 1, ANIM_BP_LEGS);
    walkOrRun->numConditions = 1;
    // Move status matches by shared bits: running is 1 << 2 = 4, and 4 & 6 is not 0. Standing
    // still is bit 0, and 1 & 6 is 0.
    walkOrRun->conditions[0] = {ANIM_COND_MOVESTATUS, (1 << 1) | (1 << 2)};
    anim_rule_t *left = Rule(set, 2, ANIM_BP_LEGS);
    left->numConditions = 1;
    // Direction is compared as a plain value, unlike the mask above: 3 is LEFT and a standing
    // player has 0.
    left->conditions[0] = {ANIM_COND_DIRECTION, 3};
    clientinfo_t *ci = &m_state.clientinfo[m_ps.clientNum];
    Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
    BG_UpdatePlayerConditions(&m_pm);
    EXPECT_EQ(1 << 2, BG_GetConditionRaw(ci, ANIM_COND_MOVESTATUS)) << "RUN";
    EXPECT_EQ(walkOrRun, BG_FindMatchingRule(m_ps.clientNum, set));
    Vec3Set(m_ps.velocity, 0.0f, 0.0f, 0.0f);
    BG_UpdatePlayerConditions(&m_pm);
    EXPECT_EQ(0, BG_GetConditionRaw(ci, ANIM_COND_DIRECTION)) << "NONE";
    EXPECT_EQ(nullptr, BG_FindMatchingRule(m_ps.clientNum, set)) << "DIRECTION LEFT does not match NONE";
}

TEST_F(AnimPlaybackTest, AnEntityStateGivesTheConditionsFromItsLegsAnimation)
{
    // An entity state carries no velocity or stance here, so move status, direction and stance are
    // read from the flags of the animation its legs play.
    m_data->animScriptData.animations[1].flags = ANIMFL_RUN | ANIMFL_STRAFE_LEFT | ANIMFL_CROUCH;
    entity_state_t es = {};
    es.clientNum = 3;
    // The toggle bit has to be removed before the number is used as an index into the animations.
    es.un2.anim.legsAnim = 1 | ANIM_TOGGLEBIT;
    es.lerp.eFlags = EF_FIRING;
    clientinfo_t *ci = &m_state.clientinfo[3];
    BG_UpdateConditionsFromEntityState(&es, ci);
    EXPECT_EQ(1 << 2, ci->conditions[ANIM_COND_MOVESTATUS]);
    EXPECT_EQ(3, ci->conditions[ANIM_COND_DIRECTION]) << "LEFT";
    // The firing condition comes from the entity flags, not from the animation.
    EXPECT_EQ(1, ci->conditions[ANIM_COND_STANCE]) << "CROUCH";
    EXPECT_EQ(1, ci->conditions[ANIM_COND_FIRING]);
    EXPECT_EQ(0, ci->conditions[ANIM_COND_MOUNTED]);
    // Riding a vehicle mounts the player in a gunner seat (1 to 4) only.
    es.lerp.eFlags = EF_VEHICLE;
    const struct {
        int seat;
        int mounted;
    } seats[] = {{0, 0}, {1, 1}, {4, 1}, {5, 0}};
    // The cases sit on both edges of the gunner range: 0 and 5 are the nearest seats that do not
    // count as mounted.
    for (const auto &c : seats) {
        es.lerp.u.player.vehicleSeat = static_cast<uint8_t>(c.seat);
        BG_UpdateConditionsFromEntityState(&es, ci);
        EXPECT_EQ(c.mounted, ci->conditions[ANIM_COND_MOUNTED]) << c.seat;
    }
}

TEST_F(AnimPlaybackTest, ARidersVehicleNameIsTheRowOfItsTypeInTheScriptsVehicleTable)
{
    BG_AnimParseAnimScriptText("defines\n#ADD_VEHICLE jeep default\n#ADD_VEHICLE tank1 tank\n", "mp/playeranim.script",
                               "mp_test", m_data.get(), nullptr, nullptr);
    // Static because the handler entry below is a function pointer: a lambda can convert to one
    // only without captures, so it cannot reach a local variable.
    static VehicleDef s_vehicle;
    s_vehicle = {};
    pmoveHandler_t &row = pmoveHandlers[m_pm.handler];
    // The handler table is shared by all tests, so the row is copied here and put back at the end.
    // The checks between are EXPECTs, which do not leave the function early.
    const pmoveHandler_t saved = row;
    // Entity 300 is the one vehicle with a definition; for any other number the lookup fails and
    // gives a null pointer.
    row.getVehicleInfo = [](int, int entityNum, VehicleDef **out) {
        *out = entityNum == 300 ? &s_vehicle : nullptr;
        return *out != nullptr;
    };
    m_ps.eFlags |= EF_VEHICLE;
    const clientinfo_t *ci = &m_state.clientinfo[m_ps.clientNum];
    // A type the table does not know leaves the row as it was; an entity with no type has none.
    const struct {
        int entity;
        const char *type;
        int row;
    } cases[] = {{300, "TANK1", 1}, {300, "boat7", 1}, {300, "jeep", 0}, {301, "jeep", 255}, {300, "", 255}};
    // The order of the cases matters: boat7 expects row 1 because TANK1 ran just before it and an
    // unknown type leaves the row alone. The value 255 means no vehicle.
    for (const auto &c : cases) {
        s_vehicle.name = c.type;
        m_ps.viewlocked_entNum = static_cast<int16_t>(c.entity);
        BG_UpdatePlayerConditions(&m_pm);
        EXPECT_EQ(c.row, BG_GetConditionRaw(ci, ANIM_COND_VEHICLE_NAME)) << c.entity << " " << c.type;
    }
    // Leaving the vehicle resets the row even though viewlocked_entNum still holds the last
    // entity.
    m_ps.eFlags &= ~EF_VEHICLE;
    BG_UpdatePlayerConditions(&m_pm);
    EXPECT_EQ(255, BG_GetConditionRaw(ci, ANIM_COND_VEHICLE_NAME)) << "on foot";
    row = saved;
}

TEST_F(AnimPlaybackTest, ClientAnimRatesAtOrBelowZeroPlayAtNormalSpeed)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // A rate of 0 is not kept: reading it back gives 1.
    BG_SetClientAnimRate(0, 0.0f);
    EXPECT_EQ(1.0f, BG_GetClientAnimRate(0));
    BG_SetClientAnimRate(0, 2.0f);
    EXPECT_EQ(2.0f, BG_GetClientAnimRate(0));
    // Puts client 0's rate of 2 back to 1, so it is not carried into a later test.
    BG_ResetAnimSpeeds();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_EQ(1.0f, BG_GetClientAnimRate(0));
}

TEST_F(AnimPlaybackTest, AWeaponTimeOfZeroKeepsTheForcedRate)
{
    // This flag makes the animation's rate follow the weapon time: its duration divided by the
    // time left, 1000 / 500 = 2 in the second half.
    m_data->animScriptData.animations[1].flags = ANIMFL_WEAPON_TIME_SCALE;
    m_data->animScriptData.animations[1].forceAnimRate = -1.0f;
    Rule(&m_data->animScriptData.scriptEvents[ANIM_ET_FIREWEAPON], 1, ANIM_BP_TORSO);
    m_ps.weaponTime = 0;
    int32_t seed = 1;
    BG_RunAnimScriptEvent(&m_pm, ANIM_ET_FIREWEAPON, 0, 1, &seed);
    // With no weapon time there is nothing to divide by, so the entry keeps its -1.
    EXPECT_EQ(-1.0f, m_data->animScriptData.animations[1].forceAnimRate);
    m_ps.weaponTime = 500;
    BG_RunAnimScriptEvent(&m_pm, ANIM_ET_FIREWEAPON, 0, 1, &seed);
    // The rate is written to the animation's shared entry rather than to the player. The quotient
    // of 2 is above the limit of 1 plus bg_maxWeaponAnimScale, so the limit is stored.
    EXPECT_FLOAT_EQ(1.0f + Dvar_GetFloat(bg_maxWeaponAnimScale), m_data->animScriptData.animations[1].forceAnimRate)
        << "1000 ms over 500 is capped";
}

TEST_F(AnimPlaybackTest, ACommandWeaponPastTheTableCountsAsNone)
{
    m_pm.cmd.weapon = BG_MakeWeapon(250);
    BG_UpdatePlayerConditions(&m_pm);
    const clientinfo_t *ci = &m_state.clientinfo[m_ps.clientNum];
    // The condition holds a bit for the weapon class, not the class number. It must equal the bit
    // of weapon 0, the none weapon.
    EXPECT_EQ(1 << BG_GetWeaponDef(BG_MakeWeapon(0))->weaponClass, ci->conditions[ANIM_COND_NEXTWEAPONCLASS]);
}

TEST_F(AnimPlaybackTest, NamesAreFoundIgnoringCaseAndHashEmptyToZero)
{
    EXPECT_EQ(ANIM_MT_WALK, BG_IndexForString("walk", animMoveTypesStr, true));
    // An empty name matches no row and gives -1, which keeps it apart from the row at index 0.
    EXPECT_EQ(-1, BG_IndexForString("", animMoveTypesStr, true));
    EXPECT_EQ(0, BG_AnimNameHash(""));
    // The text depends on the condition: firing prints as true or false, while the event condition
    // prints its bits as eight hex digits, 42 being 0x2a.
    EXPECT_STREQ("true", BG_GetConditionString(1, ANIM_COND_FIRING));
    EXPECT_STREQ("0x0000002a", BG_GetConditionString(42, ANIM_COND_EVENT));
}

} // namespace
