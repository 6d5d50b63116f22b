// Key bindings and their commands, key events through the catchers, the chat line, edit fields
// and gamepad axes and buttons.
#include <gtest/gtest.h>

#include "demo/demo.h"

#include <string>
#include <vector>

#include "additions/cl_axis_bindings.h"
#include "client/cl_console.h"
#include "client/cl_field.h"
#include "client/cl_gamepad.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "devgui/devgui.h"
#include "platform/user32/user32.h"
#include "qcommon/netadr.h"
#include "qcommon/com_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/ui_draw_recorder.h"
#include "win32/win_events.h"

namespace {

// Puts global client state into a known condition for a test, with local client 0 on controller 0,
// and drives the engine through its own entry points. Commands go in as console lines and keys as
// events. Results are read back from the binding tables, the catcher bits, captured prints and the
// text waiting in the command buffer. These tests do not execute that buffer, so a command sent by
// a key stays visible as pending text. The derived fixtures reuse this set-up for key events and
// for an edit field.
class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        m_harness.AllocateLocalClients();
        Cbuf_Init();
        Key_Init();
        CL_InitGamepadCommands();
        Con_Init();
        // Held keys and bindings belong to the client number, not to the fixture, so what an
        // earlier test left must go before exact comparisons can hold.
        Key_ClearStates(0);
        Key_FreeBindings();
        Com_LocalClient_SetControllerIndex(0, 0);
        // The keyboard is the active input (a device switch otherwise waits its delay).
        clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
        inputDeviceSwitchTime = 0;
    }
    void TearDown() override
    {
        Con_Shutdown();
        Key_Shutdown();
        Cbuf_Init();
        // The pointer is borrowed from a test's string, so it is dropped here even when a failed
        // assertion ended the test early.
        g_clipboardText = nullptr;
        // The pointer is null if the dvar was never registered. Left true, the value would keep
        // the console key from opening the console in later tests.
        if (con_restricted)
            Dvar_SetBool(con_restricted, false);
    }
    // Runs the line at once instead of queueing it, so the next statement can already check its
    // effect.
    static void Run(const char *line) { Cmd_ExecuteLineNoItem(0, 0, line); }
    // Takes the length from cmdsize and not from a terminator, so exactly the queued bytes are
    // compared. A buffer without storage reads as empty text.
    static std::string Pending()
    {
        const CmdText &buffer = cmd_textArray[0];
        return buffer.data ? std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize) : std::string();
    }
    static uint32_t Catchers() { return CL_GetLocalClientState(0)->keyCatchers; }
    // Returns a reference, so a test can mark a key as held without sending an event that would
    // have other effects.
    static KeyRecord &Key(int keynum) { return Key_GetKeyboardState(0)->keys[keynum]; }

    ClientHarness m_harness;
};

TEST_F(KeyBindingsTest, BindStoresCommandTextOrOneBindingAndBind2TakesOnlyBindings)
{
    // The quotes inside the command must survive: the text after the key name is kept as written,
    // not rebuilt from its parsed words.
    Run("bind x say \"a b\" c");
    EXPECT_STREQ("say \"a b\" c", Key_GetBindingText(0, 'x'));
    Run("bind x say hello there");
    EXPECT_STREQ("say hello there", Key_GetBindingText(0, 'x'));
    // "bind" lower-cases a one-letter key, so X means 'x' here. Because "+attack" is a known
    // binding, slot 0 gets its number and the extra words are dropped.
    Run("bind X +attack extra words");
    EXPECT_EQ(BIND_ATTACK_DOWN, Key_GetBinding(0, 'x', 0));
    EXPECT_STREQ("+attack", Key_GetBindingText(0, 'x'));

    EnginePrintCapture prints;
    Run("bind2 x foo");
    EXPECT_TRUE(prints.Saw("\"foo\" isn't a valid command\n")) << prints.Text();
    // Binding number 0 means none. The refused word leaves the second slot as it was.
    EXPECT_EQ(0, Key_GetBinding(0, 'x', 1));
    Run("bind2 x +melee");
    EXPECT_EQ(3, Key_GetBinding(0, 'x', 1));
    Run("bind X");
    EXPECT_TRUE(prints.Saw("\"X\" = \"+attack\"\n"));
    Run("bind nosuchkey foo");
    EXPECT_TRUE(prints.Saw("\"nosuchkey\" isn't a valid key\n"));

    // "unbind" does not lower-case: 'X' is key 88, not 'x'.
    Run("unbind X");
    // The command succeeded in touching key 88 only, so the binding on 'x' is still there.
    EXPECT_EQ(BIND_ATTACK_DOWN, Key_GetBinding(0, 'x', 0));
    Run("unbind x");
    EXPECT_EQ(0, Key_GetBinding(0, 'x', 0));
    // "unbind" clears slot 0 and leaves what "bind2" put into slot 1.
    EXPECT_EQ(3, Key_GetBinding(0, 'x', 1));
    prints.Clear();
    // 'x' still holds its second binding and shows an empty first one, while 'k', which was never
    // bound, gets the "not bound" message below.
    Run("bind x");
    EXPECT_TRUE(prints.Saw("\"x\" = \"\"\n")) << prints.Text();
    Run("bind k");
    EXPECT_TRUE(prints.Saw("\"k\" is not bound\n"));
}

