#pragma once
// A started game for the game tests: the sample map's collision, the config strings of a level,
// the server script system's variables and G_InitGame at a level time; TearDown shuts the game
// down to a clean state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_var_test_support.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"

class GameTest : public ScriptVarTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The map the game starts on: the sample map unless a fixture gives its own.
    virtual std::vector<uint8_t> BuildMap() const;

    static constexpr int kStartTime = 1000;

    // Runs fn and returns the drop error's text, or "" when none was raised.
    template <class Fn> std::string DropErrorOf(Fn &&fn)
    {
        std::string message;
        try {
            fn();
        } catch (const ComErrorUnwind &) {
            message = Com_GetErrorMessage();
            EXPECT_EQ(Com_GetErrorCode(), ERR_DROP);
            com_errorEntered = 0;
        }
        return message;
    }
    // Called once the game and the map are down, before the script system checks that every
    // string of the test was released: fixtures holding strings release them here.
    virtual void ReleaseTestData() {}

private:
    std::optional<BspLoadScope> m_map;
};
