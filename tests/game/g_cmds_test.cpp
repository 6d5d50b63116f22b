// The commands players send to the game: replies, cheats, chat and votes, with two clients
// connected to a running level over loopback.
#include "server/sv_client_test_support.h"

#include <cctype>
#include <string>

#include "game/g_cmds.h"
#include "game/g_csindex.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "support/engine_env.h"
#include "support/game_test_weapons.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_weapon_attachments.h"
#include "support/loc_test_support.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

// Puts two playing, living clients into a running level and drives the game's command handler
// directly, as if each had typed a line. A test passes text to Command, which tokenizes it and
// calls the handler. It then reads the outcome from the client's newest reliable command, the
// config strings, or the level and client state. Cheats and voting start switched on, so a test
// that needs a refusal turns them off itself. The tests treat m_first as client 0 and m_second as
// client 1, so the two must join in that order.
class ClientCommandTest : public ServerClientTest {
protected:
    static void SetUpTestSuite()
    {
        ServerClientTest::SetUpTestSuite();
        // The file system's dvars are registered outside the tests' string pool.
        LocFileSystem fs;
        fs.Start();
    }
    void SetUp() override
    {
        ServerClientTest::SetUp();
        EngineEnv_SetDvar(sv_cheats, 1);
        EngineEnv_SetDvar(g_allowVote, 1);
        m_first = ActivateClient(NewClient(), "first");
        m_second = ActivateClient(NewClient(), "second");
        ASSERT_TRUE(m_first && m_second);
        for (game_client_t *client : {Client(0), Client(1)}) {
            // The session is written directly instead of going through the menus and a team
            // choice. With health set as well, the commands that demand a living player are open
            // to both.
            client->sess.connected = CON_CONNECTED;
            client->sess.sessionState = SESS_STATE_PLAYING;
            client->sess.cs.team = TEAM_ALLIES;
        }
        g_entities[0].health = 100;
        g_entities[1].health = 100;
    }
    void TearDown() override
    {
        // A test may end with either switch off, even by leaving early on a failed assertion, so
        // both are turned on again before the base class tears down.
        EngineEnv_SetDvar(sv_cheats, 1);
        EngineEnv_SetDvar(g_allowVote, 1);
        ServerClientTest::TearDown();
    }
    static game_client_t *Client(int n) { return &g_clients[n]; }
    // The position in the server's client array is also the number of the game client and of its
    // entity.
    int Num(const server_client_t *cl) const { return static_cast<int>(cl - svs.clients); }

    void Command(const server_client_t *cl, const std::string &text)
    {
        // The handler reads its arguments from the tokenized command, so the text must be
        // tokenized before the call and released after it. Each tokenize needs its matching end.
        SV_Cmd_TokenizeString(text.c_str());
        G_ClientCommand(Num(cl));
        SV_Cmd_EndTokenizedString();
    }
    // The newest reliable command of the game the client was sent (config strings left out).
    static std::string Last(const server_client_t *cl)
    {
        // Searches from the newest command back to number 1. Commands that start with a digit are
        // the config string updates and are skipped. The cast is needed because isdigit is
        // undefined for negative char values.
        for (int seq = cl->reliableSequence; seq > 0; --seq) {
            const std::string text = SV_GetReliableCommandText(cl, seq);
            if (!text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])))
                return text;
        }
        return "";
    }
    // The closing quote follows the key at once, so an equal reply also proves that the message
    // carried no arguments.
    static std::string Reply(const std::string &key) { return "O \"" + key + "\""; }
    static std::string Cs(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    server_client_t *m_first = nullptr;
    server_client_t *m_second = nullptr;
};

