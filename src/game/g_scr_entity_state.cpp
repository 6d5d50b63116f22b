/*
 * Changes entity and player state on behalf of scripts. Most methods resolve the entity, check its
 * kind, read the arguments and then write a flag or field, with SetBit doing the flag work.
 * Effects meant for one player travel another way: a short text starting with a command letter
 * goes out reliably through SendToClient. A few methods start something instead, such as a script
 * thread, a sound event, a grenade or a ballistic flight. Kind checks matter because part of the
 * entity state is a union whose words differ by entity type.
 */
#include "game/g_scr_entity_state.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_view_effects.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "sound/snd_banks.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The OTHER_FLAG values are masks for the player state's otherFlags, while PERK_IMMUNE_EMP is a
// perk index, not a mask.
enum : int {
    OTHER_FLAG_EMP_JAMMED = 0x40,
    OTHER_FLAG_SERVER_VISION_SET = 0x800,
    OTHER_FLAG_INFRARED_VISION = 0x1000,
    PERK_IMMUNE_EMP = 32,
    SCRIPT_MOVER_FLAG_MAX = 15,
    CHARACTER_INDEX_SHIFT = 8,
    PLAYER_FOOTSTEP_TABLE = 0x900,
    AI_CHANNEL_ENTINFO = 10,
    AI_CHANNEL_ANIMSCRIPT = 11,
    AI_CHANNEL_CODESTATE = 12,
    AI_MESSAGE_ENTNUM = 1,
    AI_MESSAGE_TEXT = 3,
    DEFAULT_GRENADE_FUSE_SECONDS = 5,
};

// These letters open the command text and tell the client which command it is, so they must match
// what the client's command parser expects.
constexpr char kFadingBlurCommand = 'd';
constexpr char kVisionSetCommand = 'o';
constexpr char kResetFovCommand = 's';
// A set bit in the client mask hides the entity from that client, so all bits set shows it to
// nobody.
constexpr uint32_t kHiddenFromAll = 0xffffffffu;

// Pairs the channel name a script passes with the number used for the developer host messages.
struct AIScriptChannel {
    const char *name;
    int channel;
};

constexpr AIScriptChannel kAIScriptChannels[] = {
    {"entinfo", AI_CHANNEL_ENTINFO},
    {"animscript", AI_CHANNEL_ANIMSCRIPT},
    {"codestate", AI_CHANNEL_CODESTATE},
};

// The bit is a mask, not a bit number, and the other bits are kept: 0x41 with mask 0x40 switched
// off becomes 0x01.
void SetBit(int32_t *word, int bit, bool on)
{
    *word = on ? (*word | bit) : (*word & ~bit);
}

// The argument as a flag that sets or clears one bit of the entity state's second flag word.
void SetEFlags2FromArg(scr_entref_t entref, int bit)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Any nonzero argument sets the bit and zero clears it, so repeating a call changes nothing.
    SetBit(&ent->s.lerp.eFlags2, bit, Scr_GetInt(kInst, 0) != 0);
}

// The player-only rows of this family: the self error names the entity.
game_entity_t *PlayerSelf(scr_entref_t entref, const char *message = nullptr)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The client pointer is the test for a player. Callers go on to use it or the entity number as
    // a client number, so they should come through here first.
    if (!ent->client)
        Scr_ObjectError(kInst, message ? message : va("entity %i is not a player", ent->s.number));
    return ent;
}

const char *ClassnameOf(const game_entity_t *ent)
{
    return ent->classname ? SL_ConvertToString(ent->classname) : "";
}

void SendToClient(int clientNum, const char *text)
{
    // Reliable delivery matters because these commands are sent once and carry a change that
    // nothing here repeats.
    SV_SendGameCommandToClient(clientNum, SV_CMD_RELIABLE, text);
}

// The launch velocity is refused with the builtin's own text rather than the reader's.
void ReadFiniteVelocity(vec3_t velocity)
{
    // Read raw so that a NaN or infinity gets as far as the check below; once in a trajectory it
    // would spoil every position computed from it.
    Scr_GetRawVector(kInst, 0, velocity);
    if (!Scr_IsFiniteVector(velocity))
        Scr_Errorf(kInst, "invalid velocity parameter in launch command: %f %f %f", velocity[0], velocity[1],
                   velocity[2]);
}