TEST_F(KeyBindingsTest, RebindingPrintsOnlyForADifferentBindingAndBindlistListsBothSlots)
{
    EnginePrintCapture prints;
    Run("bind x +attack");
    Run("bind x +attack");
    // The second identical bind changes nothing, so it must stay silent.
    EXPECT_FALSE(prints.Saw("Rebinding"));
    Run("bind x +melee");
    // Either form of the key's name is accepted here, with or without the KEY_ prefix; the two
    // binding names must match exactly.
    EXPECT_TRUE(prints.Saw("Rebinding key KEY_X from \"+attack\" to \"+melee\"\n") ||
                prints.Saw("Rebinding key X from \"+attack\" to \"+melee\"\n"))
        << prints.Text();
    Run("bind2 ENTER chatmodepublic");
    Run("bind y say hi");
    // Drops the rebinding messages, which also contain "+melee", so that the checks below see the
    // list alone.
    prints.Clear();
    Run("bindlist");
    EXPECT_TRUE(prints.Saw("ENTER \"chatmodepublic\"\n"));
    EXPECT_TRUE(prints.Saw("X \"+melee\"\n"));
    // Key 'y' holds free command text and no binding number, and the list shows binding numbers
    // only.
    EXPECT_FALSE(prints.Saw("say hi"));
    Run("unbindall");
    EXPECT_EQ(0, Key_GetBinding(0, 'x', 0));
    // ENTER was bound in slot 1 alone, so this proves that "unbindall" clears the second slot as
    // well.
    EXPECT_EQ(0, Key_GetBinding(0, KEYNUM_ENTER, 1));
}

TEST_F(KeyBindingsTest, MustHaveBindingsFillFreeDigitAndLetterKeys)
{
    Run("unbindall");
    Run("bind 0 say taken");
    Run("bind w +forward");
    Run("updateMustHaveBindings");
    // The command text of '0' does not count as a binding: it gets the first must-have binding.
    EXPECT_EQ(101, Key_GetBinding(0, '0', 0));
    // The next free digit gets the next must-have binding: '0' took 101, so '1' takes 99.
    EXPECT_EQ(99, Key_GetBinding(0, '1', 0));
    // A key that already has a real binding is not overwritten: 'w' keeps 65, "+forward".
    EXPECT_EQ(65, Key_GetBinding(0, 'w', 0));
    int keys[2];
    // The letter given to binding 45 is looked up rather than assumed. One key must hold it, and
    // that same key carries 63 in its second slot.
    ASSERT_EQ(1, Key_GetKeysForBindingNoPad(keys, 0, 45, 0));
    EXPECT_EQ(63, Key_GetBinding(0, keys[0], 1));
    char names[2][128];
    // With no key found the count is 0, yet the first name is still filled in, so a menu can draw
    // it without a special case.
    EXPECT_EQ(0, Key_GetBindingDisplayNames(0, "+vehicleboost", names, 0, 0));
    EXPECT_STREQ("KEY_UNBOUND", names[0]);
    EXPECT_EQ(1, Key_GetBindingDisplayNames(0, "+forward", names, 0, 0));
    EXPECT_STREQ("W", names[0]);
    EXPECT_TRUE(Key_IsCommandBound(0, "+forward", 0));
}

TEST_F(KeyBindingsTest, MenusBindAndUnbindThroughTheKeyTable)
{
    Key_BindCommand(0, 0, 'q', "+attack");
    // The second argument picks the slot, so "+attack" now sits on 'q' in slot 0 and on 'e' in
    // slot 1.
    Key_BindCommand(0, 1, 'e', "+attack");
    // Text that names no binding is stored as the key's command text, just as "bind" does.
    Key_BindCommand(0, 0, 'r', "say menu");
    EXPECT_EQ(BIND_ATTACK_DOWN, Key_GetBinding(0, 'q', 0));
    EXPECT_EQ(BIND_ATTACK_DOWN, Key_GetBinding(0, 'e', 1));
    EXPECT_STREQ("say menu", Key_GetBindingText(0, 'r'));
    int keys[2];
    // The search covers one slot: 'e' also fires "+attack", but from slot 1, so the count is 1 and
    // not 2.
    EXPECT_EQ(1, Key_GetKeysForCommand(0, 0, "+attack", keys));
    EXPECT_EQ('q', keys[0]);
    // Unbinding goes by command and slot, not by key. It has to find both kinds of entry, the
    // binding number on 'q' and the stored text on 'r'.
    Key_UnbindCommand(0, 0, "+attack");
    Key_UnbindCommand(0, 0, "say menu");
    EXPECT_EQ(0, Key_GetBinding(0, 'q', 0));
    EXPECT_EQ(BIND_ATTACK_DOWN, Key_GetBinding(0, 'e', 1)) << "the other set stays";
    EXPECT_STREQ("", Key_GetBindingText(0, 'r'));
}

