// End to end: elements the server's HUD element code gives a player travel in the player state's
// delta coding and are laid out and drawn by the client game in both passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cgame_mp/cg_hudelem.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "hud_fixture.h"
#include "qcommon/netfields_test_support.h"
#include "server/server.h"

namespace {

class HudElemEndToEndTest : public GameTest, public HudClient {
protected:
    void SetUp() override
    {
        // The network protocol's one-time start-up holds strings of its own: before the count.
        NetProtoTest_Init();
        GameTest::SetUp();
        Begin();
        g_entities[0].r.inuse = 1;
        g_entities[0].client = &g_clients[0];
        g_clients[0].sess.cs.team = 1;
        SetLocalized(1, "Score: &&1");
        SetLocalized(2, "objective");
        SetLocalized(3, "bad [{}]");
    }
    void TearDown() override
    {
        End();
        GameTest::TearDown();
    }

    // The player's HUD arrays as the client reads them from a snapshot.
    void SendToClient()
    {
        HudElem_UpdateClient(&g_clients[0], 0, 3);
        server_client_t client{};
        SnapshotWriteInfo info{};
        info.clientNum = 0;
        info.client = &client;
        info.hasDeltaBase = true;
        auto message = std::make_unique<NetFieldsMessage>();
        MSG_WriteDeltaPlayerstate(&info, &message->out, kStartTime, nullptr, &g_clients[0].ps);
        ASSERT_FALSE(message->out.overflowed);
        Snap().ps = {};
        MSG_ReadDeltaPlayerstate(0, message->StartReading(), kStartTime, nullptr, &Snap().ps, true);
    }
    std::string DrawnTexts(bool foreground)
    {
        Draws().Clear();
        CG_Draw2dHudElems(0, foreground);
        std::string texts;
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (draw.kind == CL_DRAW_TEXT)
                texts += draw.text + "|";
        }
        return texts;
    }
};

TEST_F(HudElemEndToEndTest, ServerElementsDrawInBothPasses)
{
    game_hudelem_t *score = HudElem_Alloc(0, 0);
    score->elem.type = HE_TYPE_VALUE;
    score->elem.label = 1;
    score->elem.value = 5.0f;
    score->elem.sort = 2.0f;
    score->elem.flags |= HUDELEM_FLAG_FOREGROUND;
    game_hudelem_t *objective = HudElem_Alloc(ENTITYNUM_NONE, 0);
    objective->elem.text = 2;
    objective->elem.x = 100.0f;
    game_hudelem_t *timer = HudElem_Alloc(0, 0);
    timer->elem.type = HE_TYPE_TIMER_DOWN;
    timer->elem.time = 65000;
    timer->elem.sort = 1.0f;
    Cg().time = 0;
    SendToClient();
    EXPECT_EQ("objective|1:05|", DrawnTexts(false));
    EXPECT_EQ("Score: 5|", DrawnTexts(true));

    objective->elem.text = 3;
    SendToClient();
    EXPECT_EQ("Directive empty in string 'bad [{}]'", DropError([&] { CG_Draw2dHudElems(0, false); }));
    for (game_hudelem_t *hud : {score, objective, timer})
        HudElem_Free(hud);
}

} // namespace
