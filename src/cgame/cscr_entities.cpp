/*
 * Implements the client script functions and methods that query local players and entities, trace
 * through the map, and create, move, link, sound and delete client-only entities. Argument helpers
 * check one argument, raise the script error themselves and return null, false, 0 or -1, upon
 * which the caller returns without a result. Client-only entities live in slots, and slot n has
 * entity number CG_MAX_SNAPSHOT_ENTITIES + n. A bit array per local client records the slots in
 * use; a second one records those the delete method has marked, which CScr_RunClientFrame frees
 * once its other updates are done.
 */
#include "cgame/cscr_entities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "xanim/xmodel.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_fields.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_mixers.h"
#include "cgame/cscr_playback.h"
#include "cgame/cscr_entities.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "client/client.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/com_gameutils.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entities.h"
#include "cgame_mp/cg_names_mp.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// What script traces stop at: solid world, player clip and the like, as script bullet traces.
constexpr int kScriptTraceContents = 0x2806831;
constexpr float kLeanRoll = 16.0f;
constexpr float kLeanDistance = 20.0f;
constexpr uint32_t kCentFlagFake = 1u << 2;
// Cleared by NotifyShutdown once the notifies of an entity's end have gone out.
constexpr uint32_t kCentFlagSpawnNotified = 0x800;

// Entities that `delete` asked to go at the end of the frame, one bit per client-only entity.
uint32_t s_pendingDelete[MAX_LOCAL_CLIENTS][CG_FAKE_INUSE_WORDS];
// The client-only entities the level took at its start, per local client.
int s_levelFakeEnts[MAX_LOCAL_CLIENTS];

// The highest bit stands for the first slot of a word. Slot 33 lies in word 33 / 32 = 1 and has
// the bit 0x80000000 >> 1 = 0x40000000. Every reader of the bit arrays must count in this order.
uint32_t FakeBit(int fakeIndex)
{
    return 0x80000000u >> (fakeIndex % 32);
}

// Holds for snapshot and client-only entities alike, because CScr_TakeFreeFakeEnt sets the same
// flag on a slot it hands out.
bool IsInUse(const centity_t *cent)
{
    return (cent->flags & CENT_FLAG_NEXT_VALID) != 0;
}

// The predicted player state of an in-game local client argument; null after the raised error.
const player_state_t *PredictedStateArg(unsigned int index)
{
    const int localClientNum = CScr_GetLocalClientInGameArg(index);
    if (localClientNum < 0)
        return nullptr;
    return CG_GetPredictedPlayerState(localClientNum);
}

// Reads argument 0 as the local client and pushes the outcome of the test on its predicted state.
// After a refused argument nothing is pushed. The parameter is a plain function pointer, so the
// lambdas passed in must not capture anything.
void AddPredictedBool(bool (*test)(const player_state_t &))
{
    if (const player_state_t *ps = PredictedStateArg(0))
        Scr_AddBool(kInst, test(*ps));
}

// A client-only entity index argument; -1 after the raised error.
int FakeIndexArg(unsigned int index)
{
    const int fakeIndex = Scr_GetInt(kInst, index);
    if (fakeIndex < 0 || fakeIndex >= CG_MAX_FAKE_ENTITIES) {
        Scr_ParamErrorf(kInst, index, "client-only entity index %d is not in 0..%d", fakeIndex,
                        CG_MAX_FAKE_ENTITIES - 1);
        return -1;
    }
    return fakeIndex;
}

// The client-only entity in use that the arguments (local client, index) name; null after the error.
centity_t *FakeEntArgs(int *localClientNum, int *fakeIndex)
{
    *localClientNum = CScr_GetLocalClientNumArg(0);
    if (*localClientNum < 0)
        return nullptr;
    *fakeIndex = FakeIndexArg(1);
    if (*fakeIndex < 0)
        return nullptr;
    if (!CG_FakeEntInUse(*localClientNum, *fakeIndex)) {
        Scr_ParamError(kInst, 1, "Fake ent is not in use!");
        return nullptr;
    }
    return CG_GetFakeEntity(*localClientNum, *fakeIndex);
}

const char *EffectName(int localClientNum, int effectId)
{
    const char *name = CScr_GetEffectConfigString(localClientNum, effectId);
    return name && name[0] ? name : "not successfully loaded";
}

// Whether the fields of type 5 match the value: the string hash for snapshot entities, the
// script string handle for client-only ones; zero never matches.
bool StringFieldMatches(const centity_t *cent, const cent_field_t *field, unsigned int hash, unsigned int handle)
{
    uint16_t stored = 0;
    // The field is copied out by its byte offset as 16 bits, which is why KeyArgs cuts the hash to
    // 16 bits as well.
    std::memcpy(&stored, reinterpret_cast<const uint8_t *>(cent) + field->ofs, sizeof(stored));
    if (!stored)
        return false;
    // The same text is therefore looked for in two forms, chosen by entity number: below
    // CG_MAX_SNAPSHOT_ENTITIES by hash, from there on by handle.
    const unsigned int want = cent->nextState.number >= CG_MAX_SNAPSHOT_ENTITIES ? handle : hash;
    return stored == want;
}

