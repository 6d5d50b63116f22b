/*
 * Turns client script calls about the map, the extra cameras, scramblers, objectives and flag
 * markers into writes on one local client's state. Arguments are read from the script VM by
 * position; the client comes from argument 0 or, in the methods on self's own client, from the
 * entity reference. Objective calls pass through ObjectiveCall, which gives null once an error has
 * been raised, so a caller just returns. Results land in CScrMPState, CgameGlobals or the compass,
 * which other code reads later; nothing is drawn here.
 */
#include "cgame/cscr_mp_radar.h"

#include "cgame/cg_main.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_mp_common.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "gfx_d3d/r_material.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kMaterialImageTrack = 7;


// The objective of the index argument; null after the index error.
CScrObjective *ObjectiveArg(CScrMPState *state, unsigned int index)
{
    // CSCR_OBJECTIVES is 32, so 0 to 31 are accepted, while -1 and 32 raise the error and never
    // reach the array.
    const int objective = Scr_GetInt(kInst, index);
    if (objective < 0 || objective >= CSCR_OBJECTIVES) {
        Scr_ParamErrorf(kInst, index, "index %i is an illegal objective index. Valid indexes are 0 to %i\n",
                        objective, CSCR_OBJECTIVES - 1);
        return nullptr;
    }
    return &state->objectives[objective];
}

// The state name argument; -1 after the state error.
int ObjectiveStateArg(unsigned int index)
{
    const char *name = Scr_GetString(kInst, index);
    if (!I_strcmp(name, "empty"))
        return CSCR_OBJST_EMPTY;
    if (!I_strcmp(name, "active"))
        return CSCR_OBJST_ACTIVE;
    if (!I_strcmp(name, "invisible"))
        return CSCR_OBJST_INVISIBLE;
    Scr_ParamErrorf(kInst, index,
                    "Illegal objective state \"%s\". Valid states are \"empty\", \"invisible\", \"current\", "
                    "\"active\"\n",
                    name);
    // The real states are 0 to 2, so -1 cannot be mistaken for one and callers test for a negative
    // value.
    return -1;
}

bool ExactParams(unsigned int count)
{
    const unsigned int numParams = Scr_GetNumParam(kInst);
    if (numParams == count)
        return true;
    Scr_Errorf(kInst, "Expected %i parameters, received %i\n", static_cast<int>(count), static_cast<int>(numParams));
    return false;
}

// The record and objective of (lc, index) after the exact-count check (0: none).
CScrObjective *ObjectiveCall(unsigned int exactCount)
{
    // A count of 0 skips the check, for the builtins whose trailing arguments may be left out. A
    // wrong count is reported before an argument is read.
    if (exactCount && !ExactParams(exactCount))
        return nullptr;
    CScrMPState *state = CScr_MPStateArg(0);
    return state ? ObjectiveArg(state, 1) : nullptr;
}

// Sets or clears one flag on both halves, so the compass icon and the in-world icon stay in step.
// Other bits survive: clearing 0x02 from 0x06 leaves 0x04. The casts bring the int that the bit
// operators produce back to the byte.
void SetIconBit(CScrObjective *objective, uint8_t bit, bool on)
{
    for (CScrObjectiveIcon &icon : objective->icons)
        icon.flags = on ? static_cast<uint8_t>(icon.flags | bit) : static_cast<uint8_t>(icon.flags & ~bit);
}

// The entity number of an entity argument; -1 after the error on it.
int EntityNumArg(unsigned int index)
{
    int entnum = -1;
    if (!CScr_GetEntityArg(index, "not an entity", &entnum))
        return -1;
    return entnum;
}

void SetFlagAway(CScrMPState *state, int team, bool away)
{
    // Teams 1 and 2 use slots 0 and 1. Another team number is ignored, which keeps the index
    // inside the two-element array.
    if (team == 1 || team == 2)
        state->flagAway[team - 1] = away ? 1 : 0;
}

// The scrambler and camera methods act on self's local client.
CScrMPState *SelfState(scr_entref_t entref)
{
    // Null when the client number is out of range or has no client game, so callers test the
    // result before they write.
    return CScr_MPState(entref.client);
}

