#pragma once
// Runs the weapon machine as movement runs it: fixture weapons parsed from definition text and
// registered, held in a standing player's state on a flat floor, and commands of chosen buttons
// and lengths run through BG_PlayerMove, with the predictable events each command raised read
// back from the ring. Needs the shared-game dvars (a BgTest fixture); puts the weapon table and
// the hunk back when destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_pmove.h"
#include "support/pmove_fake_world.h"
#include "support/weapon_def_writer.h"

struct WeaponFullDef;

struct WeaponEvent {
    int event;
    unsigned int parm;
};

class WeaponScenario {
public:
    explicit WeaponScenario(int handler = PMOVE_HANDLER_SERVER);
    ~WeaponScenario();
    WeaponScenario(const WeaponScenario &) = delete;
    WeaponScenario &operator=(const WeaponScenario &) = delete;

    // Parses and registers a weapon; its value, or the weapon of index 0 (none) when the text does
    // not parse.
    Weapon Register(const std::string &name, const WeaponFields &fields);
    // Puts the weapon in the next held slot with its ammo; the first one held is also in hand.
    void Hold(Weapon weapon, int clip, int reserve);
    // The weapon the next commands select (until then, the weapon in hand).
    void Select(Weapon weapon)
    {
        m_selected = weapon;
        m_hasSelection = true;
    }
    // One command of msec milliseconds with these buttons down (numbers of the 64-bit set) and
    // the selected weapon; the events it raised.
    std::vector<WeaponEvent> Run(int msec, const std::vector<int> &buttons = {});
    // The events of the last command that are this one.
    static int Count(const std::vector<WeaponEvent> &events, int event);

    player_state_t &Ps() { return m_ps; }
    pmove_t &Pm() { return m_pm; }
    PmoveFakeWorld &World() { return m_world; }
    int Clip(Weapon weapon) const;

private:
    PmoveFakeWorld m_world;
    pmove_t m_pm{};
    player_state_t m_ps{};
    int m_hunkMark = 0;
    int m_heldCount = 0;
    Weapon m_selected{};
    bool m_hasSelection = false;
    std::vector<std::unique_ptr<WeaponFullDef>> m_weapons;
};

// Sets button k of a command (bit 0x80000000 >> (k % 32) of word k / 32).
void WeaponScenario_SetButton(user_cmd_t *cmd, int button);