// The (value, key) arguments from index 1 as a field and the texts' hash and handle; null when
// the key names no string field (error raised when raiseOnType).
const cent_field_t *KeyArgs(unsigned int *hash, unsigned int *handle, bool raiseOnType, bool *refused)
{
    *refused = false;
    const char *value = Scr_GetString(kInst, 1);
    const char *key = Scr_GetString(kInst, 2);
    const cent_field_t *field = CScr_FindEntityField(key);
    if (!field) {
        *refused = true;
        return nullptr;
    }
    if (field->type != F_STRING) {
        if (raiseOnType)
            Scr_ParamError(kInst, 2, "key is not internally a string");
        *refused = true;
        return nullptr;
    }
    // The length counts the terminating zero: a text of four letters is hashed over five bytes.
    // Another length would give another hash, and snapshot entities would no longer match.
    const int len = static_cast<int>(std::strlen(value)) + 1;
    *hash = SL_GetHash(value, len) & 0xFFFF;
    *handle = SL_FindString(value);
    return field;
}

} // namespace

// Opens a named profiler event that the destructor closes, so a function with several early
// returns still leaves begin and end paired. Events nest, and the objects must be destroyed in
// reverse order, as locals are.
CScrProfileEvent::CScrProfileEvent(const char *name)
{
    PIXBeginNamedEvent(0xFFFFFFFF, name);
}

CScrProfileEvent::~CScrProfileEvent()
{
    PIXEndNamedEvent();
}

void CScr_EffectArgError(unsigned int index, int localClientNum, int effectId, const char *message)
{
    Scr_ParamErrorf(kInst, index, "%s (effect = %s)\n", message, EffectName(localClientNum, effectId));
}

bool CScr_EffectDirectionArg(unsigned int index, int localClientNum, int effectId, const char *zeroError, vec3_t out)
{
    Scr_GetVector(kInst, index, out);
    // Vec3Normalize works in place and returns the former length, so out holds a unit vector on
    // success. A length of 0 has no direction and is refused with the caller's own message.
    if (Vec3Normalize(out) == 0.0f) {
        CScr_EffectArgError(index, localClientNum, effectId, zeroError);
        return false;
    }
    return true;
}

int CScr_EffectIdArg(unsigned int index)
{
    const int effectId = Scr_GetInt(kInst, index);
    // Id 0 is refused along with the negative ones, which leaves 0 free as the return value for
    // failure.
    if (effectId <= 0 || effectId >= CG_EFFECTS) {
        Scr_ParamErrorf(kInst, index, "CScr_PlayFX: invalid effect id %d", effectId);
        return 0;
    }
    return effectId;
}

bool CScr_CheckLivingType(const centity_t *cent)
{
    if (CScr_IsLivingType(cent->nextState.eType))
        return true;
    Scr_Error(kInst, "IsAlive called on the wrong kind of entity", false);
    return false;
}

void CScr_AddEntity(const centity_t *cent, int localClientNum)
{
    Scr_AddEntityNum(kInst, cent->nextState.number, CLASS_NUM_ENTITY, localClientNum);
}

centity_t *CScr_GetEntityArg(unsigned int index, const char *error, int *entnum)
{
    // The pointer type is asked for only when the argument is a pointer at all; a number or a
    // string fails on the first test.
    if (Scr_GetType(kInst, index) != VAR_POINTER || Scr_GetPointerType(kInst, index) != VAR_ENTITY) {
        Scr_ParamError(kInst, index, error);
        return nullptr;
    }
    const scr_entref_t ref = Scr_GetEntityRef(kInst, index);
    // A reference carries its own local client, so the client is checked for range and for having
    // game data before CScr_GetSelf is reached. Dynamic entities share the entity pointer type and
    // are kept out by the class number.
    if (ref.classnum != CLASS_NUM_ENTITY || ref.entnum >= CSCR_MAX_ENTITIES || ref.client >= MAX_LOCAL_CLIENTS ||
        !CG_GetLocalClientGlobals(ref.client)) {
        Scr_ParamError(kInst, index, error);
        return nullptr;
    }
    // entnum may be null for callers that need only the entity, and it is left untouched when the
    // argument is refused.
    if (entnum)
        *entnum = ref.entnum;
    return CScr_GetSelf(ref);
}

// Counts the set bits word by word, so the total cannot drift from the bit array as a separate
// counter could.
int CScr_FakeEntsInUseCount(int localClientNum)
{
    int count = 0;
    for (uint32_t word : cg_fakeEntInUse[localClientNum])
        count += __builtin_popcount(word);
    return count;
}

void CScr_SetLevelFakeEntCounts(int localClientNum, int fromMap, int fromScript)
{
    // Both parts are level entities to the peak statistics: whatever is in use beyond this sum
    // counts as dynamic.
    s_levelFakeEnts[localClientNum] = fromMap + fromScript;
}

void CScr_MarkFakeEntInUse(int localClientNum, int fakeIndex)
{
    uint32_t &word = cg_fakeEntInUse[localClientNum][fakeIndex / 32];
    // The count is the number of bits set, so marking twice counts once.
    if (!(word & FakeBit(fakeIndex))) {
        // Registered on the first marking only; later calls reuse the two handles, which all local
        // clients share.
        static const int s_fakeEntsPeak = Blackbox_RegisterHighWater("Fake Ents");
        static const int s_dynamicPeak = Blackbox_RegisterHighWater("Fake Ents Dynamic");
        // The bit is not set yet, hence the added 1. With 10 slots in use and 8 taken by the
        // level, count becomes 11 and dynamic 3. The clamp keeps dynamic at 0 while fewer slots
        // are in use than the level took.
        const int count = CScr_FakeEntsInUseCount(localClientNum) + 1;
        const int dynamic = std::clamp(count - s_levelFakeEnts[localClientNum], 0, count);
        Blackbox_UpdateHighWater(s_fakeEntsPeak, static_cast<uint32_t>(count));
        Blackbox_UpdateHighWater(s_dynamicPeak, static_cast<uint32_t>(dynamic));
    }
    word |= FakeBit(fakeIndex);
    // A pending deletion belongs to the former holder of the slot. Left standing, it would free
    // the new entity at the end of the frame.
    s_pendingDelete[localClientNum][fakeIndex / 32] &= ~FakeBit(fakeIndex);
}

