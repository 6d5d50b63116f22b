// End to end: the UI starts from a fast file holding its code menus, the active menu decides what
// paints, and text typed into the keyboard is checked by the lobby stand-in over a logged-in
// connection, while the server's own clan-tag check never asks it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "additions/cl_profanity.h"
#include "client/client.h"
#include "database/db_test_support.h"
#include "live/live_base.h"
#include "nb/nb_net.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/bd_online_services.h"
#include "support/csv_string_table.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "support/menu_zone_writer.h"
#include "support/ui_draw_recorder.h"
#include "support/zone_asset_writer.h"
#include "ui/ui_active.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_main.h"
#include "ui/ui_menus.h"
#include "ui/ui_refresh.h"

namespace {

constexpr const char *SERVER_KEY = "dedicated-key-for-the-ui-start";

class UiStartEndToEnd : public FastFileTest {
protected:
    void SetUp() override
    {
        FastFileTest::SetUp();
        m_goodWords = std::make_unique<CsvStringTable>("goodwords.csv", "class\n");
        Live_Base_Init();
        // The client's start registers the keyboard's commands with its own.
        UI_Keyboard_AddCommands();
    }
    void TearDown() override
    {
        UI_Shutdown(0);
        UI_Keyboard_RemoveCommands();
        // The list overlay would paint in every later menu test.
        if (Dvar_FindByName("ui_showList"))
            Dvar_SetFromStringByName("ui_showList", "0");
        cl_profanityCheck = CL_ProfanityCheckInBuild();
        CL_GetLocalClientState(0)->keyCatchers = 0;
        Live_Base_Shutdown();
        nbNetStop();
        m_goodWords.reset();
        FastFileTest::TearDown();
    }
    static void Console(const char *text)
    {
        Cbuf_AddText(0, text);
        Cbuf_Execute(0, 0);
    }
    // The menus the refresh painted, as "ui_showList" names them.
    std::string Painted()
    {
        m_draws.Clear();
        m_clock.Advance(16);
        UI_Refresh(0);
        for (const RecordedDraw &draw : m_draws.Draws()) {
            if (draw.text.rfind("ui_showlist: ", 0) == 0)
                return draw.text.substr(13);
        }
        return "";
    }

    LiveTestDeploymentGuard m_deployment;
    EngineTestClock m_clock{50000};
    bdTestOnlineServices m_services{LiveTest_ServicesConfig(SERVER_KEY)};
    std::unique_ptr<CsvStringTable> m_goodWords;
    UiDrawRecorder m_draws;
};

} // namespace

TEST_F(UiStartEndToEnd, CodeMenusActiveMenuAndTheCheckedKeyboard)
{
    ASSERT_EQ("", LoadZone(ZoneStream_Build(
                      {""}, {}, {ZoneAsset_MenuList("ui_mp/code.txt", {{"main", 2, ""}, {"over_main", 1, ""},
                                                                       {"popmenu_ui_keyboard_text", 1, ""}})})));
    UI_Init();
    ASSERT_EQ(3, uiInfoArray.menuCount);
    EXPECT_EQ(1, uiInfoArray.scriptPopupFlag);
    if (!Dvar_FindByName("ui_showList"))
        Dvar_RegisterBool("ui_showList", false, 0, "");
    Dvar_SetFromStringByName("ui_showList", "1");

    UI_OpenMenu(0, "main");
    UI_OpenMenu(0, "over_main");
    EXPECT_EQ("main, over_main", Painted());
    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_MAIN));
    EXPECT_EQ(UIMENU_MAIN, UI_GetActiveMenu(0));
    EXPECT_EQ("main", Painted());

    // The keyboard's text goes to the lobby stand-in, masked where the allow-list says so.
    LiveTest_StartLogin(SERVER_KEY, "uitest", m_services.authAddress(), m_services.lobbyAddress());
    ASSERT_TRUE(LiveTest_PumpUntil(m_services, [] { return Live_IsOnline(0); }));
    cl_profanityCheck = true;
    EnginePrintCapture prints;
    m_services.answerNextVerifyString(1);
    Console("ui_keyboard_new 7 Name classy 16\n");
    EXPECT_EQ(7, uiKeyboard.keyboardType);
    EXPECT_TRUE(UI_IsMenuOpenAndVisible(0, "popmenu_ui_keyboard_text"));
    Console("ui_keyboard_complete\n");
    EXPECT_EQ(0, uiKeyboard.keyboardType);
    EXPECT_TRUE(prints.Saw("Profanity Detected .....y\n")) << prints.Text();
    const dvar_t *error = Dvar_FindByName("ui_errorMessage");
    ASSERT_TRUE(error);
    EXPECT_NE(std::string::npos, std::string(Dvar_GetString(error)).find("MENU_OFFENSIVETEXT"));

    m_services.answerNextVerifyString(0);
    Console("ui_keyboard_new 7 Name fine 16\nui_keyboard_complete\n");
    EXPECT_TRUE(prints.Saw("String verified by NB 'fine'\n")) << prints.Text();
    LiveTest_PumpUntil(m_services, [&] { return m_services.verifiedTexts().size() >= 2; });
    EXPECT_EQ((std::vector<std::string>{".....y", "fine"}), m_services.verifiedTexts());

    // The server's own clan name is empty and is never sent.
    Console("checkClanName\n");
    LiveTest_PumpUntil(m_services, [] { return false; }, 50);
    EXPECT_EQ(2u, m_services.verifiedTexts().size());
}