// A scrambler amount argument within 0..1; false after the error.
bool AmountArg(float *amount)
{
    *amount = Scr_GetFloat(kInst, 0);
    // Both ends are allowed. A NaN fails both comparisons and so ends in the error too.
    if (*amount >= 0.0f && *amount <= 1.0f)
        return true;
    Scr_Error(kInst, "float value must be between 0 and 1", false);
    return false;
}

} // namespace

void CScr_GetGridFromPos()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    vec3_t position;
    Scr_GetVector(kInst, 1, position);
    // Zeroed before the call, so the string handed to the script is terminated and is empty if
    // nothing gets written. There is room for three characters.
    char text[4] = {};
    CG_CompassGetGridFromPos(localClientNum, position, text);
    Scr_AddString(kInst, text);
}

void CScr_SetLocalRadarEnabled()
{
    int localClientNum = 0;
    if (!CScr_MPStateArg(0, &localClientNum))
        return;
    const bool on = Scr_GetInt(kInst, 1) != 0;
    CompassRadarState *radar = CG_CompassGetRadarState(localClientNum);
    // The compass takes the switch and the centre in one call, so the current centre is passed
    // back unchanged. CScr_SetLocalRadarPosition does the reverse and keeps the switch.
    CG_CompassSetLocalRadarPosition(localClientNum, on, radar->localRadarCentre[0], radar->localRadarCentre[1]);
}

void CScr_SetLocalRadarPosition()
{
    int localClientNum = 0;
    if (!CScr_MPStateArg(0, &localClientNum))
        return;
    vec3_t position;
    Scr_GetVector(kInst, 1, position);
    const CompassRadarState *radar = CG_CompassGetRadarState(localClientNum);
    // The map is flat: the height, position[2], is dropped.
    CG_CompassSetLocalRadarPosition(localClientNum, radar->localRadarOn != 0, position[0], position[1]);
}

void CScr_SetExtraCamEntity()
{
    CScrMPState *state = CScr_MPStateArg(0);
    if (!state)
        return;
    // A value that is not an entity, such as undefined, detaches the camera. An entity argument
    // that fails to resolve raises its error and leaves the earlier camera entity in place.
    if (Scr_GetType(kInst, 1) == VAR_POINTER && Scr_GetPointerType(kInst, 1) == VAR_ENTITY) {
        const int entnum = EntityNumArg(1);
        if (entnum >= 0)
            state->extraCamEntity = entnum;
        return;
    }
    state->extraCamEntity = ENTITYNUM_NONE;
}

// The client game's extra camera flag: with the camera spike up it feeds the weapon's extra
// camera, without it the still extra camera of the HUD. Split screen has no extra camera: with
// one local client the flag always applies.
void CScr_SetExtraCamActive()
{
    int localClientNum = 0;
    if (!CScr_MPStateArg(0, &localClientNum))
        return;
    CG_GetLocalClientGlobals(localClientNum)->extraCamWeaponActive = Scr_GetInt(kInst, 1) != 0 ? 1 : 0;
}

void CScr_GetExtraCamStatic()
{
    // No value is pushed when the client argument failed; the error has already been raised by
    // then.
    if (const CScrMPState *state = CScr_MPStateArg(0))
        Scr_AddInt(kInst, state->extraCamStatic ? 1 : 0);
}

void CScr_SetExtraCamStatic()
{
    CScrMPState *state = CScr_MPStateArg(0);
    if (state)
        state->extraCamStatic = Scr_GetInt(kInst, 1) != 0 ? 1 : 0;
}

// The extra camera's place is the client game's, which the dolly camera also sets.
void CScr_SetExtraCamOrigin()
{
    int localClientNum = 0;
    // The vector is read straight into the live field, so there is no local copy to keep in step.
    if (CScr_MPStateArg(0, &localClientNum))
        Scr_GetVector(kInst, 1, CG_GetLocalClientGlobals(localClientNum)->extraCamOrigin);
}

void CScr_SetExtraCamAngles()
{
    int localClientNum = 0;
    if (CScr_MPStateArg(0, &localClientNum))
        Scr_GetVector(kInst, 1, CG_GetLocalClientGlobals(localClientNum)->extraCamAngles);
}

void CScr_SetMapLatLong()
{
    float values[4];
    for (unsigned int i = 0; i < 4; ++i)
        values[i] = Scr_GetFloat(kInst, i);
    // Reference x and y, then the longitude and latitude there: the tactical insertion read-out's.
    CG_SetMapLatLong(0, values[0], values[1], values[2], values[3]);
}

