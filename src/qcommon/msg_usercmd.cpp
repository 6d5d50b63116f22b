// User commands: the server time as a byte step or in full, then a short form for commands
// that only moved and a full form for everything else, every value XORed with the key (or the
// key XOR the command's server time).
#include "qcommon/msg_usercmd.h"

#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_user_cmd.h"
#include "win32/win_identity.h"

namespace {

// Encodes and decodes one user command against the previous one, choosing the cheapest of three
// forms. The writer sends the server time first, then a keyed 0 for no change, keyed 1 and 0 for
// the short form, or keyed 1 and 1 for the full form; the reader follows the same branches. Both
// forms share the common block, and the full form adds buttons, weapons and optional values. The
// server time must be decoded before the rest because it is mixed into the key. The base for a
// packet's first command can be built from a player state, and both ends need equal bases and keys
// to decode the same values.
constexpr uint32_t kButtonKeyedSeparately = BUTTON_ATTACK;
// The weapon words are cut to this many bits on the wire, so a weapon value must fit in 26 bits to
// survive the trip.
constexpr int kWeaponBits = 26;
constexpr int kMeleeChargeEntBits = 10;
constexpr int kMeleeChargeDistBits = 8;
constexpr int kAirburstBits = 16;
// Turns degrees into 16-bit angle units: 90 degrees becomes 16384 and a full turn 65536, which
// wraps to 0 after masking.
constexpr float kAngleToShort = 182.04445f; // 65536 / 360

bool IsPlatformPc()
{
    return Com_GetClientPlatform() == CLIENT_PLATFORM_PC;
}

bool IsPlatformWiiu()
{
    return Com_GetClientPlatform() == CLIENT_PLATFORM_WIIU;
}

// Reduces the attack button to 0 or 1 for the common block, where it has a bit of its own. That
// lets a command that differs just in firing use the short form.
int TopButton(const user_cmd_t *cmd)
{
    return (cmd->buttons[0] & kButtonKeyedSeparately) ? 1 : 0;
}

// The melee pair travels for melee presses and for melee weapons that attack.
bool SendsMeleePair(const user_cmd_t *cmd)
{
    if (cmd->buttons[0] & BUTTON_MELEE)
        return true;
    // Without the melee button, an attack counts just when the held weapon is of the melee type.
    if (BG_GetWeaponType(cmd->weapon) != WEAPTYPE_MELEE)
        return false;
    // The left attack button counts for dual-wield weapons alone; with a single melee weapon it
    // does not cause the pair to be sent.
    return (cmd->buttons[0] & BUTTON_ATTACK) ||
           (BG_IsDualWieldWeapon(cmd->weapon) && (cmd->buttons[0] & BUTTON_LEFT_ATTACK));
}

// Tests for changes that the common block cannot express. Roll, angles[2], is among them because
// the short form carries angles 0 and 1 alone.
bool NeedsFullForm(const user_cmd_t *from, const user_cmd_t *to)
{
    // XOR leaves a bit for each button that differs, and the mask then drops the attack bit. If
    // attack is the one difference the result is 0 and does not force the full form.
    return ((from->buttons[0] ^ to->buttons[0]) & ~kButtonKeyedSeparately) || from->buttons[1] != to->buttons[1] ||
           from->weapon.weaponData != to->weapon.weaponData ||
           from->offHandWeapon.weaponData != to->offHandWeapon.weaponData || from->angles[2] != to->angles[2] ||
           from->meleeChargeEnt != to->meleeChargeEnt || from->meleeChargeDist != to->meleeChargeDist;
}

// Meant to be asked after NeedsFullForm has said no: it looks at common block values and says
// nothing about weapons or other buttons.
bool MovementUnchanged(const user_cmd_t *from, const user_cmd_t *to)
{
    if (from->angles[0] != to->angles[0] || from->angles[1] != to->angles[1] || TopButton(from) != TopButton(to) ||
        from->forwardmove != to->forwardmove || from->rightmove != to->rightmove ||
        from->pitchmove != to->pitchmove || from->yawmove != to->yawmove)
        return false;
    return !IsPlatformWiiu() || (from->wiiumoteAimX == to->wiiumoteAimX && from->wiiumoteAimY == to->wiiumoteAimY);
}

// The block both forms carry; the platform values follow the reader's rule on every platform.
void WriteCommonBlock(msg_t *msg, int key, const user_cmd_t *from, const user_cmd_t *to)
{
    // The attack bit leads the block because ReadCommonBlock hands it back instead of storing it,
    // leaving its callers to merge it into the buttons. The order of the following values is the
    // format.
    MSG_WriteKeyedBits(msg, key, TopButton(to), 1);
    MSG_WriteKeyedDeltaShort(msg, key, from->angles[0], to->angles[0]);
    MSG_WriteKeyedDeltaShort(msg, key, from->angles[1], to->angles[1]);
    MSG_WriteKeyedDeltaByte(msg, key, from->forwardmove, to->forwardmove);
    MSG_WriteKeyedDeltaByte(msg, key, from->rightmove, to->rightmove);
    MSG_WriteKeyedDeltaByte(msg, key, from->pitchmove, to->pitchmove);
    MSG_WriteKeyedDeltaByte(msg, key, from->yawmove, to->yawmove);
    // These platform branches put no marker in the message, so a reader that takes a different
    // branch loses its place in all that follows.
    if (IsPlatformWiiu()) {
        MSG_WriteKeyedDeltaShort(msg, key, from->wiiumoteAimX, to->wiiumoteAimX);
        MSG_WriteKeyedDeltaShort(msg, key, from->wiiumoteAimY, to->wiiumoteAimY);
        MSG_WriteKeyedDeltaShort(msg, key, from->wiiuPlatformValues[0], to->wiiuPlatformValues[0]);
        MSG_WriteKeyedDeltaShort(msg, key, from->wiiuPlatformValues[1], to->wiiuPlatformValues[1]);
        MSG_WriteKeyedDeltaByte(msg, key, from->wiiuControllerType, to->wiiuControllerType);
    }
    if (IsPlatformPc())
        MSG_WriteKeyedDeltaShort(msg, key, from->localClientIndex, to->localClientIndex);
    MSG_WriteKeyedDeltaShort(msg, key, from->damageKickAngles[0], to->damageKickAngles[0]);
    MSG_WriteKeyedDeltaShort(msg, key, from->damageKickAngles[1], to->damageKickAngles[1]);
}

// Angles stay in 0..65535, the form the command builder gives them.
int32_t ReadAngle(msg_t *msg, int key, int32_t base)
{
    // The mask folds a negative result back into range: -16384 becomes 49152, the same direction.
    return MSG_ReadKeyedDeltaShort(msg, key, base) & 0xFFFF;
}

// Returns the block's first bit (the top button).
int ReadCommonBlock(msg_t *msg, int key, user_cmd_t *to)
{
    // The to passed in must already hold the base, since each value is read as a delta against the
    // field it then replaces.
    const int topButton = MSG_ReadKeyedBits(msg, key, 1);
    to->angles[0] = ReadAngle(msg, key, to->angles[0]);
    to->angles[1] = ReadAngle(msg, key, to->angles[1]);
    // The movement values are signed, so the byte is narrowed to int8_t: 255 on the wire becomes
    // -1, and 127 stays 127.
    to->forwardmove = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key, to->forwardmove));
    to->rightmove = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key, to->rightmove));
    to->pitchmove = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key, to->pitchmove));
    to->yawmove = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key, to->yawmove));
    if (IsPlatformWiiu()) {
        to->wiiumoteAimX = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->wiiumoteAimX));
        to->wiiumoteAimY = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->wiiumoteAimY));
        to->wiiuPlatformValues[0] = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->wiiuPlatformValues[0]));
        to->wiiuPlatformValues[1] = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->wiiuPlatformValues[1]));
        to->wiiuControllerType = static_cast<uint8_t>(MSG_ReadKeyedDeltaByte(msg, key, to->wiiuControllerType));
    }
    if (IsPlatformPc())
        to->localClientIndex = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->localClientIndex));
    to->damageKickAngles[0] = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->damageKickAngles[0]));
    to->damageKickAngles[1] = static_cast<int16_t>(MSG_ReadKeyedDeltaShort(msg, key, to->damageKickAngles[1]));
    return topButton & 1;
}

