/*
 * Controls an entity's visibility through two separate stores: the EF_NODRAW flag, which counts
 * for everybody, and clientMask, where a set bit hides the entity from the client of that number.
 * Show and Hide write both, Ghost only the flag, and the player and team methods other than
 * ScrCmd_ShowToPlayer only the mask, so an entity hidden by the flag keeps it after those calls.
 * The other methods switch single bits in the entity's flag words, some of them copied to the
 * player state, or hide model parts by bone.
 */
#include "game/g_scr_visibility.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_types.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "game/g_vehicle_think.h"
#include "xanim/dobj.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int32_t {
    // The FL_ values are bits of ent->flags, not of the eFlags words. The first two are
    // prohibitions, so a clear bit means allowed; AllowFlag does the inversion.
    FL_NOT_BOT_TARGET = 0x20,
    FL_NO_TACTICAL_INSERTION = 0x400,
    FL_RELEASE_RIDERS_WHEN_HIDDEN = 0x100000,
    PART_BITS_WORDS = 5,
};

// The mask works by exclusion: 0 shows the entity to all clients, all ones to none.
constexpr uint32_t kHiddenFromAll = 0xffffffffu;
constexpr char kNotAPlayerError[] = "param must be a player entity";

game_entity_t *Self(scr_entref_t entref)
{
    return GScr_GetEntityForMethod(entref);
}

// The entity's word and, for a player, the same word of its player state.
void SetEFlags(game_entity_t *ent, int32_t bits, bool on)
{
    ent->s.lerp.eFlags = on ? ent->s.lerp.eFlags | bits : ent->s.lerp.eFlags & ~bits;
    if (ent->client)
        ent->client->ps.eFlags = on ? ent->client->ps.eFlags | bits : ent->client->ps.eFlags & ~bits;
}

void SetEFlags2(game_entity_t *ent, int32_t bits, bool on)
{
    ent->s.lerp.eFlags2 = on ? ent->s.lerp.eFlags2 | bits : ent->s.lerp.eFlags2 & ~bits;
    if (ent->client)
        ent->client->ps.eFlags2 = on ? ent->client->ps.eFlags2 | bits : ent->client->ps.eFlags2 & ~bits;
}

// Writes the entity's word alone, even for a player; use SetEFlags2 where the player state must
// carry the bit too.
void SetEntityEFlags2(game_entity_t *ent, int32_t bits, bool on)
{
    ent->s.lerp.eFlags2 = on ? ent->s.lerp.eFlags2 | bits : ent->s.lerp.eFlags2 & ~bits;
}

// A set flag bit forbids: the argument allows when not 0.
void AllowFlag(game_entity_t *ent, int32_t bit)
{
    if (Scr_GetInt(kInst, 0))
        ent->flags &= ~bit;
    else
        ent->flags |= bit;
}

uint32_t &ClientMask(game_entity_t *ent)
{
    return ent->s.clientMask[0];
}

// Every in-use player slot whose team matches (or, with `except`, differs) sees the entity.
void ShowToTeam(game_entity_t *ent, bool except)
{
    const int team = Scr_GetTeam(kInst, 0);
    ClientMask(ent) = kHiddenFromAll;
    const int maxClients = SV_MaxClients();
    // The second bound keeps the shift below inside the single mask word.
    for (int i = 0; i < maxClients && i < MAX_GENTITY_CLIENTS; ++i) {
        const game_entity_t *player = &g_entities[i];
        if (!player->r.inuse || !player->client)
            continue;
        // Comparing with `except` flips the test: false picks the players on the team, true the
        // players on other teams.
        if ((player->client->sess.cs.team == team) != except)
            ClientMask(ent) &= ~(1u << i);
    }
}

// Vehicles pass as well as brush models and actors. Both aim assist methods call this before they
// touch the flag.
void RequireAimAssistTarget(const game_entity_t *ent)
{
    if (!ent->r.isBrushModel && !ent->actor && !ent->vehicle)
        Scr_Error(kInst, "Currently only supported on entities with brush models or actors", false);
}

// Burning skin lives in the player state of a player, else in the entity.
void SetTanning(game_entity_t *ent, bool on)
{
    // Picks one word and leaves the other alone, unlike SetEFlags2, which writes both for a
    // player.
    int32_t &word = ent->client ? ent->client->ps.eFlags2 : ent->s.lerp.eFlags2;
    word = on ? word | EF2_TANNING : word & ~EF2_TANNING;
}

// The player argument's bit of clientMask; the script error for anything but a player below
// com_maxclients, whose number could shift past the mask's one word.
uint32_t ClientMaskBit(unsigned int argIndex, const char *error)
{
    const game_entity_t *player = GScr_GetEntityValue(argIndex);
    const int maxClients = SV_MaxClients();
    if (!player || !player->client || player->s.number >= maxClients || player->s.number >= MAX_GENTITY_CLIENTS) {
        Scr_Error(kInst, error, false);
        // A mask of 0 makes the caller's update change nothing, whether it sets or clears the bit.
        return 0;
    }
    return 1u << player->s.number;
}

} // namespace

void ScrCmd_Show(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    SetEFlags(ent, EF_NODRAW, false);
    ClientMask(ent) = 0;
}

void ScrCmd_Hide(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    SetEFlags(ent, EF_NODRAW, true);
    ClientMask(ent) = kHiddenFromAll;
    // The vehicle's own hiding needs both the entity type and the vehicle record.
    if (ent->s.eType == ET_VEHICLE && ent->vehicle)
        G_HideVehicle(ent);
    if (ent->flags & FL_RELEASE_RIDERS_WHEN_HIDDEN)
        G_DropEntitiesStandingOn(ent);
}

