#pragma once
// A started game with bots: two test-client connections of the server (slot 0 a bot on team 1,
// slot 1 a human on team 2), their game entities and players, the bot and aim dvars, weapons
// registered after the start, and a record of the entity notifies with their first parameter.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clientscript/scr_vm.h"
#include "game/g_bot.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "server/server.h"
#include "support/game_test_weapons.h"

class BotGameTest : public GameTest {
public:
    struct Notify {
        std::string name;
        std::string param; // the first parameter as a string, "" when none or not a string
    };

protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    void ReleaseTestData() override;

    bot_t *Bot() { return Bot_GetRecord(0); }
    game_entity_t *BotEnt() { return &g_entities[0]; }
    player_state_t &BotPs() { return g_clients[0].ps; }
    server_client_t *BotClient() { return &m_clients[0]; }
    // One think: the command of this frame, which becomes the connection's last command.
    user_cmd_t Think();
    // A weapon of the given fire type, held by the bot as its current weapon.
    Weapon GiveFireType(const char *name, const char *fireType);
    // Another connected player in slot num (2 to 17).
    game_entity_t *AddPlayer(int num, bool bot, int team, float x, float y);
    static std::vector<Notify> &Notifies();
    // The notifies of the bot entity's script object named name.
    static std::vector<std::string> ParamsOf(const char *name);

    // A method run as a native call of the server's scripts: what it returned (with a string's
    // text) and the script error it raised ("" when none).
    struct Returned {
        VariableValue value = {};
        std::string text;
        std::string error;
    };
    template <class Fn> static Returned Call(const std::vector<VariableValue> &args, Fn &&fn)
    {
        Returned r;
        const VariableValue *base = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
        r.error = AsNative(args, [&] {
            fn();
            TakeReturned(base, &r);
        });
        return r;
    }
    static void TakeReturned(const VariableValue *base, Returned *r);

    std::optional<GameTestWeapons> m_weapons;

private:
    std::unique_ptr<server_client_t[]> m_clients;
    server_client_t *m_savedClients = nullptr;
    int m_savedClientCount = 0;
    std::vector<int> m_added;
    unsigned int m_botObject = 0;
};

// The same game on the sample map with a chain of path nodes along +x from the bot's origin,
// each linked to its neighbours.
class BotPathGameTest : public BotGameTest {
public:
    static constexpr int kPathNodes = 4;
    static constexpr float kPathSpacing = 64.0f;
    // A saved record of the bot (entity 0) with a sound path along the chain: from node 0 at the
    // bot to node 2, the lookahead on the first segment, and a goal at its end.
    static bot_t SavedPathRecord();

protected:
    std::vector<uint8_t> BuildMap() const override;
};