void WriteFullForm(msg_t *msg, int key, const user_cmd_t *from, const user_cmd_t *to)
{
    // The first 1 says that something follows and the second picks the full form.
    MSG_WriteKeyedBits(msg, key, 1, 1);
    MSG_WriteKeyedBits(msg, key, 1, 1);
    // In this form the common block is written under the plain key, while the short form writes it
    // under the key mixed with the server time. ReadFullForm makes the same distinction.
    WriteCommonBlock(msg, key, from, to);
    // For example key 0x1234 and server time 0x00FF give 0x12CB. The new command's time is used,
    // which the reader already has at this point.
    const int key2 = key ^ to->serverTime;
    MSG_WriteKeyedDeltaShort(msg, key2, from->angles[2], to->angles[2]);
    MSG_WriteKeyedDeltaBits(msg, key2, static_cast<int>(from->buttons[0]), static_cast<int>(to->buttons[0]), 32);
    MSG_WriteKeyedDeltaBits(msg, key2, static_cast<int>(from->buttons[1]), static_cast<int>(to->buttons[1]), 32);
    MSG_WriteKeyedDeltaBits(msg, key2, static_cast<int>(from->weapon.weaponData),
                            static_cast<int>(to->weapon.weaponData), kWeaponBits);
    MSG_WriteKeyedDeltaBits(msg, key2, static_cast<int>(from->offHandWeapon.weaponData),
                            static_cast<int>(to->offHandWeapon.weaponData), kWeaponBits);
    MSG_WriteKeyedDeltaBits(msg, key2, static_cast<int>(from->altPrimaryWeapon.weaponData),
                            static_cast<int>(to->altPrimaryWeapon.weaponData), kWeaponBits);
    // The reader tests this button in the buttons it has just decoded, so both button words must
    // be written before the optional values.
    if (to->buttons[0] & BUTTON_LOCATION_SELECTION) {
        MSG_WriteKeyedDeltaByte(msg, key2, from->selectedLocation[0], to->selectedLocation[0]);
        MSG_WriteKeyedDeltaByte(msg, key2, from->selectedLocation[1], to->selectedLocation[1]);
        MSG_WriteKeyedDeltaByte(msg, key2, from->selectedYaw, to->selectedYaw);
    }
    // An explicit bit tells the reader whether the pair follows, so it does not need to look up
    // the weapon's type to stay in step.
    if (SendsMeleePair(to)) {
        MSG_WriteBit1(msg);
        MSG_WriteKeyedDeltaBits(msg, key2, from->meleeChargeEnt, to->meleeChargeEnt, kMeleeChargeEntBits);
        MSG_WriteKeyedDeltaBits(msg, key2, from->meleeChargeDist, to->meleeChargeDist, kMeleeChargeDistBits);
    } else {
        MSG_WriteBit0(msg);
    }
    if (to->buttons[1] & BUTTON_AIRBURST_MARK)
        MSG_WriteKeyedDeltaBits(msg, key2, from->airburstMarkDistance, to->airburstMarkDistance, kAirburstBits);
}

