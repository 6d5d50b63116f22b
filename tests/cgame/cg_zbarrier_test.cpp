// Zombie barriers: the piece's animation fraction from the progress byte, the cues a change of
// state starts (and the one change that starts none), and the full record pool.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgame/cg_camera_shake.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "bgame/bg_zbarrier.h"
#include "cgame/cg_zbarrier.h"
#include "EffectsCore/fx_effectdef.h"
#include "qcommon/dvar.h"
#include "support/cg_level_barrier.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"

namespace {

// A level barrier of two boards with a model each, as the level's asset gives it: no cue sounds,
// delays or effect spots.
XModel s_boardModel;
ZBarrier s_window;

class CgZBarrierTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        CG_ClearZBarriers();
        s_window = ZBarrier{};
        s_window.name = "cg_window";
        s_window.numBoardsInBarrier = 2;
        s_window.boards[0].models[0] = s_window.boards[1].models[0] = &s_boardModel;
        m_level.emplace(&s_window);
        // The cues' own definition, with the sounds a level's asset does not hold: the cue
        // functions take it in place of the level's.
        m_def = CgZBarrierDef{};
        m_def.pieceCount = 2;
        m_def.tearDownSound[0] = "zb_tear";
        for (CgZBarrierPieceDef &piece : m_def.pieces) {
            piece.rebuildSound = "zb_rebuild";
            piece.tearDownStartSound = "zb_tear_start";
        }
        m_sound.emplace();
        cent = CG_GetEntity(0, 600);
        cent->nextState.number = 600;
        cent->nextState.eType = ET_ZBARRIER;
        cent->nextState.lerp.u.zbarrier.barrierTypeIndex = 1;
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    void TearDown() override
    {
        m_sound.reset();
        CG_FreeAllClientEntities(0);
        CG_ClearZBarriers();
        m_level.reset();
        CG_FreeLocalClientRecords();
    }
    CgZBarrier *Barrier() const { return CG_GetZBarrier(0, cent); }
    // One frame of the cues with the test's definition: the record is made on the first, which
    // is over once it ran.
    void Cues(CgZBarrierDef &def)
    {
        if (!Barrier()) {
            ASSERT_TRUE(CG_CreateZBarrierPieces(0, cent, &def));
        }
        CG_UpdateZBarrierCues(0, cent, Barrier(), &def);
        Barrier()->firstFrame = 0;
    }
    // A new snapshot: the next state becomes the previous one, piece 0 gets the new bytes.
    void Snapshot(uint8_t flags, uint8_t progress)
    {
        cent->prevState.u = cent->nextState.lerp.u;
        cent->nextState.lerp.u.zbarrier.pieces[0] = {flags, progress};
        CG_MarkZBarrierPieceChanges(0, cent);
    }

    // The sounds queued for the sound system, each with the piece whose entity it plays at (-1 for
    // none).
    std::vector<std::pair<int, std::string>> Played() const
    {
        std::vector<std::pair<int, std::string>> out;
        const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
        for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
            int at = -1;
            for (int piece = 0; barrier && piece < m_def.pieceCount; ++piece) {
                const float *origin = CG_GetEntity(0, barrier->pieces[piece].entnum)->pose.origin;
                if (origin[0] == play.position[0] && origin[1] == play.position[1] && origin[2] == play.position[2])
                    at = piece;
            }
            out.emplace_back(at, SoundRunningScope::AliasName(play.aliasId));
        }
        return out;
    }

    centity_t *cent = nullptr;
    CgZBarrierDef m_def;
    std::optional<CgLevelBarrier> m_level;
    std::optional<SoundRunningScope> m_sound;
};

TEST_F(CgZBarrierTest, ProgressJumpsOfMoreThan64ApplyAtOnce)
{
    struct Case {
        uint8_t prev;
        uint8_t next;
        bool first;
        float fraction;
    };
    const Case cases[] = {
        {0, 255, false, 1.0f},                     // a jump: at once
        {100, 164, false, (100.0f + 32.0f) / 255}, // 64 apart: blended half way
        {100, 165, false, 165.0f / 255},           // 65 apart: at once
        {100, 140, true, 140.0f / 255},            // the first frame: at once
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CG_ZBarrierPieceFraction(c.prev, c.next, 0.5f, c.first), c.fraction)
            << int(c.prev) << " -> " << int(c.next);
    // Through the handler: the piece stands at the end in the frame of the snapshot.
    CG_GetLocalClientGlobals(0)->frameInterpolation = 0.5f;
    CG_ZBarrier(0, cent);
    Snapshot(0, 255);
    CG_ZBarrier(0, cent);
    const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->pieces[0].fraction, 1.0f);
    EXPECT_NE(barrier->pieces[0].entnum, -1);
}

