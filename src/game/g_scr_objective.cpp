/*
 * Script builtins that edit the level's objectives and place the artillery icon on players'
 * minimaps. The objective calls take an index as argument 0, which ObjectiveArg checks and turns
 * into an entry of level.objectives. Which clients an objective is hidden from is kept apart, in
 * level.objectiveHiddenMask, with the same index and one bit per client. An objective may follow
 * an entity, which is flagged for broadcast while the link lasts, so links are removed through
 * ClearEntityLink.
 */
#include "game/g_scr_objective.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    SVF_BROADCAST = 0x10,
    OBJECTIVE_ICON_NAME_MAX = 63,
    ARTILLERY_FRIENDLY = 0x10000,
    ARTILLERY_HOSTILE = 0x20000,
    ARTILLERY_EXTRA = 0x40000,
    ARTILLERY_ICON_BITS = 0x70000,
};

// StateArg casts a name's position in this table to objectiveState_t, so the order has to follow
// that enum.
const char *const s_objectiveStateNames[] = {"empty", "active", "invisible"};

int ObjectiveIndexArg()
{
    const int index = Scr_GetInt(INST, 0);
    if (index < 0 || index >= MAX_OBJECTIVES)
        Scr_ParamErrorf(INST, 0, "index %i is an illegal objective index. Valid indexes are 0 to %i\n", index,
                        MAX_OBJECTIVES - 1);
    return index;
}

objective_t *ObjectiveArg()
{
    return &level.objectives[ObjectiveIndexArg()];
}

uint32_t *HiddenMaskOf(const objective_t *objective)
{
    // The subtraction recovers the index, so the pointer must point into level.objectives and not
    // at a copy.
    return level.objectiveHiddenMask[objective - level.objectives];
}

objectiveState_t StateArg(unsigned int index)
{
    const char *name = Scr_GetString(INST, index);
    for (int state = 0; state < static_cast<int>(std::size(s_objectiveStateNames)); ++state) {
        if (!std::strcmp(name, s_objectiveStateNames[state]))
            return static_cast<objectiveState_t>(state);
    }
    Scr_ParamErrorf(INST, index,
                    "Illegal objective state \"%s\". Valid states are \"empty\", \"active\", \"invisible\"\n", name);
    return OBJST_EMPTY;
}

void ClearEntityLink(objective_t *objective)
{
    // The first test keeps ENTITYNUM_NONE from being used as an index, and the second leaves a
    // slot alone when its entity is gone. The link itself is reset either way.
    if (objective->entNum != ENTITYNUM_NONE && g_entities[objective->entNum].r.inuse)
        g_entities[objective->entNum].r.svFlags &= ~SVF_BROADCAST;
    objective->entNum = ENTITYNUM_NONE;
}

void TruncatedVectorArg(unsigned int index, float *out)
{
    Scr_GetVector(INST, index, out);
    // Rounds toward zero, so -12.7 becomes -12.
    for (int i = 0; i < 3; ++i)
        out[i] = std::trunc(out[i]);
}

// The client number of a player argument, or the argument error.
int PlayerArg(unsigned int index, const char *message)
{
    const game_entity_t *ent = GScr_GetEntity(index);
    if (!ent->client)
        Scr_ParamError(INST, index, message);
    return ent->s.number;
}

void SetClientBit(uint32_t *words, int clientNum, bool set)
{
    // Client 37 is bit 5 of word 1. The callers get the number from PlayerArg, which refuses
    // entities that are not players.
    const uint32_t bit = 1u << (clientNum & 31);
    if (set)
        words[clientNum >> 5] |= bit;
    else
        words[clientNum >> 5] &= ~bit;
}

void CheckIconName(const char *name)
{
    for (const char *c = name; *c; ++c) {
        // Made unsigned first, so bytes above 127 come out as large values and fail the upper
        // bound instead of turning negative.
        const int ch = static_cast<unsigned char>(*c);
        if (ch < 32 || ch > 126)
            Scr_ParamErrorf(INST, 1, "Illegal character '%c'(ascii %i) in objective icon name: %s\n", *c, ch, name);
    }
    if (std::strlen(name) > OBJECTIVE_ICON_NAME_MAX)
        Scr_ParamErrorf(INST, 1, "Objective icon name is too long (> %i): %s\n", OBJECTIVE_ICON_NAME_MAX, name);
}

