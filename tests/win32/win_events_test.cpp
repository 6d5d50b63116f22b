/*
 * Drives the process-wide event queue from both ends: events enter through Sys_QueEvent or as a
 * typed console line, and leave through Sys_GetEvent or Com_EventLoop. Because the queue outlives
 * a test, the fixture empties it before and after each one. A block attached to an event goes with
 * it, so a test that takes such an event must free the block itself. Clipboard reading is checked
 * here as well.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user32/user32.h"
#include "qcommon/cmd.h"
#include "qcommon/com_events.h"
#include "qcommon/com_localclients.h"
#include "qcommon/netproto_test_support.h"
#include "universal/com_memory.h"
#include "win32/win_console.h"

namespace {
class WinEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        Sys_FreeEvents();
    }
    void TearDown() override
    {
        Sys_FreeEvents();
        g_clipboardText = nullptr;
    }
};

} // namespace

TEST_F(WinEventsTest, OverflowDropsTheOldestEvents)
{
    NetPrintCapture prints;
    for (int i = 1; i <= 300; ++i) {
        // The queue holds 256 events, so 300 of them overflow 300 - 256 = 44 times and 45 to 300
        // survive. Only the lost ones carry a block, which is why each survivor must have a null
        // evPtr.
        void *block = i <= 44 ? Com_AllocEvent(16) : nullptr; // the lost ones' blocks are freed
        Sys_QueEvent(1000, SE_KEY, i, 1, block ? 16 : 0, block);
    }
    EXPECT_EQ(44, prints.Count("Sys_QueEvent: overflow\n"));
    for (int i = 45; i <= 300; ++i) {
        const sysEvent_t ev = Sys_GetEvent();
        ASSERT_EQ(SE_KEY, ev.evType);
        ASSERT_EQ(i, ev.evValue);
        EXPECT_EQ(1000, ev.evTime);
        EXPECT_EQ(nullptr, ev.evPtr);
    }
}

TEST_F(WinEventsTest, EmptyQueueGivesNoneAtTheCurrentTime)
{
    NetTestClock clock(4321);
    Sys_QueEvent(0, SE_CHAR, 'a', 0, 0, nullptr);
    const sysEvent_t queued = Sys_GetEvent();
    EXPECT_EQ(SE_CHAR, queued.evType);
    EXPECT_EQ(4321, queued.evTime); // a time of 0 is replaced by the clock
    const sysEvent_t none = Sys_GetEvent();
    EXPECT_EQ(SE_NONE, none.evType);
    EXPECT_EQ(4321, none.evTime);
    EXPECT_EQ(0, none.evValue);
    EXPECT_EQ(0, none.evPtrLength);
    EXPECT_EQ(nullptr, none.evPtr);
}

TEST_F(WinEventsTest, ConsoleLineBecomesAConsoleEventWithoutItsNewline)
{
    // No Sys_PumpEvents call comes between typing and taking: Sys_GetEvent alone must deliver the
    // line.
    Sys_ConsoleTypeLine("map_restart");
    const sysEvent_t ev = Sys_GetEvent();
    ASSERT_EQ(SE_CONSOLE, ev.evType);
    // The length is 13 for 11 characters, so it is neither strlen nor strlen + 1.
    EXPECT_EQ(13, ev.evPtrLength);
    EXPECT_STREQ("map_restart", static_cast<const char *>(ev.evPtr));
    Z_Free(ev.evPtr, 12);
    EXPECT_EQ(SE_NONE, Sys_GetEvent().evType);
}

TEST_F(WinEventsTest, PumpKeepsWaitingEventsAndQueuesTheTypedLineFreeEmptiesTheQueue)
{
    // What an operator typed while the main thread was busy runs later, in order.
    Sys_QueEvent(0, SE_KEY, 1, 1, 0, nullptr);
    Sys_ConsoleTypeLine("status");
    // The key was queued before the pump, so the typed line must land behind it.
    Sys_PumpEvents();
    EXPECT_EQ(SE_KEY, Sys_GetEvent().evType);
    const sysEvent_t typed = Sys_GetEvent();
    ASSERT_EQ(SE_CONSOLE, typed.evType);
    EXPECT_STREQ("status", static_cast<const char *>(typed.evPtr));
    Z_Free(typed.evPtr, 12);
    EXPECT_EQ(SE_NONE, Sys_GetEvent().evType);
    Sys_PumpEvents();
    EXPECT_EQ(SE_NONE, Sys_GetEvent().evType) << "nothing typed, nothing queued";

    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 4, Com_AllocEvent(4));
    Sys_FreeEvents();
    EXPECT_EQ(SE_NONE, Sys_GetEvent().evType);
}

TEST_F(WinEventsTest, ClipboardPastesItsFirstLine)
{
    EXPECT_EQ(nullptr, Sys_GetClipboardData());
    const char *cases[][2] = {
        {"bind x say hi\nquit\n", "bind x say hi"},
        {"one\rtwo", "one"},
        {"a\bb", "a"},
        {"single", "single"},
    };
    // The copy ends before the first newline, carriage return or backspace, so the "quit" on the
    // second line is not pasted.
    for (const auto &c : cases) {
        g_clipboardText = c[0];
        char *text = Sys_GetClipboardData();
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ(c[1], text);
        Sys_FreeClipboardData(text);
    }
}

TEST_F(WinEventsTest, EventLoopHandsConsoleTextToTheCommandBuffer)
{
    if (!cmd_textArray[0].data)
        Cbuf_Init();
    CmdText *text = &cmd_textArray[0];
    const int before = text->cmdsize;
    const char line[] = "map_restart";
    char *block = static_cast<char *>(Com_AllocEvent(sizeof(line)));
    std::memcpy(block, line, sizeof(line));
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, sizeof(line), block);
    Com_EventLoop();
    // The block's 12 bytes are 11 characters and a terminator; the buffer's 12 are the same
    // characters and a newline.
    ASSERT_EQ(before + 12, text->cmdsize);
    EXPECT_EQ(0, std::memcmp(text->data + before, "map_restart\n", 12));
    // Cuts the command off again so that no later test can run it.
    text->cmdsize = before;
    EXPECT_EQ(SE_NONE, Sys_GetEvent().evType);
}