// Takes the lowest free slot, resets its entity and returns the slot index, or -1 when all are
// taken. It raises no error, so each caller decides what running out means.
int CScr_TakeFreeFakeEnt(int localClientNum)
{
    for (int fakeIndex = 0; fakeIndex < CG_MAX_FAKE_ENTITIES; ++fakeIndex) {
        if (CG_FakeEntInUse(localClientNum, fakeIndex))
            continue;
        CScr_MarkFakeEntInUse(localClientNum, fakeIndex);
        centity_t *cent = CG_GetFakeEntity(localClientNum, fakeIndex);
        *cent = centity_t{};
        // The reset above wiped the flags, the client number and the entity number, so these have
        // to be set after it. The in-use bit lies outside the entity and survives.
        cent->flags |= kCentFlagFake | CENT_FLAG_NEXT_VALID;
        cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
        cent->nextState.number = CG_MAX_SNAPSHOT_ENTITIES + fakeIndex;
        return fakeIndex;
    }
    return -1;
}

// Differs from CG_AllocFakeEntity in raising a script error when no slot is left, and in returning
// the index rather than the entity.
int CScr_AllocFakeEnt(int localClientNum)
{
    const int fakeIndex = CScr_TakeFreeFakeEnt(localClientNum);
    // Scripts can ask for any number; running out ends the calling thread only.
    if (fakeIndex < 0)
        Scr_Error(kInst, "Run out of fake local centities", false);
    return fakeIndex;
}

void CScr_FreePendingFakeEnts(int localClientNum)
{
    for (int word = 0; word < CG_FAKE_INUSE_WORDS; ++word) {
        const uint32_t pending = s_pendingDelete[localClientNum][word];
        // The word is emptied before its entities are freed, so a request is handled once and a
        // mark set during the freeing waits for the next pass.
        s_pendingDelete[localClientNum][word] = 0;
        for (int bit = 0; bit < 32; ++bit) {
            const int fakeIndex = word * 32 + bit;
            // A slot can have been freed directly since it was marked, for instance by
            // forcedelete, so the in-use bit is tested again.
            if ((pending & FakeBit(fakeIndex)) && CG_FakeEntInUse(localClientNum, fakeIndex))
                CG_FreeFakeEntity(localClientNum, fakeIndex);
        }
    }
}

void CScr_FreeEntityScriptObject(int localClientNum, int entnum)
{
    // The client instance keys its entity objects by local client and number.
    if (Scr_IsSystemRunning(kInst))
        Scr_FreeEntityNum(kInst, localClientNum * CSCR_MAX_ENTITIES + entnum, CLASS_NUM_ENTITY);
}

void CScr_RunClientFrame(int localClientNum)
{
    if (!CG_GetLocalClientGlobals(localClientNum))
        return;
    {
        const PixNamedEventScope event("mixer lights");
        CScr_UpdateLightMixers(localClientNum);
    }
    {
        const PixNamedEventScope event("sound randoms");
        CScr_UpdateSoundRandoms(localClientNum);
    }
    // Deletions come last, so entities deleted by scripts earlier in the frame are still in their
    // slots during the two updates above.
    CScr_FreePendingFakeEnts(localClientNum);
}

// Notifies the scripts waiting on the entity. The caller pushes the notify's arguments first and
// passes their number as paramcount; the two must agree.
void CScr_NotifyEntity(int localClientNum, const centity_t *cent, unsigned int stringValue, unsigned int paramcount)
{
    const dvar_t *debug = CG_FindDvar("bg_debugNotifies");
    // A value of 1 logs the notifies of all entities, while a value such as 57 logs those of
    // entity 57 alone.
    if (debug && (debug->current.integer == 1 || debug->current.integer == cent->nextState.number))
        Com_Printf(21, "Client Notify Ent %i: %s\n", cent->nextState.number, SL_ConvertToString(stringValue));
    Scr_NotifyNumClient(localClientNum, cent->nextState.number, CLASS_NUM_ENTITY, stringValue, paramcount);
}

void CScr_DestructibleBrokenNotify(int localClientNum, int entityNum, const char *breakNotify)
{
    // The entity number is checked before CG_GetEntity sees it, and the string is pushed only when
    // the script system is active to take it.
    if (!breakNotify || entityNum < 0 || entityNum >= CG_MAX_ENTITIES || !Scr_IsSystemActive(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_AddString(SCRIPTINSTANCE_CLIENT, breakNotify);
    CScr_NotifyEntity(localClientNum, CG_GetEntity(localClientNum, entityNum), SL_GetString("broken", 0), 1);
}

// --- local player and entity queries ---

void CScr_ClientHasSnapshot()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // Without game data for the client the result is false rather than an error.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    Scr_AddBool(kInst, cgameGlob && cgameGlob->snap);
}

void CScr_GetServerTime()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob) {
        Scr_AddInt(kInst, 0);
        return;
    }
    // The client's clock runs behind the server's by what the snapshot took to arrive.
    Scr_AddInt(kInst, cgameGlob->time - (cgameGlob->snap ? cgameGlob->snap->ping : 0));
}

void CScr_GetMapCenter()
{
    Scr_AddVector(kInst, MSG_GetMapCenter());
}

namespace {

// The value on top goes into the array below it under the key (the array holds its own ref).
void AddKeyed(const char *key)
{
    const unsigned int name = SL_GetString(key, 0);
    Scr_AddArrayStringIndexed(kInst, name);
    SL_RemoveRefToString(name);
}

} // namespace