TEST_F(ClientCommandTest, UnknownCommandsAndCheats)
{
    // Seventy characters can't fit in the reply, which is cut to 63 with dots as its last three.
    // The closing quote is lost with the rest of the name.
    const std::string longName(70, 'x');
    Command(m_first, longName);
    const std::string reply = Last(m_first);
    EXPECT_EQ(reply.size(), 63u);
    EXPECT_EQ(reply.substr(reply.size() - 3), "...");
    EXPECT_EQ(reply.rfind("O \"GAME_UNKNOWNCLIENTCOMMAND\x15xxx", 0), 0u) << reply;

    EngineEnv_SetDvar(sv_cheats, 0);
    Command(m_first, "give health 50");
    EXPECT_EQ(Last(m_first), Reply("GAME_CHEATSNOTENABLED"));
    EXPECT_EQ(g_entities[0].health, 100);
    EngineEnv_SetDvar(sv_cheats, 1);
    Command(m_first, "give health 50");
    // Giving adds to the health: 100 + 50 = 150.
    EXPECT_EQ(g_entities[0].health, 150);
    Command(m_first, "take health 500");
    // 150 - 500 would be far below zero, but taking health stops at 1 and so can't kill.
    EXPECT_EQ(g_entities[0].health, 1);
    Command(m_first, "god");
    EXPECT_EQ(Last(m_first), Reply("GAME_GODMODE_ON"));
    // The same command toggles the mode, and its name is matched without regard to case.
    Command(m_first, "GOD");
    EXPECT_EQ(Last(m_first), Reply("GAME_GODMODE_OFF"));
    {
        EnginePrintCapture prints;
        Command(m_first, "give smg_mp+acog+ACOG");
        // Attachment names are compared without regard to case too, so acog and ACOG are
        // duplicates.
        EXPECT_TRUE(prints.Saw("Weapon must have unique attachments, no duplicates. 'smg_mp+acog+ACOG'.\n"));
    }
    g_entities[0].health = 0;
    Command(m_first, "noclip");
    // Cheats are still on here, so the refusal comes from the health of 0 alone.
    EXPECT_EQ(Last(m_first), Reply("GAME_MUSTBEALIVECOMMAND"));
}

// "ai" from a cheat client runs the console's actor debug command on the client's arguments;
// without cheats the client is told so and nothing runs.
TEST_F(ClientCommandTest, TheActorDebugCommandRunsForACheatClient)
{
    {
        EnginePrintCapture prints;
        Command(m_first, "ai all nosuchfield");
        // The complaint about the field shows that the client's own arguments reached the debug
        // command.
        EXPECT_TRUE(prints.Saw("nosuchfield is not an actor or entity field\n"));
        Command(m_first, "ai");
        EXPECT_TRUE(prints.Saw("USAGE: ai (!)target field (value)"));
    }
    EngineEnv_SetDvar(sv_cheats, 0);
    // A new capture is needed because the earlier one has already seen "nosuchfield".
    EnginePrintCapture prints;
    Command(m_first, "ai all nosuchfield");
    EXPECT_EQ(Last(m_first), Reply("GAME_CHEATSNOTENABLED"));
    EXPECT_FALSE(prints.Saw("nosuchfield"));
}