bool IsEmpImmune(const player_state_t *ps)
{
    // The perk may come from the player or from the weapon now in hand, so the answer can change
    // with a weapon switch.
    return BG_HasPerk(ps->perks, PERK_IMMUNE_EMP) || BG_WeaponHasPerk(ps->weapon, PERK_IMMUNE_EMP);
}

} // namespace

void ScrCmd_RunScriptOnEnt(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const unsigned int argc = Scr_GetNumParam(kInst);
    if (argc > 2)
        Scr_Errorf(kInst, "runscriptonent: Wrong number of arguments %i, expected 2!", argc);
    const char *file = Scr_GetString(kInst, 0);
    const char *function = Scr_GetString(kInst, 1);
    // The file and function names are resolved at run time; without a handle no thread is started.
    const char *handle = Scr_GetFunctionHandle(kInst, file, function, nullptr, true);
    if (!handle)
        return;
    // The thread gets no arguments. Its id is released at once because nothing here keeps it to
    // wait for or end the thread.
    Scr_FreeThread(kInst, GScr_ExecEntThread(ent, handle, 0));
}

void ScrCmd_SendAIScriptVals(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    const AIScriptChannel *found = nullptr;
    for (const AIScriptChannel &row : kAIScriptChannels) {
        // Names match without regard to case. The loop runs on after a match, which is harmless
        // while the names in the table are distinct.
        if (!I_stricmp(name, row.name))
            found = &row;
    }
    // An unknown channel is only printed, and the text argument is not read in that case.
    if (!found) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid channel %s given to SendAIScriptVals\n", name);
        return;
    }
    const char *text = Scr_GetString(kInst, 1);
    const int32_t entnum = ent->s.number;
    // The entity number goes first and the text second, as two messages on the same channel. The
    // text is sent without its terminator, so a receiver must use the length: "run" is 3 bytes.
    Com_DevHost_SendMessage(found->channel, AI_MESSAGE_ENTNUM, sizeof(entnum), &entnum);
    Com_DevHost_SendMessage(found->channel, AI_MESSAGE_TEXT, static_cast<int>(std::strlen(text)), text);
}

void ScrCmd_PlaySoundToPlayer(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const int alias = static_cast<int>(SND_GetAliasId(Scr_GetString(kInst, 0)));
    const game_entity_t *player = GScr_GetEntity(1);
    if (!player->client)
        Scr_ObjectErrorf(kInst, "entity %i is not a player", player->s.number);
    // The sound comes from self, while argument 1 only chooses who hears it. No event entity means
    // there is nothing to restrict.
    game_entity_t *event = G_PlaySoundEvent(ent, alias, 0, 0);
    if (!event)
        return;
    // Clears the one listener's bit and leaves the rest hidden: for client 3 the mask becomes
    // 0xfffffff7. This word covers client numbers 0 to 31.
    event->s.clientMask[0] = kHiddenFromAll & ~(1u << player->s.number);
}

void ScrCmd_SetSpawnerTeam(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_ACTOR_SPAWNER)
        Scr_Error(kInst, "setspawnerteam can only be applied to AI spawners", false);
    // Only the spawner's own field is written, after the type check.
    ent->spawnerTeam = Scr_GetTeam(kInst, 0);
}

void ScrCmd_Launch(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t velocity;
    ReadFiniteVelocity(velocity);
    // The trajectory base is not written here, so the flight starts from the base the entity
    // already has, timed from this frame.
    trajectory_t &pos = ent->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    pos.trTime = level.time;
    Vec3Copy(velocity, pos.trDelta);
    // The optional second vector is a turn rate. Without it the angular trajectory stays as it
    // was.
    if (Scr_HasParam(kInst, 1)) {
        trajectory_t &apos = ent->s.lerp.apos;
        Scr_GetVector(kInst, 1, apos.trDelta);
        apos.trType = TR_LINEAR;
        apos.trTime = level.time;
    }
    ent->isPhysicsObject = 1;
    // A missile keeps its contents, which it needs to go on hitting things. Other entities lose
    // theirs for the flight and are relinked after the change.
    if (ent->s.eType == ET_MISSILE)
        return;
    ent->r.contents = 0;
    SV_LinkEntity(ent);
}

void ScrCmd_SetMovingPlatformEnabled(scr_entref_t entref)
{
    SetEFlags2FromArg(entref, EF2_POSITION_HISTORY);
}

