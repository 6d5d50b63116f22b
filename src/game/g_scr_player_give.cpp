#include "game/g_scr_player_give.h"

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_ammo.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_weapon.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kMaxModelVariant = 15;
constexpr int kGameCmdDroppable = 0;
constexpr int32_t kPmDiving = 0x200000;

// One button query: its bits in the first or the second command word.
struct ButtonQuery {
    int word;
    uint32_t bits;
};

// clang-format off
constexpr ButtonQuery kUseButton = {0, 0x10000000u | 0x04000000u};
constexpr ButtonQuery kChangeSeatButton = {0, 0x00000008u};
constexpr ButtonQuery kAttackButton = {0, 0x80000000u};
constexpr ButtonQuery kActionSlotOneButton = {1, 0x00040000u};
constexpr ButtonQuery kActionSlotTwoButton = {1, 0x00020000u};
constexpr ButtonQuery kActionSlotThreeButton = {1, 0x00010000u};
constexpr ButtonQuery kActionSlotFourButton = {1, 0x00008000u};
constexpr ButtonQuery kAdsButton = {0, 0x00100000u};
constexpr ButtonQuery kThrowButton = {0, 0x00000080u};
constexpr ButtonQuery kMeleeButton = {0, 0x20000000u};
constexpr ButtonQuery kSprintButton = {0, 0x40000000u};
constexpr ButtonQuery kJumpButton = {0, 0x00200000u};
constexpr ButtonQuery kStanceButton = {1, 0x00000002u};
constexpr ButtonQuery kFragButton = {0, 0x00020000u};
constexpr ButtonQuery kSecondaryOffhandButton = {0, 0x00010000u};
constexpr ButtonQuery kInventoryButton = {1, 0x00000400u};
// clang-format on

// Pressed in the latest command, or gone down in any command since the last end of frame.
bool ButtonPressed(const game_client_t *client, const ButtonQuery &query)
{
    const uint64_t bits = static_cast<uint64_t>(query.bits) << (32 * query.word);
    return ((client->buttons | client->latched_button_bits) & bits) != 0;
}

void AddButton(scr_entref_t entref, const ButtonQuery &query)
{
    Scr_AddInt(kInst, ButtonPressed(GScr_GetPlayerEntityForMethod(entref)->client, query));
}

} // namespace

void PlayerCmd_GiveWeapon(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 0));
    const bool heldBefore = BG_GetWeaponIndex(weapon) && BG_GetHeldWeapon(ps, weapon);
    int variant = 0;
    uint32_t options = 0;
    const unsigned int args = Scr_GetNumParam(kInst);
    if (args >= 2) {
        variant = Scr_GetInt(kInst, 1);
        if (variant < 0 || variant > kMaxModelVariant) {
            Scr_Error(kInst, va("GiveWeapon called with an invalid model variant: %i, valid is 0-15", variant), false);
            return;
        }
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        if (!def->gunModel || !def->gunModel[variant])
            variant = 0;
        if (args >= 3)
            options = static_cast<uint32_t>(Scr_GetInt(kInst, 2));
    }
    if (!G_GivePlayerWeapon(ps, weapon, variant, options))
        return;
    SV_SendGameCommandToClient(player->s.number, kGameCmdDroppable, va("%c \"%i\"", '?', 1));
    G_GivePlayerStartAmmo(player, weapon, heldBefore);
}

void PlayerCmd_UseButtonPressed(scr_entref_t entref)
{
    const game_client_t *client = GScr_GetPlayerEntityForMethod(entref)->client;
    Scr_AddInt(kInst, !(client->ps.pm_flags & kPmDiving) && ButtonPressed(client, kUseButton));
}

void PlayerCmd_ChangeSeatButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kChangeSeatButton);
}

void PlayerCmd_AttackButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kAttackButton);
}

void PlayerCmd_ActionSlotOneButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kActionSlotOneButton);
}

void PlayerCmd_ActionSlotTwoButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kActionSlotTwoButton);
}

void PlayerCmd_ActionSlotThreeButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kActionSlotThreeButton);
}

void PlayerCmd_ActionSlotFourButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kActionSlotFourButton);
}

void PlayerCmd_AdsButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kAdsButton);
}

void PlayerCmd_ThrowButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kThrowButton);
}

void PlayerCmd_MeleeButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kMeleeButton);
}

void PlayerCmd_SprintButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kSprintButton);
}

void PlayerCmd_JumpButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kJumpButton);
}

void PlayerCmd_StanceButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kStanceButton);
}

void PlayerCmd_FragButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kFragButton);
}

void PlayerCmd_SecondaryOffhandButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kSecondaryOffhandButton);
}

void PlayerCmd_InventoryButtonPressed(scr_entref_t entref)
{
    AddButton(entref, kInventoryButton);
}
