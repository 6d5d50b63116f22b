// Menu sounds play for the local client, not at an entity: an open menu's loop and the item
// console command "playsound".
#include "sound/snd_jobs_fixture.h"

#include <string>

#include "qcommon/cmd.h"
#include "sound/snd_core.h"
#include "sound/snd_queue.h"
#include "support/menu_fixtures.h"
#include "ui/ui_commands.h"
#include "ui/ui_menus.h"

namespace {

class UiMenuSound : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        AddBank({{"menu_loop", {{"menu_loop.wav", SND_STORAGE_LOADED}}}, {"click", {{"click.wav", SND_STORAGE_LOADED}}}});
        m_env.SetUp();
        UI_AddMenuCommands();
    }
    void TearDown() override
    {
        UI_RemoveMenuCommands();
        m_env.TearDown();
        SoundJobsTest::TearDown();
    }
    // The entity handle of the voice playing the alias; 0 when none plays it.
    static uint32_t HandlePlaying(const char *alias)
    {
        const uint32_t id = SND_HashName(alias);
        for (int i = 0; i < SND_MAX_VOICES; ++i) {
            if (g_snd.voiceAliasId[i] == id)
                return g_snd.voice[i].sndEnt;
        }
        return 0;
    }
    MenuTestEnv m_env;
};

TEST_F(UiMenuSound, AnOpenedMenusLoopAndPlaysoundPlayForTheLocalClient)
{
    MenuList *list = m_env.Parse("menuDef { name looped soundLoop menu_loop "
                                 "itemDef { name b type 3 visible 1 rect 0 0 10 10 } }");
    ASSERT_TRUE(list && list->menuCount == 1);
    Menus_AddList(0, &uiInfoArray, list, 0);
    ASSERT_EQ(1, Menus_OpenByNameImmediate(0, &uiInfoArray, "looped"));
    SND_UpdateWait();
    EXPECT_EQ(0x80FFFu, HandlePlaying("menu_loop"));

    Cbuf_ExecuteBufferWithItem(0, 0, reinterpret_cast<itemDef *>(list->menus[0]->items[0]), "playsound click");
    SND_UpdateWait();
    EXPECT_EQ(0x80FFFu, HandlePlaying("click")) << "not on entity 0";
}

} // namespace