void ScrCmd_IsMovingPlatform(scr_entref_t entref)
{
    // Reads back the bit setmovingplatformenabled writes, which the touch test also consults for
    // players standing on the mover.
    Scr_AddBool(kInst, (GScr_GetEntityForMethod(entref)->s.lerp.eFlags2 & EF2_POSITION_HISTORY) != 0);
}

void ScrCmd_SetViewModelRenderFlag(scr_entref_t entref)
{
    SetEFlags2FromArg(entref, EF2_VIEWMODEL_RENDER);
}

void ScrCmd_SetDrawInfrared(scr_entref_t entref)
{
    SetEFlags2FromArg(entref, EF2_DRAW_INFRARED);
}

void ScrCmd_DontInterpolate(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // A player's copy of the flag lives in the player state, other entities' in the entity state.
    // The bit is flipped rather than set because the change is the signal; two calls before the
    // state is sent cancel out.
    int32_t *eFlags = ent->client ? &ent->client->ps.eFlags : &ent->s.lerp.eFlags;
    *eFlags ^= EF_TELEPORT_BIT;
}

void ScrCmd_MagicGrenadeType(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const Weapon weapon = BG_GetWeaponForName(Scr_GetString(kInst, 0), G_GetWeaponIndexForName);
    // Index 0 means no such weapon, and it is tested first so that the weapon type is looked up
    // for a real weapon only.
    if (!BG_GetWeaponIndex(weapon) || BG_GetWeaponDef(weapon)->weaponType != WEAPTYPE_GRENADE)
        Scr_Error(kInst, "MagicGrenadeManual invalid weapon type specified.\n", false);
    vec3_t origin;
    vec3_t velocity;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, velocity);
    // The fuse is the optional fourth argument; without it the grenade gets 5 * 1000 = 5000
    // milliseconds.
    const int fuseMs = Scr_GetNumParam(kInst) > 3 ? Scr_GetMsec(kInst, 3) : DEFAULT_GRENADE_FUSE_SECONDS * 1000;
    if (game_entity_t *grenade = G_FireGrenade(ent, origin, velocity, weapon, 0, true, fuseMs))
        GScr_AddEntity(grenade);
}

void ScrCmd_StartFadingBlur(scr_entref_t entref)
{
    float blur;
    int msec;
    const int clientNum = GScr_GetBlurArguments(entref, &blur, &msec);
    // The time goes before the strength in the text: a blur of 2.5 over 500 milliseconds is sent
    // as "d 500 2.500000".
    SendToClient(clientNum, va("%c %i %f", kFadingBlurCommand, msec, blur));
}

// Undoes localtoworldcoords. For an entity at (100, 0, 0) with yaw 90, the world point (100, 50,
// 0) is 50 units ahead, so the answer is (50, 0, 0).
void ScrCmd_WorldToLocalCoords(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t world;
    Scr_GetVector(kInst, 0, world);
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    vec3_t delta;
    Vec3Sub(world, ent->r.currentOrigin, delta);
    // The axis is a rotation: its inverse is its transpose.
    const vec3_t local = {Vec3Dot(delta, axis[0]), Vec3Dot(delta, axis[1]), Vec3Dot(delta, axis[2])};
    Scr_AddVector(kInst, local);
}

