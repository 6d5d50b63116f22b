/*
 * Checks two words of bits, one for the session and one for the game mode, in which mode n is held
 * as 1 << n. The setters change the bits, the queries combine them, and the write and read
 * functions carry both words through a message. A word refused on reading leaves the stored one
 * untouched. The fixture clears both words before each case and restores the saved values
 * afterwards, so the cases do not depend on their order. The last two cases combine the session
 * word with the client slots and with a bot dvar.
 */
#include <gtest/gtest.h>

#include "game/g_bot.h"
#include "qcommon/dvar.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/netproto_test_support.h"
#include "server/server.h"

namespace {
class ComSessionModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        m_savedSession = sSessionModeState;
        m_savedGame = sGameModeState;
        sSessionModeState = 0;
        sGameModeState = 0;
    }
    // One case points svs.clients at an array on its own stack, so the pointer must be dropped
    // before anything else can follow it.
    void TearDown() override
    {
        sSessionModeState = m_savedSession;
        sGameModeState = m_savedGame;
        svs.clients = nullptr;
    }

    int32_t m_savedSession = 0;
    int32_t m_savedGame = 0;
};
} // namespace

TEST_F(ComSessionModeTest, GameModeNameIsTheLowestSetBit)
{
    EXPECT_STREQ("none", Com_GameMode_GetModeName());
    // Both the private and the wager match are set in the end; the name returned is that of the
    // lower bit, whatever the order of setting.
    Com_GameMode_SetMode(GAMEMODE_PRIVATE_MATCH, true);
    Com_SessionMode_SetOnlineGame(true);
    Com_GameMode_SetMode(GAMEMODE_WAGER_MATCH, true);
    EXPECT_STREQ("Private Match", Com_GameMode_GetModeName());
    EXPECT_TRUE(Com_GameMode_IsAnyModeSet());
    Com_GameMode_ResetModes();
    EXPECT_FALSE(Com_GameMode_IsAnyModeSet());

    const char *names[] = {"Public Match", "Private Match", "Local Splitscreen", "Wager Match",
                           "Basic Training", "Theater", "League Match", "RTS"};
    // Bit 8 is set beside each mode to show that a bit without a name does not disturb the result:
    // mode 3 gives 0x108 and "Wager Match". The loop indexes names up to GAMEMODE_COUNT, so a new
    // mode needs its name at the same index here.
    for (int mode = 0; mode < GAMEMODE_COUNT; ++mode) {
        sGameModeState = (1 << mode) | 0x100;
        EXPECT_STREQ(names[mode], Com_GameMode_GetModeName());
    }
    sGameModeState = 0x100; // only bits 0..7 have names
    EXPECT_STREQ("none", Com_GameMode_GetModeName());
}

TEST_F(ComSessionModeTest, ResetModesKeepsOnlyZombies)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, true);
    Com_SessionMode_SetMode(SESSIONMODE_OFFLINE, true);
    Com_SessionMode_ResetModes();
    // Comparing the whole word, not just the zombies bit, reveals a leftover of the other four
    // modes.
    EXPECT_EQ(1 << SESSIONMODE_ZOMBIES, sSessionModeState);
    EXPECT_TRUE(Com_SessionMode_IsZombiesGame());
}

TEST_F(ComSessionModeTest, OnlineTests)
{
    // Public means online without the private bit, private means online with it. Offline alone is
    // neither.
    Com_SessionMode_SetMode(SESSIONMODE_OFFLINE, true);
    EXPECT_FALSE(Com_SessionMode_IsPublicOnlineGame());
    EXPECT_FALSE(Com_SessionMode_IsPrivateOnlineGame());
    Com_SessionMode_SetOnlineGame(true);
    EXPECT_TRUE(Com_SessionMode_IsPublicOnlineGame());
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    EXPECT_TRUE(Com_SessionMode_IsPrivateOnlineGame());
    EXPECT_FALSE(Com_SessionMode_IsPublicOnlineGame());
    // This case never clears the private bit itself; once online is off, the session no longer
    // counts as a private online game.
    Com_SessionMode_SetOnlineGame(false);
    EXPECT_FALSE(Com_SessionMode_IsOnlineGame());
    EXPECT_FALSE(Com_SessionMode_IsPrivateOnlineGame());
}

