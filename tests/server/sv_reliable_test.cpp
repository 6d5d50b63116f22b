// The queue of reliable server commands: obsolete pending commands are replaced, ignorable ones
// give way, and a client whose queue or text ring overflows gets "disconnect" and is dropped
// with "EXE_SERVERCOMMANDOVERFLOW" at its next message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qcommon/com_dvars.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "support/engine_test_env.h"

namespace {

// Works on one hand-built client in slot 1, with no real connection: the tests set its state and
// sequence numbers directly and read its queue back through Pending().
class ReliableCommandTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        EngineEnv_InitNetProto();
        EngineEnv_InitMessages();
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
        SV_AllocClientArrays(MAX_CLIENTS);
        // Packets an earlier test left in the loopback queue would otherwise be read as this
        // test's own.
        DrainLoopback();
        cl = &svs.clients[1];
        cl->header.state = CS_ACTIVE;
        netadr_t loopback = {};
        NET_SetLoopbackAddress(&loopback);
        // Port and localNetID both name the client's loopback queue, the one Received() reads, so
        // a "disconnect" sent to this client can be checked.
        loopback.port = NS_CLIENT1;
        loopback.localNetID = NS_CLIENT1;
        Netchan_Setup(NS_SERVER, &cl->netchan, loopback, 1, cl->netchanOutgoingBuffer,
                      sizeof(cl->netchanOutgoingBuffer), cl->netchanIncomingBuffer, sizeof(cl->netchanIncomingBuffer));
    }
    void TearDown() override
    {
        DrainLoopback();
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
        EngineTest::TearDown();
    }

    static void DrainLoopback()
    {
        while (!Received().empty()) {
        }
    }
    // The next connectionless text sent to the client's loopback id, "" when none.
    static std::string Received()
    {
        // Reused by each call, which is fine because the text is copied into the returned string.
        static uint8_t data[0x10000];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        netadr_t from;
        if (!NET_GetLoopPacket(NS_CLIENT1, &from, &msg) || msg.cursize < 4)
            return "";
        // The four bytes skipped are the connectionless marker: a 14-byte packet gives the ten
        // letters of "disconnect".
        return std::string(reinterpret_cast<const char *>(data + 4), msg.cursize - 4);
    }
    // Walks the unacknowledged commands, oldest first; equal sequence numbers mean an empty queue.
    // Sequence numbers keep growing while the slots are reused, so the mask finds the slot: with
    // 128 slots, sequence 130 is in slot 2.
    std::vector<std::string> Pending() const
    {
        std::vector<std::string> texts;
        for (int seq = cl->reliableAcknowledge + 1; seq <= cl->reliableSequence; ++seq)
            texts.emplace_back(cl->reliableCommandInfo[seq & (MAX_RELIABLE_COMMANDS - 1)].cmd);
        return texts;
    }

    server_client_t *cl = nullptr;
};

TEST_F(ReliableCommandTest, ANewerCommandReplacesThePendingOneItMakesObsolete)
{
    struct Case {
        const char *first;
        const char *second;
        std::vector<std::string> pending;
    };
    // What counts as obsolete depends on the command's first word. "2" and "^" replace only when
    // the number after them matches too, "N" and "b" replace whatever follows, "print" only drops
    // an identical text, and "%" keeps both even when they are identical.
    const Case cases[] = {
        {"2 17 old", "2 17 new", {"2 17 new"}},
        {"2 17 old", "2 18 new", {"2 17 old", "2 18 new"}},
        {"^ 4 a", "^ 4 b", {"^ 4 b"}},
        {"print \"a\"", "print \"a\"", {"print \"a\""}},
        {"print \"a\"", "print \"b\"", {"print \"a\"", "print \"b\""}},
        {"N 1", "N 2", {"N 2"}},
        {"b x", "b y", {"b y"}},
        {"% 2000 aaa", "% 2000 aaa", {"% 2000 aaa", "% 2000 aaa"}},
    };
    for (const Case &c : cases) {
        // Empties the queue for each case. "x first" then takes 11 and must survive, showing that
        // a replacement leaves unrelated commands alone: for "2 17 old" and "2 17 new" the queue
        // ends as 11 and 12, not 13.
        cl->reliableSequence = cl->reliableAcknowledge = 10;
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, "x first");
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, c.first);
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, c.second);
        std::vector<std::string> expected = {"x first"};
        expected.insert(expected.end(), c.pending.begin(), c.pending.end());
        EXPECT_EQ(expected, Pending()) << c.first << " then " << c.second;
    }
}

TEST_F(ReliableCommandTest, AClientNotInTheGameGetsNoIgnorableCommands)
{
    SV_AddServerCommand(cl, SV_CMD_CAN_IGNORE, "x ignorable");
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "y reliable");
    ASSERT_EQ((std::vector<std::string>{"x ignorable", "y reliable"}), Pending());
    // The state change alone removes nothing. The next command added finds the client out of the
    // game, culls "x ignorable" and is itself refused, being ignorable. Nothing is marked as sent
    // here, so "y reliable" may move up.
    cl->header.state = CS_CLIENTLOADING;
    SV_AddServerCommand(cl, SV_CMD_CAN_IGNORE, "z ignorable");
    EXPECT_EQ((std::vector<std::string>{"y reliable"}), Pending());
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "w reliable");
    EXPECT_EQ((std::vector<std::string>{"y reliable", "w reliable"}), Pending());
}