bool CScr_AddTraceResult(const char *builtin, const vec3_t start, const vec3_t end, const TraceResults &trace,
                         bool withEntity)
{
    vec3_t position, normal;
    const bool hit = trace.fraction < 1.0f;
    if (hit) {
        // Moves from start toward end by the fraction: from (0 0 0) to (100 0 0) with fraction
        // 0.25 the position is (25 0 0).
        for (int i = 0; i < 3; ++i)
            position[i] = start[i] + (end[i] - start[i]) * trace.fraction;
        Vec3Copy(trace.normal, normal);
    } else {
        Vec3Copy(end, position);
        // A trace that hits nothing has no surface, so normal carries the unit direction of the
        // trace instead: (1 0 0) for the same two points.
        Vec3Sub(end, start, normal);
        Vec3Normalize(normal);
    }
    // Checked before the array is made, so a failure leaves no half-filled array behind. Callers
    // learn of it through the false result.
    if (!std::isfinite(trace.fraction) || !Scr_IsFiniteVector(position) || !Scr_IsFiniteVector(normal)) {
        Scr_Errorf(kInst, "%s: the trace gave no number", builtin);
        return false;
    }
    // The array must be on top of the stack first; each value is then pushed and moved into it by
    // AddKeyed before the next one follows.
    Scr_MakeArray(kInst);
    Scr_AddFloat(kInst, trace.fraction);
    AddKeyed("fraction");
    Scr_AddVector(kInst, position);
    AddKeyed("position");
    if (withEntity) {
        // The world and none are no entity.
        if (trace.hitType == TRACE_HITTYPE_ENTITY && trace.hitId < ENTITYNUM_WORLD)
            CScr_AddEntity(CG_GetEntity(0, trace.hitId), 0);
        else
            Scr_AddUndefined(kInst);
        AddKeyed("entity");
    }
    Scr_AddVector(kInst, normal);
    AddKeyed("normal");
    // The surface type sits in bits 20 to 25 of the flags: 0x00500000 shifted right by 20 gives 5.
    // The mask 0x3F drops the bits above them.
    Scr_AddString(kInst, hit ? Com_SurfaceTypeToName((trace.sflags >> 20) & 0x3F) : "none");
    AddKeyed("surfacetype");
    return true;
}

void CScr_TracePoint()
{
    const CScrProfileEvent event("CScr_TracePoint");
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    // Zero mins and maxs shrink the box to a point, which makes this a line trace.
    CM_BoxTrace(&trace, start, end, zero, zero, kScriptTraceContents, nullptr);
    CScr_AddTraceResult("tracepoint", start, end, trace, false);
}

void CScr_SetThirdPerson()
{
    // The one argument is both the flag and the local client: only "off" for local client 0
    // passes the local-client check.
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    CG_SetThirdPerson(localClientNum, false);
}

void CScr_GetLocalClientPos()
{
    if (const player_state_t *ps = PredictedStateArg(0))
        Scr_AddVector(kInst, ps->origin);
}

void CScr_GetLocalClientEyePos()
{
    const player_state_t *ps = PredictedStateArg(0);
    if (!ps)
        return;
    vec3_t eye;
    Vec3Copy(ps->origin, eye);
    // Height goes on before the lean: an origin at z 100 with a current view height of 60 puts the
    // eye at 160, and the lean offset is then applied from there.
    eye[2] += ps->viewHeightCurrent;
    Com_OffsetPositionByLean(eye, ps->viewangles[1], ps->leanf, kLeanRoll, kLeanDistance);
    Scr_AddVector(kInst, eye);
}

void CScr_GetLocalClientAngles()
{
    if (const player_state_t *ps = PredictedStateArg(0))
        Scr_AddVector(kInst, ps->viewangles);
}

void CScr_AimingAtFriendly()
{
    // The crosshair scan marks a friendly under the crosshair in the weapon flags.
    AddPredictedBool([](const player_state_t &ps) { return (ps.weapFlags & CG_WEAPFLAG_CROSSHAIR_FRIEND) != 0; });
}

void CScr_IsThrowingGrenade()
{
    // This range of weapon states and those of the melee and weapon switch tests, 19 to 21 and 1
    // to 5, do not overlap. At most one of the three functions is true for one state, so a change
    // to the numbering has to move all of them.
    AddPredictedBool([](const player_state_t &ps) { return ps.weaponstate >= 22 && ps.weaponstate <= 29; });
}

void CScr_IsMeleeing()
{
    AddPredictedBool([](const player_state_t &ps) { return ps.weaponstate >= 19 && ps.weaponstate <= 21; });
}

void CScr_IsSwitchingWeapons()
{
    AddPredictedBool([](const player_state_t &ps) { return ps.weaponstate >= 1 && ps.weaponstate <= 5; });
}

void CScr_IsOnTurret()
{
    AddPredictedBool([](const player_state_t &ps) { return (ps.eFlags & EF_TURRET) != 0; });
}

// Asks for the local client only, not that it is in game: before the first snapshot there is no
// clip to count.
void CScr_GetWeaponAmmoClip()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    const int index = BG_FindWeaponIndexForName(Scr_GetString(kInst, 1));
    // A missing player state, an unknown weapon and weapon index 0 all give 0 rather than an
    // error.
    Scr_AddInt(kInst, ps && index > 0 ? BG_GetAmmoInClip(ps, BG_MakeWeapon(index)) : 0);
}