TEST_F(ComSessionModeTest, XpAndStatsFollowTheMatchKind)
{
    // A league match alone uses stats but no XP; adding the public match bit turns XP on.
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    EXPECT_FALSE(Com_GameMode_IsUsingXP());
    EXPECT_TRUE(Com_GameMode_IsUsingStats());
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);
    EXPECT_TRUE(Com_GameMode_IsUsingXP());
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, false);
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, false);
    EXPECT_FALSE(Com_GameMode_IsUsingStats());
}

TEST_F(ComSessionModeTest, TheaterWithoutOnlineIsReportedAtTheNextChange)
{
    NetAssertCapture asserts;
    Com_GameMode_SetMode(GAMEMODE_THEATER, true); // checks the word before the change
    EXPECT_EQ(0, asserts.Count());
    // This call finds the theater bit already stored while the session is not online, and that is
    // what gets reported.
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);
    EXPECT_TRUE(asserts.Saw("Com_SessionMode_IsOnlineGame"));
}

TEST_F(ComSessionModeTest, StatesTravelAsOneByteAndSixteenBits)
{
    uint8_t buffer[16];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    sSessionModeState = (1 << SESSIONMODE_ONLINE) | (1 << SESSIONMODE_PRIVATE);
    // Bit 15 is set on purpose. If the sixteen bits were sign-extended on reading, the 32-bit word
    // would become 0xFFFF8041 and the comparison below would fail.
    sGameModeState = 0x8041;
    Com_SessionMode_WriteState(&msg);
    Com_GameMode_WriteState(&msg);
    EXPECT_EQ(3, msg.cursize);

    // Both words are given other values first, because the read functions return true only when
    // the word changes. The incoming session word no longer has the system link bit, so going
    // online is accepted.
    sSessionModeState = 1 << SESSIONMODE_SYSTEMLINK;
    sGameModeState = 0;
    msg_t read = {};
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    EXPECT_TRUE(Com_SessionMode_ReadState(&read));
    EXPECT_TRUE(Com_GameMode_ReadState(&read));
    EXPECT_EQ((1 << SESSIONMODE_ONLINE) | (1 << SESSIONMODE_PRIVATE), sSessionModeState);
    EXPECT_EQ(0x8041, sGameModeState);

    // The same words again: stored, but no change reported.
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    EXPECT_FALSE(Com_SessionMode_ReadState(&read));
    EXPECT_FALSE(Com_GameMode_ReadState(&read));
    EXPECT_EQ(0x8041, sGameModeState);
}

