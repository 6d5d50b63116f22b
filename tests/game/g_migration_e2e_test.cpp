// End to end on the server thread with the sample map and the game's compiled scripts: the
// running level is written into a migration image (its config strings, entities, spawn system,
// glass and path nodes as they stand), "map mp_room 0 1" starts the next level from it, the game
// type's "CodeCallback_HostMigration" runs once and the match goes on, a player joining it; an
// image with a wrong CRC-32, or with a script class map the entity code cannot use, gets its drop
// and the server starts the map again cleanly. Loopback players that the game type's menu
// response places at spawn points leave "mpspawninstances" telemetry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_save_image.h"
#include "game/g_spawnsystem_telemetry.h"
#include "support/live_test_support.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/bbox_reader.h"
#include "support/combat_game_scripts.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/save_image_writer.h"
#include "support/scr_savegame_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/blackbox.h"

namespace {

const int FRAMES = 5;

// The image the old host would have written of the level as it runs now.
SaveImageWriter RunningLevelImage()
{
    std::vector<std::pair<int, std::string>> configStrings;
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        char text[SAVE_CONFIGSTRING_MAX_LEN];
        SV_GetConfigstring(index, text, sizeof(text));
        if (text[0])
            configStrings.emplace_back(index, text);
    }
    SaveImageWriter writer(level.maxclients, configStrings);
    std::vector<const game_entity_t *> entities;
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse)
            entities.push_back(&g_entities[i]);
    }
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities(entities));
    writer.SetHistory(SaveImageWriter::HISTORY_ACTORS, SaveImageWriter::Actors(level.actors));
    writer.SetHistory(SaveImageWriter::HISTORY_SENTIENTS, SaveImageWriter::Sentients(level.sentients));
    return writer;
}

const game_entity_t *Crate()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            return &g_entities[i];
    }
    return nullptr;
}

bool AtASpawnPoint(const game_entity_t *player)
{
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t &ent = g_entities[i];
        if (&ent != player && ent.r.inuse && ent.classname &&
            !std::strcmp(SL_ConvertToString(ent.classname), "mp_tdm_spawn") &&
            !std::memcmp(ent.r.currentOrigin, player->r.currentOrigin, sizeof(vec3_t)))
            return true;
    }
    return false;
}

int LevelInt(const char *name)
{
    const VariableValue value = CombatGameScripts_LevelField(name);
    return value.type == VAR_INTEGER ? value.u.intValue : -1;
}

TEST(MigrationEndToEnd, AMigratedStartRunsTheHostMigrationCallbackOnceAndTheMatchGoesOn)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        RunServerFrame();
        EXPECT_EQ(-1, LevelInt("hostmigrations"));

        // The crate as the game type's start left it.
        const game_entity_t *crate = Crate();
        ASSERT_NE(nullptr, crate);
        ASSERT_EQ(40, crate->health);
        const int crateNumber = crate->s.number;

        SaveImageWriter writer = RunningLevelImage();
        writer.Finish();
        writer.Install();
        EnginePrintCapture prints;
        ASSERT_EQ("", RunMapCommand("map mp_room 0 1"));
        EXPECT_TRUE(prints.Saw("Save data is aligned at : 110\n"));
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(0, level.initializing);
        EXPECT_EQ(1, LevelInt("hostmigrations"));
        // The saved crate, not a fresh one of the map's.
        crate = Crate();
        ASSERT_NE(nullptr, crate);
        EXPECT_EQ(crateNumber, crate->s.number);
        EXPECT_EQ(40, crate->health);
        EXPECT_STREQ("FIXTURE", SL_ConvertToString(crate->targetname));

        const int start = level.time;
        for (int frame = 0; frame < FRAMES; ++frame)
            RunServerFrame();
        EXPECT_EQ(start + FRAMES * SV_FRAME_MSEC, level.time);
        EXPECT_EQ(1, LevelInt("hostmigrations"));

        // A player joins the migrated match: its connect callback runs, and its menu response
        // places it at the spawn point that getsortedspawnpoints chooses.
        const std::unique_ptr<testclient::TestClient> client = testclient::NewPeerClient(0x2463);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_EQ(0, state.clientNum);
        EXPECT_STREQ("connected", SL_ConvertToString(g_entities[0].targetname));
        for (int frame = 0; frame < 3; ++frame) {
            RunServerFrame();
            ASSERT_TRUE(client->SendMoves({svs.time}));
        }
        RunServerFrame();
        ASSERT_TRUE(client->SendMessage({"mr"}, true));
        for (int frame = 0; frame < 3; ++frame)
            RunServerFrame();
        EXPECT_TRUE(AtASpawnPoint(&g_entities[0]));
        EXPECT_EQ(1, LevelInt("hostmigrations"));
    });
}