TEST(KeyLobbyHelpers, CountBitsAndHostAddress)
{
    // 0x80000001 has its top bit set and must still count 2, so the sign position is no special
    // case. 0xF0F0 has two groups of four bits, giving 8.
    for (const auto &c : {std::pair<uint32_t, int>{0u, 0}, {1u, 1}, {0x80000001u, 2}, {0xFFFFFFFFu, 32}, {0xF0F0u, 8}})
        EXPECT_EQ(c.second, Com_CountBits32(c.first)) << c.first;
    PartyData party{};
    party.hostAddress.type = NA_IP;
    party.hostAddress.ip[0] = 10;
    netadr_t other = party.hostAddress;
    // The addresses are equal at this point, so the refusal comes from the inactive lobby alone.
    EXPECT_FALSE(Party_IsHostAddress(&party, &other, 0)) << "the lobby is not in use";
    party.active = true;
    EXPECT_TRUE(Party_IsHostAddress(&party, &other, 0));
    other.ip[0] = 11;
    EXPECT_FALSE(Party_IsHostAddress(&party, &other, 0));
    party.areWeHost = true;
    // The first byte is still 11 against the host's 10, so this match does not come from comparing
    // addresses: we are the host now and the last argument is 2 instead of 0.
    EXPECT_TRUE(Party_IsHostAddress(&party, &other, 2));

    // The lobby's own test takes the address type from the address and wants a lobby in use.
    netadr_t loopback{};
    loopback.type = NA_LOOPBACK;
    // While we are the host, a loopback address counts as the host's although it differs from
    // hostAddress.
    EXPECT_TRUE(Party_IsFromHost(&party, loopback));
    EXPECT_FALSE(Party_IsFromHost(&party, other));
    party.active = false;
    EXPECT_FALSE(Party_IsFromHost(&party, loopback));
    // Even the host's own address is refused once the lobby is no longer active.
    EXPECT_FALSE(Party_IsFromHost(&party, party.hostAddress));
}

// Sends key events for local client 0 through the client's real entry point, so the catchers
// decide who gets the key. The time matters where a command is queued, since it is written into
// the command text.
class KeyEventsTest : public KeyBindingsTest {
protected:
    void Press(int key, unsigned time = 0) { CL_KeyEvent(0, key, 1, time); }
    void Release(int key, unsigned time = 0) { CL_KeyEvent(0, key, 0, time); }
};

TEST_F(KeyEventsTest, PlusCommandTextSendsKeyAndTimeOnPressAndRelease)
{
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    // "+mycommand" is no known binding, so it is stored as text. For such text the press queues
    // the command with key and time, and the release queues the same name with '-' in place of
    // '+'.
    Key_SetCommandText(0, 119, "+mycommand");
    Press(119, 123456);
    Release(119, 123457);
    EXPECT_EQ("+mycommand 119 123456\n-mycommand 119 123457\n", Pending());
    EXPECT_EQ(0, Key_GetKeyboardState(0)->anyKeyDown);
    // A release without a press must not push the counter of held keys to -1, or a later press
    // would count as 0 keys down.
    Release(119, 123458);
    EXPECT_EQ(0, Key_GetKeyboardState(0)->anyKeyDown) << "never below 0";
}

TEST_F(KeyEventsTest, HeldConsoleKeyTogglesOnceAndTheConsoleBitSurvivesSetCatcher)
{
    // Repeated presses without a release are what a held key sends.
    Press(KEYNUM_GRAVE);
    Press(KEYNUM_GRAVE);
    Press(KEYNUM_GRAVE);
    EXPECT_EQ(CATCH_CONSOLE, Catchers());
    Release(KEYNUM_GRAVE);
    EXPECT_EQ(CATCH_CONSOLE, Catchers());
    // Setting the catchers replaces the other bits but keeps the console bit. Passing 0 therefore
    // removes the menu and leaves the console open; the console key is what closes it below.
    Key_SetCatcher(0, CATCH_UI);
    EXPECT_EQ(CATCH_CONSOLE | CATCH_UI, Catchers());
    Key_SetCatcher(0, 0);
    EXPECT_EQ(CATCH_CONSOLE, Catchers());
    Press(KEYNUM_GRAVE);
    EXPECT_EQ(0u, Catchers());
}

