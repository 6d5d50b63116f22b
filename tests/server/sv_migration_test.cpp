// Host migration on a dedicated server: the refusal, the migration messages of connected clients
// reported as stray, the soak trigger and the counter handed over by a migrated level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_test_support.h"
#include "server/sv_migration.h"
#include "support/engine_env.h"

namespace {

using testclient::Bytes;
using testclient::TestClient;

// Each test gets a server from the base fixture, put in a session state where the console command
// reaches the migration code. The tests drive that code in three ways: a console line, a client's
// datagram followed by Pump, or direct calls under a test clock. What it did is read from the
// captured prints and from the globals migGlob and migrationGlob, which outlive a test, so SetUp
// initialises the migration and TearDown ends it.
class MigrationTest : public ServerClientTest {
protected:
    void SetUp() override
    {
        ServerClientTest::SetUp();
        SV_MigrationInit();
        // A running public online session: the operator's command asks the migration for it.
        m_sessionModes = sSessionModeState;
        Com_SessionMode_SetOnlineGame(true);
        Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, false);
        // sv_running is a pointer to a dvar, so it must exist before its value is read and kept
        // for TearDown.
        ASSERT_TRUE(sv_running);
        m_running = Dvar_GetBool(sv_running);
        EngineEnv_SetDvar(sv_running, 1);
    }
    void TearDown() override
    {
        SV_MigrationEnd();
        // The tests that install a clock leave its removal to this call.
        EngineEnv_RemoveClock();
        EngineEnv_SetDvar(sv_running, m_running);
        sSessionModeState = m_sessionModes;
        ServerClientTest::TearDown();
    }

    // A migration message: its name, the sender's qport and what follows.
    static Bytes Message(const std::string &name, int qport, const Bytes &rest = {})
    {
        Bytes bytes(4, 0xFF);
        for (char c : name)
            bytes.push_back(static_cast<uint8_t>(c));
        // The zero ends the name; without it the qport's bytes would run on as part of the name.
        bytes.push_back(0);
        // Low byte first: a qport of 0x1234 goes out as 0x34, 0x12.
        bytes.push_back(static_cast<uint8_t>(qport));
        bytes.push_back(static_cast<uint8_t>(qport >> 8));
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }

    int32_t m_sessionModes = 0;
    bool m_running = false;
};

TEST_F(MigrationTest, TheDedicatedServerRefusesToHandItsMatchOver)
{
    TestClient &client = NewClient();
    ASSERT_TRUE(ActivateClient(client));
    EnginePrintCapture prints;
    Cmd_ExecuteLineNoItem(0, 0, "hostmigration_start kicked");
    // The refusal must leave both sides alone: no migration state is entered, the match stays in
    // SS_GAME and the client stays active.
    EXPECT_EQ(1, prints.Count("MigrationStart called on a dedicated server!\n"));
    EXPECT_FALSE(SV_IsMigrating());
    EXPECT_EQ(MIGRATION_INACTIVE, migGlob.state);
    EXPECT_EQ(SS_GAME, sv.state);
    EXPECT_EQ(CS_ACTIVE, SlotOf(client)->header.state);
}

TEST_F(MigrationTest, MigrationMessagesFromAConnectedClientAreStray)
{
    TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_TRUE(cl);
    // The slot's index in svs.clients is the number the printed lines name.
    const int clientNum = static_cast<int>(cl - svs.clients);
    const Bytes rating = {100, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char *name;
        Bytes rest;
        std::string expected;
    };
    const std::string n = std::to_string(clientNum);
    const Case cases[] = {
        {"mrate", rating, "Got stray mrate msg from client " + n + "\n"},
        {"MACK", {1, 0}, "Got stray MACK msg from client " + n + " (client state = 0, migration state = 0)\n"},
        {"mhack", {}, "Got stray mhack msg from client " + n + " (client state = 0, migration state = 0)\n"},
        {"mtoack", {}, "Got stray mtoack msg from client " + n + "\n"},
    };
    for (const Case &c : cases) {
        // The whole struct is copied before each message, so the byte compare below catches a
        // change in whichever field a stray message might touch.
        const migration_glob_t before = migGlob;
        EnginePrintCapture prints;
        ASSERT_TRUE(client.SendPayload(Message(c.name, client.Qport(), c.rest)));
        Pump();
        EXPECT_EQ(c.expected, prints.Text()) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &migGlob, sizeof(migGlob))) << c.name;
    }
    EnginePrintCapture prints;
    // A qport one too high matches no slot, although the datagram comes from the connected client.
    // Only the start of the line is compared, as rfind from 0 matches at the first character or
    // not at all.
    ASSERT_TRUE(client.SendPayload(Message("mrate", client.Qport() + 1, rating)));
    Pump();
    EXPECT_EQ(0u, prints.Text().rfind("got mrate msg from unknown client ", 0)) << prints.Text();
}

