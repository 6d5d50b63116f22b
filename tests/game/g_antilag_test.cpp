#include "game/g_antilag.h"

#include <gtest/gtest.h>

#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

using AntiLagTest = GameTest;

// The rewind time is the client's own word: zero or below moves nobody and asserts nothing.
TEST_F(AntiLagTest, AClientGameTimeOfZeroOrBelowRewindsNobody)
{
    ASSERT_NE(nullptr, g_antilag);
    const bool before = Dvar_GetBool(g_antilag);
    Dvar_SetBool(g_antilag, true);
    level.time = kStartTime + 600;
    for (const int gameTime : {0, -500}) {
        antilagClientStore store;
        G_AntiLagRewindClientPos(gameTime, &store);
        for (const bool moved : store.clientMoved)
            EXPECT_FALSE(moved) << gameTime;
    }
    Dvar_SetBool(g_antilag, before);
}

} // namespace