// Continues after MSG_ReadDeltaUsercmdKey has taken the two form bits. By then to holds the base
// with the new server time and with the attack bit cleared.
void ReadFullForm(msg_t *msg, int key, user_cmd_t *to)
{
    const int topButton = ReadCommonBlock(msg, key, to);
    const int key2 = key ^ to->serverTime;
    to->angles[2] = ReadAngle(msg, key2, to->angles[2]);
    to->buttons[0] = static_cast<uint32_t>(MSG_ReadKeyedDeltaBits(msg, key2, static_cast<int>(to->buttons[0]), 32));
    to->buttons[1] = static_cast<uint32_t>(MSG_ReadKeyedDeltaBits(msg, key2, static_cast<int>(to->buttons[1]), 32));
    to->weapon.weaponData = static_cast<uint32_t>(
        MSG_ReadKeyedDeltaBits(msg, key2, static_cast<int>(to->weapon.weaponData), kWeaponBits));
    to->offHandWeapon.weaponData = static_cast<uint32_t>(
        MSG_ReadKeyedDeltaBits(msg, key2, static_cast<int>(to->offHandWeapon.weaponData), kWeaponBits));
    to->altPrimaryWeapon.weaponData = static_cast<uint32_t>(
        MSG_ReadKeyedDeltaBits(msg, key2, static_cast<int>(to->altPrimaryWeapon.weaponData), kWeaponBits));
    // The base lost its attack bit before this call, so a button word sent as unchanged would come
    // back without it. The separately sent bit restores it.
    if (topButton)
        to->buttons[0] |= kButtonKeyedSeparately;
    if (to->buttons[0] & BUTTON_LOCATION_SELECTION) {
        to->selectedLocation[0] = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key2, to->selectedLocation[0]));
        to->selectedLocation[1] = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key2, to->selectedLocation[1]));
        to->selectedYaw = static_cast<int8_t>(MSG_ReadKeyedDeltaByte(msg, key2, to->selectedYaw));
    }
    // When the bit is 0 the pair keeps the values copied from the base.
    if (MSG_ReadBit(msg) == 1) {
        to->meleeChargeEnt =
            static_cast<int16_t>(MSG_ReadKeyedDeltaBits(msg, key2, to->meleeChargeEnt, kMeleeChargeEntBits));
        to->meleeChargeDist =
            static_cast<uint8_t>(MSG_ReadKeyedDeltaBits(msg, key2, to->meleeChargeDist, kMeleeChargeDistBits));
    }
    // Depends on buttons[1] as decoded above; if the mark button is up, no bits were written and
    // the base's distance stays.
    if (to->buttons[1] & BUTTON_AIRBURST_MARK)
        to->airburstMarkDistance =
            static_cast<uint16_t>(MSG_ReadKeyedDeltaBits(msg, key2, to->airburstMarkDistance, kAirburstBits));
}

} // namespace

