// What the client game takes from the server's game state at start-up: the game's flags word
// (bit 9 hides the standard HUD menus) and the client-field hash its own layout must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cscr_harness_test_support.h"
#include "client/client.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

// Copies the menu names for local client 0 out of a fixed buffer. Each row of the buffer becomes
// its own string, cut at its terminator, so the list stays valid after the buffer is gone.
std::vector<std::string> HudMenus()
{
    char names[CG_HUD_MENU_FILES][CG_HUD_MENU_NAME_SIZE];
    const int count = CG_HudMenuFiles(0, names, CG_HUD_MENU_FILES);
    return std::vector<std::string>(names, names + count);
}

bool Has(const std::vector<std::string> &list, const char *name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

void RegisterNothing() {}

// One field, "door", on the script mover set. The client registers it in each case below, so the
// server's choice between this and RegisterNothing decides whether the layouts agree.
void RegisterDoor()
{
    BG_RegisterClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "door", 1, 3, CLIENT_FIELD_TYPE_INT, 0, false, false);
}

} // namespace

TEST(CgGameStateFlagsTest, BitNineOfTheGamesFlagsHidesTheStandardHudMenus)
{
    // 0x100 is bit 8, the neighbour that must have no effect; 0x200 is bit 9 alone, and 0x203 is
    // bit 9 with bits 0 and 1 set.
    struct Case {
        int32_t flags;
        bool standardHud;
    } cases[] = {{0, true}, {0x100, true}, {0x200, false}, {0x203, false}};
    CgHarness harness;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // The flags word is changed between a shutdown and the next start, because the start-up is
        // what copies it into gameStateFlags.
        harness.Shutdown();
        cls.gameState.gameInformation = c.flags;
        harness.Init();
        EXPECT_EQ(CG_GetLocalClientGlobals(0)->gameStateFlags, static_cast<uint32_t>(c.flags));
        const std::vector<std::string> menus = HudMenus();
        EXPECT_EQ(Has(menus, "ui_mp/hud.txt"), c.standardHud);
        EXPECT_TRUE(Has(menus, "ui_mp/hud_hardcore.txt"));
        EXPECT_TRUE(Has(menus, "ui_mp/hud_popups.txt"));
        EXPECT_EQ(menus.back(), "ui_mp/hud_demo.txt");
    }
}

TEST(CgClientFieldCheckTest, TheClientsLayoutMustMatchTheServersHash)
{
    struct Case {
        const char *name;
        bool serverAgrees;
        bool active;
        bool film;
        const char *error;
        // A null here reverses the print check: no "Client field" text may appear at all.
        const char *printed;
    } cases[] = {
        {"same layout", true, true, false, "", "Clientfield allocation"},
        {"other layout", false, true, false, "EXE_CLIENT_FIELD_MISMATCH",
         "ERROR: Client and server client field registrations don't match.\n"},
        {"other layout, no active client", false, false, false, "", nullptr},
        {"other layout in a film", false, true, true, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgHarness harness;
        harness.Init();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        cscr_harness_test::ServerLaysOutClientFields(c.serverAgrees ? RegisterDoor : RegisterNothing);
        // The film case is active too, so only the demo state separates it from the mismatch that
        // raises.
        if (c.active)
            harness.Client().ActivateLocalClient(0, CA_ACTIVE);
        else
            CL_GetLocalClientState(0)->flags &= ~static_cast<uint32_t>(LCF_ACTIVE);
        // Must point at this client's state before the field calls that follow.
        bgs = &cgameGlob->bgs;
        BG_InitClientFields();
        RegisterDoor();
        // The demo state is global and outlives the harness, so it is put back straight after the
        // call, before the checks.
        const int savedDemoState = demo.state;
        if (c.film)
            demo.state = DEMO_STATE_PLAYING;
        // Capturing starts here to keep the start-up's own prints out of the checks.
        EnginePrintCapture print;
        const bool raised = EngineEnv_Raises([] { BG_FinalizeClientFields(); });
        demo.state = savedDemoState;
        // The message is read only after a raise, as it could still hold an earlier case's text.
        EXPECT_EQ(raised ? std::string(com_errorMessage) : std::string(), c.error);
        if (c.printed) {
            EXPECT_TRUE(print.Saw(c.printed)) << print.Text();
        } else {
            EXPECT_EQ(print.Text().find("Client field"), std::string::npos) << print.Text();
        }
        if (*c.error) {
            EXPECT_TRUE(print.Saw("Client fields for Client")) << "the client's layout is listed";
            EXPECT_TRUE(print.Saw("Client fields for Server")) << "the server runs here: its layout too";
        }
        // The fields are shut down while bgs still points at the state they were set up with; the
        // pointer is cleared before the harness goes.
        BG_ShutdownClientFields();
        bgs = nullptr;
    }
}
