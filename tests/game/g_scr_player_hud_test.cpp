// The player methods that talk to one client: menus open only for connected players and need
// their precache, the location selector packs its radius, values travel with apostrophes for
// double quotes, and the air effects are cut at a string too short for its character.
#include "game/g_scr_player_test_support.h"

#include "game/g_client_state.h"
#include "game/g_csindex.h"
#include "game/g_scr_player_hud.h"
#include "game/g_scr_precache.h"
#include "server/sv_game.h"
#include "sound/snd_banks.h"

namespace {

// Calls script methods on client 0 by name through the fixture and judges them mostly by the
// reliable commands that reach the clients. CommandCount gives the sequence number of the newest
// command, so an unchanged count shows that a call sent nothing. LastCommand gives the text at
// that sequence, so it has to be read before a later call queues another; SentToClient serves
// where the wanted command is no longer the newest. Methods that keep their result on the server
// are checked through the player state or the client state instead.
class PlayerHudTest : public PlayerBuiltinTest {
protected:
    static int CommandCount(int clientNum) { return svs.clients[clientNum].reliableSequence; }
    static std::string LastCommand(int clientNum)
    {
        const server_client_t *cl = &svs.clients[clientNum];
        return SV_GetReliableCommandText(cl, cl->reliableSequence);
    }
};

TEST_F(PlayerHudTest, OpenMenuNeedsAConnectedPlayerAndAPrecachedMenu)
{
    // The offset 3 from CS_MENUS is the menu index that the commands below carry, as in "N 3".
    SV_SetConfigstring(CS_MENUS + 3, "class");
    Client(0)->sess.connected = CON_CONNECTING;
    // Taken while the client is still connecting, so that the refusal is shown to send nothing as
    // well as to return 0.
    const int before = CommandCount(0);
    Result r = Method(0, "openmenu", {S("class")});
    EXPECT_EQ("0", r.value);
    EXPECT_EQ(before, CommandCount(0));
    Client(0)->sess.connected = CON_CONNECTED;

    EXPECT_EQ("Menu 'nosuch' was not precached\n", Method(0, "openmenu", {S("nosuch")}).error);

    // Without the LUI event the menu command has already gone out when the error is raised.
    EXPECT_EQ("Error sending LUI notify event: LUI event name open_ingame_menu is not precached.",
              Method(0, "openmenu", {S("CLASS")}).error);
    // Registered as "class" and asked for as "CLASS", the menu is still found: its name matches in
    // any case.
    EXPECT_EQ("N 3", LastCommand(0));

    // Registering the event name gives it the index that the "D" command carries, and the call
    // that failed above now returns 1.
    const int event = G_LocalizedStringIndex("open_ingame_menu");
    r = Method(0, "openmenu", {S("class")});
    EXPECT_EQ("", r.error);
    EXPECT_EQ("1", r.value);
    EXPECT_EQ("D " + std::to_string(event) + " 1 3", LastCommand(0));
    // The event follows the menu command, so "N 3" has to be searched for and is no longer the
    // newest.
    EXPECT_TRUE(SentToClient(0, "N 3"));

    EXPECT_EQ("1", Method(0, "openmenunomouse", {S("class")}).value);
    EXPECT_EQ("N 3 1", LastCommand(0));
    Method(0, "closemenu", {});
    EXPECT_EQ("M", LastCommand(0));
    Method(0, "closeingamemenu", {});
    EXPECT_EQ("@", LastCommand(0));
}

TEST_F(PlayerHudTest, LocationSelectorPacksIndexAndRadius)
{
    SV_SetConfigstring(CS_LOCATION_SELECTORS + 1, "map_artillery_selector");
    player_state_t &ps = Ps(0);
    EXPECT_EQ("Radius of location selector must be greater than zero\n",
              Method(0, "beginlocationselection", {S("map_artillery_selector"), F(0)}).error);
    EXPECT_EQ("Location selector 'other' was not precached\n",
              Method(0, "beginlocationselection", {S("other")}).error);

    // Without a radius 0.15 of the map: 2.25 steps of 15 round to 2.
    EXPECT_EQ("", Method(0, "beginlocationairstrikeselection", {S("map_artillery_selector")}).error);
    EXPECT_EQ(LOCATION_SELECT_AIRSTRIKE, ps.locationSelectionType);
    // The low four bits hold the selector's offset from CS_LOCATION_SELECTORS plus one, here 1 + 1
    // = 2. The radius steps sit above them, so 2 steps make the whole value 2 + 32 = 34.
    EXPECT_EQ(2 | (2 << 4), ps.locationSelectionInfo);

    level.compassMapWorldSize[0] = 1000.0f;
    Method(0, "beginlocationnapalmselection", {S("map_artillery_selector"), F(5000)});
    EXPECT_EQ(LOCATION_SELECT_NAPALM, ps.locationSelectionType);
    // 5000 units on a map 1000 wide would be 75 steps; the count is held at 15, the largest that
    // four bits take.
    EXPECT_EQ(2 | (15 << 4), ps.locationSelectionInfo);
    Method(0, "beginlocationcomlinkselection", {S(""), F(500)});
    // 500 / 1000 * 15 = 7.5 steps, which rounds up to 8.
    EXPECT_EQ(8 << 4, ps.locationSelectionInfo);
    level.compassMapWorldSize[0] = 0.0f;
    Method(0, "beginlocationmortarselection", {S(""), F(400)});
    // With a map size of 0 the 400 units still give 6 steps, so the division uses some nonzero
    // size of about 1000 instead.
    EXPECT_EQ(6 << 4, ps.locationSelectionInfo);

    Method(0, "endlocationselection", {});
    EXPECT_EQ(0, ps.locationSelectionInfo);
}

TEST_F(PlayerHudTest, ClientValuesAndProfileValuesTravelCleaned)
{
    EXPECT_EQ("", Method(0, "setclientcgobjectivetext", {S("say \"go\"\x92s")}).error);
    // The double quotes and the byte 0x92, a curly apostrophe in Windows-1252, both arrive as
    // plain apostrophes. The value is itself wrapped in double quotes, so one left inside would
    // end it early.
    EXPECT_EQ("^ 2 \"say 'go''s\"", LastCommand(0));
    Method(0, "setclientfov", {I(80)});
    EXPECT_EQ("^ 5 \"80\"", LastCommand(0));
    Method(0, "setclientthirdpersonangle", {F(1.5f)});
    EXPECT_EQ("^ 14 \"1.5\"", LastCommand(0));

    EXPECT_EQ("Profile Variable no_such_setting has an invalid name",
              Method(0, "setclientprofilevar", {S("no_such_setting"), I(1)}).error);
}

TEST_F(PlayerHudTest, ChatAsThePlayerReachesTheOthers)
{
    EXPECT_EQ("", Method(0, "sayall", {S("hello")}).error);
    // Read from client 1 although client 0 speaks, which shows that the line goes to the other
    // players.
    const std::string line = LastCommand(1);
    EXPECT_EQ('+', line[0]);
    EXPECT_NE(std::string::npos, line.find("hello"));
}

TEST_F(PlayerHudTest, UiVisibilityFlagsByNameInAnyCase)
{
    client_state_t *cs = G_GetClientState(0);
    // Starting from zero lets the checks below compare the whole word.
    cs->clientUIVisibilityFlags = 0;
    Method(0, "setclientuivisibilityflag", {S("G_COMPASSSHOWENEMIES"), I(1)});
    Method(0, "setclientuivisibilityflag", {S("killcam_nemesis"), I(1)});
    // The compass flag is 0x2 and the nemesis flag 0x8, together 0xA; clearing the first must
    // leave 0x8.
    EXPECT_EQ(0xA, cs->clientUIVisibilityFlags);
    Method(0, "setclientuivisibilityflag", {S("g_compassShowEnemies"), I(0)});
    EXPECT_EQ(0x8, cs->clientUIVisibilityFlags);
    EXPECT_EQ("PlayerCmd_SetClientFlag: Couldn't find a matching bit for flag name : radar ",
              Method(0, "setclientuivisibilityflag", {S("radar"), I(1)}).error);
    Method(0, "setoffhandvisible", {I(7)});
    EXPECT_EQ(7, cs->offhandWeaponVisible);
}

TEST_F(PlayerHudTest, MessagesAndSoundsReachThePlayer)
{
    EXPECT_EQ("", Method(0, "iprintln", {S("hello "), I(3)}).error);
    // Each argument goes after the message separator.
    EXPECT_EQ("; \"\x15hello \x15" "3\"", LastCommand(0));
    Method(0, "iprintlnbold", {S("big")});
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x15 escape; the "3" above is split off for the same reason.
    EXPECT_EQ("< \"\x15" "big\"", LastCommand(0));
    Method(0, "playlocalsound", {S("ui_beep")});
    EXPECT_EQ("B " + std::to_string(static_cast<int>(SND_GetAliasId("ui_beep"))), LastCommand(0));
    Method(0, "stoplocalsound", {S("ui_beep")});
    EXPECT_EQ("C " + std::to_string(static_cast<int>(SND_GetAliasId("ui_beep"))), LastCommand(0));
}

TEST_F(PlayerHudTest, AirEffectsGoToEveryClientCutAtAStringTooShortForItsCharacter)
{
    level.time = 4500;
    EXPECT_EQ("", Method(0, "playclientairstrike",
                         {V(1, 2, 3), I(4), S("xyz"), S("pq"), I(5), S("m"), I(6)})
                      .error);
    // One character of each string is sent: the first of "xyz", the second of "pq" and the first
    // of "m". The 4500 is level.time, placed before the last argument.
    const std::string sent = "V 1.000000 2.000000 3.000000 4 a x q 5 m 4500 6";
    EXPECT_EQ(sent, LastCommand(0));
    EXPECT_EQ(sent, LastCommand(1));
    Method(0, "playclientnapalm", {V(1, 2, 3), I(4), S("xyz"), S("pq"), I(5), S("m"), I(6)});
    // The napalm command differs from the airstrike only in its letter, "n" for "a".
    EXPECT_EQ("V 1.000000 2.000000 3.000000 4 n x q 5 m 4500 6", LastCommand(1));

    // A string without the character gives 0, which ends the command text there.
    struct ShortCase {
        const char *first, *second, *third;
        const char *sent;
    };
    const ShortCase cases[] = {
        {"xyz", "p", "m", "V 1.000000 2.000000 3.000000 4 a x "},
        {"", "pq", "m", "V 1.000000 2.000000 3.000000 4 a "},
        {"xyz", "pq", "", "V 1.000000 2.000000 3.000000 4 a x q 5 "},
    };
    for (const ShortCase &c : cases) {
        const int before = CommandCount(1);
        EXPECT_EQ("", Method(0, "playclientairstrike", {V(1, 2, 3), I(4), S(c.first), S(c.second), I(5), S(c.third), I(6)})
                          .error);
        // A short string does not hold the command back: exactly one still goes out, cut where the
        // character would stand.
        EXPECT_EQ(before + 1, CommandCount(1));
        EXPECT_EQ(c.sent, LastCommand(1));
    }
}

} // namespace