// A map change culls the ignorable commands while the client has not yet acknowledged the last
// packets: those it was sent keep their numbers, or it would take the renumbered commands for ones
// it ran, and acknowledge numbers the server no longer has (every later packet out of range).
TEST_F(ReliableCommandTest, CommandsAlreadySentKeepTheirNumbers)
{
    cl->reliableSequence = cl->reliableAcknowledge = 40;
    SV_AddServerCommand(cl, SV_CMD_CAN_IGNORE, "x sent ignorable");
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "2 17 sent");
    SV_AddServerCommand(cl, SV_CMD_CAN_IGNORE, "y sent ignorable");
    // Marks 41 to 43 as sent, by hand, since no packet goes out in this test. Only 44, queued
    // next, may still be removed or renumbered.
    cl->reliableSent = cl->reliableSequence;
    SV_AddServerCommand(cl, SV_CMD_CAN_IGNORE, "z unsent ignorable");
    cl->header.state = CS_CONNECTED;
    // Culls the unsent "z" and takes its number, 44. The older "2 17 sent" has the same key but
    // was already sent as 42, so it stays.
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "2 17 newer");
    EXPECT_EQ((std::vector<std::string>{"x sent ignorable", "2 17 sent", "y sent ignorable", "2 17 newer"}),
              Pending());
    EXPECT_EQ(44, cl->reliableSequence);
    // Among the commands not sent yet the newer one still replaces the obsolete one.
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "2 17 newest");
    EXPECT_EQ("2 17 newest", Pending().back());
    EXPECT_EQ(44, cl->reliableSequence);
}

TEST_F(ReliableCommandTest, AnEntryNeverWrittenReadsAsEmptyText)
{
    // A client that acknowledges a sequence before any command was queued meets empty entries.
    EXPECT_STREQ("", SV_GetReliableCommandText(cl, 0));
    // No command was ever queued under 77, so its slot must read as an empty string, not as a null
    // pointer.
    EXPECT_STREQ("", SV_GetReliableCommandText(cl, 77));
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "y reliable");
    EXPECT_STREQ("y reliable", SV_GetReliableCommandText(cl, cl->reliableSequence));
    // One past the newest command is still an unwritten slot.
    EXPECT_STREQ("", SV_GetReliableCommandText(cl, cl->reliableSequence + 1));
}

TEST_F(ReliableCommandTest, TheHundredTwentyNinthUnacknowledgedCommandDropsTheClient)
{
    // Fills all 128 slots with nothing acknowledged, which is still allowed: no drop reason,
    // nothing sent to the client.
    for (int i = 1; i <= MAX_RELIABLE_COMMANDS; ++i)
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, ("t " + std::to_string(i)).c_str());
    EXPECT_EQ(nullptr, cl->dropReason);
    EXPECT_EQ("", Received());

    EnginePrintCapture prints;
    // One more would overwrite a command the client has not acknowledged. The server prints the
    // pending list, sends "disconnect" outside the reliable queue and records the reason, which is
    // also queued as a "5" command.
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, "t 129");
    EXPECT_TRUE(prints.Saw("===== pending server commands =====\n"));
    EXPECT_TRUE(prints.Saw(": t 129\n"));
    EXPECT_EQ("disconnect", Received());
    EXPECT_STREQ("EXE_SERVERCOMMANDOVERFLOW", cl->dropReason);
    EXPECT_EQ("5 \"EXE_SERVERCOMMANDOVERFLOW\"", Pending().back());

    // The drop completes with the client's next message.
    uint8_t *buffer = Netchan_GetUnsentBuffer(&cl->netchan, MAX_MSGLEN);
    msg_t msg;
    MSG_Init(&msg, buffer, MAX_MSGLEN);
    MSG_WriteLong(&msg, 0);
    // Until this call the client only carries a drop reason; sending its message turns it into a
    // zombie and clears the reason.
    SV_TransmitClientMessage(&msg, cl, false);
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
    EXPECT_EQ(nullptr, cl->dropReason);
    EXPECT_TRUE(prints.Saw("1: EXE_SERVERCOMMANDOVERFLOW\n")) << prints.Text();
}

TEST_F(ReliableCommandTest, OverwritingAnUnacknowledgedTextDropsTheClientButNeverABot)
{
    // Each text is 1,503 characters, so ten take about 15,000 bytes of the text ring and the
    // eleventh runs into the oldest one. Eleven commands are far below the 128 slots, so only the
    // text ring can cause this drop.
    const std::string longText = "t " + std::string(1500, 'x');
    for (int i = 0; i < 10; ++i)
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, (longText + std::to_string(i)).c_str());
    EXPECT_EQ(nullptr, cl->dropReason);
    SV_AddServerCommand(cl, SV_CMD_RELIABLE, (longText + "A").c_str());
    EXPECT_STREQ("EXE_SERVERCOMMANDOVERFLOW", cl->dropReason);
    EXPECT_EQ("disconnect", Received());

    server_client_t *bot = &svs.clients[2];
    bot->header.state = CS_ACTIVE;
    // A test client is exempt from both limits: 384 long commands pass the slot count and the text
    // ring several times over without a drop.
    bot->bIsTestClient = true;
    for (int i = 0; i < 3 * MAX_RELIABLE_COMMANDS; ++i)
        SV_AddServerCommand(bot, SV_CMD_RELIABLE, (longText + std::to_string(i)).c_str());
    EXPECT_EQ(nullptr, bot->dropReason);
}

TEST_F(ReliableCommandTest, ABroadcastPrintIsShownOnTheServerWithoutControlBytes)
{
    EnginePrintCapture prints;
    // A null client means a broadcast. The console line loses the \x15 and \x14 bytes and shows
    // the newline as a backslash and n, while the client's queue keeps the text byte for byte.
    SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "print \"\x15one\ntwo\x14\"");
    EXPECT_TRUE(prints.Saw("broadcast: print \"one\\ntwo\"\n")) << prints.Text();
    EXPECT_EQ((std::vector<std::string>{"print \"\x15one\ntwo\x14\""}), Pending());
}

} // namespace
