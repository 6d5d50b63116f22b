// HUD elements: the pool and its defaults, who sees which element in the player states, the
// script fields with their limits and the methods that set an element's kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "support/loc_test_support.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_fonts.h"

namespace {

constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;

// Looks the name up in the hudelem class table, so the tests name a field as a script does and
// never depend on its index.
int FieldIndex(const char *name)
{
    return Scr_FindClassField(kServer, CLASS_NUM_HUDELEM, name);
}

// The script-facing helpers meet in AsNative: SetField and Call only turn an element pointer into
// its number and hand over the call. That number is the distance from g_hudelems, so the pointer
// must come from HudElem_Alloc or the table itself. The helpers return the script error text, so
// an expected "" means the call was accepted.
class HudElemTest : public GameTest {
protected:
    // Runs fn as a native call with the arguments push() adds; the script error raised, "" when none.
    std::string AsNative(const std::function<void()> &push, const std::function<void()> &fn)
    {
        scrVmPub_t &vm = gScrVmPub[kServer];
        push();
        // What push() added was counted as incoming; it now becomes the call's arguments, and the
        // incoming count starts again at 0 for whatever fn returns. Three pushes for setpulsefx
        // give outparamcount 3 and inparamcount 0.
        vm.outparamcount = vm.inparamcount;
        vm.inparamcount = 0;
        ++vm.function_count;
        ++g_script_error_level[kServer];
        std::string error;
        // A script error leaves fn as a C++ exception. Catching it here lets the lines below run
        // on both paths, so both counters come back to the value they had before the call.
        try {
            fn();
        } catch (const ScrErrorUnwind &) {
            // The text is copied into the result before the VM's own message is cleared.
            error = gScrVarPub[kServer].error_message;
            Scr_ClearErrorMessage(kServer);
        }
        --g_script_error_level[kServer];
        --vm.function_count;
        Scr_ClearOutParams(kServer);
        // What the call returned is dropped.
        while (vm.inparamcount) {
            // The old top is released and the pointer then steps down, one value per counted
            // result, until the count is 0 for the next call.
            Scr_RemoveRefToValue(kServer, vm.top--);
            --vm.inparamcount;
        }
        return error;
    }

    // push() adds the one value to store. For &g_hudelems[1] the element number passed is 1.
    std::string SetField(game_hudelem_t *hud, const char *name, const std::function<void()> &push)
    {
        return AsNative(push, [&] { Scr_SetHudElemField(static_cast<int>(hud - g_hudelems), FieldIndex(name)); });
    }

    std::string Call(game_hudelem_t *hud, const char *method, const std::function<void()> &push)
    {
        // HudElem_GetMethod receives the address of this pointer, so a copy is passed and method
        // stays intact for the failure message.
        const char *name = method;
        int minArgs, maxArgs;
        BuiltinMethod call = HudElem_GetMethod(&name, &minArgs, &maxArgs);
        EXPECT_TRUE(call) << method;
        scr_entref_t ref{static_cast<uint16_t>(hud - g_hudelems), CLASS_NUM_HUDELEM, 0};
        return AsNative(push, [&] { call(ref); });
    }

    // A player in use on a team.
    game_client_t *Player(int number, int team)
    {
        // Entity and client share the number, and only the use mark, the link and the team are
        // set. The connection and session state are left alone.
        g_entities[number].r.inuse = 1;
        g_entities[number].client = &g_clients[number];
        g_clients[number].sess.cs.team = team;
        return &g_clients[number];
    }