// While a film plays the keys still reach the console and the console line; the film's player
// gets a key only when no console, menu or chat catcher has it.
TEST_F(KeyEventsTest, WhileAFilmPlaysTheConsoleKeyAndTheConsoleLineStillWork)
{
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    Demo_SetState(DEMO_STATE_PLAYING);
    Press(KEYNUM_GRAVE);
    Release(KEYNUM_GRAVE);
    EXPECT_EQ(CATCH_CONSOLE, Catchers()) << "the console opened";
    Key_SetCommandText(0, 119, "+mycommand");
    // The key has command text that would be queued if the press got past the console, so its
    // absence shows who took the key.
    Press(119, 10);
    Release(119, 11);
    EXPECT_EQ(std::string::npos, Pending().find("+mycommand")) << "the open console had the press";
    Press(KEYNUM_GRAVE);
    Release(KEYNUM_GRAVE);
    EXPECT_EQ(0u, Catchers());
    // TearDown does not touch the demo state, so it is set back here for the tests that follow.
    Demo_SetState(DEMO_STATE_IDLE);
}

TEST_F(KeyEventsTest, RestrictedConsoleOpensOnlyWithBackspaceAndHome)
{
    ASSERT_TRUE(con_restricted);
    Dvar_SetBool(con_restricted, true);
    Press(KEYNUM_GRAVE);
    EXPECT_EQ(0u, Catchers());
    // Backspace is not released before Home goes down: the two must be held together.
    Press(KEYNUM_BACKSPACE);
    Press(KEYNUM_HOME);
    EXPECT_EQ(CATCH_CONSOLE, Catchers());
}

TEST_F(KeyEventsTest, DuringTheLogoALetterActsAsEscapeAndMouse2DoesNot)
{
    m_harness.ActivateLocalClient(0, CA_LOGO);
    // Both keys get the same command, so the pending text tells whether a key was swallowed or
    // reached its binding.
    Key_SetCommandText(0, 'a', "+mycommand");
    Key_SetCommandText(0, KEYNUM_MOUSE2, "+mycommand");
    Press('a', 5);
    EXPECT_EQ("", Pending());
    Press(KEYNUM_MOUSE2, 6);
    // Key 201 is the right mouse button. Its press goes through to the binding as in normal play.
    EXPECT_EQ("+mycommand 201 6\n", Pending());
}

TEST_F(KeyEventsTest, TheDeveloperMenuHasTheKeysUntilAConsoleKeyOrStartWithBackClosesIt)
{
    // Shuts the menu down when the test leaves, also when a failed assertion returns early.
    struct DevGuiScope {
        DevGuiScope() { DevGui_Init(); }
        ~DevGuiScope() { DevGui_Shutdown(); }
    } devgui;
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    DevGui_AddCommand("Tools/Restart", "map_restart");
    Key_SetCommandText(0, 'g', "devgui");
    Key_SetCommandText(0, 'x', "+mycommand");
    Press('g', 1);
    Release('g', 2);
    EXPECT_EQ("devgui\n", Pending());
    // The key press above only queued "devgui", so the menu is opened directly.
    DevGui_Toggle_f();
    ASSERT_TRUE(DevGui_IsActive());
    Press('x', 3);
    Release('x', 4);
    EXPECT_EQ("devgui\n", Pending()) << "the open menu has the keys";
    // One press does two things in order: it closes the menu and then still acts as the console
    // key.
    Press(KEYNUM_GRAVE, 5);
    EXPECT_FALSE(DevGui_IsActive());
    EXPECT_EQ(CATCH_CONSOLE, Catchers()) << "the console key goes on to open the console";
    Press(KEYNUM_GRAVE, 6);

    DevGui_Toggle_f();
    ASSERT_TRUE(DevGui_IsActive());
    CL_GamepadButtonEvent(0, 0, 14, 1, 7, 0);
    // Button 14 is still held when 15 goes down, and it is the pair that closes the menu. Neither
    // button may queue a command.
    CL_GamepadButtonEvent(0, 0, 15, 1, 8, 0);
    EXPECT_FALSE(DevGui_IsActive()) << "START with BACK closes the open menu";
    EXPECT_EQ("devgui\n", Pending());
}

