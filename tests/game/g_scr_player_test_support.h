#pragma once
// Builtins called on connected, spawned players of a started game: players 0 and 1 stand in the
// map with 100 health, take damage through the client handler and have valid client info.
#include <cstring>
#include <string>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_builtin_test_support.h"
#include "game/g_client.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"

class PlayerBuiltinTest : public GameBuiltinTest {
protected:
    static constexpr int kPlayers = 2;

    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        SV_AllocClientArrays(MAX_CLIENTS);
        // Builtins run as game code, on the server's shared-game state.
        bgs = &level_bgs;
        for (int i = 0; i < kPlayers; ++i)
            Join(i);
    }
    void TearDown() override
    {
        for (int i = 0; i < MAX_CLIENTS; ++i) {
            if (g_entities[i].r.inuse && g_entities[i].client)
                ClientDisconnect(i);
            svs.clients[i].header.state = CS_FREE;
        }
        bgs = nullptr;
        GameBuiltinTest::TearDown();
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
    }
    static void Join(int clientNum)
    {
        svs.clients[clientNum].header.state = CS_ACTIVE;
        SV_SetUserinfo(clientNum, ("\\name\\p" + std::to_string(clientNum)).c_str());
        EXPECT_EQ(nullptr, G_ClientConnect(clientNum, 1));
        G_ClientBegin(clientNum);
        game_client_t *client = &level.clients[clientNum];
        client->sess.sessionState = SESS_STATE_PLAYING;
        client->sess.maxHealth = 100;
        const vec3_t origin = {static_cast<float>(clientNum) * 64.0f, 0.0f, 0.0f};
        const vec3_t angles = {0.0f, 0.0f, 0.0f};
        ClientSpawn(&g_entities[clientNum], origin, angles);
        game_entity_t *ent = &g_entities[clientNum];
        ent->handler = ENT_HANDLER_CLIENT;
        ent->health = 100;
        ent->takedamage = 1;
        ent->s.eType = ET_PLAYER;
        client->ps.stats[PS_STAT_HEALTH] = 100;
        level_bgs.clientinfo[clientNum].infoValid = 1;
    }
    // The newest temporary entity of the event, or null.
    static const game_entity_t *TempEvent(int event)
    {
        for (int i = MAX_GENTITY_COUNT - 1; i >= 0; --i) {
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + event)
                return &g_entities[i];
        }
        return nullptr;
    }
    // Whether the client's reliable commands hold the text.
    static bool SentToClient(int clientNum, const std::string &text)
    {
        const server_client_t *cl = &svs.clients[clientNum];
        for (int seq = 1; seq <= cl->reliableSequence; ++seq) {
            if (text == SV_GetReliableCommandText(cl, seq))
                return true;
        }
        return false;
    }
    static game_client_t *Client(int clientNum) { return &level.clients[clientNum]; }
    // A new entity of the class.
    static game_entity_t *SpawnedOfClass(const char *classname)
    {
        game_entity_t *ent = G_Spawn();
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        return ent;
    }
    static player_state_t &Ps(int clientNum) { return level.clients[clientNum].ps; }
};
