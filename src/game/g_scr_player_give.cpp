/*
 * Gives a player a weapon by name, or moves the current weapon on to its next attachment at one
 * attach point, and answers whether buttons are down. The attachment path splits the weapon's
 * internal name at underscores, sorts the parts into fixed slots, replaces one slot and joins the
 * name again until it names a weapon that loads. Both giving paths add the weapon first and its
 * start ammo after. The button queries keep no state of their own: they test a constant mask
 * against the button bits kept in the client.
 */
#include "game/g_scr_player_give.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_bot.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_ammo.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_weapon.h"
#include "game/g_weapon_register.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Highest model variant accepted; the error text in PlayerCmd_GiveWeapon spells out 0-15 by hand
// and has to change with it.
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
    // Word 0 lands in the low half and word 1 in the high half of a 64-bit mask: the stance query,
    // word 1 with bits 0x2, becomes 0x200000000. The cast must come before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    const uint64_t bits = static_cast<uint64_t>(query.bits) << (32 * query.word);
    // A query with two bits, such as the use button, counts as pressed when either of them is set.
    return ((client->buttons | client->latched_button_bits) & bits) != 0;
}

void AddButton(scr_entref_t entref, const ButtonQuery &query)
{
    Scr_AddInt(kInst, ButtonPressed(GScr_GetPlayerEntityForMethod(entref)->client, query));
}

// A variant's internal name split at "_": the base name, attachments and other parts.
enum : int {
    NAME_PART_OTHER = 0,
    NAME_PART_ATTACHMENT = 1,
    NAME_PART_BASE = 2,
    MAX_NAME_PARTS = 8,
    // Slot 0 holds the base, slots 1 to 5 one attach point each, and slot 6 the last part of the
    // split name, which makes 7.
    ORDERED_NAME_PARTS = 7,
    NAME_PART_TEXT = 64,
    ATTACH_POINT_COUNT = 6, // "none" and the five points; any other name is no point
    MAX_ATTACHMENT_TYPE = 29,
    NAME_SIZE = 64,
};

// The position in this table is the attach point number. It has to agree with what
// BG_GetAttachmentPoint returns, because PlayerCmd_GiveWeaponNextAttachment uses the index to pick
// the slot that OrderParts filled by that number.
const char *const kAttachPointNames[ATTACH_POINT_COUNT] = {"none", "top", "bottom", "trigger", "muzzle", "gunperk"};

// A cleared part has kind NAME_PART_OTHER and empty text; attachment and point stay 0 unless the
// text names an attachment.
struct NamePart {
    char text[NAME_PART_TEXT];
    int kind;
    int attachment;
    int point;
};

// "none" gives 0, "top" gives 1, and an empty or unknown name gives 6, one past the last point.
// The comparison is case-sensitive.
int AttachPointIndex(const char *name)
{
    for (int i = 0; i < ATTACH_POINT_COUNT; ++i) {
        if (*name && !strcmp(name, kAttachPointNames[i]))
            return i;
    }
    return ATTACH_POINT_COUNT;
}

void SetPart(NamePart *part, const char *text, int length, int kind)
{
    *part = {};
    // length excludes the terminator, so a three-letter part is copied with size 4. A part longer
    // than 63 characters is cut to fit the buffer.
    I_strlcpy(part->text, text, std::min(length + 1, static_cast<int>(sizeof(part->text))));
    part->kind = kind;
    // The base is exempt from the lookup, so a base name that happens to match an attachment still
    // stays the base.
    if (kind != NAME_PART_BASE) {
        const int attachment = BG_GetAttachmentIndexFromName(part->text);
        if (attachment >= 1 && attachment <= MAX_ATTACHMENT_TYPE) {
            part->kind = NAME_PART_ATTACHMENT;
            part->attachment = attachment;
            part->point = BG_GetAttachmentPoint(attachment);
        }
    }
}

// Cuts a name such as "gun_x_mp" into "gun", "x" and "mp", the first as the base. parts must have
// room for MAX_NAME_PARTS entries; text beyond the eighth part is dropped. The count is at least 1
// even for an empty name, which OrderParts relies on when it reads the first and the last entry.
int SplitName(const char *name, NamePart *parts)
{
    int count = 0;
    while (count < MAX_NAME_PARTS) {
        const char *end = strchr(name, '_');
        const int length = end ? static_cast<int>(end - name) : static_cast<int>(strlen(name));
        SetPart(&parts[count], name, length, count == 0 ? NAME_PART_BASE : NAME_PART_OTHER);
        ++count;
        if (!end)
            break;
        name = end + 1;
    }
    return count;
}

// The base, one part per attach point 1 to 5 (empty when none) and the last part of the split.
void OrderParts(const NamePart *split, int count, NamePart *ordered)
{
    ordered[0] = split[0];
    for (int point = 1; point < ATTACH_POINT_COUNT; ++point) {
        ordered[point] = {};
        for (int i = 1; i < count; ++i) {
            // The first part found for a point wins, and a middle part that belongs to no point is
            // left out of the rebuilt name.
            if (split[i].point == point) {
                ordered[point] = split[i];
                break;
            }
        }
    }
    ordered[ORDERED_NAME_PARTS - 1] = split[count - 1];
}

