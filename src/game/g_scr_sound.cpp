/*
 * Turns script calls about sounds, rumble and screen effects into one of three things: an entity
 * event, a change to networked entity or player state, or a short text command to a single client.
 * One-shot sounds and rumbles go out as events, while loops stay in the state until something
 * clears them. Sounds for chosen players start hidden from all clients and are then revealed slot
 * by slot. Methods for players resolve their self through ClientOf, which raises the script error
 * and returns null, so each caller tests the result before it goes on.
 */
#include "game/g_scr_sound.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "sound/snd_banks.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    SVF_BROADCAST = 0x08,
    WEAPFLAG_CAMERA_SPIKE = 0x800000,
    GUIDED_MISSILE_TV = 6,
    BURN_COMMAND = 'W',
    ELECTRIFIED_COMMAND = 'Y',
    WATER_DROPS_COMMAND = 'p',
    FOG_BANK_COMMAND = 'r',
};

// At 32 seconds a fade is 32000 ms, which still fits the 16-bit loopSoundFade with either sign;
// its limit is 32767.
constexpr float kMaxFadeSeconds = 32.0f;
// One set bit per client in a clientMask word hides the entity from that client.
constexpr uint32_t kHiddenFromAll = 0xffffffffu;
constexpr char kNotAClient[] = "USAGE: Must be called on a client\n";

game_entity_t *Self(scr_entref_t entref)
{
    return GScr_GetEntityForMethod(entref);
}

int AliasArgument(unsigned int index)
{
    return static_cast<int>(SND_GetAliasId(Scr_GetString(kInst, index)));
}

// A player argument to leave out of a team sound; the self error for anything else.
const game_entity_t *LeftOutPlayer(unsigned int index)
{
    const game_entity_t *ent = GScr_GetEntity(index);
    // A player is recognised by having a client; the entity number alone is not tested.
    if (!ent->client)
        Scr_ObjectErrorf(kInst, "entity %i is not a player", ent->s.number);
    return ent;
}

// A fade in seconds within 0..32, in ms; the argument error names the method.
int FadeMsec(unsigned int index, const char *method)
{
    const float fade = Scr_GetFloat(kInst, index);
    // The range is checked in seconds before the conversion, so 1.5 gives 1500 and anything above
    // 32 raises the error.
    if (fade < 0.0f || fade > kMaxFadeSeconds)
        Scr_ParamErrorf(kInst, index, "%s: invalid fade value %f. it must be between 0 and 32 seconds.", method, fade);
    return static_cast<int>(fade * 1000.0f);
}

void ClearNoClient(game_entity_t *ent)
{
    // An entity flagged SVF_NOCLIENT is not sent to clients, so a sound or rumble attached to it
    // would not reach them.
    ent->r.svFlags &= ~SVF_NOCLIENT;
}

int RumbleArgument()
{
    const char *name = Scr_GetString(kInst, 0);
    const int index = G_RumbleIndex(name);
    // Index 0 means the name is not a known rumble.
    if (!index)
        Scr_ParamErrorf(kInst, 0, "unknown rumble name '%s'", name);
    return index;
}

// The looping rumble bit lives in a player's state, else in the entity.
int32_t &RumbleWord(game_entity_t *ent)
{
    // Returns a reference, so that starting and stopping a loop change the same word and cannot
    // pick different places.
    return ent->client ? ent->client->ps.eFlags : ent->s.lerp.eFlags;
}

bool IsPlayingClient(const game_entity_t *ent)
{
    return ent->r.inuse && ent->client;
}

// The client of a self that must be an in-use player; the given error otherwise.
game_client_t *ClientOf(game_entity_t *ent, const char *error)
{
    if (!IsPlayingClient(ent)) {
        Scr_Error(kInst, error, false);
        return nullptr;
    }
    return ent->client;
}

