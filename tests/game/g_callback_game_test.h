#pragma once
// A started game whose game-type callbacks are loaded: the game tests' map and game start with
// the scripts of the game script tree registered, and the callbacks of its game type "tdm"
// looked up after the start, so damage that reaches a callback leaves its traces in level fields.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clientscript/scr_load_test_support.h"
#include "game/g_test_support.h"
#include "support/bsp_writer.h"
#include "support/string_table_builder.h"

class CallbackGameTest : public ScriptLoadTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The map the game starts on: the sample map unless a fixture gives its own.
    virtual std::vector<uint8_t> BuildMap() const;
    // Called once the game is down, before the strings are checked.
    virtual void ReleaseTestData() {}

    static std::string LevelString(const char *name);

    static constexpr int kStartTime = 1000;

private:
    static inline std::string s_gametypeBefore, s_mapnameBefore;
    bool m_loadScriptsBefore = false;
    std::optional<StringTableBuilder> m_maps;
    std::optional<BspLoadScope> m_map;
    GameStartFiles m_files;
};
