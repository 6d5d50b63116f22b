/*
 * Swaps the server's client array for one the fixture owns, fills slots 0 and 1 with a bot and a
 * human, and puts the server's own back afterwards. Notifies arrive through a plain callback that
 * appends to a file-wide list. The helpers need SetUp to have run, since they use the clients and
 * weapons it makes. The path fixture builds its map and its saved path record from one node
 * spacing, so the two agree.
 */
#include "game/g_bot_test_support.h"

#include <cstdio>
#include <cstring>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/actor_navigation.h"
#include "game/g_avoid.h"
#include "game/g_main.h"
#include "game/g_team.h"
#include "universal/com_vector.h"
#include "support/combat_fixtures.h"
#include "support/path_test_map.h"
#include "support/sample_map.h"

namespace {

// At file scope because the notify callback is a plain function with no fixture to reach. SetUp
// empties it, so one test's notifies do not show up in the next.
std::vector<BotGameTest::Notify> s_notifies;

void RecordNotify(unsigned int objectId, unsigned int stringValue)
{
    BotGameTest::Notify notify{SL_ConvertToString(stringValue), ""};
    // The first parameter lies on top of the script stack. It is read in place and not popped.
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    if (top && top->type == VAR_STRING)
        notify.param = SL_ConvertToString(top->u.stringValue);
    s_notifies.push_back(notify);
}

void MakePlayer(server_client_t *cl, int num, bool bot, int team)
{
    game_entity_t *ent = &g_entities[num];
    game_client_t *client = &g_clients[num];
    ent->r.inuse = 1;
    ent->s.number = num;
    ent->s.eType = ET_PLAYER;
    ent->client = client;
    ent->health = 100;
    ent->takedamage = 1;
    ent->avoidHandle = AVOID_HANDLE_NONE;
    // The team sits in the low four bits and the slot above them: slot 1 on team 2 gives 1 * 16 +
    // 2 = 18. A team must stay below 16.
    ent->s.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(num * 16 + team);
    client->sess.sessionState = SESS_STATE_PLAYING;
    client->sess.cs.team = team;
    client->ps.clientNum = num;
    client->ps.groundEntityNum = ENTITYNUM_WORLD;
    cl->header.state = CS_ACTIVE;
    cl->bIsTestClient = bot;
    cl->gentity = ent;
    cl->lastUsercmd.serverTime = level.time - 50;
}

} // namespace

void BotGameTest::SetUpTestSuite()
{
    GameTest::SetUpTestSuite();
    Bot_RegisterDvars();
    AimAssist_RegisterDvars();
}

void BotGameTest::SetUp()
{
    GameTest::SetUp();
    s_notifies.clear();
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordNotify;
    m_weapons.emplace(false);
    m_clients = std::make_unique<server_client_t[]>(MAX_BOTS);
    std::memset(m_clients.get(), 0, sizeof(server_client_t) * MAX_BOTS);
    m_savedClients = svs.clients;
    svs.clients = m_clients.get();
    m_savedClientCount = svs.clientCount;
    svs.clientCount = MAX_BOTS;
    MakePlayer(&m_clients[0], 0, true, 1);
    MakePlayer(&m_clients[1], 1, false, 2);
    Bot_InitAll();
    Bot()->ent = BotEnt();
    // The bot entity's script object, as its spawn would have made it, hears the notifies.
    m_botObject = GetEntityId(SCRIPTINSTANCE_SERVER, 0, 0, 0);
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, m_botObject);
}

void BotGameTest::TearDown()
{
    Bot_InitAll();
    Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, m_botObject);
    Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, 0, 0);
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    // The two players of SetUp join the list, so one loop clears them together with those
    // AddPlayer made.
    m_added.push_back(0);
    m_added.push_back(1);
    for (int i : m_added) {
        g_entities[i].client = nullptr;
        g_entities[i].r.inuse = 0;
    }
    m_added.clear();
    // The server's array goes back before m_clients is released below, so svs.clients is not left
    // pointing at freed memory.
    svs.clients = m_savedClients;
    svs.clientCount = m_savedClientCount;
    GameTest::TearDown();
    m_clients.reset();
}