// The point on the minimap, 0..1 each way, packed into 16 bits.
int ArtilleryMapLocation(const vec3_t origin)
{
    const float c = level.compassNorth[0];
    const float s = level.compassNorth[1];
    const float dx = origin[0] - level.compassMapUpperLeft[0];
    const float dy = origin[1] - level.compassMapUpperLeft[1];
    // Rotates the offset from the map's upper left corner into map axes, with v growing downward.
    // With compassNorth (1, 0), corner (-1000, 1000) and a 2000 by 2000 map, the point (0, 500)
    // gives u 0.5 and v 0.25.
    float u = c * dx - s * dy;
    float v = -c * dy - s * dx;
    if (level.compassMapWorldSize[0] != 0.0f && level.compassMapWorldSize[1] != 0.0f) {
        u /= level.compassMapWorldSize[0];
        v /= level.compassMapWorldSize[1];
    }
    // Far points overflow the projection to infinities and NaNs: a NaN counts as 0.
    u = u > 0.0f ? std::min(u, 1.0f) : 0.0f;
    v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    // The high byte is v and the low byte u, both truncated: u 0.5 and v 0.25 become 127 and 63,
    // packed as 0x3F7F.
    return (static_cast<int>(v * 255.0f) << 8) | (static_cast<int>(u * 255.0f) & 0xff);
}

} // namespace

void G_InitObjectives()
{
    for (objective_t &objective : level.objectives) {
        objective = {};
        // Zeroing leaves entNum at 0, which is a usable entity number, so "no entity" has to be
        // written explicitly.
        objective.entNum = ENTITYNUM_NONE;
    }
    std::memset(level.objectiveHiddenMask, 0, sizeof(level.objectiveHiddenMask));
}

// Position, name and owner are optional, and those not passed keep what the slot held before.
// Visibility, entity link, state and team are set afresh on each call.
void Scr_Objective_Add()
{
    objective_t *objective = ObjectiveArg();
    const unsigned int count = Scr_GetNumParam(INST);
    uint32_t *hidden = HiddenMaskOf(objective);
    hidden[0] = 0;
    hidden[1] = 0;
    ClearEntityLink(objective);
    objective->state = StateArg(1);
    if (count >= 3) {
        TruncatedVectorArg(2, objective->origin);
        objective->entNum = ENTITYNUM_NONE;
    }
    if (count >= 4)
        objective->name = static_cast<uint16_t>(G_FindConfigstringIndex(
            Scr_GetIString(INST, 3), CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, true, "Scr_Objective_Add:"));
    if (count >= 5)
        objective->ownerNum = static_cast<uint16_t>(GScr_GetEntity(4)->s.number);
    objective->teamNum = 0;
}

void Scr_Objective_Delete()
{
    objective_t *objective = ObjectiveArg();
    ClearEntityLink(objective);
    objective->state = OBJST_EMPTY;
    objective->origin[0] = objective->origin[1] = objective->origin[2] = 0.0f;
    objective->icon = 0;
    objective->name = 0;
    objective->teamNum = 0;
    uint32_t *hidden = HiddenMaskOf(objective);
    hidden[0] = 0;
    hidden[1] = 0;
}

void Scr_Objective_State()
{
    objective_t *objective = ObjectiveArg();
    objective->state = StateArg(1);
    // Only an active objective keeps its entity. One made invisible and then active again needs
    // Scr_Objective_OnEntity once more.
    if (objective->state != OBJST_ACTIVE)
        ClearEntityLink(objective);
}

void Scr_Objective_Icon()
{
    objective_t *objective = ObjectiveArg();
    const char *name = Scr_GetString(INST, 1);
    CheckIconName(name);
    objective->icon = G_MaterialIndex(name);
}

void Scr_Objective_Position()
{
    TruncatedVectorArg(1, ObjectiveArg()->origin);
}

void Scr_Objective_OnEntity()
{
    objective_t *objective = ObjectiveArg();
    game_entity_t *ent = GScr_GetEntity(1);
    // The old link goes before the new flag is set. In the other order, linking the same entity
    // again would clear the flag it had just been given.
    ClearEntityLink(objective);
    ent->r.svFlags |= SVF_BROADCAST;
    objective->entNum = static_cast<uint16_t>(ent->s.number);
}

void Scr_Objective_ClearEntity()
{
    ClearEntityLink(ObjectiveArg());
}

void Scr_Objective_SetVisibleToPlayer()
{
    objective_t *objective = ObjectiveArg();
    // The mask marks clients the objective is hidden from, so making it visible clears the bit.
    SetClientBit(HiddenMaskOf(objective), PlayerArg(1, "SetVisibleToPlayer called on non player entity\n"), false);
}

void Scr_Objective_SetInvisibleToPlayer()
{
    objective_t *objective = ObjectiveArg();
    SetClientBit(HiddenMaskOf(objective), PlayerArg(1, "SetInvisibleToPlayer called on non player entity\n"), true);
}