void SendClientCommand(const game_entity_t *ent, int letter, int value)
{
    // The command is the letter, a space and the number: 'p' with 3 sends "p 3" to the entity's
    // own client.
    SV_SendGameCommandToClient(ent->s.number, SV_CMD_RELIABLE, va("%c %i", letter, value));
}

// A client effect lasting the given seconds, sent in ms.
void SendTimedEffect(scr_entref_t entref, int letter, const char *error)
{
    game_entity_t *ent = Self(entref);
    const float seconds = Scr_GetFloat(kInst, 0);
    // Zero is accepted; only a negative time is refused, and that happens before the entity is
    // tested for being a client.
    if (seconds < 0.0f) {
        Scr_ParamError(kInst, 0, "Time must be positive");
        return;
    }
    if (ClientOf(ent, error))
        SendClientCommand(ent, letter, Scr_SecondsToMsec(kInst, 0, seconds));
}

player_state_t *ClientState(scr_entref_t entref)
{
    game_client_t *client = ClientOf(Self(entref), kNotAClient);
    return client ? &client->ps : nullptr;
}

// Every in-use player slot but the left-out one; with a team only its members.
void RevealToPlayers(game_entity_t *event, const game_entity_t *leftOut, const int *team)
{
    // Only clears bits, so the caller must set the mask to kHiddenFromAll first; otherwise players
    // who are skipped here would still get the event. A null team means no team filter.
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients && i < MAX_GENTITY_CLIENTS; ++i) {
        const game_entity_t *player = &g_entities[i];
        if (!IsPlayingClient(player) || player == leftOut)
            continue;
        if (!team || player->client->sess.cs.team == *team)
            event->s.clientMask[0] &= ~(1u << i);
    }
}

} // namespace

void GScr_SoundExists()
{
    Scr_AddBool(kInst, SND_AliasExists(Scr_GetString(kInst, 0)));
}

void GScr_SoundGetPlaybackTime()
{
    Scr_AddInt(kInst, SND_GetAliasKnownLength(Scr_GetString(kInst, 0)));
}

void ScrCmd_PlaySound(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    G_PlaySoundEvent(ent, AliasArgument(0), 0, 0);
}

void ScrCmd_PlaySoundWithNotify(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int alias = AliasArgument(0);
    // Without a second argument the notify string is 0, meaning none.
    const unsigned int notify = Scr_GetNumParam(kInst) >= 2 ? Scr_GetConstString(kInst, 1) : 0;
    G_PlaySoundWithNotify(ent, alias, notify, 0);
}

void ScrCmd_PlaySoundOnTag(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const unsigned int argc = Scr_GetNumParam(kInst);
    // A call without arguments leaves the alias at 0, and the test at the end then plays nothing.
    const int alias = argc >= 1 ? AliasArgument(0) : 0;
    int tagIndex = 0;
    if (argc >= 2) {
        const unsigned int tag = Scr_GetConstString(kInst, 1);
        const char *tagName = SL_ConvertToString(tag);
        // "tag_origin" is accepted without a bone lookup, so it also works on a model that has no
        // such bone. Any other tag must exist on the entity, or the method stops before playing.
        if (I_stricmp(tagName, "tag_origin") && SV_DObjGetBoneIndex(ent, tag) < 0) {
            Scr_ParamErrorf(kInst, 1, "tag '%s' does not exist on entity with model '%s'", tagName,
                            ent->model ? SL_ConvertToString(G_ModelName(ent->model)) : "");
            return;
        }
        tagIndex = G_TagIndex(tagName);
    }
    if (alias)
        G_PlaySoundEvent(ent, alias, 0, tagIndex);
}

