// The frame's aim targets: who may be a target by team, owner and flags, the near range and the
// view test beyond it, the 64-entry limit, velocities between snapshots and the sorted fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "aim_assist/aim_target.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "gfx_d3d/r_dpvs.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr int kSelf = 0;
constexpr int kMyTeam = 1;

class AimTargetTest : public XAnimTest {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        AimTarget_Init(0);
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        EngineEnv_SetBool("aim_target_fixed_actor_size", true);
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->snap->serverTime = 1000;
        cgameGlob->nextSnap->serverTime = 1100;
        cgameGlob->clientNum = kSelf;
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.clientNum = kSelf;
        ps.vehicleState.entity = ENTITYNUM_NONE;
        cgameGlob->refdef.viewaxis[0][0] = 1.0f;
        cgameGlob->refdef.viewaxis[1][1] = 1.0f;
        cgameGlob->refdef.viewaxis[2][2] = 1.0f;
        cgameGlob->clientinfo[kSelf].infoValid = 1;
        cgameGlob->clientinfo[kSelf].team = kMyTeam;
        // The view: everything with y up to 100 (132 with the frustum margin).
        DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_CAMERA];
        view.frustumPlanes[0] = DpvsClipPlane{{0.0f, -1.0f, 0.0f}, 100.0f, {}, 0};
        view.frustumPlaneCount = 1;
    }
    void TearDown() override
    {
        dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlaneCount = 0;
        for (int entity : m_objects)
            Com_SafeClientDObjFree(entity, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    centity_t *Add(int number, int eType, float x, float y = 0.0f, int eFlags = 0)
    {
        snapshot_t *next = cgameGlob->nextSnap;
        entity_state_t &es = next->entities[next->numEntities++];
        es = entity_state_t{};
        es.number = number;
        es.eType = static_cast<int16_t>(eType);
        es.lerp.eFlags = eFlags;
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState = es;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        cent->pose.eType = static_cast<uint8_t>(eType);
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = y;
        return cent;
    }
    centity_t *AddPlayer(int number, int team, float x, float y = 0.0f)
    {
        centity_t *cent = Add(number, ET_PLAYER, x, y);
        cent->nextState.clientNum = static_cast<uint8_t>(number);
        cg_client_info_t &ci = cgameGlob->clientinfo[number];
        ci.infoValid = 1;
        ci.team = team;
        ci.model[0] = 'm';
        models.assign(1, {});
        models[0].model = model.Get();
        EXPECT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, number, 0), nullptr);
        m_objects.push_back(number);
        return cent;
    }
    centity_t *AddActor(int number, int team, float x, float y = 0.0f, int eFlags = 0x800)
    {
        centity_t *cent = Add(number, ET_ACTOR, x, y, eFlags);
        cent->nextState.lerp.u.actor.team = team;
        return cent;
    }
    std::vector<int> Listed()
    {
        AimTarget_UpdateTargetList(0);
        AimTarget *list = nullptr;
        int count = 0;
        AimTarget_GetTargetList(0, &list, &count);
        std::vector<int> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(list[i].entIndex);
        return numbers;
    }

    CgameGlobals *cgameGlob = nullptr;
    InMemoryModel model{2, "aim_target_model"};
    std::vector<DObjModel> models;
    std::vector<int> m_objects;
};