TEST_F(CgZBarrierTest, OnlyATearDownInStepsPlaysItsStartSoundAndItsCue)
{
    // Built at the first frame: nothing plays.
    cent->nextState.lerp.u.zbarrier.pieces[0] = {0, 255};
    Cues(m_def);
    EXPECT_TRUE(Played().empty());
    // The pieces stand apart, so that a sound tells its piece.
    const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
    ASSERT_NE(barrier, nullptr);
    CG_GetEntity(0, barrier->pieces[1].entnum)->pose.origin[0] += 100.0f;
    // Built straight to torn down: no start sound, no tear-down cue.
    Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 255);
    Cues(m_def);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(CG_GetZBarrier(0, cent)->pieces[0].cue, nullptr);
    // Rebuilt, then torn down in steps: the start sound, then the tear-down cue.
    Snapshot(0, 10);
    Cues(m_def);
    Snapshot(0, 255);
    Cues(m_def);
    Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 100);
    Cues(m_def);
    Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 255);
    Cues(m_def);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "zb_rebuild"}, {0, "zb_tear_start"}, {0, "zb_tear"}};
    EXPECT_EQ(Played(), expected);
}

// A barrier whose definition shakes the camera does so with the second tear-down sound, at the
// piece, with a scale and a length drawn from its ranges; one without shakes nothing.
TEST_F(CgZBarrierTest, ATearDownShakesTheCameraAtThePieceWhenItsBarrierSaysSo)
{
    for (const bool shake : {false, true}) {
        CG_ClearCameraShakes(0);
        CG_FreeAllClientEntities(0);
        CG_ClearZBarriers();
        m_def.tearDownShake = shake;
        m_def.shakeScaleMin = m_def.shakeScaleMax = 0.4f;
        m_def.shakeDurationMin = m_def.shakeDurationMax = 1.5f;
        m_def.shakeRadius = 300.0f;
        cent->nextState.lerp.u.zbarrier.pieces[0] = {0, 255};
        cent->prevState.u = cent->nextState.lerp.u;
        Cues(m_def);
        const centity_t *piece = CG_GetEntity(0, Barrier()->pieces[0].entnum);
        // Torn down in steps: the cue's first step plays, the next plays the second sound.
        Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 100);
        Cues(m_def);
        Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 255);
        for (int frame = 0; frame < 3; ++frame)
            Cues(m_def);
        const CameraShakeSet *set = CG_GetCameraShakeSet(0);
        ASSERT_NE(set, nullptr);
        int shakes = 0;
        for (const CameraShake &s : set->shakes) {
            if (s.scale <= 0.0f)
                continue;
            ++shakes;
            EXPECT_FLOAT_EQ(s.scale, 0.4f);
            EXPECT_FLOAT_EQ(s.length, 1500.0f);
            EXPECT_FLOAT_EQ(s.radius, 300.0f);
            EXPECT_EQ(s.origin[0], piece->pose.origin[0]);
        }
        EXPECT_EQ(shakes, shake ? 1 : 0) << shake;
    }
    CG_ClearCameraShakes(0);
}

TEST_F(CgZBarrierTest, ABarrierFindingThePoolFullIsRefusedOnce)
{
    m_def.pieceCount = 0;
    for (int i = 0; i < CG_MAX_ZBARRIERS; ++i) {
        centity_t *other = CG_GetEntity(0, 100 + i);
        other->nextState.number = 100 + i;
        ASSERT_TRUE(CG_CreateZBarrierPieces(0, other, &m_def));
    }
    EnginePrintCapture prints;
    CG_ZBarrier(0, cent);
    CG_ZBarrier(0, cent);
    EXPECT_EQ(prints.Count("Zombie barrier 600 refused: all 128 barrier records are in use\n"), 1);
    EXPECT_EQ(CG_GetZBarrierCount(0), CG_MAX_ZBARRIERS);
    EXPECT_EQ(CG_GetZBarrier(0, cent), nullptr);
    // A type the level lacks draws nothing and takes no record.
    CG_ClearZBarriers();
    cent->nextState.lerp.u.zbarrier.barrierTypeIndex = 9;
    CG_ZBarrier(0, cent);
    EXPECT_EQ(CG_GetZBarrierCount(0), 0);
}

} // namespace

TEST_F(CgZBarrierTest, AdjustingEffectSpotsLabelsEachPieceAtItsSpotsAndOrigin)
{
    if (!Dvar_FindByName("adjust_zbarrier_fx_spots"))
        Dvar_RegisterString("adjust_zbarrier_fx_spots", "0", DVAR_NOFLAG, "");
    const dvar_t *adjust = Dvar_FindByName("adjust_zbarrier_fx_spots");
    const FxEffectDef effect{};
    m_def.pieces[1].effects[1] = &effect;
    Vec3Set(m_def.pieces[1].effectSpots[1], 0.0f, 0.0f, 8.0f);
    TestDebug_ClearStrings();
    Cues(m_def);
    EXPECT_EQ(TestDebug_StringCount(), 0);
    Dvar_SetStringIfChanged(adjust, "1");
    Cues(m_def);
    Dvar_SetStringIfChanged(adjust, "0");
    const TestDebugString *strings = TestDebug_Strings();
    std::vector<std::string> texts;
    for (int i = 0; i < TestDebug_StringCount(); ++i) {
        texts.emplace_back(strings[i].text);
        EXPECT_FLOAT_EQ(strings[i].scale, 0.2f);
    }
    // Piece 0 at its origin; piece 1 at its one spot with an effect, 8 up, and at its origin.
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "1", "1"}));
    ASSERT_EQ(TestDebug_StringCount(), 3);
    EXPECT_FLOAT_EQ(strings[1].origin[2] - strings[2].origin[2], 8.0f);
}