    static int Count(const hudelem_t *elems)
    {
        // Elements are packed from the front, so the first free entry ends the list. The bound
        // comes first in the condition: a full array gives MAX_HUDELEMS without reading past its
        // end.
        int n = 0;
        while (n < MAX_HUDELEMS && elems[n].type != HE_TYPE_FREE)
            ++n;
        return n;
    }
};

TEST_F(HudElemTest, ANewElementIsWhiteArchivedTextAtScaleOne)
{
    game_hudelem_t *hud = HudElem_Alloc(ENTITYNUM_NONE, 0);
    ASSERT_EQ(&g_hudelems[0], hud);
    EXPECT_EQ(HE_TYPE_TEXT, hud->elem.type);
    EXPECT_EQ(0, hud->elem.text);
    EXPECT_EQ(0xFFFFFFFFu, hud->elem.color.rgba);
    EXPECT_EQ(1.0f, hud->elem.fontScale);
    EXPECT_EQ(ENTITYNUM_NONE, hud->elem.targetEntNum);
    EXPECT_EQ(255, hud->elem.ui3dWindow);
    EXPECT_EQ(1, hud->archived);
    // With slot 0 taken the next element gets slot 1. Once slot 0 is freed it is handed out again,
    // although slot 1 is still in use.
    EXPECT_EQ(&g_hudelems[1], HudElem_Alloc(3, 2));
    HudElem_Free(hud);
    EXPECT_EQ(&g_hudelems[0], HudElem_Alloc(ENTITYNUM_NONE, 0)) << "the first free one is taken";
}

TEST_F(HudElemTest, TeamElementsReachTheirTeamAndSpectatorsOnlyWhenFlagged)
{
    game_client_t *red = Player(0, 2);
    game_client_t *blue = Player(1, 1);
    game_client_t *spectator = Player(2, TEAM_SPECTATOR);
    // No client and team 2: this element belongs to a whole team. Clearing archived sends it to
    // hud.current, the array counted below, instead of hud.archival.
    game_hudelem_t *team = HudElem_Alloc(ENTITYNUM_NONE, 2);
    team->archived = 0;
    game_hudelem_t *own = HudElem_Alloc(0, 0);
    own->archived = 0;
    HudElem_Alloc(ENTITYNUM_NONE, 0)->elem.flags |= HUDELEM_FLAG_DEBUG;

    // Red is client 0 on team 2, so both the team's element and its own arrive.
    HudElem_UpdateClient(red, 0, 3);
    EXPECT_EQ(2, Count(red->ps.hud.current));
    HudElem_UpdateClient(blue, 1, 3);
    EXPECT_EQ(0, Count(blue->ps.hud.current)) << "another team's, another player's and a debug element";
    // The spectator follows player 0: its own element, and the team's only when flagged.
    HudElem_UpdateClient(spectator, 0, 2);
    // The second argument picks whose elements are shown: the spectator is client 2, but 0 is
    // passed, so the element of client 0 counts.
    EXPECT_EQ(1, Count(spectator->ps.hud.current));
    team->elem.flags |= HUDELEM_FLAG_SPECTATOR_SEES_TEAM;
    // The count becomes 2 and not 3, because an update rewrites the array instead of adding to
    // what the last one left.
    HudElem_UpdateClient(spectator, 0, 2);
    EXPECT_EQ(2, Count(spectator->ps.hud.current));
    HudElem_ClearClientArrays(spectator, 2);
    EXPECT_EQ(0, Count(spectator->ps.hud.current));
}

// The frame's pass over every player: each gets the elements of its own team and its own, in
// table order, whatever the player before it was shown.
TEST_F(HudElemTest, TheFramePassGivesEachPlayerItsOwnElementsInTableOrder)
{
    game_client_t *red = Player(0, 2);
    game_client_t *blue = Player(1, 1);
    // The value serves as a name for the element, so the lists compared below show both which
    // elements arrived and in what order.
    const struct {
        int clientNum, team;
        bool archived;
        float value;
    } elems[] = {
        {ENTITYNUM_NONE, 0, true, 1.0f}, {1, 0, true, 2.0f},  {ENTITYNUM_NONE, 2, false, 3.0f},
        {0, 0, false, 4.0f},             {ENTITYNUM_NONE, 1, true, 5.0f},
    };
    for (const auto &e : elems) {
        game_hudelem_t *hud = HudElem_Alloc(e.clientNum, e.team);
        hud->archived = e.archived ? 1 : 0;
        hud->elem.value = e.value;
    }
    // This one is archived by default and meant for everybody, so it would appear as an extra
    // entry in both archival lists if the debug flag did not keep it out.
    HudElem_Alloc(ENTITYNUM_NONE, 0)->elem.flags |= HUDELEM_FLAG_DEBUG;
    G_UpdateHudElemsToClients();
    const auto values = [](const hudelem_t *array) {
        std::vector<float> v;
        for (int i = 0; i < MAX_HUDELEMS && array[i].type != HE_TYPE_FREE; ++i)
            v.push_back(array[i].value);
        return v;
    };
    // Red is client 0 on team 2: value 1 is for everybody, 3 for its team and 4 for itself. Blue
    // is client 1 on team 1 and gets 1, 2 and 5, all archived, so its current list stays empty.
    EXPECT_EQ((std::vector<float>{1.0f}), values(red->ps.hud.archival));
    EXPECT_EQ((std::vector<float>{3.0f, 4.0f}), values(red->ps.hud.current));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 5.0f}), values(blue->ps.hud.archival));
    EXPECT_TRUE(values(blue->ps.hud.current).empty());
}

