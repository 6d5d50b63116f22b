// Scripted animations on a started game: the start's blends and per-frame steps, the motion step
// that blends the entity onto the animation's path and ends the animation, and the script error
// of an entity without an animation tree.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_builtin_call_support.h"
#include "clientscript/scr_entity.h"
#include "game/g_animscripted.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_builtins.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "support/bsp_writer.h"
#include "support/sample_map.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

namespace {

// An animation list with a one-shot animation (1) and a looped one (2), and a tree over it with
// nothing playing: the entity has no model instance, so the root motion is the identity and the
// animation's path is the alignment point itself.
class ScriptedAnims {
public:
    // Indices into the animation list. Entry 0 is left zeroed, so it is not marked as a leaf, and
    // the two playable animations start at 1.
    enum : unsigned int { kOneShot = 1, kLooped = 2 };

    // The list ends in an entry array, so it is built inside a byte block with room for two more
    // entries than the header struct. The vector zero-fills the block, which leaves every field
    // not set here at 0.
    ScriptedAnims()
        : m_block(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry))
    {
        // 30 frames at 30 frames a second make a one-second animation. The deathplant test depends
        // on this length: one 50 ms step is 0.05 of it.
        m_oneShot.numframes = 30;
        m_oneShot.framerate = 30.0f;
        // Copied before the loop flag is set, so the two animations differ in looping alone.
        m_looped = m_oneShot;
        m_looped.bLoop = 1;
        XAnim_s *anims = reinterpret_cast<XAnim_s *>(m_block.data());
        anims->size = 3;
        anims->entries[kOneShot].isLeafAnim = 1;
        anims->entries[kOneShot].u.parts = &m_oneShot;
        anims->entries[kLooped].isLeafAnim = 1;
        anims->entries[kLooped].u.parts = &m_looped;
        // The tree points into m_block and the entries point at the two parts members, so the
        // pointers hold only while this object stays where it is. A copy would still point into
        // the original.
        m_tree.anims = anims;
    }
    XAnimTree_s *Tree() { return &m_tree; }

private:
    std::vector<uint8_t> m_block;
    XAnimParts m_oneShot = {};
    XAnimParts m_looped = {};
    XAnimTree_s m_tree = {};
};

class AnimScriptedTest : public GameTest {
protected:
    // Spawns an entity on the x axis, turned by yaw, and gives it the shared tree. It is
    // remembered so that TearDown can take the tree off again.
    game_entity_t *Entity(float x, float yaw, int eType = ET_GENERAL)
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = eType;
        const vec3_t origin = {x, 0.0f, 0.0f};
        const vec3_t angles = {0.0f, yaw, 0.0f};
        G_SetEntityOrigin(ent, origin);
        G_SetEntityAngles(ent, angles);
        ent->pAnimTree = m_anims.Tree();
        m_spawned.push_back(ent);
        return ent;
    }
    void TearDown() override
    {
        // The tree is a member of the fixture, so the pointer is cleared before the entity is
        // freed and before the game shuts down. A test may already have freed an entity, and a
        // reused slot can be listed twice; the inuse check covers both.
        for (game_entity_t *ent : m_spawned) {
            ent->pAnimTree = nullptr;
            if (ent->r.inuse)
                G_FreeEntity(ent);
        }
        GameTest::TearDown();
    }
    // The alignment point is the world origin with zero angles, so the entity's own position and
    // yaw are exactly what has to be blended away: an entity at x = 10 starts with an origin blend
    // of 10.
    static void Start(game_entity_t *ent, unsigned int anim, float blendTime, float lerpTime)
    {
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        G_AnimScripted_Start(ent, zero, zero, anim, 0, ANIMSCRIPTED_MODE_NORMAL, blendTime, lerpTime);
    }

    ScriptedAnims m_anims;
    std::vector<game_entity_t *> m_spawned;
};

