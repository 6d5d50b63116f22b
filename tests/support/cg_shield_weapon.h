#pragma once
// A riot shield the local player can hold, for as long as the object lives: a registered weapon
// of the riot-shield type whose view model is a pair of hands ("tag_weapon") and the shield, a
// square across the view 20 units ahead of the view model's origin, 400 units on a side, both
// faces of the contents the view-model shield trace looks for. Its idle animation is a loose
// file the caller's file system serves.
#include <functional>
#include <string>
#include <vector>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapons_def.h"
#include "support/xmodel_in_memory.h"

struct dvar_t;
struct player_state_t;

class CgShieldWeapon {
public:
    static constexpr const char *kHands = "cg_test_shield_hands";
    static constexpr float kShieldAhead = 20.0f;
    // write(path under the game folder, bytes) serves a loose file.
    explicit CgShieldWeapon(const std::function<void(const std::string &, const std::string &)> &write);
    ~CgShieldWeapon();
    CgShieldWeapon(const CgShieldWeapon &) = delete;
    CgShieldWeapon &operator=(const CgShieldWeapon &) = delete;

    Weapon weapon() const { return m_weapon; }
    // The player holds the shield, with the hands of view-model index 1 (config string
    // CS_VIEWMODELS + 1 must name kHands).
    void Hold(player_state_t &ps) const;

private:
    InMemoryModel m_hands{2, kHands};
    InMemoryModel m_shield{1, "cg_test_shield"};
    XModel *m_gunModels[WEAPON_DEF_MODELS] = {};
    std::vector<const char *> m_anims;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    Weapon m_weapon{};
    int m_firstIndex = 0;
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
};
