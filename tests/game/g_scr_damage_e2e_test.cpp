// End to end on the server thread with the sample map and a loopback client: the fixture game
// type's menu response spawns the player (response "bad", what a bare "mr" sends) or hits it
// with dodamage (response "hit"); its damage callback finishes the damage with
// finishplayerdamage, so the health the next snapshot carries drops; a second hit runs the kill
// callback, and the next spawn brings the player back. With the last-stand perk the killing hit
// downs the player, who is out of reach of other hits for the grace time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_combat.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

const std::vector<std::string> kDamageParams = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon",
                                                "point", "dir", "hitloc", "timeoffset", "boneindex"};
const std::vector<std::string> kKilledParams = {"inflictor", "attacker", "damage", "mod", "weapon",
                                                "dir", "hitloc", "timeoffset", "deathanimduration"};
// Two hits at the head's multiplier kill a player of 100 health, one does not.
constexpr int kHitDamage = 40;

using gsc_fixture::AssignToLevel;
using gsc_fixture::Empty;
using gsc_fixture::PushParam;

// CodeCallback_MenuResponse(menu, response):
//   if (response == "hit") { self dodamage(40, (0, 0, 200)); return; }
//   self.sessionstate = "playing"; self spawn((0, 0, 0), (0, 90, 0), "fixture"); self setmaxhealth(100);
void MenuResponse(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    const std::vector<std::string> params = {"menu", "response"};
    w.Export("CodeCallback_MenuResponse", 2);
    w.BindParams(params);
    const auto spawn = a.NewLabel();
    PushParam(w, params, "response");
    w.PushString("hit");
    a.Op(OP_Equal);
    a.Op(OP_JumpIfFalse);
    a.Jump16(spawn);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushVector);
    a.Vec3(0.0f, 0.0f, 200.0f);
    a.PushInt(kHitDamage);
    a.Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, "dodamage", "", 2);
    a.Op(OP_Pop);
    a.Op(OP_End);

    a.Bind(spawn);
    w.PushString("playing");
    a.Op(OP_SelectSelf);
    w.StringOperand(OP_FieldRef, "sessionstate", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
    a.Op(OP_PushCallMarker);
    w.PushString("fixture");
    a.Op(OP_PushVector);
    a.Vec3(0.0f, 90.0f, 0.0f);
    a.Op(OP_PushVector);
    a.Vec3(0.0f, 0.0f, 0.0f);
    a.Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, "spawn", "", 3);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.PushInt(100);
    a.Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, "setmaxhealth", "", 1);
    a.Op(OP_Pop);
    a.Op(OP_End);
}

// CodeCallback_PlayerDamage(...): level.damage_mod, level.damage_hitloc and level.damage_attacker
// (whether defined) as received, then self finishplayerdamage(every parameter in order).
void PlayerDamage(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_PlayerDamage", static_cast<int>(kDamageParams.size()));
    w.BindParams(kDamageParams);
    PushParam(w, kDamageParams, "mod");
    AssignToLevel(w, "damage_mod");
    PushParam(w, kDamageParams, "hitloc");
    AssignToLevel(w, "damage_hitloc");
    PushParam(w, kDamageParams, "attacker");
    a.Op(OP_IsDefined);
    AssignToLevel(w, "damage_attacker");
    a.Op(OP_PushCallMarker);
    for (auto it = kDamageParams.rbegin(); it != kDamageParams.rend(); ++it)
        PushParam(w, kDamageParams, it->c_str());
    a.Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, "finishplayerdamage", "", static_cast<int>(kDamageParams.size()));
    a.Op(OP_Pop);
    a.Op(OP_End);
}

// CodeCallback_PlayerKilled(...): level.killed = 1.
void PlayerKilled(GscObjWriter &w)
{
    w.Export("CodeCallback_PlayerKilled", static_cast<int>(kKilledParams.size()));
    w.BindParams(kKilledParams);
    w.Code().PushInt(1);
    AssignToLevel(w, "killed");
    w.Code().Op(OP_End);
}

