/*
 * Exposes members of a sentient to server scripts as entity fields, driven by one table of names,
 * byte offsets and kinds. GScr_AddSentientFields registers each row under its index, and
 * Scr_SetSentientField and Scr_GetSentientField take that index back and switch on the row's kind
 * to convert between script value and member. Teams travel as names, and assigning one goes
 * through the team functions rather than straight into memory.
 */
#include "game/sentient_fields.h"

#include <cstddef>
#include <cstring>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_fields.h"
#include "game/pathnode_script.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The kind decides the type through which the member is accessed: SF_INT means int32_t, SF_BYTE
// uint8_t and SF_SCRIPT_STRING uint16_t. A kind that does not fit the member would touch the wrong
// bytes without any compile error.
enum SentientFieldKind { SF_TEAM, SF_ENTITY, SF_INT, SF_NODE, SF_SCRIPT_STRING, SF_BYTE, SF_FLOAT };

struct sentient_field_t {
    const char *name;
    size_t ofs;
    SentientFieldKind kind;
    // Binds scripts only. Writing "enemy" or "node" directly would bypass the attacker counts and
    // the path claims that game code keeps with them.
    bool readOnly;
};

#define SENTIENT_FIELD(m) offsetof(sentient_t, m)
// A row's position is its field number. Too many rows fail to compile, but too few leave rows with
// a null name that would still be registered, so the count must change along with the table.
const sentient_field_t s_sentientFields[SENTIENT_FIELD_COUNT] = {
    {"aiteam", SENTIENT_FIELD(eTeam), SF_TEAM, false},
    {"script_owner", SENTIENT_FIELD(scriptOwner), SF_ENTITY, true},
    {"threatbias", SENTIENT_FIELD(iThreatBias), SF_INT, false},
    {"threatbiasgroup", SENTIENT_FIELD(iThreatBiasGroupIndex), SF_INT, true},
    {"attacker", SENTIENT_FIELD(lastAttacker), SF_ENTITY, true},
    {"node", SENTIENT_FIELD(pClaimedNode), SF_NODE, true},
    {"prevnode", SENTIENT_FIELD(pPrevClaimedNode), SF_NODE, true},
    {"enemy", SENTIENT_FIELD(targetEnt), SF_ENTITY, true},
    {"scriptenemy", SENTIENT_FIELD(scriptTargetEnt), SF_ENTITY, true},
    {"scriptenemytag", SENTIENT_FIELD(scriptTargetTag), SF_SCRIPT_STRING, true},
    {"syncedmeleetarget", SENTIENT_FIELD(syncedMeleeTarget), SF_ENTITY, false},
    {"ignoreme", SENTIENT_FIELD(bIgnoreMe), SF_BYTE, false},
    {"ignoreall", SENTIENT_FIELD(bIgnoreAll), SF_BYTE, false},
    {"ignoreforfriendlyfire", SENTIENT_FIELD(bIgnoreForFriendlyFire), SF_BYTE, false},
    {"maxvisibledist", SENTIENT_FIELD(maxVisibleDist), SF_FLOAT, false},
    {"surprisedbymedistsq", SENTIENT_FIELD(surprisedByMeDistSq), SF_FLOAT, false},
    {"attackeraccuracy", SENTIENT_FIELD(attackerAccuracy), SF_FLOAT, false},
    {"ignorerandombulletdamage", SENTIENT_FIELD(bIgnoreRandomBulletDamage), SF_BYTE, false},
    {"turretinvulnerability", SENTIENT_FIELD(turretInvulnerability), SF_BYTE, false},
    {"inmeleecharge", SENTIENT_FIELD(inMeleeCharge), SF_BYTE, false},
};
#undef SENTIENT_FIELD

// In the numbering of the game's teams, as the scripts' other team names (sessionteam,
// getaiarray, triggers) and the players' sentients have it: 1 allies, 2 axis.
const char *const s_teamNames[TEAM_NUM_TEAMS] = {
    "free", "allies", "axis", "team3", "team4", "team5", "team6", "team7", "team8", "spectator",
};

template <class T> T *Member(sentient_t *sentient, const sentient_field_t &field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(sentient) + field.ofs);
}