TEST_F(AnimScriptedTest, TheStartsBlendsAndStepsByBlendAndLerpTime)
{
    // "animscripted": no blend and no lerp, nothing to blend away.
    game_entity_t *plain = Entity(10.0f, 30.0f);
    Start(plain, ScriptedAnims::kOneShot, 0.0f, 0.0f);
    const scr_animscripted_t *rec = plain->scrAnimScripted;
    ASSERT_TRUE(rec);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0.0f, rec->originBlend[i]);
        EXPECT_EQ(0.0f, rec->originBlendStep[i]);
        EXPECT_EQ(0.0f, rec->anglesBlend[i]);
        EXPECT_EQ(0.0f, rec->anglesBlendStep[i]);
    }
    EXPECT_EQ(ScriptedAnims::kOneShot, rec->anim);
    // The start time lies one 50 ms frame in the past, so the first step, a frame later, already
    // counts 100 ms.
    EXPECT_EQ(level.time - 50, rec->startTime);
    EXPECT_EQ(0, rec->blendDuration);
    EXPECT_EQ(0, rec->started);

    // "animrelative": a blend time of 0.2 gives steps of 250 times the blends.
    game_entity_t *relative = Entity(10.0f, -30.0f);
    Start(relative, ScriptedAnims::kOneShot, 0.2f, 0.0f);
    rec = relative->scrAnimScripted;
    EXPECT_NEAR(10.0f, rec->originBlend[0], 1e-4f);
    EXPECT_NEAR(2500.0f, rec->originBlendStep[0], 1e-2f);
    // The blend keeps its sign while its step is a magnitude: -30 degrees at 250 gives a step of
    // 7500. The direction comes from the blend when it is applied.
    EXPECT_NEAR(-30.0f, rec->anglesBlend[1], 1e-3f);
    EXPECT_NEAR(7500.0f, rec->anglesBlendStep[1], 1e-1f) << "angle steps are made non-negative";

    // A lerp time of 0.5 at 40 units: 500 ms and 4 units a frame.
    game_entity_t *lerped = Entity(40.0f, 0.0f);
    Start(lerped, ScriptedAnims::kOneShot, 0.0f, 0.5f);
    rec = lerped->scrAnimScripted;
    EXPECT_EQ(500, rec->blendDuration);
    // 40 units over 500 ms in 50 ms frames is ten steps, hence 40 / 10 = 4.
    EXPECT_NEAR(4.0f, rec->originBlendStep[0], 1e-4f);

    // A second start reuses the record.
    Start(lerped, ScriptedAnims::kLooped, 0.0f, 0.0f);
    // rec is still the pointer from the first start, so equality shows that the record was
    // refilled in place and not allocated anew.
    EXPECT_EQ(rec, lerped->scrAnimScripted);
    EXPECT_EQ(ScriptedAnims::kLooped, rec->anim);
}

TEST_F(AnimScriptedTest, AScriptMoverSendsTheAnimationItPlays)
{
    game_entity_t *mover = Entity(0.0f, 0.0f, ET_SCRIPTMOVER);
    Start(mover, ScriptedAnims::kOneShot, 0.0f, 0.0f);
    // The start also writes the animation index into the entity state, and ending the animation
    // has to clear it again.
    EXPECT_EQ(ScriptedAnims::kOneShot, static_cast<unsigned int>(mover->s.lerp.u.scriptMover.animScriptedAnim));
    // The first step only starts; the second finds the animation over and ends it.
    level.time += 50;
    G_AnimScripted_Think(mover);
    ASSERT_TRUE(mover->scrAnimScripted);
    level.time += 50;
    G_AnimScripted_Think(mover);
    EXPECT_FALSE(mover->scrAnimScripted);
    EXPECT_EQ(0, mover->s.lerp.u.scriptMover.animScriptedAnim);
    // It stays where the animation left it.
    for (const trajectory_t *tr : {&mover->s.lerp.pos, &mover->s.lerp.apos})
        EXPECT_EQ(TR_STATIONARY, tr->trType);
    // The trajectory bases must equal the current origin and angles, or the position in the entity
    // state would differ from the server's own.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mover->r.currentOrigin[i], mover->s.lerp.pos.trBase[i]);
        EXPECT_EQ(mover->r.currentAngles[i], mover->s.lerp.apos.trBase[i]);
    }
}

TEST_F(AnimScriptedTest, TheLerpBlendsOntoThePathWithinItsDurationAndALoopedVehicleAnimNeverEnds)
{
    game_entity_t *ent = Entity(40.0f, 0.0f, ET_VEHICLE);
    Start(ent, ScriptedAnims::kLooped, 0.0f, 0.5f);
    std::vector<float> path;
    // Twelve frames cover 600 ms, enough to pass the end of the 500 ms lerp and see the entity
    // stay on the path.
    for (int frame = 0; frame < 12; ++frame) {
        level.time += 50;
        G_AnimScripted_Think(ent);
        ASSERT_TRUE(ent->scrAnimScripted) << "a looped vehicle animation ends only when stopped";
        path.push_back(ent->r.currentOrigin[0]);
    }
    // 40 units left, 4 less each frame, while the 500 ms from the start time (a frame before
    // the start) run; after them the entity is on the animation's path (the alignment point).
    EXPECT_NEAR(40.0f, path[0], 1e-3f);
    EXPECT_NEAR(36.0f, path[1], 1e-3f);
    // The first step only starts, so seven of the eight steps so far have moved the entity: 40 - 7
    // * 4 = 12, at 450 ms from the start time.
    EXPECT_NEAR(12.0f, path[7], 1e-3f);
    // The ninth step is at 500 ms, where the lerp is over. The remaining 12 units are dropped at
    // once instead of shrinking by another 4.
    EXPECT_NEAR(0.0f, path[8], 1e-3f);
    EXPECT_NEAR(0.0f, path.back(), 1e-3f);
    EXPECT_EQ(0.0f, ent->scrAnimScripted->originBlend[0]);
}