// Joins the slots in point order, whatever order the attachments had in the source name.
void BuildName(const NamePart *ordered, char *name, int size)
{
    I_strlcpy(name, ordered[0].text, size);
    for (int i = 1; i < ORDERED_NAME_PARTS; ++i) {
        const NamePart &part = ordered[i];
        const bool named = part.kind == NAME_PART_OTHER || (part.point && part.attachment);
        // An empty slot is zeroed and so has kind NAME_PART_OTHER; the text test is what keeps it
        // from adding a stray underscore. An attachment slot with index 0 is skipped as well,
        // which is how position 0 yields a name with nothing at that point.
        if (!part.text[0] || !named || (i == ORDERED_NAME_PARTS - 1 && part.kind == NAME_PART_BASE))
            continue;
        I_strncat(name, size, "_");
        I_strncat(name, size, part.text);
    }
}

// The first weapon of the point's next positions that names a loaded weapon; index 0 for none.
Weapon NextAttachmentWeapon(int item, int point, NamePart *ordered)
{
    const int positions = BG_UnlockablesGetNumItemAttachmentsWithAttachPoint(item, point);
    if (positions < 1)
        return Weapon{};
    // Position 0 means no attachment on the point, and position p means entry p - 1. The rank is
    // read before the loop, because the loop overwrites the slot it comes from.
    int position = BG_UnlockablesGetAttachmentRankOnPoint(item, ordered[point].attachment, point);
    for (int tries = 0; tries < positions; ++tries) {
        // With 3 positions and a start at 1 the tries are 2, 0 and 1, so the current attachment
        // itself comes last and may be the one returned.
        position = (position + 1) % positions;
        const int attachment = position ? BG_UnlockablesGetAttachmentOnPoint(item, point, position - 1) : 0;
        NamePart &part = ordered[point];
        part = {};
        I_strlcpy(part.text, BG_GetAttachmentName(attachment), sizeof(part.text));
        part.kind = NAME_PART_ATTACHMENT;
        part.attachment = attachment;
        part.point = point;
        char name[NAME_SIZE];
        BuildName(ordered, name, sizeof(name));
        // A variant the level never met loads now; the loader reports a name that names none.
        if (const int index = BG_GetWeaponIndexForName(name, G_RegisterWeaponItem))
            return BG_MakeWeapon(index);
    }
    return Weapon{};
}

} // namespace

void PlayerCmd_GiveWeapon(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 0));
    // Taken before the weapon is given, because afterwards it could no longer tell a new weapon
    // from an old one. A weapon held already keeps its clips when start ammo is added.
    const bool heldBefore = BG_GetWeaponIndex(weapon) && BG_GetHeldWeapon(ps, weapon);
    int variant = 0;
    uint32_t options = 0;
    const unsigned int args = Scr_GetNumParam(kInst);
    if (args >= 2) {
        variant = Scr_GetInt(kInst, 1);
        if (variant < 0 || variant > kMaxModelVariant) {
            Scr_Errorf(kInst, "GiveWeapon called with an invalid model variant: %i, valid is 0-15", variant);
            return;
        }
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        // A variant in range for which the weapon has no model falls back to variant 0 instead of
        // raising an error.
        if (!def->gunModel || !def->gunModel[variant])
            variant = 0;
        if (args >= 3)
            options = static_cast<uint32_t>(Scr_GetInt(kInst, 2));
    }
    // When nothing is given, neither the client command nor the start ammo follows.
    if (!G_GivePlayerWeapon(ps, weapon, variant, options))
        return;
    SV_SendGameCommandToClient(player->s.number, kGameCmdDroppable, va("%c \"%i\"", '?', 1));
    G_GivePlayerStartAmmo(player, weapon, heldBefore);
}

void PlayerCmd_GiveWeaponNextAttachment(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &player->client->ps;
    const Weapon previous = ps->weapon;
    // Empty hands give -1 without an item lookup, and a negative index ends the call with nothing
    // changed.
    const int item = BG_GetWeaponIndex(previous) ? BG_UnlockablesGetItemIndexForWeapon(previous, true) : -1;
    if (item < 0)
        return;
    const int point = AttachPointIndex(Scr_GetString(kInst, 0));
    if (point == 0 || point >= ATTACH_POINT_COUNT)
        return;
    NamePart split[MAX_NAME_PARTS];
    NamePart ordered[ORDERED_NAME_PARTS];
    const int count = SplitName(BG_GetWeaponVariantDef(previous)->szInternalName, split);
    OrderParts(split, count, ordered);
    const Weapon next = NextAttachmentWeapon(item, point, ordered);
    // The new weapon is given before the old one is taken, so a failure here leaves the player
    // with what was held.
    if (!BG_GetWeaponIndex(next) || !G_GivePlayerWeapon(ps, next, 0, 0))
        return;
    // The cycle can come round to the weapon already held, which must then not be taken away.
    if (next.weaponData != previous.weaponData)
        BG_TakePlayerWeapon(ps, previous);
    SV_SendGameCommandToClient(player->s.number, kGameCmdDroppable, va("%c \"%i\"", '?', 1));
    G_GivePlayerStartAmmo(player, next, false);
    G_SelectWeapon(player->s.number, next);
}

// Does not go through AddButton, because the answer is also 0 while the diving flag is set, even
// with the button down.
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