TEST_F(HudElemTest, TheThirtySecondArchivedElementWaitsUntilOneIsFreed)
{
    game_client_t *player = Player(0, 1);
    // The values run from 0 to MAX_HUDELEMS, one more element than a player's array holds.
    for (int i = 0; i < MAX_HUDELEMS + 1; ++i)
        HudElem_Alloc(ENTITYNUM_NONE, 0)->elem.value = static_cast<float>(i);
    G_UpdateHudElemsToClients();
    EXPECT_EQ(MAX_HUDELEMS, Count(player->ps.hud.archival));
    EXPECT_EQ(30.0f, player->ps.hud.archival[MAX_HUDELEMS - 1].value);
    // Without slot 4 the values 0 to 3 and 5 to 31 fill the array exactly, so the last entry
    // changes from 30 to 31.
    HudElem_Free(&g_hudelems[4]);
    G_UpdateHudElemsToClients();
    EXPECT_EQ(MAX_HUDELEMS, Count(player->ps.hud.archival));
    EXPECT_EQ(31.0f, player->ps.hud.archival[MAX_HUDELEMS - 1].value);
    HudElem_ClientDisconnect(&g_entities[0]);
    EXPECT_EQ(HE_TYPE_TEXT, g_hudelems[0].elem.type) << "elements for everybody stay";
}

TEST_F(HudElemTest, FieldsClampScaleAndColourAndRefuseBadWords)
{
    game_hudelem_t *hud = HudElem_Alloc(ENTITYNUM_NONE, 0);
    // Too large a scale is cut to 4.2 without an error, while 0 is refused and leaves the stored
    // 4.2 as it was.
    EXPECT_EQ("", SetField(hud, "fontscale", [] { Scr_AddFloat(kServer, 10.0f); }));
    EXPECT_EQ(4.2f, hud->elem.fontScale);
    EXPECT_EQ("font scale was 0; should be > 0", SetField(hud, "fontscale", [] { Scr_AddFloat(kServer, 0.0f); }));
    EXPECT_EQ(4.2f, hud->elem.fontScale);
    EXPECT_EQ("", SetField(hud, "color", [] {
                  const float color[3] = {2.0f, -1.0f, 0.5f};
                  Scr_AddVector(kServer, color);
              }));
    // The parts are clamped to 0..1 and then scaled: 2.0 gives 255, -1.0 gives 0, and 0.5 gives
    // 127.5, rounded to 128. A vector has no fourth part, so alpha keeps the 255 of a new element.
    EXPECT_EQ(255, hud->elem.color.r);
    EXPECT_EQ(0, hud->elem.color.g);
    EXPECT_EQ(128, hud->elem.color.b);
    EXPECT_EQ(255, hud->elem.color.a);
    EXPECT_EQ("", SetField(hud, "horzalign", [] { Scr_AddString(kServer, "right"); }));
    // The horizontal choice is stored from bit 4 upwards: "right" is 3, so the whole field reads
    // 48.
    EXPECT_EQ(3 << 4, hud->elem.alignScreen);
    EXPECT_EQ("\"up\" is not a valid value for hudelem field \"aligny\"\nShould be one of: top middle bottom",
              SetField(hud, "aligny", [] { Scr_AddString(kServer, "up"); }));
    EXPECT_EQ("", SetField(hud, "fontstyle3d", [] { Scr_AddString(kServer, "shadowedmore"); }));
    EXPECT_EQ(HUDELEM_FLAG_SHADOWED_MORE, hud->elem.flags);
    EXPECT_EQ("", SetField(hud, "archived", [] { Scr_AddInt(kServer, 0); }));
    EXPECT_EQ(0, hud->archived);
}

