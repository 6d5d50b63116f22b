#pragma once
// The builtin sweep's worlds. Multiplayer: a started game whose players 0 and 1 are spawned, player
// 1 a bot, with a script model of the game test model, the map's crate as the script brush model
// mover, a vehicle and a helicopter of test definitions on the vehicle test model, a HUD element
// and the world. A self a call freed or disconnected is made again.
#include <optional>

#include "game/g_builtin_sweep_support.h"
#include "game/g_scr_player_test_support.h"
#include "support/game_test_model.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"

class BuiltinSweepGame : public PlayerBuiltinTest, public BuiltinSweepWorld {
public:
    bool Self(int kind, scr_entref_t *ref) override;
    void RestoreSelves() override;
    // Every self made anew, the players joined again: what earlier calls left in them is gone.
    void RemakeSelves();

protected:
    void SetUp() override;
    void TearDown() override;
    void ReleaseTestData() override;

private:
    game_entity_t *SpawnScriptModel();
    game_entity_t *SpawnMover();
    game_entity_t *SpawnVehicle(bool helicopter);
    void RejoinPlayer(int clientNum);
    static bool IsPlaying(int clientNum);

    std::optional<GameTestModel> m_model;
    std::optional<VehicleTestModel> m_vehicleModel;
    VehicleDef m_carDef = {};
    VehicleDef m_heliDef = {};
    unsigned int m_savedEmpty = 0;
    int m_entities[SWEEP_SELF_COUNT] = {};
};