void Scr_Objective_SetVisibleToAll()
{
    uint32_t *hidden = HiddenMaskOf(ObjectiveArg());
    hidden[0] = 0;
    hidden[1] = 0;
}

void Scr_Objective_SetInvisibleToAll()
{
    uint32_t *hidden = HiddenMaskOf(ObjectiveArg());
    hidden[0] = ~0u;
    hidden[1] = ~0u;
}

void Scr_Objective_SetPlayerUsing()
{
    objective_t *objective = ObjectiveArg();
    SetClientBit(objective->clientUseMask, PlayerArg(1, "SetPlayerUsing called on non player entity\n"), true);
}

void Scr_Objective_ClearPlayerUsing()
{
    objective_t *objective = ObjectiveArg();
    SetClientBit(objective->clientUseMask, PlayerArg(1, "ClearPlayerUsing called on non player entity\n"), false);
}

void Scr_Objective_ClearAllUsing()
{
    ObjectiveArg()->clientUseMask[0] = 0;
}

void Scr_Objective_SetProgress()
{
    objective_t *objective = ObjectiveArg();
    const float scaled = Scr_GetFloat(INST, 1) * 255.0f;
    // Clamped before the cast because the field is one byte wide; 0.5 gives 127.5, stored as 127.
    if (scaled <= 0.0f)
        objective->progress = 0;
    else if (scaled >= 255.0f)
        objective->progress = 255;
    else
        objective->progress = static_cast<uint8_t>(scaled);
}

void Scr_Objective_GetGameModeFlags()
{
    Scr_AddInt(INST, ObjectiveArg()->gamemodeFlags);
}

void Scr_Objective_SetSize()
{
    objective_t *objective = ObjectiveArg();
    // With two arguments the second is an entity, whose bounds give the size: mins of -16 and maxs
    // of 16 make 32. Otherwise both sizes are read as numbers.
    if (Scr_GetNumParam(INST) == 2) {
        const game_entity_t *ent = GScr_GetEntity(1);
        objective->size[0] = ent->r.maxs[0] - ent->r.mins[0];
        objective->size[1] = ent->r.maxs[1] - ent->r.mins[1];
        return;
    }
    objective->size[0] = Scr_GetFloat(INST, 1);
    objective->size[1] = Scr_GetFloat(INST, 2);
}

void Scr_Objective_SetGameModeFlags()
{
    objective_t *objective = ObjectiveArg();
    objective->gamemodeFlags = static_cast<uint8_t>(Scr_GetInt(INST, 1));
}

void Scr_Objective_Team()
{
    objective_t *objective = ObjectiveArg();
    objective->teamNum = static_cast<uint8_t>(Scr_GetTeam(INST, 1));
}

void Scr_Objective_VisibleTeams()
{
    objective_t *objective = ObjectiveArg();
    objective->visibleTeams = static_cast<uint16_t>(Scr_GetInt(INST, 1));
}

void GScr_ArtilleryIconLocation()
{
    const unsigned int count = Scr_GetNumParam(INST);
    // The client is read only when exactly five arguments are passed; -1 matches no client in the
    // loop below.
    const int clientNumArg = count == 5 ? Scr_GetInt(INST, 4) : -1;
    const int extra = Scr_GetOptionalInt(INST, 3, 0);
    const bool enabled = Scr_GetInt(INST, 2) != 0;
    int location = 0;
    int team = 0;
    if (enabled) {
        vec3_t origin;
        TruncatedVectorArg(0, origin);
        location = ArtilleryMapLocation(origin);
        team = Scr_GetTeam(INST, 1);
    }
    for (int i = 0; i < Dvar_GetInt(com_maxclients); ++i) {
        game_client_t *client = g_entities[i].client;
        if (!client)
            continue;
        int32_t &field = client->ps.artilleryInboundIconLocation;
        if (!enabled) {
            // Hiding clears just the flag bits and leaves the packed location. The position and
            // team arguments are not read in this case.
            field &= ~ARTILLERY_ICON_BITS;
            continue;
        }
        // Team 0 does not make its members friends: there, only the client named in argument 4
        // sees the icon as friendly.
        const bool friendly = client->sess.cs.team == team && (team != 0 || i == clientNumArg);
        // Replaces the whole field, with the location in the low 16 bits and the flags above.
        // Location 0x3F7F for a friendly client gives 0x13F7F, or 0x53F7F with the extra flag.
        field = location | (friendly ? ARTILLERY_FRIENDLY : ARTILLERY_HOSTILE) | (extra ? ARTILLERY_EXTRA : 0);
    }
}