void CScr_InitClientObjectives()
{
    // Resets the state and nothing else: icons, origins, teams and entity numbers stay in the
    // slots. CScr_ObjectiveDelete is the call that clears a whole record.
    if (CScrMPState *state = CScr_MPStateArg(0)) {
        for (CScrObjective &objective : state->objectives)
            objective.state = CSCR_OBJST_EMPTY;
    }
}

void CScr_ObjectiveAdd()
{
    // Passes 0 because the origin, team and second entity are optional; the argument count is
    // looked at below instead.
    CScrObjective *objective = ObjectiveCall(0);
    if (!objective)
        return;
    const int state = ObjectiveStateArg(2);
    if (state < 0)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    // The origin is converted into a local first, so that an error in a later argument leaves the
    // objective as it was.
    int origin[3] = {};
    if (numParams >= 4) {
        vec3_t position;
        Scr_GetVector(kInst, 3, position);
        for (int i = 0; i < 3; ++i)
            origin[i] = Scr_FloatToInt(kInst, 3, position[i]);
    }
    const int team = numParams >= 5 ? Scr_GetTeam(kInst, 4) : 0;
    // Leaving the argument out gives ENTITYNUM_NONE rather than -1, so the test below stops the
    // call only for a bad entity. That default is not stored.
    const int second = numParams >= 6 ? EntityNumArg(5) : ENTITYNUM_NONE;
    if (second < 0)
        return;
    // Every argument is read: nothing changes after an error.
    objective->entNum = ENTITYNUM_NONE;
    objective->state = state;
    // An omitted origin or second entity keeps what the slot held before, whereas an omitted team
    // is stored as 0.
    if (numParams >= 4) {
        for (int i = 0; i < 3; ++i)
            objective->origin[i] = origin[i];
    }
    objective->team = static_cast<uint8_t>(team);
    if (numParams >= 6)
        objective->secondEntNum = second;
}

void CScr_ObjectiveSetIconSize()
{
    CScrObjective *objective = ObjectiveCall(3);
    if (!objective)
        return;
    const float size = Scr_GetFloat(kInst, 2);
    for (CScrObjectiveIcon &icon : objective->icons)
        icon.size = size;
}

void CScr_ObjectiveSetStencil()
{
    // The lowest bit of the number decides: 1 and 3 switch the flag on, 0 and 2 switch it off.
    if (CScrObjective *objective = ObjectiveCall(3))
        SetIconBit(objective, CSCR_OBJICON_STENCIL, (Scr_GetInt(kInst, 2) & 1) != 0);
}

void CScr_ObjectiveOnEntity()
{
    CScrObjective *objective = ObjectiveCall(6);
    if (!objective)
        return;
    // The entity and the three switches are read before the first write, so a bad entity leaves
    // both the attachment and the flags untouched.
    const int entnum = EntityNumArg(2);
    if (entnum < 0)
        return;
    const bool a = Scr_GetInt(kInst, 3) != 0;
    const bool b = Scr_GetInt(kInst, 4) != 0;
    const bool c = Scr_GetInt(kInst, 5) != 0;
    objective->entNum = entnum;
    SetIconBit(objective, CSCR_OBJICON_ON_ENTITY, a);
    SetIconBit(objective, CSCR_OBJICON_ENTITY_B, b);
    SetIconBit(objective, CSCR_OBJICON_ENTITY_C, c);
}

void CScr_ObjectiveDelete()
{
    CScrObjective *objective = ObjectiveCall(0);
    if (!objective)
        return;
    *objective = CScrObjective{};
    // The blank record is all zeros, which gives the empty state and null materials. Zero is a
    // usable entity number, though, so both entity fields need the explicit "none".
    objective->entNum = ENTITYNUM_NONE;
    objective->secondEntNum = ENTITYNUM_NONE;
}

void CScr_ObjectiveFlipIcon()
{
    if (CScrObjective *objective = ObjectiveCall(3))
        SetIconBit(objective, CSCR_OBJICON_FLIPPED, Scr_GetInt(kInst, 2) != 0);
}

