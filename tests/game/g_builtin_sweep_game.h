#pragma once
// The builtin sweep's worlds. Multiplayer: a started game whose players 0 and 1 are spawned, player
// 1 a bot, with a script model of the game test model, the map's crate as the script brush model
// mover, a vehicle (a driver's and a gunner's seat) and a helicopter of test definitions on the
// vehicle test model, a turret of the test turret weapon, a creeping Hellfire rocket of the player
// (of the bot in SWEEP_OWNER_BOT), a HUD element and the world; the turret's weapon and two guided
// rockets are registered. A self a call freed or disconnected is made again, a rocket that blew up
// fired again.
//
// An owner state puts a player (the bot for SWEEP_OWNER_BOT) where a script can put him: in the
// vehicle, on the turret, linked to the script model or to his own rocket, dead, spectating, or in
// a level whose end was asked for. While a state is
// set every call is followed by the next server frames, and the owner is put back into the state
// before the next call.
#include <optional>

#include "game/g_builtin_sweep_support.h"
#include "game/g_scr_player_test_support.h"
#include "support/game_test_model.h"
#include "support/game_test_weapons.h"
#include "support/phys_game_world.h"
#include "support/turret_test_model.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"

enum SweepOwnerState : uint8_t {
    SWEEP_OWNER_NONE,
    SWEEP_OWNER_DRIVER,
    SWEEP_OWNER_GUNNER,
    SWEEP_OWNER_ON_TURRET,
    SWEEP_OWNER_LINKED,
    SWEEP_OWNER_MISSILE,
    SWEEP_OWNER_DEAD,
    SWEEP_OWNER_SPECTATOR,
    SWEEP_OWNER_BOT,
    SWEEP_OWNER_LEVEL_ENDING,
    SWEEP_OWNER_STATE_COUNT
};
const char *BuiltinSweep_OwnerStateName(int state);

class BuiltinSweepGame : public PlayerBuiltinTest, public BuiltinSweepWorld {
public:
    // The world's weapons: the turret's, and a rocket of each of two guided types.
    static constexpr const char *kTurretWeapon = "sweep_turret_mp";
    static constexpr const char *kHellfire = "sweep_hellfire_mp";
    static constexpr const char *kTvGuided = "sweep_tvguided_mp";

    bool Self(int kind, scr_entref_t *ref) override;
    void RestoreSelves() override;
    void AfterCall() override;
    // Every self made anew, the players joined again: what earlier calls left in them is gone.
    void RemakeSelves();
    // Puts the owner into the state (none: the world as it starts); false when he cannot get there.
    bool SetOwnerState(int state);
    // The self the state's owner is: the player, or the bot.
    int OwnerSelf() const;
    // The next server frames: each connected player's command, then the game frame.
    void RunFrames(int count);

protected:
    void SetUp() override;
    void TearDown() override;
    void ReleaseTestData() override;

private:
    game_entity_t *SpawnScriptModel();
    game_entity_t *SpawnMover();
    game_entity_t *SpawnVehicle(bool helicopter);
    game_entity_t *SpawnTurret();
    void RejoinPlayer(int clientNum);
    static bool IsPlaying(int clientNum);
    bool EnterOwnerState();
    bool InOwnerState() const;
    // The player's "sessionstate" field, set as a script sets it.
    void SetSessionState(int entnum, const char *state);
    // The owner's missile while it flies, else -1; FireMissile fires a new one (the old one goes).
    int LiveMissile() const;
    void FireMissile();

    PhysGameWorld m_physics;
    std::optional<GameTestModel> m_model;
    std::optional<VehicleTestModel> m_vehicleModel;
    std::optional<TurretTestModel> m_turretModel;
    std::optional<GameTestWeapons> m_weapons;
    VehicleDef m_carDef = {};
    VehicleDef m_heliDef = {};
    unsigned int m_savedEmpty = 0;
    int m_entities[SWEEP_SELF_COUNT] = {};
    int m_ownerState = SWEEP_OWNER_NONE;
    bool m_restoring = false;
};