TEST_F(AnimScriptedTest, AnEntityThatLostItsTreeLosesTheRecordAtTheNextStep)
{
    game_entity_t *ent = Entity(0.0f, 0.0f);
    Start(ent, ScriptedAnims::kOneShot, 0.0f, 0.0f);
    ASSERT_TRUE(ent->scrAnimScripted);
    // The tree goes away between two steps without a stop call, so the step itself has to notice
    // and drop the record.
    ent->pAnimTree = nullptr;
    G_AnimScripted_Think(ent);
    EXPECT_FALSE(ent->scrAnimScripted);
}

TEST_F(AnimScriptedTest, TheGameFrameRunsTheMotionStep)
{
    game_entity_t *ent = Entity(0.0f, 0.0f);
    Start(ent, ScriptedAnims::kOneShot, 0.0f, 0.0f);
    G_RunFrame(level.time + 50);
    ASSERT_TRUE(ent->scrAnimScripted);
    // The frame runs the same two steps as direct calls do: the first marks the record as started,
    // the second ends it.
    EXPECT_EQ(1, ent->scrAnimScripted->started);
    G_RunFrame(level.time + 50);
    EXPECT_FALSE(ent->scrAnimScripted);
}

TEST_F(AnimScriptedTest, DeathplantPlantsTheStartOnTheFloorBelowTheAlignmentPoint)
{
    game_entity_t *ent = Entity(0.0f, 0.0f);
    // The alignment point hangs 10 units above the floor at z = 0, so a planted start must move it
    // down.
    const vec3_t origin = {-64.0f, -64.0f, 10.0f};
    const vec3_t angles = {30.0f, 90.0f, 0.0f};
    G_AnimScripted_Start(ent, origin, angles, ScriptedAnims::kOneShot, 0, ANIMSCRIPTED_MODE_DEATHPLANT, 0.0f, 0.0f);
    const scr_animscripted_t *rec = ent->scrAnimScripted;
    ASSERT_TRUE(rec);
    EXPECT_EQ(ANIMSCRIPTED_MODE_DEATHPLANT, rec->groundMode);
    EXPECT_NEAR(-64.0f, rec->origin[0], 1e-3f);
    EXPECT_NEAR(0.0f, rec->origin[2], 0.2f) << "the room's floor";
    // The planted frame keeps the yaw and drops the pitch.
    EXPECT_NEAR(0.0f, rec->axis[0][0], 1e-4f);
    // A yaw of 90 turns the forward axis to +y. Had the pitch of 30 been kept, this would be about
    // 0.87 and the z part about -0.5.
    EXPECT_NEAR(1.0f, rec->axis[0][1], 1e-4f);
    EXPECT_NEAR(0.0f, rec->axis[0][2], 1e-4f);
    EXPECT_EQ(0.0f, rec->groundHeight);
    EXPECT_EQ(0.0f, rec->groundOffsets[0]) << "a flat floor";
    EXPECT_EQ(0.0f, rec->groundLerp) << "a one-second animation";
    EXPECT_EQ(ScriptedAnims::kOneShot, rec->groundBlendAnim) << "short ones follow the animation's own weight";
    // The step keeps the entity on the ground and lerps the ground offsets in.
    level.time += 50;
    G_AnimScripted_Think(ent);
    EXPECT_NEAR(0.0f, ent->r.currentOrigin[2], 0.2f);
    EXPECT_NEAR(-64.0f, ent->r.currentOrigin[1], 1e-3f);
    // One 50 ms step of the 1000 ms animation: 50 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(0.05f, rec->groundLerp);
}

