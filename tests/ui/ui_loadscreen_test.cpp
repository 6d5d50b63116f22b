// The load screen's dvars from the remembered map and game type, and the connection status.
#include <gtest/gtest.h>

#include <string>

#include "cgame_mp/cg_loadingtext.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_text.h"

namespace {

const char *const kDvars[] = {"ls_gametype", "ls_mapname", "ls_maplocation", "ls_status"};

class LoadScreenTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char *name : kDvars) {
            if (!Dvar_FindVar(name))
                Dvar_RegisterString(name, "", 0, "");
            Dvar_SetFromStringByName(name, "before");
        }
    }
    void TearDown() override
    {
        UI_SetMapInfo("", "");
        for (const char *name : kDvars)
            Dvar_SetFromStringByName(name, "");
        EngineTest::TearDown();
    }
    static std::string Value(const char *name) { return Dvar_GetString(Dvar_FindVar(name)); }
};

} // namespace

TEST_F(LoadScreenTest, WithoutARememberedMapOnlyTheNamesAreClearedAndTheScreenDrawn)
{
    UI_SetMapInfo("", "tdm");
    EXPECT_FALSE(UI_IsMapLoaded());
    UI_UpdateLoadScreen(0);
    EXPECT_EQ(Value("ls_gametype"), "");
    EXPECT_EQ(Value("ls_mapname"), "");
    EXPECT_EQ(Value("ls_maplocation"), "before");
    EXPECT_EQ(Value("ls_status"), "before");
}

TEST_F(LoadScreenTest, ARememberedMapNamesTheLoadScreen)
{
    UI_SetMapInfo("mp_unlisted_map_with_a_name_longer_than_sixty_four_characters_is_cut_here", "koth");
    EXPECT_EQ(std::string(UI_GetRememberedMapName()).size(), 63u);
    EXPECT_TRUE(UI_IsMapLoaded());
    UI_UpdateLoadScreen(0);
    EXPECT_EQ(Value("ls_mapname"), UI_GetRememberedMapName()) << "an unlisted map keeps its name";
    EXPECT_EQ(Value("ls_gametype"), "koth");
}

TEST_F(LoadScreenTest, ConnectionStatesNameTheirStatus)
{
    struct Case {
        int state;
        bool awaitingHost;
        const char *reference;
    };
    const Case cases[] = {
        {CA_CONNECTED, false, "EXE_AWAITINGGAMESTATE"}, {CA_SENDINGSTATS, false, "EXE_UPLOADINGSTATS"},
        {CA_LOADING, false, "EXE_AWAITINGHOST"},        {CA_PRIMED, true, "EXE_AWAITINGHOST"},
        {CA_PRIMED, false, "EXE_AWAITINGTEXTURES"},
    };
    for (const Case &c : cases) {
        const std::string expected = UI_TranslateString(c.reference);
        EXPECT_EQ(UI_GetConnectionStatusText(c.state, 0, c.awaitingHost), expected) << c.state;
    }
    EXPECT_STREQ(UI_GetConnectionStatusText(CA_ACTIVE, 0, false), "");
    EXPECT_STREQ(UI_GetConnectionStatusText(CA_DISCONNECTED, 0, false), "");
}