void ScrCmd_SetTurretSpinning(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Vehicles are accepted next to turrets. The method changes the networked bit and no turret or
    // vehicle data.
    if (!ent->pTurretInfo && !ent->vehicle)
        Scr_Errorf(kInst, "entity type '%s' is not a turret or vehicle", ClassnameOf(ent));
    SetBit(&ent->s.lerp.eFlags2, EF2_SPINNING, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_SetScriptMoverFlag(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The flags live in the script mover's part of the kind union: another kind's words stay.
    if (ent->s.eType != ET_SCRIPTMOVER)
        Scr_Errorf(kInst, "SetScriptMoverFlag called on incompatible entity type %s\n", G_EntityTypeName(ent));
    const int index = Scr_GetInt(kInst, 0);
    if (index != 0)
        Scr_ParamErrorf(kInst, 0, "SetScriptMoverFlag: Index %i out of range (0 - %i)\n", index, SCRIPT_MOVER_FLAG_MAX);
    ent->s.lerp.u.scriptMover.flags |= 1;
}

void ScrCmd_SetCharacterIndex(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The index goes above the low byte, which keeps its value: index 3 gives 0x300, and an aiType
    // of 0x05 becomes 0x305. Movers and actors hold the field in different union members, hence
    // the two cases.
    const int bits = Scr_GetInt(kInst, 0) << CHARACTER_INDEX_SHIFT;
    if (ent->s.eType == ET_SCRIPTMOVER)
        ent->s.lerp.u.scriptMover.aiType = static_cast<int16_t>(ent->s.lerp.u.scriptMover.aiType | bits);
    else if (ent->s.eType == ET_ACTOR)
        ent->s.lerp.u.actor.aiType = static_cast<int16_t>(ent->s.lerp.u.actor.aiType | bits);
    else
        Scr_Errorf(kInst, "SetCharacterIndex called on incompatible entity type %s\n", G_EntityTypeName(ent));
}

void ScrCmd_UsePlayerFootstepTable(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_SCRIPTMOVER)
        Scr_Errorf(kInst, "UsePlayerFootstepTable called on incompatible entity type %s\n", G_EntityTypeName(ent));
    // The value lies in the same upper byte that setcharacterindex writes, and it is merged with
    // the bits already there.
    ent->s.lerp.u.scriptMover.aiType = static_cast<int16_t>(ent->s.lerp.u.scriptMover.aiType | PLAYER_FOOTSTEP_TABLE);
}

void ScrCmd_SetVisionSetForPlayer(scr_entref_t entref)
{
    const game_entity_t *ent = PlayerSelf(entref);
    if (Scr_GetNumParam(kInst) > 2)
        Scr_Error(kInst, "Incorrect number of parameters.\n", false);
    const char *name = Scr_GetString(kInst, 0);
    // Without a duration the change takes 1000 milliseconds, so a set called night is sent as "o
    // night 1000".
    const int msec = Scr_GetNumParam(kInst) > 1 ? Scr_GetMsec(kInst, 1) : 1000;
    SendToClient(ent->s.number, va("%c %s %d", kVisionSetCommand, name, msec));
}

void ScrCmd_UseServerVisionSet(scr_entref_t entref)
{
    game_entity_t *ent = PlayerSelf(entref);
    // Written to the player state, so the setting stays until a script changes it, unlike the
    // one-time command of setvisionsetforplayer.
    SetBit(&ent->client->ps.otherFlags, OTHER_FLAG_SERVER_VISION_SET, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_SetInfraredVision(scr_entref_t entref)
{
    game_entity_t *ent = PlayerSelf(entref);
    SetBit(&ent->client->ps.otherFlags, OTHER_FLAG_INFRARED_VISION, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_SetEMPJammed(scr_entref_t entref)
{
    game_entity_t *ent = PlayerSelf(entref, "SetEMPJammed: Entity must be a player entity");
    player_state_t *ps = &ent->client->ps;
    // Immunity is tested at this moment only. For an immune player a request to jam turns into a
    // clear, so it also ends a jam already running.
    const bool jammed = Scr_GetInt(kInst, 0) != 0 && !IsEmpImmune(ps);
    // The state is kept in two words that must agree: isempjammed reads the first, and the second
    // is the entity flag form of it.
    SetBit(&ps->otherFlags, OTHER_FLAG_EMP_JAMMED, jammed);
    SetBit(&ps->eFlags2, EF2_EMP_JAMMED, jammed);
}

void ScrCmd_IsEMPJammed(scr_entref_t entref)
{
    const game_entity_t *ent = PlayerSelf(entref, "IsEMPJammed: Entity must be a player entity");
    Scr_AddBool(kInst, (ent->client->ps.otherFlags & OTHER_FLAG_EMP_JAMMED) != 0);
}

void ScrCmd_SetActorWeapon(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    // A missile flies, hits and explodes by its weapon: it keeps it.
    if (ent->s.eType == ET_MISSILE)
        return;
    // "none" in any case empties the hand; other names go through the weapon lookup.
    ent->s.weapon = I_stricmp(name, "none") ? BG_GetWeaponForName(name, G_GetWeaponIndexForName) : Weapon{0};
    // The model variant belonged to the old weapon, so it returns to the default. The model is
    // rebuilt last because it depends on the fields set above.
    ent->s.weaponModel = 0;
    ent->s.renderOptions = Scr_GetOptionalInt(kInst, 1, 0);
    G_UpdateEntityDObj(ent);
}

void ScrCmd_ResetFov(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The command is the bare letter with no values, addressed by the entity number, which for a
    // player is the client number.
    SendToClient(ent->s.number, va("%c", kResetFovCommand));
}