// The shown developer menu is driven by the keys: arrows browse and change the edited value,
// confirm enters, edits or runs, cancel leaves, the page keys switch top-level menus (each coming
// back to its row), a bind key arms the binding prompt, and the button the drawing shows pressed
// follows the confirm key.
TEST_F(KeyEventsTest, TheDeveloperMenuIsBrowsedAndEditedWithTheKeys)
{
    struct DevGuiScope {
        DevGuiScope() { DevGui_Init(); }
        ~DevGuiScope() { DevGui_Shutdown(); }
    } devgui;
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    // Dvars can outlive a test, so an existing one is reused. The values are then set explicitly,
    // because an earlier run may have left them changed.
    const dvar_t *level = Dvar_FindByName("kb_devgui_level");
    if (!level)
        level = Dvar_RegisterInt("kb_devgui_level", 5, 0, 6, 0, "test");
    const dvar_t *scale = Dvar_FindByName("kb_devgui_scale");
    if (!scale)
        scale = Dvar_RegisterFloat("kb_devgui_scale", 0.5f, 0.0f, 1.0f, 0, "test");
    Dvar_SetInt(level, 5);
    Dvar_SetFloat(scale, 0.5f);
    DevGui_AddDvar("Tune/Level", level);
    DevGui_AddDvar("Tune/Scale", scale);
    DevGui_AddCommand("Tune/Sub/Run", "echo ran");
    DevGui_AddCommand("Tools/Restart", "map_restart");
    const auto selected = [] { return std::string(DevGui_GetMenu(devguiGlob.selected)->label); };
    // Releases after each press, so that the next tap of the same key counts as a new press and
    // not as a held one.
    const auto tap = [this](int key) {
        Press(key);
        Release(key);
    };
    DevGui_Toggle_f();
    ASSERT_TRUE(DevGui_IsActive());
    // On opening, the first row of the first menu added is selected.
    ASSERT_EQ("Level", selected());

    tap(KEYNUM_DOWNARROW);
    EXPECT_EQ("Scale", selected());
    tap(KEYNUM_ENTER);
    EXPECT_TRUE(devguiGlob.editing);
    // While editing, the arrows change the value instead of moving the selection. One step here is
    // 0.01: 0.50 goes to 0.51, and two steps back give 0.49.
    tap(KEYNUM_RIGHTARROW);
    EXPECT_NEAR(0.51f, Dvar_GetFloat(scale), 1e-5f);
    tap(KEYNUM_LEFTARROW);
    tap(KEYNUM_LEFTARROW);
    EXPECT_NEAR(0.49f, Dvar_GetFloat(scale), 1e-5f);
    // Cancel leaves one level at a time: the edit ends, but the menu stays open on the same row.
    tap(KEYNUM_ESCAPE);
    EXPECT_FALSE(devguiGlob.editing);
    EXPECT_EQ("Scale", selected());

    tap(KEYNUM_UPARROW);
    tap(KEYNUM_ENTER);
    tap(KEYNUM_RIGHTARROW);
    tap(KEYNUM_RIGHTARROW);
    // Starting from 5, the first step reaches 6 and the second is held at the maximum.
    EXPECT_EQ(6, Dvar_GetInt(level)) << "held at the dvar's limit";
    // While the prompt waits, the next key is taken as the key to bind. 'k' gets a command that
    // opens the menu at the edited row, with the path in quotes.
    tap('b');
    EXPECT_TRUE(devguiGlob.waitingForKey);
    tap('k');
    EXPECT_FALSE(devguiGlob.waitingForKey);
    EXPECT_STREQ("devgui_open \"Tune/Level\"", Key_GetBindingText(0, 'k')) << "the edited dvar is bound";
    // Backspace cancels like Escape does.
    tap(KEYNUM_BACKSPACE);
    EXPECT_FALSE(devguiGlob.editing);

    tap(KEYNUM_DOWNARROW);
    tap(KEYNUM_DOWNARROW);
    ASSERT_EQ("Sub", selected());
    // Outside an edit, the right arrow enters a submenu and the left arrow goes back up.
    tap(KEYNUM_RIGHTARROW);
    ASSERT_EQ("Run", selected());
    // Press and release are sent apart here, so the button can be seen in its pressed state.
    Press(KEYNUM_ENTER);
    EXPECT_EQ(1, devguiGlob.buttons[4]) << "the confirm button is shown pressed while held";
    Release(KEYNUM_ENTER);
    EXPECT_EQ(0, devguiGlob.buttons[4]);
    // Position 0 shows that nothing was queued before the row's command: browsing and editing left
    // the buffer empty.
    EXPECT_EQ(0u, Pending().find("echo ran\n")) << "a command row runs";
    tap(KEYNUM_LEFTARROW);
    EXPECT_EQ("Sub", selected());
    tap(KEYNUM_LEFTARROW);
    EXPECT_EQ("Sub", selected()) << "a top-level menu is left only for another";

    tap(KEYNUM_PGDN);
    EXPECT_EQ("Restart", selected());
    tap(KEYNUM_PGDN);
    EXPECT_EQ("Restart", selected()) << "no menu after the last";
    tap(KEYNUM_PGUP);
    EXPECT_EQ("Sub", selected()) << "the menu comes back to its row";
    EXPECT_TRUE(DevGui_IsActive());
}

