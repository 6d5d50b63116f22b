#pragma once
// A local client's HUD as the client game draws it: the client-game records allocated, a 640 x 480
// view looking down +x, config strings written into the client's game state, every 2-D draw
// recorded. Everything goes back to the dedicated server's state at the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgame/cg_local.h"
#include "gfx_d3d/r_material.h"
#include "game/g_hudelem.h"
#include "support/engine_test_env.h"
#include "support/ui_draw_recorder.h"

// The client game's view as the HUD tests draw it: 640 x 480, looking down +x.
void HudClient_LookDownX(CgameGlobals &cg);

class HudClient {
public:
    // Begin after the engine (and any server) is up; End before it goes down.
    void Begin();
    void End();

    CgameGlobals &Cg() { return *cgArray; }
    snapshot_t &Snap() { return *cgArray->nextSnap; }
    void SetConfigString(int index, const std::string &text);
    // A localized string of the server at that index (config string 488 + index).
    void SetLocalized(int index, const std::string &text) { SetConfigString(488 + index, text); }
    // A hint text of the server at that index (config string 392 + index).
    void SetHintString(int index, const std::string &text) { SetConfigString(392 + index, text); }
    // The predicted player's action slot.
    void SetActionSlot(int slot, int type, int param)
    {
        Cg().predictedPlayerState.actionSlotType[slot] = type;
        Cg().predictedPlayerState.actionSlotParam[slot] = param;
    }
    // A default element as the server makes one: white text at scale 1 on the left and top.
    static hudelem_t Elem(int type);
    // Runs fn and gives the drop error it raised, "" when none.
    template <class Fn> static std::string DropError(Fn &&fn);
    // A material the renderer would have loaded; the registry is emptied again at the end.
    void LinkMaterial(const char *name);
    // Sets a dvar by name for the test (registered as a float stand-in when missing, which the
    // client game may register again with its own default); put back at the end.
    void SetDvar(const char *name, const char *value);
    // The same for a bool setting.
    void SetBoolDvar(const char *name, bool value);

    std::unique_ptr<UiDrawRecorder> m_recorder;
    UiDrawRecorder &Draws() { return *m_recorder; }

private:
    std::vector<std::pair<std::string, std::string>> m_savedDvars;
    std::vector<std::unique_ptr<Material>> m_materials;
};

class HudTest : public EngineTest, public HudClient {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Begin();
    }
    void TearDown() override
    {
        End();
        EngineTest::TearDown();
    }
};

std::string HudTest_TakeDropError();

template <class Fn> std::string HudClient::DropError(Fn &&fn)
{
    try {
        fn();
    } catch (...) {
        return HudTest_TakeDropError();
    }
    return "";
}