TEST_F(MigrationTest, SoakQueuesTheStartEveryIntervalAndTheCountLapses)
{
    const int start = EngineEnv_InstallFreshClock();
    // The fixture's SV_MigrationInit ran before this clock was installed; running it again starts
    // the interval at start. With 500 ms between migrations, the count of 3 is still there at
    // start + 499 and gone at start + 500.
    SV_MigrationInit();
    const dvar_t *timeBetween = EngineEnv_SetInt("migration_timeBetween", 500);
    SV_SetMigrationCount(3);
    EXPECT_EQ(3, SV_GetMigrationCount());
    EngineEnv_SetNow(start + 499);
    SV_MigrationFrame();
    EXPECT_EQ(3, SV_GetMigrationCount());
    EngineEnv_SetNow(start + 500);
    SV_MigrationFrame();
    EXPECT_EQ(0, SV_GetMigrationCount());

    const dvar_t *soak = EngineEnv_SetBool("migration_soak", true);
    EnginePrintCapture prints;
    // Four frames of 250 ms run from start + 750 to start + 1500, which is 1000 ms or two
    // intervals, hence two refusals.
    for (int frame = 0; frame < 4; ++frame) {
        EngineEnv_SetNow(start + 500 + 250 * (frame + 1));
        SV_MigrationFrame();
        // The soak only queues its command; it prints the refusal once the buffer is executed
        // here.
        Cbuf_Execute(Com_LocalClients_GetPrimaryOrFirst(), 0);
    }
    EXPECT_EQ(2, prints.Count("MigrationStart called on a dedicated server!\n"));
    // TearDown does not put these two dvars back, so the test does it itself.
    EngineEnv_SetDvar(soak, 0);
    EngineEnv_SetDvar(timeBetween, 30000);
}

TEST_F(MigrationTest, TheEndReleasesTheMigrationBufferWhichTheSpawnsResetKeeps)
{
    const int start = EngineEnv_InstallFreshClock();
    uint8_t image[16] = {};
    // The buffer is an array on this test's stack, so the pointer has to be out of the global
    // before the test returns.
    migrationGlob.buffer = image;
    migrationGlob.len = sizeof(image);
    migGlob.state = MIGRATION_SENDING_BLOCKS;
    migGlob.migrating = 1;
    migGlob.newHost = 4;
    // Moving the clock on by 700 tells a time stamped by the reset from one left over from the
    // start.
    EngineEnv_SetNow(start + 700);
    SV_MigrationReset();
    EXPECT_EQ(MIGRATION_INACTIVE, migGlob.state);
    EXPECT_FALSE(SV_IsMigrating());
    EXPECT_EQ(-1, migGlob.newHost);
    EXPECT_EQ(start + 700, migGlob.lastMigrateTime);
    EXPECT_EQ(image, Migration_GetBuffer()) << "the migrated level's game start reads it";

    // The reset has already cleared this flag; unless it is set again, the check after
    // SV_MigrationEnd would pass without that call doing anything.
    migGlob.migrating = 1;
    SV_MigrationEnd();
    EXPECT_FALSE(SV_IsMigrating());
    EXPECT_EQ(nullptr, Migration_GetBuffer());
    EXPECT_EQ(0, Migration_GetBufferSize());
}

} // namespace