TEST_F(ClientCommandTest, AGivenWeaponIsPickedUpFromTheFeetWithAFullClip)
{
    GameTestWeapons weapons(false);
    const int index = weapons.Register("smg_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}});
    ASSERT_GT(index, 0);
    // Giving a weapon spawns an item for the player to pick up. The count before it shows whether
    // entities pile up.
    const int before = level.num_entities;
    Command(m_first, "give smg_mp");
    player_state_t *ps = &Client(0)->ps;
    ASSERT_TRUE(BG_PlayerHasWeapon(ps, BG_MakeWeapon(index))) << Last(m_first);
    EXPECT_EQ(BG_GetAmmoInClip(ps, BG_MakeWeapon(index)), 30);
    for (int n = MAX_CLIENTS; n < level.num_entities; ++n)
        EXPECT_FALSE(g_entities[n].r.inuse && g_entities[n].s.eType == ET_ITEM) << "item " << n << " left";
    // The freed item may leave its slot inside the counted range, so growth by one is allowed but
    // not more.
    EXPECT_LE(level.num_entities, before + 1);
    // The give must not leave the level marked as initializing once it is done.
    EXPECT_EQ(level.initializing, 0);
}

// A name with attachments gives the named weapon carrying them.
TEST_F(ClientCommandTest, AGivenWeaponNameCarriesItsAttachments)
{
    GameTestWeapons weapons(false);
    const int index = weapons.Register("smg_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}});
    ASSERT_GT(index, 0);
    WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    WeaponAttachment none = {}, grip = {};
    // The type has to equal the record's place in the table below, since attachments are looked up
    // by that number.
    grip.attachmentType = 12;
    grip.attachPoint = 2;
    // A scale of 1 leaves the clip at 30, the count expected further down.
    grip.clipSizeScale = 1.0f;
    WeaponAttachment *records[64] = {&none};
    records[12] = &grip;
    // The weapon definition will point at a table on this test's stack, so its own pointer is kept
    // and must go back before that table goes out of scope.
    WeaponAttachment **saved = variant->attachments;
    variant->attachments = records;
    Command(m_first, "give smg_mp+grip");
    const Weapon gripped = BG_GetWeaponForName("smg_mp+grip", BG_FindWeaponIndexForName);
    // The attachment does not change the index: the name resolves to the registered smg_mp, and
    // the grip is carried in the weapon value beside it.
    ASSERT_EQ(index, BG_GetWeaponIndex(gripped));
    ASSERT_TRUE(BG_WeaponHasAttachment(gripped, 12));
    player_state_t *ps = &Client(0)->ps;
    EXPECT_TRUE(BG_PlayerHasWeapon(ps, gripped)) << Last(m_first);
    EXPECT_EQ(BG_GetAmmoInClip(ps, gripped), 30);
    EXPECT_EQ(0, BG_FindWeaponIndexForName("smg_mp+grip")) << "no weapon of the whole name is made";
    variant->attachments = saved;
}

// "take weapons" empties the slots and tells the client to hold no weapon; "where" answers with
// the origin in whole units.
TEST_F(ClientCommandTest, TakingTheWeaponsSwitchesToNoneAndWhereGivesWholeUnits)
{
    GameTestWeapons weapons(false);
    const int index = weapons.Register("smg_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}});
    Command(m_first, "give smg_mp");
    player_state_t *ps = &Client(0)->ps;
    ASSERT_TRUE(BG_PlayerHasWeapon(ps, BG_MakeWeapon(index)));
    // Being given a weapon is not relied on to raise it. It is put in hand here so that taking the
    // weapons has something to clear.
    ps->weapon = BG_MakeWeapon(index);
    Command(m_first, "take weapons");
    EXPECT_FALSE(BG_PlayerHasWeapon(ps, BG_MakeWeapon(index)));
    EXPECT_EQ(0u, ps->weapon.weaponData);
    EXPECT_EQ("h 0", Last(m_first));

    const vec3_t origin = {12.75f, -3.5f, 40.0f};
    Vec3Copy(origin, g_entities[0].r.currentOrigin);
    Command(m_first, "where");
    // Fractions are cut towards zero: 12.75 gives 12 and -3.5 gives -3, where rounding would give
    // 13 for the first.
    EXPECT_EQ("O \"\x15(12 -3 40)\n\"", Last(m_first));
}

TEST_F(ClientCommandTest, ListingsNeedCheats)
{
    EngineEnv_SetDvar(sv_cheats, 0);
    EnginePrintCapture prints;
    Command(m_first, "entitycount");
    Command(m_first, "printentities");
    EXPECT_FALSE(prints.Saw("entity count"));
    EngineEnv_SetDvar(sv_cheats, 1);
    // The same command with cheats on proves that the capture would have seen the listing, so its
    // absence above means something.
    Command(m_first, "entitycount");
    EXPECT_TRUE(prints.Saw("entity count = "));
}

// A spectator that stops following steps back and up from the followed player's eye, turned a
// little, and no longer follows: the followed player's seat, links and view lock stay his.
TEST_F(ClientCommandTest, AFollowerThatStopsStepsBackFromTheFollowedEye)
{
    game_entity_t *ent = &g_entities[Num(m_second)];
    player_state_t *ps = &ent->client->ps;
    Vec3Set(ps->origin, 0.0f, 0.0f, 0.0f);
    Vec3Set(ps->viewangles, 0.0f, 0.0f, 0.0f);
    ps->viewHeightCurrent = 60.0f;
    ps->otherFlags |= 0x2;
    // The followed player sat on a turret, linked to its vehicle.
    ps->eFlags |= EF_VEHICLE | EF_TURRET | EF_LINKED | EF_ADS;
    ps->linkFlags = 0x3;
    ps->viewlocked = 1;
    ps->viewlocked_entNum = 40;
    Vec3Set(ps->velocity, 100.0f, 0.0f, 0.0f);
    G_StopFollowing(ent);
    // Of the four bits set above, only the aiming one survives; the seat and link bits belong to
    // the followed player.
    EXPECT_EQ(EF_ADS, ps->eFlags & (EF_VEHICLE | EF_TURRET | EF_LINKED | EF_ADS));
    EXPECT_EQ(0, ps->linkFlags);
    EXPECT_EQ(0, ps->viewlocked);
    EXPECT_EQ(ENTITYNUM_NONE, ps->viewlocked_entNum);
    EXPECT_EQ(0.0f, ps->velocity[0]);
    // With a yaw of 0 the view runs along +x, so 40 units back is x = -40 and y stays 0. The step
    // uses the old view: along the new yaw of 15 degrees, x would be about -38.6.
    EXPECT_NEAR(-40.0f, ps->origin[0], 0.01f);
    EXPECT_NEAR(0.0f, ps->origin[1], 0.01f);
    EXPECT_NEAR(70.0f, ps->origin[2], 0.01f) << "from the eye, 60 up, and 10 above it";
    EXPECT_NEAR(15.0f, ps->viewangles[1], 0.01f);
    EXPECT_EQ(0, ps->otherFlags & 0x2);
    // A spectator client of -1 means that nobody is followed.
    EXPECT_EQ(-1, ent->client->sess.spectatorClient);
}

// The client fields are listed for any client; the entity list stays a cheat's, for it is long.
TEST_F(ClientCommandTest, TheClientFieldsAreListedForAnyClient)
{
    EngineEnv_SetDvar(sv_cheats, 0);
    EnginePrintCapture prints;
    Command(m_first, "printclientfields");
    EXPECT_TRUE(prints.Saw("Client fields for server"));
}

TEST_F(ClientCommandTest, SayReachesEveryoneAndTheLog)
{
    Command(m_first, "say hello\x01there");
    const std::string line = Last(m_second);
    EXPECT_EQ(line.rfind("+ \"\x14GAME_CHAT_MESSAGE\x15^2\x15", 0), 0u) << line;
    EXPECT_NE(line.find("first"), std::string::npos);
    // The control byte in the message arrives as a space. The literal is split after \x14 because
    // the E of EXE_ALL would otherwise be read as another hex digit.
    EXPECT_NE(line.find("\x14GAME_PLAYING\x14" "EXE_ALL\x15^7hello there"), std::string::npos) << line;
    // A dead sender does not reach a living target.
    Client(0)->sess.sessionState = SESS_STATE_DEAD;
    // The sender's health is still 100: the session state alone makes him dead for chat.
    Command(m_first, "say anyone");
    EXPECT_EQ(Last(m_second).find("anyone"), std::string::npos);
    EngineEnv_SetDvar(g_deadChat, 1);
    Command(m_first, "say anyone");
    EXPECT_NE(Last(m_second).find("GAME_DEAD\x14" "EXE_ALL\x15^7anyone"), std::string::npos) << Last(m_second);
    // TearDown restores only the cheat and vote switches, so this one is put back here.
    EngineEnv_SetDvar(g_deadChat, 0);
}

TEST_F(ClientCommandTest, VotesAreCheckedCalledAndCast)
{
    EngineEnv_SetDvar(g_allowVote, 0);
    Command(m_first, "callvote map_restart");
    EXPECT_EQ(Last(m_first), Reply("GAME_VOTINGNOTENABLED"));
    EngineEnv_SetDvar(g_allowVote, 1);
    // Nothing a client sends may change or be evaluated by the console line the vote runs.
    for (const char *vote : {"callvote map \"mp_room;quit\"", "callvote g_gametype \"(DvarString(sv_hostname))\"",
                             "callvote map @MENU_MAP"}) {
        Command(m_first, vote);
        EXPECT_EQ(Last(m_first), Reply("GAME_INVALIDVOTESTRING")) << vote;
    }
    // The map a vote names must be on disk.
    LocTest_WithEmptyFileSystem([&] { Command(m_first, "callvote map mp_nosuchmap"); });
    EXPECT_EQ(Last(m_first), Reply("GAME_INVALIDVOTESTRING"));
    // A vote time of 0 means no vote is running, so none of the refused calls started one.
    EXPECT_EQ(level.voteTime, 0);

    Command(m_first, "callvote map_restart");
    EXPECT_EQ(Last(m_second), "O \"GAME_CALLEDAVOTE\x15" "first\"");
    // The stored time is when the vote ends, not when it was called.
    EXPECT_EQ(level.voteTime, level.time + VOTE_TIME_MSEC);
    EXPECT_EQ(Cs(CS_VOTE_STRING), "GAME_VOTE_MAPRESTART");
    EXPECT_EQ(Cs(CS_VOTE_YES), "1");
    EXPECT_EQ(Cs(CS_VOTE_NO), "0");
    // The command kept for a passed vote is not the one the player typed: map_restart runs as
    // fast_restart.
    EXPECT_STREQ(level.voteString, "fast_restart");
    // The caller already counts as a yes, so his own vote is a second one and is refused.
    Command(m_first, "vote yes");
    EXPECT_EQ(Last(m_first), Reply("GAME_VOTEALREADYCAST"));
    // "1" is accepted as a yes.
    Command(m_second, "vote 1");
    EXPECT_EQ(Last(m_second), Reply("GAME_VOTECAST"));
    EXPECT_EQ(Cs(CS_VOTE_YES), "2");
    // A cast vote is final, even when the player now chooses the other side.
    Command(m_second, "vote no");
    EXPECT_EQ(Last(m_second), Reply("GAME_VOTEALREADYCAST"));

    // Three calls a level each.
    Client(0)->sess.voteCount = MAX_VOTES_PER_CLIENT;
    // Ends the running vote, so that the refusal comes from the caller's own limit and not from a
    // vote still in progress.
    level.voteTime = 0;
    Command(m_first, "callvote map_restart");
    EXPECT_EQ(Last(m_first), Reply("GAME_MAXVOTESCALLED"));
}

TEST_F(ClientCommandTest, SoundLengthsVisionSetsAndUsage)
{
    Command(m_first, "sl 40 1500");
    EXPECT_EQ(g_entities[40].soundNotifyLength, 1500);
    EXPECT_EQ(g_entities[40].soundNotifyTime, level.time);
    // A negative length, a huge one, another entity number and a missing length: none may change
    // what entity 40 holds.
    for (const char *bad : {"sl 40 -5", "sl 40 999999999", "sl 1024 2000", "sl 40"})
        Command(m_first, bad);
    EXPECT_EQ(g_entities[40].soundNotifyLength, 1500);
    Command(m_first, "visionsetnaked mp_dusk 2.5");
    // Info strings hold no double quotes: the name's quotes are dropped.
    EXPECT_EQ(Cs(CS_VISION_NAKED), "\\0\\mp_dusk 2500");
    Command(m_first, "setviewpos 1 2");
    EXPECT_EQ(Last(m_first), Reply("GAME_USAGE\x15: setviewpos x y z yaw"));
    // A teleport flips this bit instead of setting it, so the old value is kept to compare
    // against.
    const int teleportBit = Client(0)->ps.eFlags & 0x2;
    Client(0)->ps.viewHeightCurrent = 60.0f;
    Command(m_first, "setviewpos 10 20 30 90");
    EXPECT_EQ(Client(0)->ps.origin[0], 10.0f);
    // The eye goes to the point: the feet below it by the view height, lifted a unit as a teleport.
    EXPECT_EQ(Client(0)->ps.origin[2], 30.0f - 60.0f + 1.0f);
    EXPECT_EQ(Client(0)->ps.viewangles[1], 90.0f);
    EXPECT_EQ(Client(0)->ps.eFlags & 0x2, teleportBit ^ 0x2);
    // "nan" parses as a floating-point number but is no position. The usage text is sent and the
    // origin stays at 10 from the call before.
    Command(m_first, "setviewpos nan 20 30");
    EXPECT_EQ(Last(m_first), Reply("GAME_USAGE\x15: setviewpos x y z yaw"));
    EXPECT_EQ(Client(0)->ps.origin[0], 10.0f);
}

TEST_F(ClientCommandTest, SpectatorsCycleThroughPlayersTheyMayWatch)
{
    game_client_t *spectator = Client(1);
    spectator->sess.sessionState = SESS_STATE_SPECTATOR;
    spectator->sess.cs.team = TEAM_SPECTATOR;
    spectator->sess.spectatorClient = -1;
    spectator->sess.forceSpectatorClient = -1;
    // Nobody has a followable archived state yet: nothing changes.
    Command(m_second, "follownext");
    EXPECT_EQ(spectator->sess.spectatorClient, -1);
    // Even a forced target is not taken while it has no state to follow.
    spectator->sess.forceSpectatorClient = 0;
    Command(m_second, "followprev");
    EXPECT_EQ(spectator->sess.spectatorClient, -1);
}

TEST_F(ClientCommandTest, KickVotesNameTheLastMatchingPlayer)
{
    // Both names now match "first" when case is ignored, and the higher client number wins.
    I_strlcpy(Client(1)->sess.cs.name, "FIRST", sizeof(Client(1)->sess.cs.name));
    Command(m_second, "callvote kick first");
    // The command names the player by number, so the text of his name stays out of the console
    // line.
    EXPECT_STREQ(level.voteString, "clientkick \"1\"");
    EXPECT_EQ(Cs(CS_VOTE_STRING), "GAME_VOTE_KICK\x15(1)FIRST");
    // A single "n" is enough for a no.
    Command(m_first, "vote n");
    EXPECT_EQ(Cs(CS_VOTE_NO), "1");
    // Clears the kick vote so that the next calls reach their own checks. Only clients 0 and 1 are
    // connected, so 7 names nobody.
    level.voteTime = 0;
    Command(m_first, "callvote tempBanClient 7");
    EXPECT_EQ(Last(m_first), Reply("GAME_CLIENTNOTONSERVER"));
    Command(m_first, "callvote quit");
    EXPECT_EQ(Last(m_first).rfind("O \"GAME_VOTECOMMANDSARE\x15 map_restart", 0), 0u);
}

TEST_F(ClientCommandTest, ConcatArgsStopsAtItsBuffer)
{
    const std::string word(600, 'w');
    SV_Cmd_TokenizeString(("say " + word + " " + word).c_str());
    // Argument 1 skips "say". Two words of 600 and a space make 1201 characters, and the word that
    // does not fit is left out whole, along with its space.
    EXPECT_EQ(std::string(G_ConcatArgs(1)), word);
    SV_Cmd_EndTokenizedString();
}

} // namespace