TEST_F(KeyEventsTest, ChatLineSendsSayOnEnterAndClosesWhenEmpty)
{
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ASSERT_TRUE(clc);
    // Counting starts from the current number, so the checks do not depend on commands sent
    // earlier.
    const int sequence = clc->reliableSequence;
    Run("chatmodepublic");
    ASSERT_EQ(CATCH_CHAT, Catchers());
    // The line is sent inside quotes, so a typed quote would end the text early. It is left out,
    // and hel"lo arrives as hello.
    for (char c : std::string("hel\"lo"))
        CL_CharEvent(0, c);
    Press(KEYNUM_ENTER);
    EXPECT_EQ(0u, Catchers());
    ASSERT_EQ(sequence + 1, clc->reliableSequence);
    // The commands sit in a ring, and the sequence number masked with its size gives the slot. The
    // mask works only while the size is a power of two.
    EXPECT_STREQ("say \"hello\"\n", clc->reliableCommands[clc->reliableSequence & (CLIENT_RELIABLE_COMMANDS - 1)]);

    Run("chatmodeteam");
    Press(KEYNUM_ENTER);
    EXPECT_EQ(0u, Catchers());
    EXPECT_EQ(sequence + 1, clc->reliableSequence) << "an empty chat line sends nothing";
    Run("chatmodeteam");
    Run("chatmodeteam");
    EXPECT_EQ(0u, Catchers()) << "a second command closes the line";
}

// On a screen twice the virtual size the chat prompt and the typed line are drawn twice as large,
// not only twice as far from the corner.
TEST_F(KeyEventsTest, TheChatLineTakesTheScreensScale)
{
    Run("chatmodepublic");
    for (char c : std::string("hi"))
        CL_CharEvent(0, c);
    // Draws the chat line under a given screen scale and returns its text calls. The placement is
    // global, so it is saved first and put back before returning, and the calls are copied out
    // because the recorder is gone by then.
    const auto draw = [](float scale) {
        const ScreenPlacement saved = g_scrPlaceFull;
        g_scrPlaceFull.virtualToRealScale[0] = g_scrPlaceFull.virtualToRealScale[1] = scale;
        g_scrPlaceFull.hudScale = 1.0f;
        std::vector<RecordedDraw> texts;
        {
            UiDrawRecorder recorder;
            CL_DrawChatLine(0, 10, 20);
            for (const RecordedDraw &call : recorder.Draws())
                if (call.kind == CL_DRAW_TEXT || call.kind == CL_DRAW_TEXT_WITH_CURSOR)
                    texts.push_back(call);
        }
        g_scrPlaceFull = saved;
        return texts;
    };
    const std::vector<RecordedDraw> plain = draw(1.0f);
    const std::vector<RecordedDraw> doubled = draw(2.0f);
    ASSERT_EQ(2u, plain.size()) << "the prompt and the line";
    ASSERT_EQ(2u, doubled.size());
    EXPECT_EQ(CL_DRAW_TEXT_WITH_CURSOR, doubled[1].kind);
    EXPECT_EQ("hi", doubled[1].text);
    for (size_t i = 0; i < 2; ++i) {
        // Without this check two zero scales would pass, since 0 is also twice 0.
        EXPECT_GT(plain[i].xScale, 0.0f) << i;
        EXPECT_FLOAT_EQ(2.0f * plain[i].xScale, doubled[i].xScale) << i;
        EXPECT_FLOAT_EQ(2.0f * plain[i].yScale, doubled[i].yScale) << i;
    }
    // The same command closes the line opened at the start.
    Run("chatmodepublic");
}

// Adds a cleared edit field with a fixed width and character height, and feeds it characters or
// keys directly, without going through the catchers.
class EditFieldTest : public KeyBindingsTest {
protected:
    void SetUp() override
    {
        KeyBindingsTest::SetUp();
        Field_Clear(&m_field);
        m_field.widthInPixels = 588;
        m_field.charHeight = 16.0f;
    }
    void Type(const char *text)
    {
        // The cast keeps characters above 127 positive where char is signed, so they are not
        // passed as negative codes.
        for (const char *c = text; *c; ++c)
            Field_CharEvent(0, nullptr, &m_field, static_cast<unsigned char>(*c));
    }
    field_t m_field;
};