// Asks for the local client only, not that it is in game.
void CScr_IsInVehicle()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const centity_t *cent = CScr_GetEntityArg(1, "IsInVehicle param isn't an entity.");
    if (!cent)
        return;
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    // The flag alone says that the player is in some vehicle; the locked entity number ties him to
    // the one asked about.
    const bool linked = ps && (ps->eFlags & EF_VEHICLE) && ps->viewlocked_entNum == cent->nextState.number;
    Scr_AddBool(kInst, !CScr_IsDemoFreeCameraActive() && linked);
}

void CScr_IsAlive()
{
    const centity_t *cent = CScr_GetEntityArg(0, "IsAlive param isn't an entity.");
    if (!cent)
        return;
    // A wrong kind of entity has raised its error by now and pushes nothing, so false is left to
    // mean dead.
    if (CScr_CheckLivingType(cent))
        Scr_AddBool(kInst, (cent->nextState.lerp.eFlags & EF_DEAD) == 0);
}

void CScr_IsAliveMethod(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (CScr_CheckLivingType(cent))
        Scr_AddBool(kInst, true);
}

// Lists the kinds of entity that may be asked whether they are alive. A vehicle corpse is among
// them, so the question is valid for a wreck too.
bool CScr_IsLivingType(int eType)
{
    switch (eType) {
    case ET_PLAYER:
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
    case ET_ACTOR:
        return true;
    default:
        return false;
    }
}

void CScr_Spawn()
{
    const CScrProfileEvent event("spawn");
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    // The class name is optional, and an empty one matches neither name below, which leaves the
    // entity type at the zero the slot was reset to.
    const char *className = Scr_GetNumParam(kInst) > 2 ? Scr_GetString(kInst, 2) : "";
    centity_t *cent = CG_AllocFakeEntity(localClientNum);
    // With all slots taken the function returns quietly without a result, unlike
    // CScr_SpawnFakeEnt, which raises an error.
    if (!cent)
        return;
    CG_SetEntityOrigin(cent, origin);
    if (!I_stricmp(className, "script_model") || !I_stricmp(className, "script_origin"))
        CG_SetupScriptModelEntity(localClientNum, cent);
    CScr_AddEntity(cent, localClientNum);
}

void CScr_DeleteFakeEnt()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int fakeIndex = FakeIndexArg(1);
    if (fakeIndex < 0)
        return;
    // A slot that is already free is passed over, so deleting the same index twice does no harm.
    // The slot is freed at once here and without the notifies that the methods send.
    if (CG_FakeEntInUse(localClientNum, fakeIndex))
        CG_FreeFakeEntity(localClientNum, fakeIndex);
}

void CScr_GetEntByNum()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int entnum = Scr_GetInt(kInst, 1);
    if (entnum < 0 || entnum >= CSCR_MAX_ENTITIES) {
        Scr_ParamErrorf(kInst, 1, "entity number %d is not in 0..%d", entnum, CSCR_MAX_ENTITIES - 1);
        return;
    }
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    // A number in range whose entity is not in use is no error; the script just gets no value.
    if (IsInUse(cent))
        CScr_AddEntity(cent, localClientNum);
}

void CScr_GetEnt()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    unsigned int hash = 0, handle = 0;
    bool refused = false;
    const cent_field_t *field = KeyArgs(&hash, &handle, true, &refused);
    if (!field)
        return;
    const centity_t *found = nullptr;
    for (int entnum = 0; entnum < CSCR_MAX_ENTITIES; ++entnum) {
        const centity_t *cent = CG_GetEntity(localClientNum, entnum);
        if (!IsInUse(cent) || !StringFieldMatches(cent, field, hash, handle))
            continue;
        // The search runs on after the first match to prove that it is the only one. A second
        // match raises the error before anything is pushed.
        if (found) {
            Scr_Error(kInst, "getent used with more than one entity", false);
            return;
        }
        found = cent;
    }
    if (found)
        CScr_AddEntity(found, localClientNum);
}

void CScr_GetEntArray()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const cent_field_t *field = nullptr;
    unsigned int hash = 0, handle = 0;
    // One argument, the local client, asks for all entities. A filter takes a value and a key, so
    // two arguments are an error that names the absent one as number 3, counted from one.
    if (numParams > 1) {
        if (numParams < 3) {
            Scr_Errorf(kInst, "parameter %d does not exist", 3);
            return;
        }
        bool refused = false;
        field = KeyArgs(&hash, &handle, false, &refused);
        // A refused key returns before the array is made: the script gets no result, whereas a
        // valid key without matches gives an empty array.
        if (refused)
            return;
    }
    Scr_MakeArray(kInst);
    for (int entnum = 0; entnum < CSCR_MAX_ENTITIES; ++entnum) {
        const centity_t *cent = CG_GetEntity(localClientNum, entnum);
        if (!IsInUse(cent) || (field && !StringFieldMatches(cent, field, hash, handle)))
            continue;
        CScr_AddEntity(cent, localClientNum);
        Scr_AddArray(kInst);
    }
}

void CScr_GetLocalPlayers()
{
    Scr_MakeArray(kInst);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Looks at local client 0 alone, so the array holds one entity at most and is empty until
    // there is a snapshot.
    if (cgameGlob && CL_LocalClient_IsActive(0) && cgameGlob->snap && IsInUse(&cgameGlob->predictedPlayerEntity)) {
        CScr_AddEntity(&cgameGlob->predictedPlayerEntity, 0);
        Scr_AddArray(kInst);
    }
}

void CScr_GetLocalPlayer()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (cgameGlob && CL_LocalClient_IsActive(localClientNum))
        CScr_AddEntity(&cgameGlob->predictedPlayerEntity, localClientNum);
}

