#pragma once
// A started game for the game tests: the sample map's collision, the config strings of a level,
// the server script system's variables and G_InitGame at a level time; TearDown shuts the game
// down to a clean state.
#include <optional>

#include "clientscript/scr_var_test_support.h"
#include "support/bsp_writer.h"

class GameTest : public ScriptVarTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static constexpr int kStartTime = 1000;
    // Called once the game and the map are down, before the script system checks that every
    // string of the test was released: fixtures holding strings release them here.
    virtual void ReleaseTestData() {}

private:
    std::optional<BspLoadScope> m_map;
};