TEST(MigrationEndToEnd, AnImageWithAWrongChecksumIsDroppedAndTheMapStartsAgainCleanly)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        RunServerFrame();

        SaveImageWriter writer = RunningLevelImage();
        writer.Finish();
        writer.header.checksum ^= 1;
        writer.Install();
        const std::string error = RunMapCommand("map mp_room 0 1");
        EXPECT_EQ(0u, error.find("\x15G_PreLoadGame: savegame has wrong checksum (")) << error;
        EXPECT_NE(SS_GAME, sv.state);

        Migration_ClearBuffer();
        ASSERT_EQ("", RunMapCommand("map mp_room"));
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(-1, LevelInt("hostmigrations"));
        const int start = level.time;
        for (int frame = 0; frame < FRAMES; ++frame)
            RunServerFrame();
        EXPECT_EQ(start + FRAMES * SV_FRAME_MSEC, level.time);
    });
}

// The class map at the end of the writer's script state: per class a reference (tag 1, saved id)
// to its field list and one to its entity array. The first field list is the sixth saved object,
// after five empty ones (tag and child count each) that follow the time and the object count.
constexpr size_t kClassMapRefsSize = 2 * CLASS_NUM_COUNT * 3;
constexpr size_t kFirstFieldIndexAt = 4 + 2 + 5 * 3 + 3 + 1;

// The level as it runs, the image taken of it broken in its script state: the entity code could
// not use what the class map holds, and the migrated start is refused before it does.
TEST(MigrationEndToEnd, AClassMapTheEntityCodeCannotUseRefusesTheMigratedStart)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        const std::function<void(SaveImageWriter::Bytes &)> breaks[] = {
            // The entity class without its entity array.
            [](SaveImageWriter::Bytes &script) {
                const size_t at = script.size() - kClassMapRefsSize + 3;
                script.erase(script.begin() + static_cast<long>(at) + 1, script.begin() + static_cast<long>(at) + 3);
                script[at] = 0;
            },
            // Its entity array is the level object, a struct.
            [](SaveImageWriter::Bytes &script) {
                const size_t at = script.size() - kClassMapRefsSize + 3;
                script[at + 1] = 1;
                script[at + 2] = 0;
            },
            // Its first field has an index this server never registered for it.
            [](SaveImageWriter::Bytes &script) {
                const int32_t index = 0x7FFF;
                std::memcpy(&script[kFirstFieldIndexAt], &index, sizeof(index));
            },
        };
        for (const auto &breakScript : breaks) {
            SaveImageWriter writer = RunningLevelImage();
            breakScript(writer.segments[SAVE_SEGMENT_SCRIPT]);
            writer.Finish();
            writer.Install();
            EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", RunMapCommand("map mp_room 0 1"));
            EXPECT_NE(SS_GAME, sv.state);
            Migration_ClearBuffer();
            ASSERT_EQ("", RunMapCommand("map mp_room"));
            ASSERT_EQ(SS_GAME, sv.state);
            RunServerFrame();
        }
    });
}

// The writer's script state with two objects appended after its own 17 (saved ids 18 and 19),
// before the game value, the roots and the class map; the entity class's array and the
// removed-entity list are then the given saved ids (0 leaves them as written).
constexpr size_t kRootsAndClassMapSize = 3 + 4 * 3 + 1 + kClassMapRefsSize;

void AppendObjects(SaveImageWriter::Bytes &script, const ScrSaveWriter &objects, uint16_t entArray,
                   uint16_t freeEntList)
{
    script[4] = static_cast<uint8_t>(script[4] + 2);
    const size_t tail = script.size() - kRootsAndClassMapSize;
    script.insert(script.begin() + static_cast<long>(tail), objects.Bytes().begin(), objects.Bytes().end());
    if (entArray) {
        const size_t at = script.size() - kClassMapRefsSize + 3;
        script[at + 1] = static_cast<uint8_t>(entArray);
        script[at + 2] = static_cast<uint8_t>(entArray >> 8);
    }
    if (freeEntList) {
        const size_t at = script.size() - kClassMapRefsSize - 1;
        const uint8_t ref[] = {1, static_cast<uint8_t>(freeEntList), static_cast<uint8_t>(freeEntList >> 8)};
        script.erase(script.begin() + static_cast<long>(at));
        script.insert(script.begin() + static_cast<long>(at), ref, ref + 3);
    }
}