void ScrCmd_PlaySoundToTeam(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_PlaySoundToTeam");
    game_entity_t *ent = Self(entref);
    const int alias = AliasArgument(0);
    const int team = Scr_GetTeam(kInst, 1);
    const game_entity_t *leftOut = Scr_GetNumParam(kInst) == 3 ? LeftOutPlayer(2) : nullptr;
    game_entity_t *event = G_PlaySoundEvent(ent, alias, 0, 0);
    // No event may come back, and then there is no mask to set.
    if (!event)
        return;
    // Hides the event from all clients first, since the next call can only reveal it.
    event->s.clientMask[0] = kHiddenFromAll;
    RevealToPlayers(event, leftOut, Com_SessionMode_IsZombiesGame() ? &team : nullptr);
}

void ScrCmd_PlayBattleChatterToTeam(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int alias = AliasArgument(0);
    const int second = AliasArgument(1);
    // Battle chatter gets a temporary entity of its own, which carries both aliases: the first in
    // loopSoundId, the second in un3.
    game_entity_t *event = G_SpawnTempEntity(ent->r.currentOrigin, EV_SOUND_BATTLECHAT_ALIAS);
    event->r.svFlags |= SVF_BROADCAST;
    event->s.loopSoundId = alias;
    event->s.un3 = second;
    const int team = Scr_GetTeam(kInst, 2);
    const game_entity_t *leftOut = Scr_GetNumParam(kInst) == 4 ? LeftOutPlayer(3) : nullptr;
    event->s.clientMask[0] = kHiddenFromAll;
    // The team is always passed here, so only its members receive the chatter, without the
    // left-out player if one was given.
    RevealToPlayers(event, leftOut, &team);
}

void ScrCmd_PlayLoopSound(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int alias = AliasArgument(0);
    // The fade is read and checked before the entity is touched. A positive loopSoundFade is a
    // fade in; ScrCmd_StopLoopSound stores a negative one for a fade out.
    const int fade = Scr_GetNumParam(kInst) == 2 ? FadeMsec(1, "playloopsound") : 0;
    ClearNoClient(ent);
    ent->s.loopSoundId = alias;
    ent->s.loopSoundFade = static_cast<int16_t>(fade);
}

void ScrCmd_StopLoopSound(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    if (Scr_GetNumParam(kInst) >= 1) {
        // The alias stays: the client fades it out while the frame counts the fade up to 0.
        ent->s.loopSoundFade = static_cast<int16_t>(-FadeMsec(0, "stoploopsound"));
        return;
    }
    // Without a fade argument the loop ends at once, by removing the alias. With one, 1.5 seconds
    // is stored as -1500.
    ent->s.loopSoundId = 0;
    ent->s.loopSoundFade = 0;
}

void ScrCmd_StopSounds(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    // Clients must receive the entity for the stop event to reach them, so the hiding flag is
    // cleared here too.
    ClearNoClient(ent);
    G_AddEntityEvent(ent, EV_STOPSOUNDS, 0);
}

void ScrCmd_PlayRumbleOnEntity(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int rumble = RumbleArgument();
    ClearNoClient(ent);
    G_AddEntityEvent(ent, EV_PLAY_RUMBLE_ON_ENT, static_cast<unsigned int>(rumble));
}

void ScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int rumble = RumbleArgument();
    ClearNoClient(ent);
    // The flag keeps the loop marked in the networked state, while the event below tells clients
    // which rumble to play. Both are needed, as the flag carries no rumble index.
    RumbleWord(ent) |= EF_LOOP_RUMBLE;
    G_AddEntityEvent(ent, EV_PLAY_RUMBLELOOP_ON_ENT, static_cast<unsigned int>(rumble));
}

void ScrCmd_StopRumble(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int rumble = RumbleArgument();
    ClearNoClient(ent);
    // There is one loop flag per entity, so stopping any named rumble clears it, whichever rumble
    // started the loop.
    RumbleWord(ent) &= ~EF_LOOP_RUMBLE;
    G_AddEntityEvent(ent, EV_STOP_RUMBLE, static_cast<unsigned int>(rumble));
}

void ScrCmd_SetBurn(scr_entref_t entref)
{
    SendTimedEffect(entref, BURN_COMMAND, "setburn() called on an invalid client entity.\n");
}

