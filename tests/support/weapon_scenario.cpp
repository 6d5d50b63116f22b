/*
 * Sets up a player on a flat floor with weapons parsed from text and drives the player one command
 * at a time. Weapons are registered, then held, and each Run builds a command, moves the player
 * and collects the events that move added. The player state carries over between runs, so a later
 * command continues where the earlier one ended.
 */
#include "support/weapon_scenario.h"

#include <cstring>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "universal/com_hunk.h"

namespace {

constexpr int kStartTime = 10000;

} // namespace

void WeaponScenario_SetButton(user_cmd_t *cmd, int button)
{
    // Buttons count from the top bit of each word: button 33 is bit 0x40000000 of word 1.
    cmd->buttons[button / 32] |= 0x80000000u >> (button % 32);
}

WeaponScenario::WeaponScenario(int handler)
{
    // The mark is taken before the setup below can allocate, so the destructor can release
    // everything above it.
    m_hunkMark = Hunk_GetMarkHigh();
    LocTest_SetFastFiles(false);
    {
        const PlayerAnimTypesFileSystem animTypes;
        BG_InitWeaponDefs();
    }
    m_world.LoadCollision();
    m_world.AddFloor(0.0f);
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, handler, origin, kStartTime);
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    // Aiming down the sight is allowed.
    m_ps.otherFlags |= 1 << 2;
}

WeaponScenario::~WeaponScenario()
{
    m_world.UnloadCollision();
    BG_ClearWeaponDefs();
    LocTest_SetFastFiles(true);
    // The hunk is rolled back last, after the world and the weapon table have been cleared.
    Hunk_ClearToMarkHigh(m_hunkMark);
}

Weapon WeaponScenario::Register(const std::string &name, const WeaponFields &fields)
{
    // The table is given a pointer into this record, so it is allocated on its own: growing the
    // vector moves the owning pointers but not the records.
    m_weapons.push_back(std::make_unique<WeaponFullDef>());
    WeaponFullDef *full = m_weapons.back().get();
    BG_InitWeaponFullDef(full);
    if (!BG_ParseWeaponDefFromString(full, name.c_str(), WeaponDef_ConfigString(fields).c_str()))
        return BG_MakeWeapon(0);
    return BG_MakeWeapon(BG_RegisterWeaponVariantDef(&full->weapVariantDef));
}

void WeaponScenario::Hold(Weapon weapon, int clip, int reserve)
{
    // The weapon and both ammo counts share one slot index and must be written together.
    const int slot = m_heldCount++;
    m_ps.heldWeapons[slot].weapon = weapon;
    m_ps.ammoInClip[slot] = clip;
    m_ps.ammoNotInClip[slot] = reserve;
    if (slot == 0)
        m_ps.weapon = weapon;
}

std::vector<WeaponEvent> WeaponScenario::Run(int msec, const std::vector<int> &buttons)
{
    const int firstEvent = m_ps.predictableEventSequence;
    // Buttons do not carry over: one that should stay down must be passed to each Run.
    m_pm.cmd.buttons[0] = 0;
    m_pm.cmd.buttons[1] = 0;
    for (int button : buttons)
        WeaponScenario_SetButton(&m_pm.cmd, button);
    m_pm.cmd.weapon = m_hasSelection ? m_selected : m_ps.weapon;
    // Time is counted from the player's last command, which makes this command last msec.
    m_pm.cmd.serverTime = m_ps.commandTime + msec;
    BG_PlayerMove(&m_pm);
    std::vector<WeaponEvent> events;
    for (int seq = firstEvent; seq < m_ps.predictableEventSequence; ++seq) {
        // The events sit in a ring of four indexed by the low two bits of the sequence, so
        // sequences 6 and 7 are read from slots 2 and 3.
        const int slot = seq & 3;
        events.push_back({m_ps.predictableEvents[slot], m_ps.predictableEventParms[slot]});
    }
    return events;
}

int WeaponScenario::Count(const std::vector<WeaponEvent> &events, int event)
{
    int count = 0;
    for (const WeaponEvent &e : events)
        count += e.event == event;
    return count;
}

int WeaponScenario::Clip(Weapon weapon) const
{
    return BG_GetAmmoInClip(&m_ps, weapon);
}