// CodeCallback_PlayerLastStand(...): level.laststand = 1; self.health = 1.
void PlayerLastStand(GscObjWriter &w)
{
    w.Export("CodeCallback_PlayerLastStand", static_cast<int>(kKilledParams.size()));
    w.BindParams(kKilledParams);
    w.Code().PushInt(1);
    AssignToLevel(w, "laststand");
    w.Code().PushInt(1);
    w.Code().Op(OP_SelectSelf);
    w.StringOperand(OP_FieldRef, "health", GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
    w.Code().Op(OP_End);
}

GameScriptFile CallbackSetup()
{
    const std::string name = "maps/mp/gametypes/_callbacksetup.gsc";
    GscObjWriter w(name);
    Empty(w, "CodeCallback_StartGameType");
    Empty(w, "CodeCallback_PlayerConnect");
    Empty(w, "CodeCallback_PlayerDisconnect");
    MenuResponse(w);
    PlayerDamage(w);
    PlayerKilled(w);
    PlayerLastStand(w);
    for (const char *name : {"CodeCallback_FinalizeInitialization", "CodeCallback_PlayerMigrated",
                             "CodeCallback_HostMigration", "CodeCallback_HostMigrationSave",
                             "CodeCallback_PreHostMigrationSave"})
        Empty(w, name);
    return {name, w.Build()};
}

VariableValue LevelField(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value;
}

std::string LevelString(const char *name)
{
    const VariableValue value = LevelField(name);
    return value.type == VAR_STRING ? SL_ConvertToString(value.u.stringValue) : "";
}

// Frames until a snapshot built after the call's start arrives: the health it carries.
int NextSnapshotHealth(TestClient &client)
{
    const int after = svs.time;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(client.SendMoves({svs.time}));
        RunServerFrame();
        const std::vector<testclient::Snapshot> snapshots = DrainSnapshots(client);
        if (!snapshots.empty() && snapshots.back().serverTime > after)
            return snapshots.back().playerState.stats[PS_STAT_HEALTH];
    }
    ADD_FAILURE() << "no snapshot";
    return -1;
}

void MenuResponse(TestClient &client, const char *response)
{
    ASSERT_TRUE(client.SendMessage({"mr " + std::to_string(sv_serverId) + " 0 " + response}, true));
}

TEST(DamageEndToEnd, TheGameTypeSpawnsHitsKillsAndRespawnsThePlayer)
{
    InChild([] {
        GameScriptTree_Override(CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2371);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_EQ(0, state.clientNum);
        // A few moves make the client a player in the game.
        client->SetBeforeReceive(RunServerFrame);
        for (int i = 0; i < 3; ++i) {
            RunServerFrame();
            ASSERT_TRUE(client->SendMoves({svs.time}));
        }
        RunServerFrame();
        game_entity_t *player = &g_entities[0];

        ASSERT_TRUE(client->SendMessage({"mr"}, true));
        EXPECT_EQ(NextSnapshotHealth(*client), 100);
        EXPECT_EQ(player->client->sess.sessionState, SESS_STATE_PLAYING);
        EXPECT_EQ(player->client->ps.viewangles[1], 90.0f);
        NextSnapshotHealth(*client);

        MenuResponse(*client, "hit");
        const int headHit = static_cast<int>(g_fHitLocDamageMult[HITLOC_HEAD] * static_cast<float>(kHitDamage));
        ASSERT_LT(headHit, 100);
        ASSERT_GE(2 * headHit, 100);
        EXPECT_EQ(NextSnapshotHealth(*client), 100 - headHit);
        // dodamage with two arguments: the head, no means of death, no attacker.
        EXPECT_EQ(LevelString("damage_hitloc"), "head");
        EXPECT_EQ(LevelString("damage_mod"), "MOD_UNKNOWN");
        EXPECT_EQ(LevelField("damage_attacker").u.intValue, 0);
        EXPECT_EQ(LevelField("killed").type, VAR_UNDEFINED);

        MenuResponse(*client, "hit");
        EXPECT_LE(NextSnapshotHealth(*client), 0);
        EXPECT_EQ(LevelField("killed").u.intValue, 1);
        EXPECT_LE(player->health, 0);

        ASSERT_TRUE(client->SendMessage({"mr"}, true));
        EXPECT_EQ(NextSnapshotHealth(*client), 100);
        EXPECT_LT(player->client->ps.pm_type, PM_DEAD);
        EXPECT_EQ(player->health, 100);

        // With the last-stand perk the killing hit downs the player instead; the last-stand
        // callback keeps it at 1 health, and for half a second only melee reaches it.
        player->client->ps.perks[1] |= 1u << (47 - 32);
        MenuResponse(*client, "hit");
        NextSnapshotHealth(*client);
        MenuResponse(*client, "hit");
        EXPECT_EQ(NextSnapshotHealth(*client), 1);
        EXPECT_EQ(LevelField("laststand").u.intValue, 1);
        EXPECT_EQ(player->client->ps.pm_type, PM_LASTSTAND);
        const int graceEnd = G_GetClientState(0)->lastStandStartTime;
        EXPECT_GT(graceEnd, level.time);
        MenuResponse(*client, "hit");
        EXPECT_EQ(NextSnapshotHealth(*client), 1);
        while (level.time < graceEnd)
            NextSnapshotHealth(*client);
        MenuResponse(*client, "hit");
        EXPECT_LE(NextSnapshotHealth(*client), 0);
    });
}

} // namespace
