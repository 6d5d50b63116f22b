#pragma once
// A started game with a turret weapon and the turret test model, for the turret tests: turrets
// spawned from keys, players placed as sentients, and turns of the level clock.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/g_local.h"
#include "game/g_scr_native_support.h"
#include "support/game_test_weapons.h"
#include "support/turret_test_model.h"

class TurretGameTest : public ScrNativeGameTest {
public:
    using Keys = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override;
    void TearDown() override;
    void ReleaseTestData() override;

    // Registers a turret weapon with the fields added to (or replacing) the test's defaults.
    int TurretWeapon(const char *name, const Keys &fields = {});
    // A turret of the weapon at the point facing yaw, spawned with the map keys.
    game_entity_t *Turret(const char *weapon, const vec3_t origin, float yaw = 0.0f, const Keys &keys = {});
    // A player in play at the point, standing (view height 60), with a sentient of the team.
    game_entity_t *Player(int number, const vec3_t origin, int team = 0);
    // One server frame: the level clock moves 50 ms and the entity runs its think.
    void Think(game_entity_t *ent);

    std::optional<GameTestWeapons> m_weapons;
    std::optional<TurretTestModel> m_model;
    static constexpr const char *kWeapon = "test_turret_mp";

private:
    std::vector<std::string> m_keyText;
    std::vector<game_entity_t *> m_players;
    unsigned int m_savedEmpty = 0;
};