TEST_F(AimTargetTest, TeamsOwnersAndFlagsDecideWhoIsATarget)
{
    AddPlayer(1, kMyTeam, 100.0f);                 // team mate
    AddPlayer(2, 2, 110.0f);                       // enemy
    AddActor(3, kMyTeam, 120.0f);                  // friendly actor
    AddActor(4, 2, 130.0f);                        // marked enemy actor
    AddActor(5, 2, 140.0f, 0.0f, 0);               // unmarked actor
    AddActor(6, 2, 150.0f, 0.0f, 0x800 | 0x40000); // ignored sentient
    Add(7, ET_HELICOPTER, 160.0f, 0.0f, 0x800)->nextState.lerp.faction.teamAndOwnerIndex = (kSelf << 4) | 2;
    Add(8, ET_HELICOPTER, 170.0f, 0.0f, 0x800)->nextState.lerp.faction.teamAndOwnerIndex = (9 << 4) | 2;
    Add(9, ET_VEHICLE, 180.0f, 0.0f, 0x800)->nextState.lerp.faction.teamAndOwnerIndex = (9 << 4) | kMyTeam;
    Add(10, ET_SCRIPTMOVER, 190.0f, 0.0f, 0x800);
    Add(11, ET_SCRIPTMOVER, 195.0f, 0.0f, 0x800 | 0x20); // not to be targeted
    Add(12, ET_PLANE, 196.0f, 0.0f, 0x800);
    Add(13, ET_SCRIPTMOVER, 197.0f)->nextState.lerp.eFlags2 = 0x1000000;
    AddPlayer(kSelf, kMyTeam, 50.0f); // the local player is never its own target
    // A player whose client number names no client is no target (no assertion).
    Add(14, ET_PLAYER, 198.0f)->nextState.clientNum = 40;
    EXPECT_EQ(Listed(), (std::vector<int>{2, 4, 8, 10}));
    // Without teams every player with a valid client info and a model is a target.
    cgameGlob->clientinfo[kSelf].team = 0;
    cgameGlob->clientinfo[1].team = 0;
    cgameGlob->clientinfo[2].team = 0;
    const std::vector<int> ffa = Listed();
    EXPECT_TRUE(std::count(ffa.begin(), ffa.end(), 1) && std::count(ffa.begin(), ffa.end(), 2));
    cgameGlob->clientinfo[2].model[0] = 0;
    const std::vector<int> noModel = Listed();
    EXPECT_FALSE(std::count(noModel.begin(), noModel.end(), 2));
    // Spectating, or a player state that refuses targets, lists nothing.
    for (int pmType : {2, 3, 5, 6, 10, 11}) {
        cgameGlob->predictedPlayerState.pm_type = pmType;
        EXPECT_TRUE(Listed().empty()) << pmType;
    }
    cgameGlob->predictedPlayerState.pm_type = 0;
    cgameGlob->predictedPlayerState.otherFlags = 2;
    EXPECT_TRUE(Listed().empty());
}

TEST_F(AimTargetTest, NearRangeIsStrictAndTheViewDecidesBeyondIt)
{
    AddActor(1, 2, 0.0f, 256.0f);   // exactly at the near distance, outside the view
    AddActor(2, 2, 0.0f, 255.0f);   // inside the near distance
    AddActor(3, 2, 300.0f, 120.0f); // far, inside the view with the margin
    AddActor(4, 2, 300.0f, 140.0f); // far, outside the view
    AddActor(5, 2, -20.0f, 10.0f);  // behind the viewer by more than its radius
    AddActor(6, 2, -5.0f, 10.0f);   // behind, within its radius
    EXPECT_EQ(Listed(), (std::vector<int>{6, 2, 3}));
    // The alternate parameters widen the near range.
    cgameGlob->scriptMP.alternateAimParams = 1;
    EXPECT_EQ(Listed(), (std::vector<int>{6, 2, 1, 3, 4}));
}

TEST_F(AimTargetTest, SixtyFourTargetsAtMostAndVelocityNeedsElapsedTime)
{
    for (int i = 0; i < AIM_TARGET_MAX + 1; ++i)
        AddActor(100 + i, 2, 10.0f + static_cast<float>(AIM_TARGET_MAX - i));
    centity_t *first = CG_GetEntity(0, 100);
    first->prevState.pos.trBase[0] = 0.0f;
    first->nextState.lerp.pos.trBase[0] = 10.0f;
    const std::vector<int> listed = Listed();
    ASSERT_EQ(listed.size(), static_cast<size_t>(AIM_TARGET_MAX));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 100 + AIM_TARGET_MAX), 0) << "the 65th is dropped";
    EXPECT_EQ(listed.front(), 100 + AIM_TARGET_MAX - 1) << "nearest first";
    AimTarget *list = nullptr;
    int count = 0;
    AimTarget_GetTargetList(0, &list, &count);
    const AimTarget &target = list[count - 1];
    ASSERT_EQ(target.entIndex, 100);
    EXPECT_FLOAT_EQ(target.velocity[0], 100.0f);
    EXPECT_FLOAT_EQ(target.maxs[2], 64.0f) << "the fixed sentient height";
    for (int serverTime : {1000, 900}) {
        cgameGlob->nextSnap->serverTime = serverTime;
        AimTarget_UpdateTargetList(0);
        AimTarget_GetTargetList(0, &list, &count);
        for (int i = 0; i < count; ++i) {
            if (list[i].entIndex == 100) {
                EXPECT_EQ(list[i].velocity[0], 0.0f) << serverTime;
            }
        }
    }
}

} // namespace