void CScr_GetNonPredictedLocalPlayer()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int clientNum = CG_GetClientNum(localClientNum);
    if (clientNum < 0 || clientNum >= CG_MAX_SNAPSHOT_ENTITIES || !CG_GetLocalClientGlobals(localClientNum))
        return;
    // A player's client number is also his entity number. This reads the entity the snapshots
    // update, where CScr_GetLocalPlayer gives the predicted one.
    const centity_t *cent = CG_GetEntity(localClientNum, clientNum);
    if (IsInUse(cent))
        CScr_AddEntity(cent, localClientNum);
}

// --- client-only entities ---

void CScr_SpawnFakeEnt()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const int fakeIndex = CScr_AllocFakeEnt(localClientNum);
    if (fakeIndex >= 0)
        Scr_AddInt(kInst, fakeIndex);
}

void CScr_SetFakeEntOrg()
{
    int localClientNum = 0, fakeIndex = 0;
    centity_t *cent = FakeEntArgs(&localClientNum, &fakeIndex);
    if (!cent)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
    CG_SetEntityOrigin(cent, origin);
}

// Turns a client-only entity into a repeating effect. Arguments 5 to 9 are optional, and the
// entity is not touched until all of them have been accepted, so a refused call leaves it as it
// was.
void CScr_PlayLoopedFx()
{
    int localClientNum = 0, fakeIndex = 0;
    centity_t *cent = FakeEntArgs(&localClientNum, &fakeIndex);
    if (!cent)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const int effectId = CScr_EffectIdArg(2);
    if (!effectId)
        return;
    float cullDist = 0.0f, fraction = 1.0f;
    int count = 64;
    bool hasForward = false, hasUp = false;
    vec3_t forward = {}, up = {};
    if (numParams >= 10 && Scr_GetType(kInst, 9) != VAR_UNDEFINED)
        count = Scr_GetInt(kInst, 9);
    if (numParams >= 9 && Scr_GetType(kInst, 8) != VAR_UNDEFINED) {
        fraction = Scr_GetFloat(kInst, 8);
        // Brought into the range 0 to 1 without an error: 1.5 becomes 1 and -0.2 becomes 0.
        fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    }
    if (numParams >= 8) {
        if (!CScr_EffectDirectionArg(7, localClientNum, effectId, "playLoopedFx called with (0 0 0) up direction", up))
            return;
        hasUp = true;
    }
    if (numParams >= 7) {
        if (!CScr_EffectDirectionArg(6, localClientNum, effectId, "playLoopedFx called with (0 0 0) forward direction", forward))
            return;
        hasForward = true;
    }
    if (numParams >= 6)
        cullDist = Scr_GetFloat(kInst, 5);
    vec3_t position;
    Scr_GetVector(kInst, 4, position);
    const int period = Scr_SecondsToMsec(kInst, 3, Scr_GetFloat(kInst, 3), true);
    // The period is in whole milliseconds, so a repeat of 0.5 seconds is stored as 500. Anything
    // that comes out below 1 is refused.
    if (period < 1) {
        CScr_EffectArgError(3, localClientNum, effectId, "playLoopedFx called with repeat < 0.001 seconds");
        return;
    }
    vec3_t angles = {};
    // Without a forward argument the angles stay zero. An up direction cannot come alone, since it
    // is the later of the two arguments.
    if (hasForward && !CScr_AnglesFromForwardUp(forward, hasUp ? up : nullptr, angles))
        return;
    cent->nextState.un1 = static_cast<uint8_t>(effectId);
    cent->nextState.eType = ET_LOOP_FX;
    CG_SetEntityOrigin(cent, position);
    CG_SetEntityAngles(cent, angles);
    CScrLoopFx &loop = CScr_LoopFx(cent);
    loop.cullDist = cullDist;
    loop.period = period;
    loop.fraction = fraction;
    loop.count = count;
}

// Builds angles from a forward direction and an optional up. forward must have unit length,
// because its dot product with up is used directly as the length to remove. Returns false after a
// script error when the two are parallel, with angles unwritten.
bool CScr_AnglesFromForwardUp(const vec3_t forward, const vec3_t up, vec3_t angles)
{
    if (!up) {
        Vec3ToAngles(forward, angles);
        return true;
    }
    // Up made orthogonal to forward; equal or opposite vectors leave nothing.
    vec3_t axis[3];
    Vec3Copy(forward, axis[0]);
    const float along = Vec3Dot(up, forward);
    // Takes out of up its part along forward. With forward (1 0 0) and up (0.6 0 0.8), along is
    // 0.6 and (0 0 0.8) remains, which normalizes to (0 0 1).
    Vec3Mad(up, -along, forward, axis[2]);
    if (Vec3Normalize(axis[2]) < 0.001f) {
        Scr_Error(kInst, "forward and up vectors are the same direction or exact opposite directions", false);
        return false;
    }
    // Up cross forward, in this order, gives the left axis: (0 0 1) and (1 0 0) yield (0 1 0). The
    // other order would mirror the axes.
    Vec3Cross(axis[2], axis[0], axis[1]);
    AxisToAngles(axis, angles);
    return true;
}

// The loop settings are laid over the type-specific bytes of the entity state and not stored
// apart. They hold only while the entity is a looping effect, since other uses of those bytes
// overwrite them.
CScrLoopFx &CScr_LoopFx(centity_t *cent)
{
    static_assert(sizeof(CScrLoopFx) <= sizeof(cent->nextState.lerp.u.anonymous.data));
    return *reinterpret_cast<CScrLoopFx *>(cent->nextState.lerp.u.anonymous.data);
}

