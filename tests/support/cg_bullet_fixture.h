#pragma once
// Fixtures of the client's bullet impacts and simulation: a recorder of the effects (effect,
// position, axis, marked entity, bone) and sounds the impacts play, an impact table whose every
// cell is an effect named after its row and column, and bullet weapons registered for a test.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_impact_effects.h"
#include "EffectsCore/fx_effectdef.h"

class SoundRunningScope;

// What impacts played, read from the systems themselves: the effects alive in the effect system
// (started for the recorder's life unless the client game's start-up started it) and the plays
// queued for the sound worker (sound runs for the recorder's life, beside the harness).
class CgImpactRecorder {
public:
    struct Entry {
        bool sound;
        std::string name; // the effect's or the alias's
        float position[3];
        float axis[3][3];
        int markEntity; // 1023 for none
        int entity;     // a sound's entity, the entity a bolted effect follows (-1 for none)
        int bone;       // the bone a bolted effect follows, -1 for none
    };
    CgImpactRecorder();
    ~CgImpactRecorder();
    CgImpactRecorder(const CgImpactRecorder &) = delete;
    CgImpactRecorder &operator=(const CgImpactRecorder &) = delete;

    // The effects in the order they spawned, then the sounds in the order they were queued.
    std::vector<Entry> Entries() const;
    std::vector<Entry> Effects() const;
    std::vector<Entry> SoundEntries() const;
    std::vector<std::string> Sounds() const;
    // A loaded bank that holds these aliases, for the recorder's life.
    void AddAliases(const std::vector<std::string> &names);

private:
    bool m_startedEffects = false;
    bool m_effectsWereEnabled = false;
    std::unique_ptr<SoundRunningScope> m_sound;
};

// Installs a 21 x 36 table whose cell (row, column) holds the effect "r<row>c<column>"; puts the
// previous table back at its end.
class CgImpactTableFixture {
public:
    CgImpactTableFixture();
    ~CgImpactTableFixture();
    CgImpactTableFixture(const CgImpactTableFixture &) = delete;
    CgImpactTableFixture &operator=(const CgImpactTableFixture &) = delete;

private:
    ImpactFx *m_previous;
};

// A weapon variant of the given definition for as long as the object lives.
class CgTestWeapon {
public:
    explicit CgTestWeapon(const WeaponDef &def, const char *name = "cg_test_bullet_mp");
    ~CgTestWeapon();
    CgTestWeapon(const CgTestWeapon &) = delete;
    CgTestWeapon &operator=(const CgTestWeapon &) = delete;
    Weapon weapon() const { return m_weapon; }
    WeaponDef &def() { return m_def; }

private:
    WeaponDef m_def;
    WeaponVariantDef m_variant;
    Weapon m_weapon;
    int m_firstIndex;
};

// The penetration depths ("<type>_<surface>", depth) in place of the process's table; the table is
// forgotten again at its end, so the next user reads its own.
class CgPenetrationTableScope {
public:
    explicit CgPenetrationTableScope(const std::vector<std::pair<std::string, std::string>> &depths);
    ~CgPenetrationTableScope();
    CgPenetrationTableScope(const CgPenetrationTableScope &) = delete;
    CgPenetrationTableScope &operator=(const CgPenetrationTableScope &) = delete;
};
