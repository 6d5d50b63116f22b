// A glass pane and a destructible broken on the client play through the real sound and effects
// systems: their sounds are queued for the sound worker, the pane's shatter effects and the
// destructible's break effect bolted to its piece's bone are alive in the effects system.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_main.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_means_of_death.h"
#include "gfx_d3d/r_test_support.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "qcommon/com_dobj.h"
#include "sound/snd_running_fixture.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr int kCrate = 60;

class CgBreakablesPlay : public SoundRunningTest, protected XAnimTestEnv {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        AddBank({{"glass_shatter", {{"glass_shatter.wav", SND_STORAGE_LOADED}}},
                 {"crate_break", {{"crate_break.wav", SND_STORAGE_LOADED}}}});
        // Registrations a process keeps come before the string count the animation system starts.
        RendererTest_EnsureDvars();
        GlassCl_RegisterDvars();
        XAnimTestEnv::Begin();
        Com_InitDObj();
        CG_AllocLocalClientRecords();
        m_skelMemory.emplace();
        m_effects.emplace();
        m_system = m_effects->System();
        // An effect of one long-lived element.
        FxElemDef &elem = m_effect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
        elem.visualCount = 1;
        elem.visuals.instance.anonymous = &m_effect;
        // The crate: a client entity with its model instance of two bones, "tag_upper" 32 up.
        m_model.NameBones({"tag_origin", "tag_upper"});
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();
        ASSERT_NE(nullptr, Com_ClientDObjCreate(m_models.data(), 1, nullptr, kCrate, 0));
        m_crate = CG_GetEntity(0, kCrate);
        m_crate->nextState.number = kCrate;
        m_crate->nextState.eType = ET_SCRIPTMOVER;
        m_crate->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(m_crate->pose.origin, 100.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        m_effects.reset();
        CG_InitDestructibles(0);
        Com_SafeClientDObjFree(kCrate, 0);
        m_skelMemory.reset();
        CG_FreeLocalClientRecords();
        Com_ShutdownDObj();
        m_model.ReleaseNames();
        XAnimTestEnv::End();
        SoundRunningTest::TearDown();
    }
    int LiveEffects() const
    {
        return m_system->shared->firstNewEffect.load() - m_system->shared->firstActiveEffect.load();
    }

    std::optional<FxRunningScope> m_effects;
    FxSystem *m_system = nullptr;
    FxTestDef m_effect{"test/breakable"};
    InMemoryModel m_model{2, "crate_model"};
    std::vector<DObjModel> m_models;
    centity_t *m_crate = nullptr;
    std::optional<SkelMemoryScope> m_skelMemory;
};

TEST_F(CgBreakablesPlay, AShatteredPaneAndABrokenCratePlayTheirSoundsAndEffects)
{
    // A pane 64 square in the x/z plane, its shatter sound and edge effect.
    GlassCl_ReadSettings();
    GlassType type{};
    type.minShardSize = 50.0f;
    type.maxShardSize = 400.0f;
    type.sounds[1] = "glass_shatter";
    type.effects[0] = m_effect.Def();
    float outline[4][2] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
    GlassPane pane{};
    pane.type = &type;
    pane.numOutlineVerts = 4;
    pane.onFrame = 1;
    pane.outline = outline;
    const float frame[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}};
    std::memcpy(pane.frame, frame, sizeof(frame));
    GlassesClient *glasses = GlassCl_Create(&pane, 1, nullptr);
    const float zero[3] = {}, hit[3] = {20.0f, 0.0f, 20.0f}, through[3] = {0.0f, 1.0f, 0.0f};
    GlassCl_SetState(glasses, 0, 0, GLASS_PRISTINE, zero, zero, true);
    GlassCl_SetState(glasses, 0, 0, GLASS_SHATTERED, hit, through, false);
    FX_WaitForFxSpawnWorkers(0);
    EXPECT_EQ(1, QueuedPlays("glass_shatter"));
    const int paneEffects = LiveEffects();
    EXPECT_GT(paneEffects, 0);
    GlassCl_Destroy(glasses);

    // A crate whose piece shows "tag_upper": its break effect is bolted there and lives, its
    // break sound is queued.
    DestructiblePiece piece{};
    piece.health = 100;
    piece.parentPiece = -1;
    piece.stages[0].showBone = static_cast<uint16_t>(SL_GetString("tag_upper", 0));
    piece.stages[0].breakHealth = 0.5f;
    piece.stages[0].breakEffect = m_effect.Def();
    piece.stages[0].breakSound = "crate_break";
    DestructibleDef def{};
    def.model = m_model.Get();
    def.numPieces = 1;
    def.pieces = &piece;
    def.name = "crate";
    CG_InitDestructibles(0);
    CG_SpawnClientDestructible(m_crate, &def, 0);
    ASSERT_NE(nullptr, m_crate->destructible);
    const vec3_t point = {100.0f, 0.0f, 32.0f}, dir = {1.0f, 0.0f, 0.0f};
    CG_DestructibleBreakStage(m_crate, 0, 0, 1, point, dir, MOD_EXPLOSIVE);
    const uint32_t handle = m_crate->destructible->pieceArray[0].breakEffectHandle;
    ASSERT_NE(0u, handle);
    EXPECT_FALSE(FX_IsEffectGone(0, handle));
    EXPECT_EQ(paneEffects + 1, LiveEffects());
    EXPECT_EQ(1, QueuedPlays("crate_break"));
    SL_RemoveRefToString(piece.stages[0].showBone);
}

} // namespace
