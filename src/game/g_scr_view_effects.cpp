/*
 * Turns script calls on a player into view effects: the methods resolve the player, check the
 * arguments and write the outcome into the player state, or into the client record for the view
 * kick. Blur is not stored here but sent to the one client as a reliable command. Starting and
 * stopping a shell shock work on the same index, time, duration and movement flag, so the two have
 * to stay in step. Script arguments are numbered from 0, in the reads and in the errors alike.
 */
#include "game/g_scr_view_effects.h"

#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_spawn.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "server/server.h"
#include "server/sv_reliable.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Both ends are included, which gives 2057 - 2043 + 1 = 15 slots.
constexpr int kCsFirstShellShock = 2043;
constexpr int kCsLastShellShock = 2057;
constexpr int kPerkShellShock = 56;
constexpr int kMaxShellShockMs = 60000;
constexpr int kPmfShellShock = 0x10000;
constexpr float kNearBlurMin = 4.0f;
constexpr float kNearBlurMax = 10.0f;
constexpr char kBlurCommand = '(';

player_state_t *Ps(scr_entref_t entref)
{
    return &GScr_GetPlayerEntityForMethod(entref)->client->ps;
}

// 1 to 15: the precached shell shock of that name, 0 when none.
int ShellShockSlot(const char *name)
{
    // Scans upward and ignores case, so a name held twice yields its lowest slot; empty
    // configstrings are skipped. 0 stays free to mean none, which is also what
    // PlayerCmd_StopShellShock stores.
    for (int cs = kCsFirstShellShock; cs <= kCsLastShellShock; ++cs) {
        const unsigned int value = SV_GetConfigstringConst(cs);
        if (value && !I_stricmp(SL_ConvertToString(value), name))
            return cs - CS_SHELLSHOCKS;
    }
    return 0;
}

void NonNegativeArg(unsigned int arg, float value, const char *message)
{
    if (value < 0.0f)
        Scr_ParamError(kInst, arg, message);
}

} // namespace

void PlayerCmd_ShellShock(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &ent->client->ps;
    const char *name = Scr_GetString(kInst, 0);
    const int slot = ShellShockSlot(name);
    if (!slot)
        Scr_Errorf(kInst, "shellshock '%s' was not precached\n", name);
    const float seconds = Scr_GetFloat(kInst, 1);
    int duration = Scr_SecondsToMsec(kInst, 1, seconds, true);
    // The limit applies to the time the script asked for, before the perk shortens it: 61 seconds
    // is out of range whatever the perk would leave.
    if (duration < 0 || duration > kMaxShellShockMs)
        Scr_ParamErrorf(kInst, 1, "duration %g should be >= 0 and <= 60", seconds);
    // Only the value 1, also the default, lets the perk count; 0 or 2 keeps the full time. With a
    // reduction factor of 0.5, 5000 ms becomes 2500, and a fraction of a millisecond is cut off.
    const bool reduce = Scr_GetOptionalInt(kInst, 2, 1) == 1;
    if (reduce && G_PlayerHasPerk(ent, kPerkShellShock))
        duration = static_cast<int>(static_cast<float>(duration) * Dvar_GetFloat(perk_shellShockReduction));
    ps->shellshockIndex = slot;
    ps->shellshockTime = level.time;
    ps->shellshockDuration = duration;
    // With health below 1 the index, time and duration are still stored, but the movement flag is
    // not raised.
    if (ent->health >= 1)
        ps->pm_flags |= kPmfShellShock;
}

void PlayerCmd_StopShellShock(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    ps->shellshockIndex = 0;
    ps->shellshockTime = 0;
    ps->shellshockDuration = 0;
    ps->pm_flags &= ~kPmfShellShock;
}