void ScrCmd_SetElectrified(scr_entref_t entref)
{
    SendTimedEffect(entref, ELECTRIFIED_COMMAND, "setelectrified() called on an invalid client entity.\n");
}

void ScrCmd_SetWaterDrops(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int count = Scr_GetInt(kInst, 0);
    if (count < 0) {
        Scr_ParamError(kInst, 0, "Count must be either zero, or a positive number");
        return;
    }
    // The count is sent as a plain number, with no conversion to milliseconds as in the timed
    // effects; zero is valid.
    if (ClientOf(ent, "setwaterdrops() called on an invalid client entity.\n"))
        SendClientCommand(ent, WATER_DROPS_COMMAND, count);
}

void ScrCmd_SetWorldFogActiveBank(scr_entref_t entref)
{
    game_entity_t *ent = Self(entref);
    const int bank = Scr_GetInt(kInst, 0);
    if (ClientOf(ent, "setworldfogactivebank() called on an invalid client entity.\n"))
        SendClientCommand(ent, FOG_BANK_COMMAND, bank);
}

void ScrCmd_VisionSetLerpRatio(scr_entref_t entref)
{
    player_state_t *ps = ClientState(entref);
    if (!ps)
        return;
    const float ratio = Scr_GetFloat(kInst, 0);
    // Out-of-range values are clamped without an error: 1.7 is stored as 1 and -0.2 as 0.
    ps->visionSetLerpRatio = ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
}

void ScrCmd_IsFlared(scr_entref_t entref)
{
    // There is no separate flag for being flared: any vision-set ratio above 0 counts, whatever
    // set it. If self is not a client, no value is pushed after the error.
    if (const player_state_t *ps = ClientState(entref))
        Scr_AddBool(kInst, ps->visionSetLerpRatio > 0.0f);
}

void ScrCmd_StartPoisoning(scr_entref_t entref)
{
    if (player_state_t *ps = ClientState(entref))
        ps->poisoned = 1;
}

void ScrCmd_StopPoisoning(scr_entref_t entref)
{
    if (player_state_t *ps = ClientState(entref))
        ps->poisoned = 0;
}

void ScrCmd_IsPoisoned(scr_entref_t entref)
{
    if (const player_state_t *ps = ClientState(entref))
        Scr_AddBool(kInst, ps->poisoned != 0);
}

void ScrCmd_StartBinocs(scr_entref_t entref)
{
    // This flag lives in the client rather than in its player state, so ClientOf is used directly
    // instead of ClientState.
    if (game_client_t *client = ClientOf(Self(entref), kNotAClient))
        client->binocularsActive = true;
}

void ScrCmd_StopBinocs(scr_entref_t entref)
{
    if (game_client_t *client = ClientOf(Self(entref), kNotAClient))
        client->binocularsActive = false;
}

void ScrCmd_SetCameraSpikeActive(scr_entref_t entref)
{
    player_state_t *ps = ClientState(entref);
    if (!ps)
        return;
    const int active = Scr_GetInt(kInst, 0);
    // Index 0 means no weapon in hand; the definition is then left null and the missile test below
    // is skipped.
    const int index = BG_GetWeaponIndex(ps->weapon);
    const WeaponDef *def = index ? BG_GetWeaponDef(ps->weapon) : nullptr;
    // While a weapon of this guided type is raised halfway or more, the request is ignored and the
    // flag keeps its value, for switching on as well as off.
    if (def && def->guidedMissileType == GUIDED_MISSILE_TV && ps->fWeaponPosFrac >= 0.5f)
        return;
    // When clearing, the mask is widened to 64 bits before it is inverted, so only this one bit is
    // dropped and the higher flags survive.
    if (active)
        ps->weapFlags |= WEAPFLAG_CAMERA_SPIKE;
    else
        ps->weapFlags &= ~static_cast<uint64_t>(WEAPFLAG_CAMERA_SPIKE);
}