void ScrCmd_Ghost(scr_entref_t entref)
{
    SetEFlags(Self(entref), EF_NODRAW, true);
}

void ScrCmd_GhostInDemo(scr_entref_t entref)
{
    SetEFlags2(Self(entref), EF2_DEMO_GHOST, true);
}

void ScrCmd_ShowInDemo(scr_entref_t entref)
{
    SetEFlags2(Self(entref), EF2_DEMO_GHOST, false);
}

void ScrCmd_SetVisibleToPlayer(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    ClientMask(ent) &= ~ClientMaskBit(0, va("setVisibleToPlayer error: %s\n", kNotAPlayerError));
}

void ScrCmd_SetInvisibleToPlayer(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const uint32_t bit = ClientMaskBit(0, va("setInvisibleToPlayer error: %s\n", kNotAPlayerError));
    // The optional second argument defaults to 1; passing 0 clears the bit, the same result as
    // ScrCmd_SetVisibleToPlayer.
    const bool invisible = Scr_GetOptionalInt(kInst, 1, 1) != 0;
    ClientMask(ent) = invisible ? ClientMask(ent) | bit : ClientMask(ent) & ~bit;
}

void ScrCmd_SetVisibleToAll(scr_entref_t entref)
{
    ClientMask(Self(entref)) = 0;
}

void ScrCmd_SetInvisibleToAll(scr_entref_t entref)
{
    ClientMask(Self(entref)) = kHiddenFromAll;
}

void ScrCmd_SetVisibleToTeam(scr_entref_t entref)
{
    ShowToTeam(Self(entref), false);
}

void ScrCmd_SetVisibleToAllExceptTeam(scr_entref_t entref)
{
    ShowToTeam(Self(entref), true);
}

void ScrCmd_ShowToPlayer(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const uint32_t bit = ClientMaskBit(0, "showToClient error: param must be a client entity\n");
    // Clears the flag for everybody, but the mask still hides the others. After ScrCmd_Hide,
    // showing to client 3 leaves the mask at 0xFFFFFFF7, so only that client's bit is clear.
    ent->s.lerp.eFlags &= ~EF_NODRAW;
    ClientMask(ent) &= ~bit;
}

void ScrCmd_SetForceNoCull(scr_entref_t entref)
{
    SetEntityEFlags2(Self(entref), EF2_FORCE_NO_CULL, true);
}

void ScrCmd_RemoveForceNoCull(scr_entref_t entref)
{
    SetEntityEFlags2(Self(entref), EF2_FORCE_NO_CULL, false);
}

void ScrCmd_LaserOn(scr_entref_t entref)
{
    SetEntityEFlags2(Self(entref), EF2_LASER, true);
}

void ScrCmd_LaserOff(scr_entref_t entref)
{
    SetEntityEFlags2(Self(entref), EF2_LASER, false);
}

void ScrCmd_SetPlayerCollision(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    // The bit means no collision, so the argument is inverted: 0 sets it, anything else clears it.
    SetEFlags2(ent, EF2_NO_PLAYER_COLLISION, Scr_GetInt(kInst, 0) == 0);
}

void ScrCmd_AllowTacticalInsertion(scr_entref_t entref)
{
    AllowFlag(Self(entref), FL_NO_TACTICAL_INSERTION);
}

void ScrCmd_AllowBotTargetting(scr_entref_t entref)
{
    AllowFlag(Self(entref), FL_NOT_BOT_TARGET);
}

void ScrCmd_EnableAimAssist(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    RequireAimAssistTarget(ent);
    ent->s.lerp.eFlags |= EF_AIM_ASSIST;
}

void ScrCmd_DisableAimAssist(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    RequireAimAssistTarget(ent);
    ent->s.lerp.eFlags &= ~EF_AIM_ASSIST;
}

void ScrCmd_StartTanning(scr_entref_t entref)
{
    SetTanning(Self(entref), true);
}

void ScrCmd_StopBurning(scr_entref_t entref)
{
    // The counterpart of ScrCmd_StartTanning despite the different name: both work on EF2_TANNING.
    SetTanning(Self(entref), false);
}

void ScrCmd_UseWeaponHideTags(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = BG_GetWeaponForName(name, G_GetWeaponIndexForName);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "useweaponhidetags called with unknown weapon name %s\n", name);
        return;
    }
    // Clears what an earlier weapon hid, so the parts do not add up over calls. An unknown weapon
    // name returns before this and leaves the old parts, while an entity without a server model
    // keeps the cleared words.
    for (int &word : ent->s.partBits)
        word = 0;
    uint16_t tags[WEAP_HIDE_TAGS_OUT] = {};
    BG_GetWeaponHideTags(weapon, tags);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    // The tag list ends at the first 0. Tags the model has no bone for are skipped.
    for (int i = 0; i < WEAP_HIDE_TAGS_OUT && tags[i]; ++i) {
        uint8_t bone = 0;
        // Bones count from the highest bit of each word: bone 37 goes to word 37 >> 5 = 1, and 37
        // & 31 = 5 gives the bit 0x80000000 >> 5 = 0x04000000.
        if (DObjGetBoneIndex(obj, tags[i], &bone))
            ent->s.partBits[bone >> 5] |= static_cast<int32_t>(0x80000000u >> (bone & 31));
    }
    uint32_t bits[PART_BITS_WORDS];
    for (int i = 0; i < PART_BITS_WORDS; ++i)
        bits[i] = static_cast<uint32_t>(ent->s.partBits[i]);
    // Gives the server's model the same hidden parts as the entity state; the copy above is only
    // there to pass unsigned words.
    DObjSetHidePartBits(obj, bits);
}