void BotGameTest::ReleaseTestData()
{
    m_weapons.reset();
}

user_cmd_t BotGameTest::Think()
{
    user_cmd_t cmd = {};
    // bgs is set for the think and is null afterwards, whatever it was before.
    bgs = &level_bgs;
    G_BotThink(BotClient(), &cmd);
    bgs = nullptr;
    BotClient()->lastUsercmd = cmd;
    return cmd;
}

Weapon BotGameTest::GiveFireType(const char *name, const char *fireType)
{
    const Weapon weapon = BG_MakeWeapon(m_weapons->Register(name, CombatWeapon_Launcher(fireType)));
    BotPs().weapon = weapon;
    return weapon;
}

game_entity_t *BotGameTest::AddPlayer(int num, bool bot, int team, float x, float y)
{
    MakePlayer(&m_clients[num], num, bot, team);
    game_entity_t *ent = &g_entities[num];
    ent->r.currentOrigin[0] = x;
    ent->r.currentOrigin[1] = y;
    m_added.push_back(num);
    return ent;
}

std::vector<BotGameTest::Notify> &BotGameTest::Notifies()
{
    return s_notifies;
}

std::vector<std::string> BotGameTest::ParamsOf(const char *name)
{
    std::vector<std::string> params;
    for (const Notify &n : s_notifies) {
        if (n.name == name)
            params.push_back(n.param);
    }
    return params;
}

void BotGameTest::TakeReturned(const VariableValue *base, Returned *r)
{
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    // The arguments are gone once a value is pushed: a value above the base is the result.
    if (vm.top == base || vm.outparamcount)
        return;
    r->value = *vm.top;
    // The text is copied while the stack still holds its reference. Once that is dropped below,
    // the string in r->value may be gone, so read r->text.
    if (r->value.type == VAR_STRING)
        r->text = SL_ConvertToString(r->value.u.stringValue);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top);
    --vm.top;
    vm.inparamcount = 0;
}

std::vector<uint8_t> BotPathGameTest::BuildMap() const
{
    std::string nodes;
    for (int i = 0; i < kPathNodes; ++i) {
        char text[160];
        std::snprintf(text, sizeof(text), "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"%g 0 8\"\n}\n",
                      kPathSpacing * static_cast<float>(i));
        nodes += text;
    }
    // Count and spacing match the entity text above, with nodes at x = 0, 64, 128 and 192. Change
    // both together.
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(kPathNodes, kPathSpacing));
    return SampleMap_Build(nodes, &lump);
}

bot_t BotPathGameTest::SavedPathRecord()
{
    bot_t saved = {};
    path_t &path = saved.path;
    Path_Init(&path);
    path.wPathLen = 3;
    path.wOrigPathLen = 3;
    // Points run from the goal back to the bot: pts[0] is node 2 at x = 128, pts[2] is node 0 at x
    // = 0. Entry i holds the direction and length of the segment arriving from entry i + 1, so the
    // last one has zeros.
    for (int i = 0; i < 3; ++i) {
        pathpoint_t &pt = path.pts[i];
        pt.iNodeNum = 2 - i;
        Vec3Set(pt.vOrigPoint, kPathSpacing * static_cast<float>(2 - i), 0.0f, 8.0f);
        pt.fDir2D[0] = i < 2 ? 1.0f : 0.0f;
        pt.fOrigLength = i < 2 ? kPathSpacing : 0.0f;
    }
    // Index 1 is node 1 at x = 64, one spacing ahead of the current point at x = 0, hence the
    // lengths of 64 below.
    path.lookaheadNextNode = 1;
    path.fCurrLength = kPathSpacing;
    Vec3Set(path.vCurrPoint, 0.0f, 0.0f, 8.0f);
    Vec3Set(path.vFinalGoal, 2.0f * kPathSpacing, 0.0f, 8.0f);
    Vec3Set(path.lookaheadDir, 1.0f, 0.0f, 0.0f);
    path.fLookaheadDist = kPathSpacing;
    path.owner = 0;
    saved.goals[0] = {{2.0f * kPathSpacing, 0.0f, 8.0f}, nullptr, 16.0f, 0, 0, 1};
    return saved;
}