// Entity objects the entity code would index its tables with, or look up, as given: each image is
// refused with the drop before the level uses it, and the map then starts again cleanly.
TEST(MigrationEndToEnd, ScriptEntityObjectsOutsideTheirTablesRefuseTheMigratedStart)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        struct Break {
            const char *what;
            ScrSaveWriter objects;
            uint16_t entArray;
            uint16_t freeEntList;
        };
        Break breaks[] = {
            {"a game entity past the entity table", {}, 18, 0},
            {"an entity array entry under another number", {}, 18, 0},
            {"a HUD element past its table", {}, 0, 0},
            {"a removed-entity list in a loop", {}, 0, 18},
        };
        breaks[0].objects.Array().U16(1).Ref(19).IntKey(MAX_GENTITIES).Entity(MAX_GENTITIES, CLASS_NUM_ENTITY).U16(0);
        breaks[1].objects.Array().U16(1).Ref(19).IntKey(3).Entity(4, CLASS_NUM_ENTITY).U16(0);
        breaks[2].objects.Struct().U16(0).Entity(MAX_GAME_HUDELEMS, CLASS_NUM_HUDELEM).U16(0);
        breaks[3].objects.DeadEntity(19).U16(0).DeadEntity(18).U16(0);
        for (const Break &b : breaks) {
            SaveImageWriter writer = RunningLevelImage();
            AppendObjects(writer.segments[SAVE_SEGMENT_SCRIPT], b.objects, b.entArray, b.freeEntList);
            writer.Finish();
            writer.Install();
            EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", RunMapCommand("map mp_room 0 1")) << b.what;
            EXPECT_NE(SS_GAME, sv.state) << b.what;
            Migration_ClearBuffer();
            ASSERT_EQ("", RunMapCommand("map mp_room")) << b.what;
            ASSERT_EQ(SS_GAME, sv.state) << b.what;
            RunServerFrame();
        }
    });
}

// The values of the events of that name in every telemetry stream the online event log took so
// far, the current one forced out last.
std::vector<std::vector<BboxValue>> RecordedEvents(LiveTestSignIn &signIn, const std::string &name)
{
    Blackbox_Send(0, true, false);
    std::vector<std::vector<BboxValue>> events;
    for (const bdTestOnlineServices::Event &sent : signIn.takeEvents()) {
        EXPECT_EQ(static_cast<uint32_t>(BLACKBOX_EVENT_CATEGORY), sent.category);
        const BboxStream stream = Bbox_Read(sent.data.data(), sent.data.size());
        EXPECT_TRUE(stream.ok) << stream.error;
        for (const BboxEvent *event : stream.EventsNamed(name))
            events.push_back(event->values);
    }
    return events;
}

TEST(SpawnTelemetryEndToEnd, LoopbackPlayersPlacedAtSpawnPointsWriteTheirSpawnInstances)
{
    InChild([] {
        FilesTestFileSystem fs;
        // Signed in first, as the start-up does: the login starts the peer stack online.
        LiveTestSignIn signIn;
        StartServerWithSampleMap(fs, true);
        Blackbox_RegisterCommands();
        Blackbox_Init();

        const std::unique_ptr<testclient::TestClient> first = testclient::NewPeerClient(0x2461);
        const std::unique_ptr<testclient::TestClient> second = testclient::NewPeerClient(0x2462);
        for (testclient::TestClient *client : {first.get(), second.get()}) {
            testclient::GameState state;
            JoinGame(*client, &state);
        }
        // The menu response's getsortedspawnpoints chooses each player's point.
        ASSERT_TRUE(first->SendMessage({"mr"}, true));
        ASSERT_TRUE(second->SendMessage({"mr"}, true));
        for (int frame = 0; frame < 3; ++frame)
            RunServerFrame();

        const std::vector<std::vector<BboxValue>> instances = RecordedEvents(signIn, "mpspawninstances");
        ASSERT_EQ(2u, instances.size());
        std::vector<int> players;
        for (const std::vector<BboxValue> &values : instances) {
            // spawninstanceid time playername playerentitynum playerteam pointteam influencerteam
            ASSERT_EQ(7u, values.size());
            const int clientNum = static_cast<int>(values[3].i);
            ASSERT_TRUE(clientNum == 0 || clientNum == 1) << clientNum;
            players.push_back(clientNum);
            const spawn_instance_t *instance = SpawnSystem_GetSpawnInstance(clientNum);
            EXPECT_EQ(instance->instanceId, values[0].i);
            EXPECT_EQ(instance->spawnTime, values[1].i);
            EXPECT_GT(instance->spawnTime, 0);
            EXPECT_EQ(g_clients[clientNum].sess.cs.name, values[2].s);
        }
        EXPECT_NE(players[0], players[1]);
    });
}

} // namespace