void CScr_FakeEntPlayLoopSound()
{
    int localClientNum = 0, fakeIndex = 0;
    centity_t *cent = FakeEntArgs(&localClientNum, &fakeIndex);
    if (!cent)
        return;
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 2));
    int fade = 0;
    // The fade is checked before the entity changes, so a refused value leaves the present loop
    // sound in place.
    if (Scr_GetNumParam(kInst) > 3 && !CScr_FadeArg(3, "playloopsound", &fade))
        return;
    cent->loopSound = alias;
    cent->loopSoundFade = fade;
    cent->nextState.number = CG_MAX_SNAPSHOT_ENTITIES + fakeIndex;
    Scr_AddInt(kInst, CScr_StartSoundAlias(localClientNum, cent->nextState.number, cent->pose.origin, fade, 1.0f,
                                           alias));
}

void CScr_FakeEntStopLoopSound()
{
    int localClientNum = 0, fakeIndex = 0;
    centity_t *cent = FakeEntArgs(&localClientNum, &fakeIndex);
    if (!cent)
        return;
    int fade = 0;
    if (Scr_GetNumParam(kInst) > 2 && !CScr_FadeArg(2, "stoploopsound", &fade))
        return;
    // The negated fade marks a fade out. This must run before loopSound is cleared below, as the
    // call still needs the alias; without a fade, clearing the two fields is all that is done.
    if (fade)
        CScr_PlaySoundAlias(localClientNum, cent->nextState.number, cent->pose.origin, -fade, cent->loopSound);
    cent->loopSound = 0;
    cent->loopSoundFade = 0;
}

// Returns the index of a model argument, 0 for an empty name and -1 after an error. notPrecached
// is a format text with one place for the name. terminal selects the form of the error raised when
// the model is not found.
int CScr_ModelIndexArg(unsigned int index, int localClientNum, const char *notPrecached, bool terminal)
{
    const char *name = Scr_GetString(kInst, index);
    if (!name[0])
        return 0;
    if (name[0] == '*') {
        // A brush model by number: only numbers the model table holds.
        char *end = nullptr;
        const long number = std::strtol(name + 1, &end, 10);
        // The text after the star has to be a number through to its end: *12 gives 12, while a
        // lone star and *3x are refused. A number too large for strtol comes back as its limit and
        // fails the upper bound.
        if (end == name + 1 || *end || number < 0 || number >= CG_GAME_MODELS) {
            Scr_ParamErrorf(kInst, index, "model '%s' is not a brush model number", name);
            return -1;
        }
        return static_cast<int>(number);
    }
    const int model = CG_FindModelIndex(name, localClientNum);
    if (model < 0 || model >= CG_GAME_MODELS) {
        if (terminal)
            Scr_Error(kInst, Scr_FormatErrorText(notPrecached, name).text, true);
        else
            Scr_ParamErrorf(kInst, index, notPrecached, name);
        return -1;
    }
    return model;
}

bool CScr_FadeArg(unsigned int index, const char *builtin, int *fadeMs)
{
    const float seconds = Scr_GetFloat(kInst, index);
    // Written as a negated range test so that a value that is not a number fails too; comparing
    // for below 0 or above 32 would let it through.
    if (!(seconds >= 0.0f && seconds <= 32.0f)) {
        Scr_ParamErrorf(kInst, index, "%s: invalid fade value %f. it must be between 0 and 32 seconds.", builtin,
                        seconds);
        return false;
    }
    *fadeMs = static_cast<int>(std::lround(seconds * 1000.0f));
    return true;
}

void CScr_SpawnPlane()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    const char *model = Scr_GetString(kInst, 2);
    const char *teamWord = Scr_GetString(kInst, 3);
    const int number = Scr_GetInt(kInst, 4);
    const char *icon = Scr_GetString(kInst, 5);
    const int modelIndex = CScr_ModelIndexArg(2, localClientNum, "model '%s' was not precached", false);
    // The model is settled before a slot is taken, so a refused name leaves no unused entity
    // behind.
    if (modelIndex < 0)
        return;
    centity_t *cent = CG_AllocFakeEntity(localClientNum);
    if (!cent)
        return;
    CG_SetEntityOrigin(cent, origin);
    CG_LinkEntity(localClientNum, cent->nextState.number);
    if (model[0] && model[0] != '*')
        cent->flags |= kCentFlagFake;
    cent->nextState.index = static_cast<uint16_t>(modelIndex);
    const int team = !I_stricmp(teamWord, "free") ? 0 : (!I_stricmp(teamWord, "axis") ? 2 : 1);
    // The team takes the low four bits and the number the twelve above them: axis with number 3
    // gives 2 | 48 = 50. Numbers above 4095 lose their upper bits in the 16-bit field.
    cent->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>((team & 0xF) | (number << 4));
    CG_SetCompassIcon(cent, icon);
    CScr_AddEntity(cent, localClientNum);
}

// --- methods of client-only entities ---

namespace {

// Resolves self for methods that only client-only entities allow. The number test keeps snapshot
// entities out, and the in-use test catches a reference to a slot that has been freed.
centity_t *FakeSelf(scr_entref_t entref, const char *error)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    if (entref.entnum < CG_MAX_SNAPSHOT_ENTITIES || !IsInUse(cent)) {
        Scr_ObjectError(kInst, error);
        return nullptr;
    }
    return cent;
}