TEST_F(ComSessionModeTest, WordsFromTheNetworkOutOfRangeAreRefused)
{
    NetAssertCapture asserts;
    // These are the values that must survive the refusals: the offline bit, and 5, which is bits 0
    // and 2.
    sSessionModeState = 1 << SESSIONMODE_OFFLINE;
    sGameModeState = 5;
    struct Case {
        std::vector<uint8_t> bytes;
        // Chooses the reader: the session word when true, the game mode word when false.
        bool session;
    };
    const Case cases[] = {
        {{0xFF}, true},                            // above the valid range
        {{}, true},                                // nothing left to read
        {{1 << SESSIONMODE_ZOMBIES | 1}, true},    // would switch to the zombies game
        {{1 << SESSIONMODE_ONLINE | 1}, true},     // online without leaving offline/system link
        {{0xFF, 0xFF}, false},                     // 0xFFFF
        {{0x01}, false},                           // cut short
        {{0x20, 0x00}, false},                     // theater outside an online session
        {{0x08, 0x00}, false},                     // wager outside an online session
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data = c.bytes;
        // The spare byte gives the empty case a valid data pointer. It is not counted in the
        // length passed below, so reading it would be reading past the end of the message.
        data.push_back(0);
        msg_t read = {};
        MSG_InitReadOnly(&read, data.data(), static_cast<int>(c.bytes.size()));
        NetPrintCapture prints;
        EXPECT_FALSE(c.session ? Com_SessionMode_ReadState(&read) : Com_GameMode_ReadState(&read));
        EXPECT_TRUE(prints.Saw("Refused"));
    }
    EXPECT_EQ(1 << SESSIONMODE_OFFLINE, sSessionModeState);
    EXPECT_EQ(5, sGameModeState);
    // Bad words from the network are answered with a print and never with an assertion.
    EXPECT_EQ(0, asserts.Count());

    // Going online while leaving offline is a valid change.
    uint8_t online = 1 << SESSIONMODE_ONLINE;
    msg_t read = {};
    MSG_InitReadOnly(&read, &online, 1);
    EXPECT_TRUE(Com_SessionMode_ReadState(&read));

    // Online, a theater word is taken, but never together with a wager match; what was
    // taken passes the next mode change's checks.
    uint8_t theater[] = {0x20, 0x00, 0x28, 0x00};
    // The low byte comes first: 0x20, 0x00 is 0x0020, the theater bit. The second pair, 0x0028,
    // adds the wager bit 0x08 and is refused, so the word stays 0x20.
    MSG_InitReadOnly(&read, theater, 2);
    EXPECT_TRUE(Com_GameMode_ReadState(&read));
    EXPECT_EQ(0x20, sGameModeState);
    MSG_InitReadOnly(&read, theater + 2, 2);
    EXPECT_FALSE(Com_GameMode_ReadState(&read));
    EXPECT_EQ(0x20, sGameModeState);
    Com_GameMode_SetMode(GAMEMODE_PRIVATE_MATCH, true);
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(ComSessionModeTest, LocalZombiesGameCountsOnlyRemoteActiveClients)
{
    // Registered here only if nothing has done so before, so the case can also run alone.
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO,
                                          "Maximum amount of clients on the server");
    const dvar_t *maxClients = com_maxclients;
    // Lowered to the length of the local array below, so that a walk over the client slots stays
    // inside it.
    NetProtoTest_SetDvar(maxClients, 4);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_FALSE(Com_IsLocalZombiesGame()); // no client array yet

    server_client_t clients[4] = {};
    svs.clients = clients;
    EXPECT_TRUE(Com_IsLocalZombiesGame());
    // None of the three counts as a remote player: one is a bot, one is on loopback, and the third
    // has a network address but is not active yet. Making the third active is enough to change the
    // answer.
    clients[1].header.state = CS_ACTIVE;
    clients[1].netchan.remoteAddress.type = NA_BOT;
    clients[2].header.state = CS_ACTIVE;
    clients[2].netchan.remoteAddress.type = NA_LOOPBACK;
    clients[3].header.state = CS_CONNECTED;
    clients[3].netchan.remoteAddress.type = NA_IP;
    EXPECT_TRUE(Com_IsLocalZombiesGame());
    clients[3].header.state = CS_ACTIVE;
    EXPECT_FALSE(Com_IsLocalZombiesGame());
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // With the remote client gone as well, the false result can come only from the cleared zombies
    // bit.
    clients[3].header.state = CS_FREE;
    EXPECT_FALSE(Com_IsLocalZombiesGame());
    // Dvars outlive the case, so the limit goes back to 18 for the cases that follow.
    NetProtoTest_SetDvar(maxClients, 18);
}

TEST_F(ComSessionModeTest, PublicOnlineBotGameNeedsEnemyBots)
{
    // Must come first: it registers the bot dvars, among them the bot_enemies used below.
    Bot_RegisterDvars();
    Com_SessionMode_SetOnlineGame(true);
    EXPECT_FALSE(Com_IsPublicOnlineBotGame());
    NetProtoTest_SetDvar(bot_enemies, 3);
    EXPECT_TRUE(Com_IsPublicOnlineBotGame());
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    EXPECT_FALSE(Com_IsPublicOnlineBotGame());
    // Private is cleared before zombies is set, so that each bit is shown to rule out the bot game
    // on its own.
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, false);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_FALSE(Com_IsPublicOnlineBotGame());
    NetProtoTest_SetDvar(bot_enemies, 0);
}
