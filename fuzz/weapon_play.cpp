// Weapon files in use: two weapon files ("weapons/mp/fuzz_a_mp", "weapons/mp/fuzz_b_mp") loaded by
// the game's loader and registered, held by a standing player with the ammo the input gives, then
// the player's movement and weapon machine run command by command (BG_PlayerMove) with the fire,
// reload, aim, melee, stance and off-hand buttons and the weapon switches the input chooses.
// Parts: the two files, the ammo (four bytes: clip and reserve of each) and the commands (four
// bytes each: two of button bits, the length in milliseconds, the weapon asked for).
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapons.h"
#include "support/phys_memory_scope.h"
#include "support/engine_env.h"
#include "support/weapon_def_writer.h"
#include "support/weapon_scenario.h"

namespace {

const char *const kFileNames[2] = {"fuzz_a_mp", "fuzz_b_mp"};
constexpr int kMaxCommands = 64;

// The buttons a command's two bytes choose from, bit by bit.
const int kButtons[16] = {
    BUTTON_NUM_ATTACK, BUTTON_NUM_SPRINT,   BUTTON_NUM_MELEE, BUTTON_NUM_RELOAD, BUTTON_NUM_5,
    BUTTON_NUM_LEAN_LEFT, BUTTON_NUM_PRONE, BUTTON_NUM_CROUCH, BUTTON_NUM_JUMP, BUTTON_NUM_ADS,
    BUTTON_NUM_12,     BUTTON_NUM_14,       BUTTON_NUM_15,    BUTTON_NUM_LEFT_ATTACK, BUTTON_NUM_DIVE,
    BUTTON_NUM_NIGHTVISION,
};

Weapon Fuzz_LoadWeapon(const char *name)
{
    WeaponVariantDef *variant = BG_LoadWeaponVariantDefInternal("mp", name, "_mp");
    return BG_MakeWeapon(variant ? BG_RegisterWeaponVariantDef(variant) : 0);
}

void Fuzz_RunCommands(WeaponScenario &scenario, const Weapon weapons[2], const FuzzBytes &commands)
{
    for (size_t at = 0; at + 4 <= commands.size() && at < 4 * kMaxCommands; at += 4) {
        const unsigned bits = commands[at] | (commands[at + 1] << 8);
        std::vector<int> buttons;
        for (int k = 0; k < 16; ++k) {
            if (bits & (1u << k))
                buttons.push_back(kButtons[k]);
        }
        const uint8_t choice = commands[at + 3];
        if (choice & 0x80)
            scenario.Select(weapons[choice & 1]);
        scenario.Run(1 + commands[at + 2] % 100, buttons);
    }
}

} // namespace

// The scenario serves the anim type names the weapon start reads into the running file system.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
    Fuzz_StartFileSystem(true);
    BG_RegisterDvars();
    static PhysMemoryScope physMemory;
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 4)
        return;
    for (int i = 0; i < 2; ++i)
        Fuzz_WriteFile(std::string("main_shared/weapons/mp/") + kFileNames[i], parts[i].data(), parts[i].size());
    FuzzHunk hunk;
    WeaponScenario scenario;
    const Weapon weapons[2] = {Fuzz_LoadWeapon(kFileNames[0]), Fuzz_LoadWeapon(kFileNames[1])};
    const FuzzBytes &ammo = parts[2];
    for (int i = 0; i < 2; ++i) {
        const int clip = ammo.size() > size_t(2 * i) ? ammo[2 * i] : 30;
        const int reserve = ammo.size() > size_t(2 * i + 1) ? ammo[2 * i + 1] : 90;
        scenario.Hold(weapons[i], clip, reserve);
    }
    Fuzz_RunCommands(scenario, weapons, parts[3]);
}

static FuzzBytes Fuzz_Commands(const std::vector<std::vector<uint8_t>> &commands)
{
    FuzzBytes bytes;
    for (const std::vector<uint8_t> &command : commands)
        bytes.insert(bytes.end(), command.begin(), command.end());
    return bytes;
}

// A rifle and a pistol: fire, reload, aim, switch to the pistol and back, sprint, jump and prone.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string rifle = WeaponDef_WeaponFile({{"weaponType", "bullet"}, {"weaponClass", "rifle"},
                                                     {"fireType", "Full Auto"}, {"clipSize", "30"},
                                                     {"maxAmmo", "120"}, {"fireTime", "0.1"},
                                                     {"reloadTime", "2"}, {"reloadAddTime", "1.5"},
                                                     {"raiseTime", "0.5"}, {"dropTime", "0.4"},
                                                     {"adsTransInTime", "0.3"}, {"damage", "40"},
                                                     {"meleeTime", "0.5"}, {"meleeDelay", "0.1"}});
    const std::string pistol = WeaponDef_WeaponFile({{"weaponType", "bullet"}, {"weaponClass", "pistol"},
                                                      {"fireType", "Single Shot"}, {"clipSize", "12"},
                                                      {"maxAmmo", "48"}, {"fireTime", "0.2"},
                                                      {"reloadTime", "1.5"}, {"reloadEmptyTime", "1.8"},
                                                      {"quickRaiseTime", "0.2"}, {"rechamberTime", "0.1"}});
    const FuzzBytes commands = Fuzz_Commands({
        {0x01, 0x00, 50, 0x00}, {0x01, 0x00, 50, 0x00}, {0x01, 0x00, 50, 0x00}, {0x08, 0x00, 50, 0x00},
        {0x00, 0x00, 50, 0x00}, {0x00, 0x02, 50, 0x00}, {0x01, 0x02, 50, 0x00}, {0x00, 0x00, 50, 0x81},
        {0x00, 0x00, 50, 0x81}, {0x01, 0x00, 50, 0x81}, {0x00, 0x00, 50, 0x80}, {0x02, 0x00, 50, 0x80},
        {0x00, 0x01, 50, 0x80}, {0x40, 0x00, 50, 0x80}, {0x04, 0x00, 50, 0x80},
    });
    return {
        Fuzz_Join({Fuzz_Bytes(rifle), Fuzz_Bytes(pistol), FuzzBytes{30, 90, 12, 48}, commands}),
        Fuzz_Join({Fuzz_Bytes(rifle), Fuzz_Bytes(rifle), FuzzBytes{0, 0, 1, 0}, commands}),
    };
}