// A floor with a wedge in its middle whose top rises 32 units over 128 toward +y (z = 16 + y / 4),
// open above.
class AnimScriptedSlopeTest : public AnimScriptedTest {
protected:
    std::vector<uint8_t> BuildMap() const override
    {
        BspMapBuilder map;
        const int solid = map.AddMaterial("caulk", 0, BSP_ROOM_CONTENTS_SOLID);
        const float length = std::sqrt(17.0f);
        // The plane is -y + 4z = 64, which is z = 16 + y / 4. Normal and distance are both divided
        // by the length of (-1, 4), the square root of 17, to make the normal a unit vector.
        const int slope = map.AddPlane({0.0f, -1.0f / length, 4.0f / length}, 64.0f / length);
        const int floor = map.AddBrush({-512, -512, -16}, {512, 512, 0}, solid);
        // The slope cuts the box from z = 0 at y = -64 to z = 32 at y = 64, leaving a wedge
        // without a step at its low edge.
        const int wedge = map.AddBrush({-64, -64, 0}, {64, 64, 32}, solid, {slope});
        map.AddOneLeafWorld({floor, wedge});
        map.entities = SampleMap_Entities();
        return map.Write();
    }
};

// The planted animation takes the tilt a corpse would lie with at its end point: pitched facing
// up the slope, rolled facing across it.
TEST_F(AnimScriptedSlopeTest, DeathplantTakesTheCorpsesTiltAtTheEndPoint)
{
    // A rise of 1 over 4 is about 14.04 degrees.
    const float slopeDegrees = RadToDeg(std::atan2(1.0f, 4.0f));
    struct Case {
        float yaw;
        float pitch;
        float roll;
    };
    // Negative pitch points the nose up. Yaw 90 faces +y, up the slope, and yaw 270 faces down it,
    // so the pitch changes sign. Yaw 0 faces +x with the high side on the left, which gives a
    // positive roll and no pitch.
    for (const Case &c : {Case{90.0f, -slopeDegrees, 0.0f}, Case{0.0f, 0.0f, slopeDegrees},
             Case{270.0f, slopeDegrees, 0.0f}}) {
        game_entity_t *ent = Entity(0.0f, 0.0f);
        // At y = 0 the wedge's top is at z = 16, so the alignment point starts 24 units above it.
        const vec3_t origin = {0.0f, 0.0f, 40.0f};
        const vec3_t angles = {0.0f, c.yaw, 0.0f};
        G_AnimScripted_Start(ent, origin, angles, ScriptedAnims::kOneShot, 0, ANIMSCRIPTED_MODE_DEATHPLANT, 0.0f,
                             0.0f);
        const scr_animscripted_t *rec = ent->scrAnimScripted;
        ASSERT_TRUE(rec);
        // The first ground offset is the pitch and the second the roll.
        EXPECT_NEAR(c.pitch, rec->groundOffsets[0], 0.1f) << c.yaw;
        EXPECT_NEAR(c.roll, rec->groundOffsets[1], 0.1f) << c.yaw;
        G_FreeEntity(ent);
    }
}

TEST_F(AnimScriptedTest, BlendAnglesStepsEachAxisAndSnapsTheLastStep)
{
    vec3_t angles = {0.0f, 10.0f, 350.0f};
    vec3_t blend = {0.0f, 20.0f, -3.0f};
    const vec3_t step = {1.0f, 5.0f, 5.0f};
    // The angles come in as the path's, and what is left of the blend is added to them. On the
    // second axis 20 shrinks by 5 to 15, giving 10 + 15 = 25. On the third, 3 degrees are less
    // than a step of 5, so the whole -3 is added once more, giving 347, and the blend becomes 0.
    G_AnimScripted_BlendAngles(angles, blend, step);
    EXPECT_EQ(0.0f, angles[0]);
    EXPECT_FLOAT_EQ(25.0f, angles[1]);
    EXPECT_FLOAT_EQ(15.0f, blend[1]);
    EXPECT_FLOAT_EQ(347.0f, angles[2]);
    EXPECT_EQ(0.0f, blend[2]);
}

// The start as a script method reaches it, on an entity without an animation tree.
void StartOnMethodEntity(scr_entref_t entref)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    G_AnimScripted_Start(GScr_GetEntityForMethod(entref), zero, zero, 1, 0, ANIMSCRIPTED_MODE_NORMAL, 0.2f, 0.0f);
}

