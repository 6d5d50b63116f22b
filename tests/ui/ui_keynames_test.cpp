// The menus' names of the keys bound to a command, as the HUD and the localization's key
// directives read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cl_keys.h"
#include "qcommon/com_localclients.h"
#include "support/engine_test_env.h"
#include "support/loc_test_support.h"
#include "ui/ui_input.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_values.h"

namespace {

// A keyboard player (a gamepad's bindings are other keys) with keys bound for one test.
class UiKeyNamesTest : public EngineTest {
protected:
    // The input device is saved before it is overwritten, so that TearDown can put the global
    // client state back as it was. The keyboard is set before a test asks for names because a
    // gamepad would have its own bindings looked up instead.
    void SetUp() override
    {
        EngineTest::SetUp();
        Key_Init();
        m_device = clientGameStates[0].lastInputDevice;
        clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
    }
    // Undoes the set-up in reverse: the device, then the keys that Bind recorded, then the
    // localize assets a test linked, and the engine environment last, since the calls before it
    // still use the engine.
    void TearDown() override
    {
        clientGameStates[0].lastInputDevice = m_device;
        for (int key : m_bound)
            Key_SetBinding(0, key, 0, 0);
        LocTest_ForgetAssets();
        EngineTest::TearDown();
    }
    // Turns the command into its binding index, binds the key for local client 0 and records the
    // key. A key bound without this helper would not be cleared by TearDown.
    void Bind(int key, const char *command)
    {
        Key_SetBinding(0, key, Key_GetBindingIndex(command), 0);
        m_bound.push_back(key);
    }
    std::vector<int> m_bound;
    int m_device = 0;
};

TEST_F(UiKeyNamesTest, NoneOneOrTwoBoundKeysAreNamedAndCounted)
{
    LocTest_LinkLocalize("KEY_OR", "or");
    // The counts below hold only if nothing else is bound to these commands, so the test stops
    // here if one already has a key.
    for (const char *command : {"+reload", "+melee", "+frag"})
        ASSERT_FALSE(Key_IsCommandBound(0, command, 0)) << command;
    // The two melee keys are bound V first and then E, yet the expected text is "E or V": the
    // names do not follow the order of binding.
    Bind('r', "+reload");
    Bind('v', "+melee");
    Bind('e', "+melee");
    struct Case {
        const char *command;
        int count;
        const char *names;
    };
    const Case cases[] = {
        {"+frag", 0, ""},
        {"+reload", 1, "R"},
        {"+melee", 2, "E or V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The old content shows that the buffer is written even when no key is bound: for "+frag"
        // the count is 0 and the text must become empty.
        char name[64] = "stale";
        EXPECT_EQ(c.count, UI_GetKeyBindingName(0, c.command, name, sizeof(name)));
        EXPECT_EQ(std::string(c.names), name);
        char localized[64] = "stale";
        EXPECT_EQ(c.count, UI_GetKeyBindingName(0, c.command, localized, sizeof(localized)));
        EXPECT_EQ(std::string(c.names), localized);
    }
    // Three bytes hold two characters and the terminator, so "E or V" is cut to "E ". The count
    // still reports both keys, as it does not depend on what fits.
    char tiny[3];
    EXPECT_EQ(2, UI_GetKeyBindingName(0, "+melee", tiny, sizeof(tiny)));
    EXPECT_EQ(std::string("E "), tiny) << "cut to the buffer";
    // A null command counts as unbound, and the buffer, which still holds "E " from the call
    // above, is emptied.
    EXPECT_EQ(0, UI_GetKeyBindingName(0, nullptr, tiny, sizeof(tiny)));
    EXPECT_EQ(std::string(""), tiny);
}

// Named keys show the translation of their display reference, and their own name where the
// language has none; a bind item shows the same names.
TEST_F(UiKeyNamesTest, NamedKeysShowTheirTranslationOrTheirOwnName)
{
    LocTest_LinkLocalize("KEY_OR", "or");
    LocTest_LinkLocalize("KEY_TAB", "Tab key");
    for (const char *command : {"+reload", "+melee", "+frag"})
        ASSERT_FALSE(Key_IsCommandBound(0, command, 0)) << command;
    // Tab has a linked translation, "Tab key", while nothing is linked for F11, so the two keys
    // take the two different paths to a name.
    Bind(K_TAB, "+melee");
    Bind(K_F11, "+frag");
    const struct {
        const char *command;
        const char *names;
    } cases[] = {
        {"+melee", "Tab key"},
        {"+frag", "F11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        char name[64] = "stale";
        EXPECT_EQ(1, UI_GetKeyBindingName(0, c.command, name, sizeof(name)));
        EXPECT_EQ(std::string(c.names), name);
        // A bind item carries its command in the dvar field; the type and that field are all that
        // is filled in here, the rest stays zero.
        ItemDef item{};
        item.type = ITEM_TYPE_BIND;
        item.dvar = c.command;
        char shown[64] = "stale";
        Item_Bind_Text(0, &item, shown, sizeof(shown));
        EXPECT_EQ(std::string(c.names), shown);
    }
}

} // namespace