TEST_F(HudElemTest, MethodsSetTheKindTimersAndValues)
{
    game_hudelem_t *hud = HudElem_Alloc(ENTITYNUM_NONE, 0);
    EXPECT_EQ("time 0 should be > 0", Call(hud, "settimer", [] { Scr_AddFloat(kServer, 0.0f); }));
    // Zero is refused by settimer but is a valid start for settimerup, which then stores the
    // current level time.
    EXPECT_EQ("", Call(hud, "settimerup", [] { Scr_AddFloat(kServer, 0.0f); }));
    EXPECT_EQ(HE_TYPE_TIMER_UP, hud->elem.type);
    EXPECT_EQ(level.time, hud->elem.time);
    EXPECT_EQ("fade time 61 > 60", Call(hud, "fadeovertime", [] { Scr_AddFloat(kServer, 61.0f); }));
    EXPECT_EQ("", Call(hud, "fadeovertime", [] { Scr_AddFloat(kServer, 0.25f); }));
    // Seconds become milliseconds: 0.25 gives 250. The refused 61 lies just over the limit of 60.
    EXPECT_EQ(250, hud->elem.fadeTime);
    EXPECT_EQ(0xFFFFFFFFu, hud->elem.fromColor.rgba) << "the colour seen now";

    game_hudelem_t *score = HudElem_Alloc(0, 0);
    // A score element keeps its type when setvalue runs; only the number changes.
    score->elem.type = HE_TYPE_SCORE;
    EXPECT_EQ("", Call(score, "setvalue", [] { Scr_AddFloat(kServer, 7.0f); }));
    EXPECT_EQ(HE_TYPE_SCORE, score->elem.type);
    EXPECT_EQ(7.0f, score->elem.value);
    EXPECT_EQ("", Call(score, "setpulsefx", [] {
                  Scr_AddInt(kServer, 30);
                  Scr_AddInt(kServer, 20);
                  Scr_AddInt(kServer, 10);
              }));
    EXPECT_EQ(1, score->elem.soundID);
    // The score element belongs to client 0 and may pulse; hud was allocated for no client, so the
    // same method refuses it.
    EXPECT_EQ("SetPulseFX called on a non-client entity hud element\n", Call(hud, "setpulsefx", [] {
                  Scr_AddInt(kServer, 1);
                  Scr_AddInt(kServer, 1);
                  Scr_AddInt(kServer, 1);
              }));
    EXPECT_EQ("", Call(hud, "destroy", [] {}));
    EXPECT_EQ(HE_TYPE_FREE, hud->elem.type);
}