TEST_F(EditFieldTest, InsertRefusesAFullFieldAndEscapeSequences)
{
    const std::string full(FIELD_MAX_CHARS, 'a');
    Type(full.c_str());
    ASSERT_EQ(full, m_field.buffer);
    // Insert mode needs room for one more character. In a full field the call returns false and
    // changes nothing.
    EXPECT_FALSE(Field_CharEvent(0, nullptr, &m_field, 'b'));
    EXPECT_EQ(full, m_field.buffer);
    Key_SetOverstrikeMode(0, true);
    // Overstrike replaces a character instead of adding one, so a full field still accepts input
    // while the cursor stands on a character. 254 is the last such place; typing there moves the
    // cursor to 255, where nothing is left to replace.
    m_field.cursor = 254;
    EXPECT_TRUE(Field_CharEvent(0, nullptr, &m_field, 'b'));
    EXPECT_EQ('b', m_field.buffer[254]);
    EXPECT_FALSE(Field_CharEvent(0, nullptr, &m_field, 'c')) << "the cursor is at 255";
    // The mode belongs to the client and not to the field, so Field_Clear does not end it.
    Key_SetOverstrikeMode(0, false);

    Field_Clear(&m_field);
    // The character that would complete the opening of an escape sequence is refused, so the first
    // one stays behind alone.
    Type("^1");
    EXPECT_STREQ("^", m_field.buffer);
    Field_Clear(&m_field);
    Type("[{");
    EXPECT_STREQ("[", m_field.buffer);
    EXPECT_EQ(0, m_field.scroll);
}

TEST_F(EditFieldTest, CtrlArrowsSkipWordsAndPasteStopsAtTheNewline)
{
    Type("foo bar");
    m_field.cursor = 0;
    Key(KEYNUM_CTRL).down = 1;
    // A word skip lands on the start of the next word: from 0 past "foo " to 4. With no further
    // word it stops at the end of the text, 7.
    Field_KeyDownEvent(&m_field, 0, nullptr, KEYNUM_RIGHTARROW);
    EXPECT_EQ(4, m_field.cursor);
    Field_KeyDownEvent(&m_field, 0, nullptr, KEYNUM_RIGHTARROW);
    EXPECT_EQ(7, m_field.cursor);
    Field_KeyDownEvent(&m_field, 0, nullptr, KEYNUM_LEFTARROW);
    EXPECT_EQ(4, m_field.cursor);
    Key(KEYNUM_CTRL).down = 0;
    // With Ctrl up, Delete removes the one character at the cursor, the 'b' at position 4.
    Field_KeyDownEvent(&m_field, 0, nullptr, KEYNUM_DEL);
    EXPECT_STREQ("foo ar", m_field.buffer);

    Field_Clear(&m_field);
    g_clipboardText = "abc\ndef";
    // 22 is the control character that Ctrl+V produces, so it pastes instead of inserting itself.
    EXPECT_TRUE(Field_CharEvent(0, nullptr, &m_field, 22));
    EXPECT_STREQ("abc", m_field.buffer);
    EXPECT_EQ(3, m_field.cursor);
    g_clipboardText = nullptr;
    EXPECT_FALSE(Field_Paste(0, nullptr, &m_field));
}

