// In the infrared view a friendly body wears a heartbeat marker on its upper spine. Each body keeps
// its own: a player's corpse, drawn from the same client's record, neither stops nor takes over
// the living player's marker.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_player_highlight.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/cg_model_effects_scope.h"
#include "support/fx_live_effects.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"

namespace {

constexpr int kFriend = 2;
constexpr int kCorpse = 18;
constexpr int kMarkerEffect = 21;
constexpr int kOtherFlagsInfrared = 1 << 12;

class CgInfraredMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RendererTest_EnsureDvars();
        if (!Dvar_FindByName("cg_infraredFriendlies"))
            CG_RegisterDvars();
        m_env.emplace();
        // One looping sprite, bolted to the spine it follows.
        FxElemDef &elem = m_marker.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, 1, 5000);
        elem.visualCount = 1;
        elem.visuals.instance.anonymous = &m_marker;
        elem.flags = (elem.flags & ~FX_ELEM_RUN_MASK) | FX_ELEM_RUN_RELATIVE_TO_EFFECT;
        m_savedMarker = cgMedia.effects[kMarkerEffect];
        cgMedia.effects[kMarkerEffect] = m_marker.Def();
        m_model.NameBones({"tag_origin", "j_spine4"});
        m_model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 48.0f});
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();

        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->clientNum = 0;
        cgameGlob->time = 1000;
        cgameGlob->predictedPlayerState.otherFlags = kOtherFlagsInfrared;
        cgameGlob->clientinfo[0].team = 1;
        ci = &cgameGlob->clientinfo[kFriend];
        ci->infoValid = 1;
        ci->clientNum = kFriend;
        ci->team = 1;
        Dvar_SetFromStringByNameFromSource("cg_infraredFriendlies", "1", DVAR_SOURCE_INTERNAL, 0);
        player = Body(kFriend, ET_PLAYER);
        corpse = Body(kCorpse, ET_PLAYER_CORPSE);
    }
    void TearDown() override
    {
        Dvar_Reset(Dvar_FindByName("cg_infraredFriendlies"), DVAR_SOURCE_INTERNAL);
        m_env->StopEffects();
        cgMedia.effects[kMarkerEffect] = m_savedMarker;
        for (int entnum : {kFriend, kCorpse})
            Com_SafeClientDObjFree(entnum, 0);
        m_model.ReleaseNames();
        m_env.reset();
    }
    // A body of the friend's client with its own model instance.
    centity_t *Body(int entnum, int eType)
    {
        EXPECT_NE(nullptr, Com_ClientDObjCreate(m_models.data(), 1, nullptr, entnum, 0));
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = eType;
        cent->nextState.clientNum = kFriend;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        return cent;
    }
    // One frame of the entity pass: the living friend, then his corpse.
    void Frame()
    {
        CG_PlayerInfraredRenderFlags(0, player, ci, Com_GetClientDObj(kFriend, 0), false, kFriend);
        CG_PlayerInfraredRenderFlags(0, corpse, ci, Com_GetClientDObj(kCorpse, 0), true, kFriend);
        cgameGlob->time += 50;
    }
    // The markers started so far, of every body (-1) or bolted to the entity.
    size_t Markers(int entnum = -1)
    {
        size_t count = 0;
        for (const FxLiveEffect &effect : FxTest_LiveEffects(m_marker.Def()))
            count += entnum < 0 || effect.boltEntity == entnum;
        return count;
    }

    std::optional<CgModelEffectsScope> m_env;
    CgameGlobals *cgameGlob = nullptr;
    cg_client_info_t *ci = nullptr;
    centity_t *player = nullptr;
    centity_t *corpse = nullptr;
    FxTestDef m_marker{"test/heartbeat"};
    FxEffectDef *m_savedMarker = nullptr;
    InMemoryModel m_model{2, "marker_body"};
    std::vector<DObjModel> m_models;
};

// The corpse counts as no friend (no team of its own): its frames leave the friend's marker be.
TEST_F(CgInfraredMarkerTest, AFriendKeepsOneMarkerWhileHisCorpseIsDrawnToo)
{
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Markers(), 1u) << "started once, not again every frame";
    EXPECT_EQ(Markers(kFriend), 1u);
    ASSERT_NE(player->infraredMarker, 0);
    EXPECT_FALSE(FX_IsEffectGone(0, static_cast<FxUniqueHandle>(player->infraredMarker)));
    EXPECT_EQ(corpse->infraredMarker, 0);
    // A marker that ended is no marker: the next frame starts another.
    const auto ended = static_cast<FxUniqueHandle>(player->infraredMarker);
    FX_KillEffectDef(0, m_marker.Def());
    ASSERT_TRUE(FX_IsEffectGone(0, ended));
    Frame();
    EXPECT_EQ(Markers(kFriend), 1u);
    EXPECT_FALSE(FX_IsEffectGone(0, static_cast<FxUniqueHandle>(player->infraredMarker)));
}

// A marker the friend's corpse wears (it lies on his team) is the corpse's: the friend, back in
// view, starts his own on his own body.
TEST_F(CgInfraredMarkerTest, AFriendlyCorpsesMarkerIsNotTheRespawnedPlayers)
{
    corpse->nextState.lerp.faction.teamAndOwnerIndex = 1;
    CG_PlayerInfraredRenderFlags(0, corpse, ci, Com_GetClientDObj(kCorpse, 0), true, kFriend);
    Frame();
    EXPECT_EQ(Markers(kFriend), 1u);
    EXPECT_EQ(Markers(kCorpse), 1u);
    ASSERT_NE(player->infraredMarker, 0);
    ASSERT_NE(corpse->infraredMarker, 0);
    EXPECT_NE(player->infraredMarker, corpse->infraredMarker);
}

} // namespace
