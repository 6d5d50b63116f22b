// End to end on the server thread with the slide course map through the real game start: its
// spawn points and radius trigger spawn from the map's entity text; the game type's menu
// response spawns a loopback player at the point getsortedspawnpoints chooses, by the player
// spawn method, and gives it a rifle. The player fires into the ledge ahead of it (the bullet's
// impact lands on the ledge's face), then walks into the trigger, which notifies "trigger" and,
// being a trigger without a wait, runs the game's delete script on itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/slide_course_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

constexpr int kMaxFrames = 60;
constexpr float kTriggerRadius = 64.0f; // the course trigger's "radius"

// The "trigger" notifies of one entity's script object.
struct TriggerNotifies {
    static inline unsigned int object;
    static inline int count;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (objectId == object && stringValue == scr_const.trigger)
            ++count;
    }
};

std::vector<game_entity_t *> EntitiesOfClass(const char *name)
{
    std::vector<game_entity_t *> found;
    const unsigned int wanted = SL_FindString(name);
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && wanted && g_entities[i].classname == wanted)
            found.push_back(&g_entities[i]);
    }
    return found;
}

// codescripts/delete: main() { wait 0.05; self delete(); } (the wait lets the frame's trigger
// pass notify the trigger first: a record of a freed trigger is stale and dropped)
GameScriptFile DeleteScript()
{
    GscObjWriter w("codescripts/delete.gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.PushFloat(0.05f);
    a.Op(OP_Wait);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, "delete", "", 0);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return {"codescripts/delete.gsc", w.Build()};
}

// A bullet impact event of this frame, if any.
const game_entity_t *BulletImpact()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_BULLET_HIT))
            return &g_entities[i];
    }
    return nullptr;
}

// A user command's angle (1/65536 of a turn).
int32_t CommandAngle(float degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 65536.0f / 360.0f)) & 0xffff;
}

TEST(SpawnTriggerEndToEnd, APlayerSpawnsAtAChosenPointFiresIntoTheLedgeAndEntersTheTrigger)
{
    InChild([] {
        GameScriptTree_Override(CombatGameScripts_CallbackSetup());
        GameScriptTree_Override(DeleteScript());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SlideCourseMap_Build(), CombatGameScripts_WeaponFiles(), {}, true);
        const std::vector<game_entity_t *> spawns = EntitiesOfClass("mp_tdm_spawn");
        const std::vector<game_entity_t *> triggers = EntitiesOfClass("trigger_radius");
        ASSERT_EQ(2u, spawns.size());
        ASSERT_EQ(1u, triggers.size());
        const game_entity_t *trigger = triggers[0];
        // The trigger's script object, kept while the player walks, hears its notifies.
        TriggerNotifies::object = GetEntityId(SCRIPTINSTANCE_SERVER, trigger->s.number, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, TriggerNotifies::object);
        TriggerNotifies::count = 0;
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, TriggerNotifies::Listen);

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2391);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_EQ(0, state.clientNum);
        for (int i = 0; i < 3; ++i) {
            RunServerFrame();
            ASSERT_TRUE(client->SendMoves({svs.time}));
        }
        RunServerFrame();
        ASSERT_TRUE(client->SendMessage({"mr " + std::to_string(sv_serverId) + " 0 spawnpoint"}, true));
        RunServerFrame();
        DrainSnapshots(*client);

        // Spawned where the spawn system chose, facing as the point does, the rifle in hand.
        game_entity_t *player = &g_entities[0];
        ASSERT_EQ(SESS_STATE_PLAYING, player->client->sess.sessionState);
        const game_entity_t *at = nullptr;
        for (const game_entity_t *spawn : spawns) {
            if (spawn->r.currentOrigin[0] == player->r.currentOrigin[0] &&
                spawn->r.currentOrigin[1] == player->r.currentOrigin[1])
                at = spawn;
        }
        ASSERT_NE(nullptr, at) << "at " << player->r.currentOrigin[0] << " " << player->r.currentOrigin[1];
        EXPECT_EQ(0.0f, player->client->ps.viewangles[1]);
        const int rifle = BG_FindWeaponIndexForName(kCombatRifle);
        ASSERT_GT(rifle, 0);

        user_cmd_t cmd = {};
        cmd.weapon = BG_MakeWeapon(rifle);
        const auto frame = [&](uint32_t buttons) {
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            EXPECT_TRUE(client->SendCommands({cmd}));
            RunServerFrame();
            DrainSnapshots(*client);
        };
        // Impacts as events of the server (not left to the clients), the eye aimed at the middle
        // of the ledge's face ahead along +x.
        Dvar_SetBool(Dvar_FindByName("sv_clientSideBullets"), false);
        frame(0);
        ASSERT_EQ(rifle, BG_GetWeaponIndex(player->client->ps.weapon));
        vec3_t eye;
        G_GetPlayerEyeOrigin(&player->client->ps, eye);
        const float aimZ = 9.0f;
        const float pitch = std::atan2(eye[2] - aimZ, kCourseLedgeX - eye[0]) * 180.0f / static_cast<float>(M_PI);
        cmd.angles[0] = CommandAngle(pitch);
        frame(0);
        const game_entity_t *impact = nullptr;
        for (int i = 0; i < kMaxFrames && !impact; ++i) {
            frame(BUTTON_ATTACK);
            impact = BulletImpact();
        }
        ASSERT_NE(nullptr, impact) << "the shot hit the world";
        EXPECT_NEAR(kCourseLedgeX, impact->r.currentOrigin[0], 1.0f);
        EXPECT_NEAR(at->r.currentOrigin[1], impact->r.currentOrigin[1], 1.0f);
        EXPECT_NEAR(aimZ, impact->r.currentOrigin[2], 2.0f);

        // Turned to +y, it walks up the lane to the trigger.
        cmd.angles[0] = 0;
        cmd.angles[1] = CommandAngle(90.0f);
        cmd.forwardmove = 127;
        for (int i = 0; i < kMaxFrames && !TriggerNotifies::count; ++i)
            frame(0);
        const float dx = player->r.currentOrigin[0] - trigger->r.currentOrigin[0];
        const float dy = player->r.currentOrigin[1] - trigger->r.currentOrigin[1];
        EXPECT_LT(std::sqrt(dx * dx + dy * dy), kTriggerRadius + 16.0f) << "the player reached the trigger";
        const int notifiesAtTouch = TriggerNotifies::count;
        EXPECT_TRUE(trigger->r.inuse);
        frame(0);
        EXPECT_FALSE(trigger->r.inuse) << "the trigger deleted itself a frame after its touch";
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, TriggerNotifies::object);
        EXPECT_EQ(1, notifiesAtTouch) << "at " << player->r.currentOrigin[0] << " " << player->r.currentOrigin[1];
    });
}

} // namespace