TEST_F(KeyBindingsTest, BindAxisTakesAnyCaseAndSquaredAxesReachFullAndQuarterValues)
{
    Run("bindaxis a_lstick_y va_forward map_squared");
    EXPECT_EQ(3, CL_GetAxisBinding(0, GPAD_VA_FORWARD).physicalAxis);
    EXPECT_EQ(GPAD_MAP_SQUARED, CL_GetAxisBinding(0, GPAD_VA_FORWARD).mapType);
    // Raw axis values run from -65535 to 65535. Squaring alone would lose the sign, so full
    // deflection the other way must still give -1.
    CL_GamepadEvent(0, 3, 65535, 10);
    EXPECT_FLOAT_EQ(1.0f, CL_GamepadVirtualAxisValue(0, GPAD_VA_FORWARD));
    CL_GamepadEvent(0, 3, -65535, 20);
    EXPECT_FLOAT_EQ(-1.0f, CL_GamepadVirtualAxisValue(0, GPAD_VA_FORWARD));
    // Integer division gives 32767, just under half. 32767 / 65535 is about 0.49999 and its square
    // about 0.25, hence the tolerance.
    CL_GamepadEvent(0, 3, 65535 / 2, 30);
    EXPECT_NEAR(0.25f, CL_GamepadVirtualAxisValue(0, GPAD_VA_FORWARD), 1e-4f);
    CL_GamepadEvent(0, 3, -65535 / 2, 40);
    EXPECT_NEAR(-0.25f, CL_GamepadVirtualAxisValue(0, GPAD_VA_FORWARD), 1e-4f);
    EXPECT_EQ(0.0f, CL_GamepadVirtualAxisValue(0, GPAD_VA_YAW));

    EnginePrintCapture prints;
    Run("bindaxis A_RSTICK_X");
    EXPECT_TRUE(prints.Saw("bindaxis <real axis> [virtual axis] : setup pad axis\n"));
    Run("bindaxis A_NOPE VA_YAW");
    EXPECT_TRUE(prints.Saw("\"A_NOPE\" isn't a valid axis\n"));
    Run("bindaxis A_RSTICK_X VA_YAW MAP_CUBIC");
    EXPECT_TRUE(prints.Saw("\"MAP_CUBIC\" isn't a valid input type\n"));
    // A bad map type refuses the whole command: the axis keeps -1, which means unbound.
    EXPECT_EQ(-1, CL_GetAxisBinding(0, GPAD_VA_YAW).physicalAxis);
    Run("bindaxis A_RTRIGGER VA_ATTACK map_linear");
    Run("unbindallaxis");
    EXPECT_EQ(0.0f, CL_GamepadVirtualAxisValue(0, GPAD_VA_FORWARD));
    EXPECT_EQ(GPAD_MAP_LINEAR, CL_GetAxisBinding(0, GPAD_VA_ATTACK).mapType) << "unbinding keeps the map type";
    // A reset goes further than unbinding: the map type also returns to squared, where it was
    // linear a moment ago.
    CL_GamepadResetAxes();
    EXPECT_EQ(-1, CL_GetAxisBinding(0, GPAD_VA_ATTACK).physicalAxis);
    EXPECT_EQ(GPAD_MAP_SQUARED, CL_GetAxisBinding(0, GPAD_VA_ATTACK).mapType);
}

TEST_F(KeyBindingsTest, HeldDpadRepeatsInMenusAfterTheFirstDelayThenTheRest)
{
    CL_GetLocalClientState(0)->keyCatchers = CATCH_UI;
    // The third argument rises while the key is held and the fourth is the time. The press at 1000
    // acts at once; 400 later is too early, 421 later acts. After that the wait is shorter: 179
    // after the last repeat is too early, 211 after it acts.
    EXPECT_TRUE(CL_GamepadMenuScrollRepeat(0, 20, 1, 1000));
    EXPECT_FALSE(CL_GamepadMenuScrollRepeat(0, 20, 2, 1400));
    EXPECT_TRUE(CL_GamepadMenuScrollRepeat(0, 20, 3, 1421));
    EXPECT_FALSE(CL_GamepadMenuScrollRepeat(0, 20, 4, 1600));
    EXPECT_TRUE(CL_GamepadMenuScrollRepeat(0, 20, 5, 1632));
    EXPECT_FALSE(CL_GamepadMenuScrollRepeat(0, 1, 2, 5000)) << "other keys never repeat";
    CL_GetLocalClientState(0)->keyCatchers = 0;
    // Without a menu there is no repeat, however much time has passed.
    EXPECT_FALSE(CL_GamepadMenuScrollRepeat(0, 20, 2, 9000));
}

TEST_F(KeyEventsTest, GamepadPlusBindingReleasesItsPair)
{
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    Com_LocalClient_SetBeingUsed(0, true);
    Key_SetCommandText(0, 3, "+gpcommand");
    CL_GamepadButtonEvent(0, 0, 3, 1, 77, 0);
    CL_GamepadButtonEvent(0, 0, 3, 0, 78, 0);
    // A gamepad press adds a third value after key and time; the release has none.
    EXPECT_EQ("+gpcommand 3 77 0.000\n-gpcommand 3 78\n", Pending());
    EXPECT_FALSE(Key_IsDown(0, 3));
    // The open chat line does not take gamepad buttons; an open menu does.
    Cbuf_Init();
    // The catchers are set directly, so the test depends on no menu or chat line really being
    // open.
    CL_GetLocalClientState(0)->keyCatchers = CATCH_CHAT;
    CL_GamepadButtonEvent(0, 0, 3, 1, 79, 0);
    CL_GamepadButtonEvent(0, 0, 3, 0, 80, 0);
    EXPECT_EQ("+gpcommand 3 79 0.000\n-gpcommand 3 80\n", Pending());
    Cbuf_Init();
    CL_GetLocalClientState(0)->keyCatchers = CATCH_UI;
    CL_GamepadButtonEvent(0, 0, 3, 1, 81, 0);
    EXPECT_EQ("", Pending());
    CL_GetLocalClientState(0)->keyCatchers = 0;
    Com_LocalClient_SetBeingUsed(0, false);
}

} // namespace
