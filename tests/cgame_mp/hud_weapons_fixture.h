#pragma once
// Weapons registered for a HUD test and taken back at the end, with a held-weapon helper.
#include <gtest/gtest.h>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"

class HudTestWeapons {
public:
    static constexpr int kMax = 6;
    Weapon Add(const char *name, WeaponDef **def)
    {
        if (m_count == kMax) {
            ADD_FAILURE() << "too many test weapons";
            return Weapon{0};
        }
        if (!m_count)
            m_first = BG_GetNumWeapons();
        m_variants[m_count].szInternalName = name;
        m_variants[m_count].szDisplayName = name;
        m_variants[m_count].weapDef = &m_defs[m_count];
        *def = &m_defs[m_count];
        return BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_variants[m_count++]));
    }
    WeaponVariantDef &Variant(Weapon weapon) { return m_variants[BG_GetWeaponIndex(weapon) - m_first]; }
    ~HudTestWeapons()
    {
        // A harness that ended first has already emptied the table.
        if (!m_count || bg_lastParsedWeaponIndex < m_first)
            return;
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
    }
    // Puts the weapon into a held slot with its clip and reserve.
    static void Hold(player_state_t &ps, int slot, Weapon weapon, int clip, int reserve)
    {
        ps.heldWeapons[slot].weapon = weapon;
        ps.ammoInClip[slot] = clip;
        ps.ammoNotInClip[slot] = reserve;
    }

private:
    int m_first = 0;
    int m_count = 0;
    WeaponVariantDef m_variants[kMax]{};
    WeaponDef m_defs[kMax]{};
};