void CScr_ObjectiveState()
{
    CScrObjective *objective = ObjectiveCall(0);
    if (!objective)
        return;
    const int state = ObjectiveStateArg(2);
    if (state < 0)
        return;
    objective->state = state;
    // Hiding or emptying an objective also detaches it from its entity. Making it active again
    // does not restore the link; CScr_ObjectiveOnEntity has to be called again.
    if (state == CSCR_OBJST_EMPTY || state == CSCR_OBJST_INVISIBLE)
        objective->entNum = ENTITYNUM_NONE;
}

void CScr_ObjectiveSetIcon()
{
    CScrObjective *objective = ObjectiveCall(0);
    if (!objective)
        return;
    const char *name = Scr_GetString(kInst, 2);
    // An empty name removes the icon without registering a material. The result goes to the record
    // and to both halves, so the three pointers agree.
    Material *material = name[0] ? Material_Register(name, kMaterialImageTrack, false, -1) : nullptr;
    objective->icon = material;
    for (CScrObjectiveIcon &icon : objective->icons)
        icon.material = material;
}

void CScr_SetFlagAsAway()
{
    CScrMPState *state = CScr_MPStateArg(0);
    if (!state)
        return;
    const int team = Scr_GetInt(kInst, 1);
    SetFlagAway(state, team, Scr_GetInt(kInst, 2) != 0);
}

void CScr_SetFlagAsAwayMethod(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    // The team is taken from nextState below, so an entity whose next state is not marked valid is
    // refused first.
    if (!(cent->flags & CENT_FLAG_NEXT_VALID)) {
        Scr_Error(kInst, "SetFlagAsAway must be called on a valid entity", false);
        return;
    }
    CScrMPState *state = CScr_MPStateArg(0);
    if (!state)
        return;
    // The team sits in the low four bits, with other data above it: 0x12 gives team 2 and so
    // flagAway[1].
    SetFlagAway(state, cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF, Scr_GetInt(kInst, 1) != 0);
}

// The scripted extra cameras of self's local client: the client game's camera update reads
// the request and the slots' entities each frame.
void CScr_SetMultiExtraCamActive(scr_entref_t entref)
{
    const bool on = Scr_GetInt(kInst, 0) != 0;
    // SelfState serves as the range and presence check on the client number; its record is not
    // used, as the request lives in CgameGlobals.
    if (CgameGlobals *cgameGlob = SelfState(entref) ? CG_GetLocalClientGlobals(entref.client) : nullptr)
        cgameGlob->scriptExtraCam.requested = on ? 1 : 0;
}

// Pushes no result: it binds self to a scripted extra camera slot. The slot is checked before it
// indexes entityNums, and a reference of another class than an entity is ignored without an error.
void CScr_IsExtraCam(scr_entref_t entref)
{
    const int slot = Scr_GetInt(kInst, 0);
    if (slot < 0 || slot >= MAX_NUM_SCRIPT_EXTRA_CAMS) {
        Scr_Errorf(kInst, "IsExtraCam: camIndex out of range: %d", slot);
        return;
    }
    CgameGlobals *cgameGlob = SelfState(entref) ? CG_GetLocalClientGlobals(entref.client) : nullptr;
    if (cgameGlob && entref.classnum == CLASS_NUM_ENTITY)
        cgameGlob->scriptExtraCam.entityNums[slot] = entref.entnum;
}

void CScr_SetSonarAttachmentEnabled(scr_entref_t entref)
{
    // Self must resolve to an entity, although the setting belongs to the whole local client.
    if (!CScr_GetSelf(entref))
        return;
    const bool on = Scr_GetInt(kInst, 0) != 0;
    if (CScrMPState *state = SelfState(entref))
        state->sonarAttachmentEnabled = on ? 1 : 0;
}

void CScr_SetEnemyGlobalScrambler(scr_entref_t entref)
{
    const int value = Scr_GetInt(kInst, 0);
    if (CScrMPState *state = SelfState(entref))
        state->enemyGlobalScrambler = value;
}

void CScr_SetFriendlyScramblerAmount(scr_entref_t entref)
{
    float amount;
    // The range check comes first, so a rejected amount leaves the previous one in force.
    if (!AmountArg(&amount))
        return;
    if (CScrMPState *state = SelfState(entref))
        state->friendlyScramblerAmount = amount;
}

void CScr_GetFriendlyScramblerAmount(scr_entref_t entref)
{
    if (const CScrMPState *state = SelfState(entref))
        Scr_AddFloat(kInst, state->friendlyScramblerAmount);
}
