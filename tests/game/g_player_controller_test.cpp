// The player handlers' bone controller: the aim bones of a player's model take the controller
// state of the client information; a handler without the controller leaves the pose alone.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_state.h"
#include "game/g_client_endframe.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "support/game_test_model.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

// The model's upper bone is the player's "neck".
constexpr const char *kModel = "test_player_aim";

class PlayerControllerTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace(kModel, "tag_origin", "neck");
    }
    void ReleaseTestData() override
    {
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    static game_entity_t *Player(int clientNum)
    {
        game_entity_t *ent = &g_entities[clientNum];
        ent->r.inuse = 1;
        ent->s.number = clientNum;
        ent->s.eType = ET_SCRIPTMOVER;
        // Built as a plain model instance: a client's comes from its client information.
        ent->client = nullptr;
        level.initializing = 1;
        G_EntitySetModelIndex(ent, kModel);
        level.initializing = 0;
        G_UpdateEntityDObj(ent);
        level_bgs.clientinfo[clientNum].infoValid = 1;
        return ent;
    }

    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
};

} // namespace

TEST_F(PlayerControllerTest, TheAimBonesTakeTheControllerStateOnlyUnderThePlayerHandlers)
{
    struct Case {
        int handler;
        float forwardY; // of the neck's forward axis
    };
    const Case cases[] = {
        {ENT_HANDLER_CLIENT_SPECTATOR, 0.0f},
        {ENT_HANDLER_CLIENT, 1.0f},
        {ENT_HANDLER_CLIENT_DEAD, 1.0f},
    };
    int clientNum = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        game_entity_t *ent = Player(clientNum);
        ent->handler = static_cast<uint8_t>(c.handler);
        // The neck turned a quarter to the left.
        Vec3Set(level_bgs.clientinfo[clientNum].aimBlend.bones[3], 0.0f, 90.0f, 0.0f);
        const DObjAnimMat *mat = G_DObjGetLocalTagMatrix(ent, SL_FindString("neck"));
        ASSERT_NE(nullptr, mat);
        vec3_t axis[3];
        G_BoneMatrixToAxis(mat, axis);
        EXPECT_NEAR(c.forwardY, axis[0][1], 1e-3f);
        EXPECT_NEAR(1.0f - c.forwardY, axis[0][0], 1e-3f);
        EXPECT_NEAR(GameTestModel::kUpperTagHeight, mat->trans[2], 1e-3f) << "the neck turns in place";
        level_bgs.clientinfo[clientNum].aimBlend = {};
        level_bgs.clientinfo[clientNum].infoValid = 0;
        G_FreeEntity(ent);
        ent->client = &level.clients[clientNum];
        ++clientNum;
    }
}