// Team names as scripts write them; none and free both name team 0.
int TeamForName(const char *name)
{
    // The comparison ignores case, so "AXIS" gives 2. "none" needs its own test because the table
    // calls team 0 "free".
    if (!I_stricmp(name, "none"))
        return 0;
    for (int team = 0; team < TEAM_NUM_TEAMS; ++team) {
        if (!I_stricmp(name, s_teamNames[team]))
            return team;
    }
    Scr_Errorf(kInst,
               "'%s' is an illegal team string. Must be allies, axis, team3, team4, team5, team6, team7, team8, "
               "none, or spectator.",
               name);
    return 0;
}

} // namespace

const char *Sentient_NameForTeam(int team)
{
    ASSERT(team >= 0 && team < TEAM_NUM_TEAMS);
    // Team 0 comes back as "free", even if a script set it as "none".
    return s_teamNames[team];
}

void GScr_AddSentientFields()
{
    // The identifying bits are combined with the row number, so they must not overlap any row
    // index.
    for (unsigned int row = 0; row < SENTIENT_FIELD_COUNT; ++row)
        Scr_AddClassField(kInst, CLASS_NUM_ENTITY, s_sentientFields[row].name, row | SENTIENT_FIELD_ID_BITS);
}

void Scr_SetSentientField(sentient_t *sentient, int row)
{
    ASSERT(row >= 0 && row < static_cast<int>(SENTIENT_FIELD_COUNT));
    const sentient_field_t &field = s_sentientFields[row];
    // Rejected before the script's value is read, so the member stays as it was.
    if (field.readOnly) {
        Scr_Errorf(kInst, "sentient property '%s' is read-only", field.name);
        return;
    }
    switch (field.kind) {
    case SF_TEAM: {
        const int team = TeamForName(Scr_GetString(kInst, 0));
        // A vehicle keeps its own team and its entity's in step with its sentient's.
        if (sentient->ent && sentient->ent->vehicle)
            VEH_SetTeam(sentient->ent, team);
        else
            Sentient_SetTeam(sentient, team);
        break;
    }
    case SF_ENTITY:
        // Goes through the handle's setEnt instead of copying raw memory. The only writable row of
        // this kind is "syncedmeleetarget".
        Member<EntHandle>(sentient, field)->setEnt(GScr_GetEntity(0));
        break;
    case SF_INT:
        *Member<int32_t>(sentient, field) = Scr_GetInt(kInst, 0);
        break;
    // Only the low eight bits are kept: 257 is stored as 1, and 256 as 0, which reads as off.
    case SF_BYTE:
        *Member<uint8_t>(sentient, field) = static_cast<uint8_t>(Scr_GetInt(kInst, 0));
        break;
    case SF_FLOAT:
        *Member<float>(sentient, field) = Scr_GetFloat(kInst, 0);
        break;
    // Each row of these two kinds is read-only, so the check above returns first; a new writable
    // row would need a writer here.
    case SF_NODE:
    case SF_SCRIPT_STRING:
        ASSERT_MSG(false, "sentient field %s has no writer", field.name);
        break;
    }
}

// Ignores readOnly, as every row can be read. Each case pushes one value, with undefined standing
// for an empty reference.
void Scr_GetSentientField(sentient_t *sentient, int row)
{
    ASSERT(row >= 0 && row < static_cast<int>(SENTIENT_FIELD_COUNT));
    const sentient_field_t &field = s_sentientFields[row];
    switch (field.kind) {
    case SF_TEAM:
        Scr_AddString(kInst, Sentient_NameForTeam(sentient->eTeam));
        break;
    case SF_ENTITY: {
        const EntHandle *handle = Member<EntHandle>(sentient, field);
        if (handle->isDefined())
            GScr_AddEntity(handle->ent());
        else
            Scr_AddUndefined(kInst);
        break;
    }
    case SF_INT:
        Scr_AddInt(kInst, *Member<int32_t>(sentient, field));
        break;
    // Read back as an integer from 0 to 255, not as a boolean.
    case SF_BYTE:
        Scr_AddInt(kInst, *Member<uint8_t>(sentient, field));
        break;
    case SF_FLOAT:
        Scr_AddFloat(kInst, *Member<float>(sentient, field));
        break;
    case SF_SCRIPT_STRING:
        // String 0 means that no tag is set, so scripts get undefined rather than an empty string.
        if (const uint16_t s = *Member<uint16_t>(sentient, field))
            Scr_AddConstString(kInst, s);
        else
            Scr_AddUndefined(kInst);
        break;
    case SF_NODE:
        // No claimed or previous node is a normal state and also reads as undefined.
        if (const path_node_t *node = *Member<path_node_t *>(sentient, field))
            Scr_AddPathnode(node);
        else
            Scr_AddUndefined(kInst);
        break;
    }
}