// The base must be the command the reader will also use, normally the one before this in the
// packet. The server time goes out unkeyed, because the reader needs it to form the mixed key.
void MSG_WriteDeltaUsercmdKey(msg_t *msg, int key, const user_cmd_t *from, const user_cmd_t *to, bool allowNoChange)
{
    // Unsigned arithmetic sends a backward step down the long path. From 1000 to 1050 the step is
    // 50 and fits the byte; from 1000 to 990 it is 4294967286, so the full time is written.
    const uint32_t step = static_cast<uint32_t>(to->serverTime) - static_cast<uint32_t>(from->serverTime);
    if (step <= 255) {
        MSG_WriteBit1(msg);
        MSG_WriteByte(msg, static_cast<int>(step));
    } else {
        MSG_WriteBit0(msg);
        MSG_WriteLong(msg, to->serverTime);
    }

    if (NeedsFullForm(from, to)) {
        WriteFullForm(msg, key, from, to);
        return;
    }
    // With allowNoChange false an unchanged command still goes out in the short form.
    if (allowNoChange && MovementUnchanged(from, to)) {
        MSG_WriteKeyedBits(msg, key, 0, 1);
        return;
    }
    MSG_WriteKeyedBits(msg, key, 1, 1);
    MSG_WriteKeyedBits(msg, key, 0, 1);
    WriteCommonBlock(msg, key ^ to->serverTime, from, to);
}

// from and to may be the same object; the time is then updated in place from its old value.
void MSG_ReadDeltaUsercmdKey(msg_t *msg, int key, const user_cmd_t *from, user_cmd_t *to)
{
    if (to != from)
        memcpy(to, from, sizeof(*to));
    if (MSG_ReadBit(msg) == 1)
        to->serverTime = from->serverTime + MSG_ReadByte(msg);
    else
        to->serverTime = MSG_ReadLong(msg);

    // An unchanged command ends here, before the attack bit is cleared, and so keeps the base's
    // attack state together with the new time.
    if (MSG_ReadKeyedBits(msg, key, 1) == 0)
        return;
    // Cleared now because both forms can do no more than set the bit: without this, a released
    // trigger would stay pressed.
    to->buttons[0] &= ~kButtonKeyedSeparately;
    if (MSG_ReadKeyedBits(msg, key, 1) == 0) {
        if (ReadCommonBlock(msg, key ^ to->serverTime, to))
            to->buttons[0] |= kButtonKeyedSeparately;
        return;
    }
    ReadFullForm(msg, key, to);
}

// Since the result is a delta base, both ends must get equal commands from it; a change here
// affects how the first command of a packet decodes.
void MSG_PlayerStateToUsercmd(const player_state_t *ps, user_cmd_t *cmd)
{
    // Fields not set below stay zero, among them the server time, the movement values and
    // angles[2].
    memset(cmd, 0, sizeof(*cmd));
    cmd->weapon = ps->weapon;
    cmd->offHandWeapon = ps->offHandWeapon;
    cmd->meleeChargeEnt = static_cast<int16_t>(ps->meleeChargeEnt);
    // The delta angles are subtracted to get back to the command's own angles. A view angle of 10
    // with a delta of 100 gives -90, which scales to -16384 and is masked to 49152.
    for (int i = 0; i < 2; ++i)
        cmd->angles[i] = static_cast<int32_t>((ps->viewangles[i] - ps->delta_angles[i]) * kAngleToShort) & 0xFFFF;
    // Without this flag the buttons stay zero, whatever the stance, lean or aim of the player
    // state.
    if (!(static_cast<uint32_t>(ps->otherFlags) & 0x4u))
        return;
    const uint32_t eFlags = static_cast<uint32_t>(ps->eFlags);
    // Prone is tested first, so with both flags set just the prone button is pressed.
    if (eFlags & EF_PRONE)
        cmd->buttons[0] |= BUTTON_PRONE;
    else if (eFlags & EF_CROUCHING)
        cmd->buttons[0] |= BUTTON_CROUCH;
    if (ps->leanf > 0.0f)
        cmd->buttons[0] |= BUTTON_LEAN_RIGHT;
    else if (ps->leanf < 0.0f)
        cmd->buttons[0] |= BUTTON_LEAN_LEFT;
    // Any nonzero fraction counts, so a player partway into or out of aiming is taken as holding
    // the button.
    if (ps->fWeaponPosFrac != 0.0f)
        cmd->buttons[0] |= BUTTON_ADS;
    if (static_cast<uint32_t>(ps->pm_flags) & 0x8000u)
        cmd->buttons[0] |= BUTTON_SPRINT;
}