class AnimScriptedScriptTest : public ScriptBuiltinCallTest {
protected:
    void SetUp() override
    {
        ScriptBuiltinCallTest::SetUp();
        g_entities[1].r.inuse = 1;
        g_entities[1].s.eType = ET_SCRIPTMOVER;
        // A fractional origin that can be recognised in the text of the script error.
        g_entities[1].r.currentOrigin[0] = 1.5f;
        // The class map is set up before the entity id is taken from it. The extra reference then
        // holds the id's object until TearDown.
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, 0);
        m_id = GetEntityId(SCRIPTINSTANCE_SERVER, 1, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, m_id);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, while the script system is still up: the reference, the entity
        // number, then the class map.
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, m_id);
        Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, 1, 0);
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, 0);
        ScriptBuiltinCallTest::TearDown();
        // The entity array is global, so the slot is reset to keep its type, origin and record out
        // of later tests.
        g_entities[1] = game_entity_t{};
    }
    Emit Method(BuiltinMethod handler)
    {
        // The emitted code holds the record's address. A deque does not move its elements on
        // push_back, so records from earlier calls stay valid when one test builds several
        // methods.
        m_methods.push_back({{.method = handler}, "animscripted", 0, 0, 0, nullptr});
        const BuiltinProfileInfo *record = &m_methods.back();
        return [record](ScrAssembler &a) {
            a.Op(OP_PushCallMarker);
            a.Op(OP_PushEntity);
            a.U32(0);
            a.U32(1);
            a.Op(OP_CallBuiltinMethod);
            a.U8(0);
            a.Ptr(record);
        };
    }

    unsigned int m_id = 0;
    std::deque<BuiltinProfileInfo> m_methods;
};

TEST_F(AnimScriptedScriptTest, AnEntityWithoutATreeIsAScriptErrorNamingIt)
{
    // Marked before the run, so the search sees only what this run prints.
    MarkPrints();
    Dumps({Method(StartOnMethodEntity)});
    EXPECT_NE(std::string::npos,
              PrintsSinceMark().find("entity of type 'Scriptmover', classname '', origin (1.500000, 0.000000, "
                                     "0.000000) does not have an animation tree"))
        << PrintsSinceMark();
    // The error is raised before a record is attached to the entity.
    EXPECT_FALSE(g_entities[1].scrAnimScripted);
}

TEST_F(AnimScriptedScriptTest, StopAnimScriptedFreesTheRecordAndClearsTheMoversAnimation)
{
    ScriptedAnims anims;
    g_entities[1].pAnimTree = anims.Tree();
    // Called directly and not through a script, so the record is in place before the script's stop
    // runs.
    StartOnMethodEntity(scr_entref_t{1, 0, 0});
    ASSERT_TRUE(g_entities[1].scrAnimScripted);
    EXPECT_EQ(1, g_entities[1].s.lerp.u.scriptMover.animScriptedAnim);
    Dumps({Method(ScrCmd_stopanimscripted)});
    EXPECT_FALSE(g_entities[1].scrAnimScripted);
    EXPECT_EQ(0, g_entities[1].s.lerp.u.scriptMover.animScriptedAnim);
    // The tree lives on this test's stack and TearDown runs after it is gone, so the slot must not
    // keep the pointer.
    g_entities[1].pAnimTree = nullptr;
}

TEST_F(AnimScriptedScriptTest, TheDumpedEntityPrintsItsStartAndStop)
{
    ScriptedAnims anims;
    g_entities[1].pAnimTree = anims.Tree();
    const dvar_t *const saved = g_dumpAnimsCommands;
    // The dvar may not be registered here, as this fixture does not start a game itself. The old
    // pointer, null or not, is put back at the end.
    if (!g_dumpAnimsCommands)
        g_dumpAnimsCommands = Dvar_RegisterInt("g_dumpAnimsCommands", -1, -1, 1023, 0, "test");
    // SetUp leaves the number unset, and the dump picks its entity by number, so it must match the
    // dvar's value of 1.
    g_entities[1].s.number = 1;
    Dvar_SetInt(g_dumpAnimsCommands, 1);
    MarkPrints();
    Dumps({Method(StartOnMethodEntity), Method(ScrCmd_stopanimscripted)});
    // Set back through the pointer before the pointer is restored, since the saved one may be
    // null.
    Dvar_SetInt(g_dumpAnimsCommands, -1);
    g_dumpAnimsCommands = saved;
    const std::string prints = PrintsSinceMark();
    // ^5 and ^7 are colour codes, so "^51.00" reads as 1.00 in colour 5. The time of 0.20 is the
    // blend time that StartOnMethodEntity passes.
    const size_t start = prints.find("weight=^51.00 ^7time=^50.20 ^7rate=^51.00");
    EXPECT_NE(std::string::npos, start) << prints;
    // Searching from the first match requires the label to follow the values it belongs to.
    EXPECT_NE(std::string::npos, prints.find("animscripted(internal)", start)) << prints;
    EXPECT_NE(std::string::npos, prints.find("stopanimscripted")) << prints;
    g_entities[1].pAnimTree = nullptr;
}

} // namespace