TEST_F(HudElemTest, ANewClientElementReachesThatPlayersArchivalArray)
{
    game_client_t *player = Player(0, 1);
    // A second player on the same team shows that the element goes by client number and not by
    // team.
    Player(1, 1);
    EXPECT_EQ("", AsNative([] { Scr_AddEntityNum(kServer, 0, CLASS_NUM_ENTITY, 0); }, [] { GScr_NewClientHudElem(); }));
    EXPECT_EQ(0, g_hudelems[0].clientNum);
    EXPECT_EQ("not a client", AsNative([] { Scr_AddEntityNum(kServer, ENTITYNUM_WORLD, CLASS_NUM_ENTITY, 0); },
                                       [] { GScr_NewClientHudElem(); }));
    G_UpdateHudElemsToClients();
    EXPECT_EQ(1, Count(player->ps.hud.archival));
    EXPECT_EQ(0, Count(g_clients[1].ps.hud.archival));
}

TEST_F(HudElemTest, TheTextWidthIsThatOfTheTranslatedText)
{
    // The setting is remembered because the test forces fast files on and must put the old value
    // back.
    const bool fastFiles = Dvar_IsOnByName("useFastFile", true);
    LocTest_SetFastFiles(true);
    // The asset registry keeps for the process the strings of its first records and lookups.
    const int before = LiveStringRefs();
    LocTest_LinkLocalize("HUD_TEST_WIDE", "WWWWWWWWWWWWWWWWWWWWWWWW");
    SEH_TranslateMessage("HUD_TEST_WIDE", "hudelem text", 0);
    // The strings that stay behind are added to the base count, so they are not taken for
    // references this test left.
    m_baseStringRefs += LiveStringRefs() - before;
    FixedFont font;
    const UiFonts savedFonts = g_uiFonts;
    // All three fonts point to the test font, so the width is the same whichever one is picked.
    // The font is a local, which is why the saved set must return before the test ends.
    g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = &font.font;
    game_hudelem_t *hud = HudElem_Alloc(ENTITYNUM_NONE, 0);
    // Precached as the level's start would.
    const int initializing = level.initializing;
    level.initializing = 1;
    EXPECT_EQ("", Call(hud, "settext", [] { Scr_AddIString(kServer, "HUD_TEST_WIDE"); }));
    level.initializing = initializing;
    int width = -1;
    EXPECT_EQ("", AsNative([] {}, [&] {
                  HudGetTextWidth(scr_entref_t{static_cast<uint16_t>(hud - g_hudelems), CLASS_NUM_HUDELEM, 0});
                  // The result has to be read inside the call, since AsNative drops returned
                  // values before it comes back.
                  width = gScrVmPub[kServer].top->u.intValue;
              }));
    const int translated = UI_TextWidth(-1, "WWWWWWWWWWWWWWWWWWWWWWWW", 0, &font.font, 1.0f) / 2;
    g_uiFonts = savedFonts;
    LocTest_ForgetAssets();
    LocTest_SetFastFiles(fastFiles);
    // Two widths of 0 would compare equal and prove nothing.
    EXPECT_GT(translated, 0);
    EXPECT_EQ(translated, width);
}

TEST_F(HudElemTest, TheDebugDvarPrintsEachAllocAndFree)
{
    game_hudelem_t *hud = HudElem_Alloc(ENTITYNUM_NONE, 0); // registers the dvar
    HudElem_Free(hud);
    // A dvar can be set by name once it exists, hence the first alloc and free above. The capture
    // starts after this, so it holds the second pair.
    Dvar_SetFromStringByName("g_scrDebugHudElems", "1");
    EnginePrintCapture prints;
    hud = HudElem_Alloc(4, 0);
    HudElem_Free(hud);
    // Switched off again so that later tests do not run with the prints on.
    Dvar_SetFromStringByName("g_scrDebugHudElems", "0");
    // The number in parentheses is the client passed to HudElem_Alloc, and level.time has not
    // moved since that call.
    EXPECT_TRUE(prints.Saw(std::string("HudElem_Alloc: (4) [") + std::to_string(level.time) + "] (code)\n"))
        << prints.Text();
    EXPECT_TRUE(prints.Saw("HudElem_Free: (4) [")) << prints.Text();
}

} // namespace