// Sends death and then entityshutdown to the entity's scripts. It must run while the entity still
// has its script object and number, so both delete methods call it first. Each string reference
// taken here is released after its notify.
void NotifyShutdown(int localClientNum, centity_t *cent)
{
    const unsigned int death = SL_GetString("death", 0);
    Scr_NotifyNumClient(localClientNum, cent->nextState.number, CLASS_NUM_ENTITY, death, 0);
    SL_RemoveRefToString(death);
    const unsigned int shutdown = SL_GetString("entityshutdown", 0);
    CScr_NotifyEntity(localClientNum, cent, shutdown, 0);
    SL_RemoveRefToString(shutdown);
    cent->flags &= ~kCentFlagSpawnNotified;
}

} // namespace

void CScr_DeleteMethod(scr_entref_t entref)
{
    centity_t *cent = FakeSelf(entref, "delete: only client-only entities in use can be deleted");
    if (!cent)
        return;
    NotifyShutdown(entref.client, cent);
    // Only marks the slot; the entity data stays until CScr_FreePendingFakeEnts runs at the end of
    // the client frame.
    CScr_RemoveFakeEntity(entref.client, entref.entnum);
}

void CScr_RemoveFakeEntity(int localClientNum, int entnum)
{
    const int fakeIndex = entnum - CG_MAX_SNAPSHOT_ENTITIES;
    if (fakeIndex < 0 || fakeIndex >= CG_MAX_FAKE_ENTITIES)
        return;
    // The script object goes at once, while the slot waits. Until it is freed, the in-use bit
    // keeps CScr_TakeFreeFakeEnt from handing the slot out again.
    CScr_FreeEntityScriptObject(localClientNum, entnum);
    s_pendingDelete[localClientNum][fakeIndex / 32] |= FakeBit(fakeIndex);
}

// Sends the same notifies as delete but frees the slot immediately, so nothing may use the entity
// after this call.
void CScr_ForceDeleteMethod(scr_entref_t entref)
{
    centity_t *cent = FakeSelf(entref, "forcedelete: only client-only entities in use can be deleted");
    if (!cent)
        return;
    NotifyShutdown(entref.client, cent);
    CG_FreeFakeEntity(entref.client, entref.entnum - CG_MAX_SNAPSHOT_ENTITIES);
}

void CScr_LinkToMethod(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    int parentEnt = 0;
    const centity_t *parent = CScr_GetEntityArg(0, "LinkTo: the parent must be a client entity", &parentEnt);
    if (!parent)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    unsigned int tag = 0;
    if (numParams >= 2) {
        tag = Scr_GetConstString(kInst, 1);
        if (!I_stricmp(SL_ConvertToString(tag), "tag_origin")) {
            Com_Printf(21, "LinkTo: Should not be called using 'tag_origin'.  Set the origin to the parent entities "
                           "origin and don't use any tag at all.\n");
            // Tag 0 stands for no tag, so the call goes on and links to the parent itself after
            // the message.
            tag = 0;
        }
    }
    vec3_t unused;
    if (numParams >= 3)
        Scr_GetVector(kInst, 2, unused);
    if (numParams >= 4)
        Scr_GetVector(kInst, 3, unused);
    if (entref.entnum < CG_MAX_SNAPSHOT_ENTITIES) {
        Scr_Error(kInst, "LinkTo: Only works on fake entities\n", false);
        return;
    }
    CG_LinkEntityToParent(entref.client, entref.entnum, parentEnt, tag);
}

void CScr_UnlinkMethod(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (entref.entnum < CG_MAX_SNAPSHOT_ENTITIES) {
        Scr_Error(kInst, "Unlink: Only works on fake entities\n", false);
        return;
    }
    // Unlinking is a link to no parent: ENTITYNUM_NONE with tag 0 takes the place of the former
    // one.
    CG_LinkEntityToParent(entref.client, entref.entnum, ENTITYNUM_NONE, 0);
}

void CScr_GetWeaponModel()
{
    const char *name = Scr_GetString(kInst, 0);
    int modelIndex = Scr_GetOptionalInt(kInst, 1, 0);
    // A third argument beyond the row's bounds picks the view models.
    const bool viewModels = Scr_GetOptionalInt(kInst, 2, 0) != 0;
    // Found among the weapons the client game has, never loaded for a script.
    const WeaponDef *def = BG_GetKnownWeaponDef(BG_MakeWeapon(BG_FindWeaponIndexForName(name)));
    if (!def) {
        // An empty name and none are ordinary ways to ask for no weapon and print no message. The
        // script gets an empty string in all these cases, never an error.
        if (name[0] && I_stricmp(name, "none"))
            Com_Printf(21, "unknown weapon '%s' in getWeaponModel\n", name);
        Scr_AddString(kInst, "");
        return;
    }
    XModel *const *models = viewModels ? def->gunModel : def->worldModel;
    // An index outside the row, or one whose entry is empty, falls back to the first model. A
    // script asking for index 300 gets model 0.
    if (modelIndex < 0 || modelIndex > 255 || modelIndex >= WEAPON_DEF_MODELS || !models || !models[modelIndex])
        modelIndex = 0;
    const XModel *model = models ? models[modelIndex] : nullptr;
    Scr_AddString(kInst, model && model->name ? model->name : "");
}

// The entity comes back reset, marked in use and numbered, with its origin still to be set. Null
// means that no slot was free; no script error is raised for it.
centity_t *CG_AllocFakeEntity(int localClientNum)
{
    const int fakeIndex = CScr_TakeFreeFakeEnt(localClientNum);
    return fakeIndex < 0 ? nullptr : CG_GetFakeEntity(localClientNum, fakeIndex);
}

void CG_SetupScriptModelEntity(int, centity_t *cent)
{
    cent->nextState.eType = ET_SCRIPTMOVER;
}