void PlayerCmd_SetDepthOfField(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    float nearStart = Scr_GetFloat(kInst, 0);
    float nearEnd = Scr_GetFloat(kInst, 1);
    float farStart = Scr_GetFloat(kInst, 2);
    float farEnd = Scr_GetFloat(kInst, 3);
    const float nearBlur = Scr_GetFloat(kInst, 4);
    const float farBlur = Scr_GetFloat(kInst, 5);
    NonNegativeArg(0, nearStart, "near start must be >= 0");
    NonNegativeArg(1, nearEnd, "near end must be >= 0");
    NonNegativeArg(2, farStart, "far start must be >= 0");
    NonNegativeArg(3, farEnd, "far end must be >= 0");
    // Checked even when the near range is collapsed below, because near blur is also the ceiling
    // for far blur: a near blur of 6 allows a far blur from 0 to 6.
    if (nearBlur < kNearBlurMin || nearBlur > kNearBlurMax)
        Scr_ParamErrorf(kInst, 4, "near blur should be between %g and %g", kNearBlurMin, kNearBlurMax);
    if (farBlur < 0.0f || farBlur > nearBlur)
        Scr_ParamErrorf(kInst, 5, "far blur should be >= %g and <= near blur", 0.0f);
    // An empty or reversed range collapses to 0, 0. This has to come before the far test: near 60
    // to 50 becomes 0, so a far start of 40 is accepted, while near 10 to 50 makes the same 40 an
    // error.
    if (nearStart >= nearEnd)
        nearStart = nearEnd = 0.0f;
    if (farStart >= farEnd || farBlur == 0.0f)
        farStart = farEnd = 0.0f;
    else if (farStart < nearEnd)
        Scr_ParamError(kInst, 2,
                       "far start must be >= near end, or far depth of field should be disabled with far start >= "
                       "far end or far blur == 0");
    ps->dofNearStart = nearStart;
    ps->dofNearEnd = nearEnd;
    ps->dofFarStart = farStart;
    ps->dofFarEnd = farEnd;
    ps->dofNearBlur = nearBlur;
    ps->dofFarBlur = farBlur;
}

void PlayerCmd_SetViewModelDepthOfField(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    float start = Scr_GetFloat(kInst, 0);
    float end = Scr_GetFloat(kInst, 1);
    NonNegativeArg(0, start, "start must be >= 0");
    NonNegativeArg(1, end, "end must be >= 0");
    if (start >= end)
        start = end = 0.0f;
    ps->dofViewmodelStart = start;
    ps->dofViewmodelEnd = end;
}

void PlayerCmd_ViewKick(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    const int damage = Scr_GetInt(kInst, 0);
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    // Damage counts as a percentage of maxhealth, and the 50 rounds to the nearest whole: 25 with
    // a maxhealth of 150 gives (3750 + 50) / 100 = 38.
    const int kick = (damage * ent->maxhealth + 50) / 100;
    if (kick < 0)
        Scr_Errorf(kInst, "viewkick: damage %g < 0\n", static_cast<double>(damage));
    game_client_t *client = ent->client;
    client->damageCount = kick;
    // Points from the given origin towards the player and keeps its length; it is not normalized
    // here.
    for (int i = 0; i < 3; ++i)
        client->damageDir[i] = ent->r.currentOrigin[i] - origin[i];
}

int GScr_GetBlurArguments(scr_entref_t entref, float *blur, int *msec)
{
    *blur = Scr_GetFloat(kInst, 0);
    const float seconds = Scr_GetFloat(kInst, 1);
    if (seconds < 0.0f)
        Scr_ParamError(kInst, 1, "Time must be positive");
    if (*blur < 0.0f)
        Scr_ParamError(kInst, 0, "Blur value must be greater than 0");
    // The entity number is used as an index only when the reference is of the entity class; any
    // other class ends in the same error as a free slot or an entity without a client.
    const game_entity_t *ent = entref.classnum == CLASS_NUM_ENTITY ? &g_entities[entref.entnum] : nullptr;
    if (!ent || !ent->r.inuse || !ent->client)
        Scr_Error(kInst, "setblur() called on an invalid client entity.\n", false);
    *msec = Scr_SecondsToMsec(kInst, 1, seconds);
    return ent->s.number;
}

void PlayerCmd_SetBlur(scr_entref_t entref)
{
    float blur;
    int msec;
    const int clientNum = GScr_GetBlurArguments(entref, &blur, &msec);
    // 500 ms and a blur of 4 go out as "( 500 4.000000 0 1", time before strength, the reverse of
    // the script's argument order.
    SV_SendServerCommand(&svs.clients[clientNum], SV_CMD_RELIABLE, "%c %i %f %i %i", kBlurCommand, msec, blur, 0, 1);
}
