/*
 * Chooses, for each entity touching an ambient trigger, the room and package of highest priority,
 * and sets the room's sound contexts on that entity. CG_SetAmbientPackage stores the definitions
 * and CG_SetAmbientRoomContextEngine adds contexts to those already stored. CG_NoteAmbientTouch
 * queues touches, and CG_SoundUpdateAmbient empties the queue: it gathers candidates per slot,
 * lets forced ids override them and applies rooms that changed. All state belongs to local client
 * 0, and slots refer to definitions by index, so a stored definition must keep its place.
 */
#include "cgame/cg_ambient.h"

#include <cstring>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_triggers.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "sound/snd_queue.h"
#include "sound/snd_util.h"
#include "sound/snd_tables.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

namespace {

constexpr int kLocalClient = 0;
constexpr int kRecordTriggers = 4;
constexpr int kRecordPriorities = 36;
constexpr int kRecordHash = 116;
constexpr int kRecordName = 120;
constexpr int kNoRoom = -1;
// Differs from kNoRoom and from every definition index, so the next room chosen for the slot
// always counts as new.
constexpr int kRoomReset = -2;

cg_ambient_t *Ambient()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    return cgameGlob ? &cgameGlob->ambient : nullptr;
}

// True only if the client's globals exist, which is why callers that pass this test use the
// ambient state without a null check.
bool PrimaryClientActive()
{
    return CG_GetLocalClientGlobals(kLocalClient) && CL_GetLocalClientConnectionState(kLocalClient) == CA_ACTIVE;
}

void EmptySlot(cg_ambient_slot_t *slot)
{
    *slot = cg_ambient_slot_t{};
    // Zero is a valid definition index, so clearing the slot to zeros is not enough to mean
    // "none".
    slot->room = kNoRoom;
    slot->appliedRoom = kRoomReset;
    slot->package = kNoRoom;
    slot->trigger = -1;
    slot->toucher = -1;
}

// The entity whose ears the view uses: the one the player is view-locked to, else the player.
int EffectiveListener(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (ps.viewlocked_entNum != ENTITYNUM_NONE)
        return ps.viewlocked_entNum;
    return cgameGlob->predictedPlayerEntity.nextState.number;
}

bool IsAmbientTrigger(int trigger)
{
    if (trigger < 0 || trigger >= CG_MAX_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(kLocalClient, trigger);
    return cent->nextState.targetname && !std::strcmp(SL_ConvertToString(cent->nextState.targetname), "ambient_package");
}

// Returns the slot the toucher already holds, else claims a free one, else null when all are
// taken. A freshly claimed slot has no toucher yet; the caller must fill it in.
cg_ambient_slot_t *SlotOf(cg_ambient_t *ambient, int toucher)
{
    for (cg_ambient_slot_t &slot : ambient->slots) {
        if (slot.inUse && slot.toucher == toucher)
            return &slot;
    }
    for (cg_ambient_slot_t &slot : ambient->slots) {
        if (!slot.inUse) {
            EmptySlot(&slot);
            slot.inUse = 1;
            return &slot;
        }
    }
    return nullptr;
}

// A priority of 255 (the script's 99) is stored as -1: below every other.
void ChooseCandidates(const cg_ambient_t *ambient, cg_ambient_slot_t *slot)
{
    for (int d = 0; d < ambient->defCount; ++d) {
        const cg_ambient_def_t &def = ambient->defs[d];
        for (int t = 0; t < CG_AMBIENT_TRIGGERS; ++t) {
            if (def.triggers[t] != slot->trigger)
                continue;
            // Runs once per touch, so candidates build up over all triggers the entity touched.
            // The comparison is strict and the first of equals stays: priorities 3, 5, 5 in that
            // order leave the second. Package and room are judged separately, and one definition
            // may win both.
            if (def.isPackage && (slot->package < 0 || def.priorities[t] > ambient->defs[slot->package].priorities[slot->packageTriggerIndex])) {
                slot->package = d;
                slot->packageTriggerIndex = t;
            }
            if (def.isRoom && (slot->room < 0 || def.priorities[t] > ambient->defs[slot->room].priorities[slot->roomTriggerIndex])) {
                slot->room = d;
                slot->roomTriggerIndex = t;
            }
        }
    }
}

// Passing -1 as differentFrom excludes nothing, since indices start at 0.
int FindDef(const cg_ambient_t *ambient, uint32_t id, int differentFrom)
{
    for (int d = 0; d < ambient->defCount; ++d) {
        if (ambient->defs[d].id == id && d != differentFrom)
            return d;
    }
    return -1;
}

void ApplyForced(const cg_ambient_t *ambient, cg_ambient_slot_t *slot)
{
    if (ambient->forcedRoomId) {
        const int d = FindDef(ambient, ambient->forcedRoomId, -1);
        if (d >= 0 && d != slot->room) {
            slot->room = d;
            slot->changed = 1;
        }
    }
    if (ambient->forcedPackageId) {
        // The current package is excluded from the search, so one that is already the forced
        // package leaves the slot unchanged.
        const int d = FindDef(ambient, ambient->forcedPackageId, slot->package);
        if (d >= 0) {
            slot->package = d;
            slot->changed = 1;
        }
    }
    // If room 2 was applied and is chosen again, the values are equal and nothing is reapplied;
    // moving to room 3 marks the slot.
    if (slot->room >= 0 && slot->room != slot->appliedRoom)
        slot->changed = 1;
}

void ApplyRoom(int localClientNum, const CgameGlobals *cgameGlob, cg_ambient_t *ambient, cg_ambient_slot_t *slot)
{
    static const uint32_t s_ringOff = SND_HashName("ringoff_plr");
    const int listener = EffectiveListener(cgameGlob);
    if (slot->toucher == cgameGlob->predictedPlayerState.clientNum && slot->toucher != listener) {
        // Applied once the view returns to the player.
        slot->changed = 1;
        // Forgets the applied room, so that the same room is sent to the scripts again when the
        // player becomes the listener once more.
        slot->appliedRoom = kRoomReset;
        return;
    }
    if (slot->toucher == listener)
        slot->isListener = 1;
    const cg_ambient_def_t &room = ambient->defs[slot->room];
    slot->appliedRoomId = room.id;
    // A forced room can come through here on every update, because the slot's candidate is cleared
    // each time. This test keeps the scripts from being told of the same room again.
    if (slot->isListener && slot->room != slot->appliedRoom) {
        const char *package = slot->package >= 0 ? ambient->defs[slot->package].name : "";
        const centity_t *toucher = CG_GetEntity(localClientNum, slot->toucher);
        const centity_t *trigger = slot->trigger >= 0 ? CG_GetEntity(localClientNum, slot->trigger) : nullptr;
        CScr_SoundSetAmbientState(room.name, package, toucher, trigger, 0);
    }
    // Stays 0 when the room has no "ringoff_plr" context.
    slot->ringOffValue = 0;
    const uint32_t handle = CG_MakeSoundEntHandle(localClientNum, slot->toucher);
    for (const cg_ambient_context_t &context : room.contexts) {
        if (!context.contextId)
            continue;
        SND_SetEntContext(handle, context.contextId, context.valueId);
        if (context.contextId == s_ringOff)
            slot->ringOffValue = context.valueId;
    }
    // Saved before the candidates are cleared, because appliedRoom has to remember it for the next
    // comparison.
    const int applied = slot->room;
    slot->room = kNoRoom;
    slot->package = kNoRoom;
    slot->roomTriggerIndex = slot->packageTriggerIndex = 0;
    slot->trigger = -1;
    slot->changed = 0;
    slot->isListener = 0;
    slot->appliedRoom = applied;
}

const char *RoomNameOf(const cg_ambient_t *ambient, int entity)
{
    for (const cg_ambient_slot_t &slot : ambient->slots) {
        if (!slot.inUse || slot.toucher != entity)
            continue;
        // Searches by the stored id, which outlives the candidate indices cleared after each
        // update.
        const int d = FindDef(ambient, slot.appliedRoomId, -1);
        if (d >= 0)
            return ambient->defs[d].name;
    }
    return nullptr;
}

} // namespace

void CG_SetAmbientPackage(int localClientNum, const uint8_t *record, int size)
{
    ASSERT(localClientNum == kLocalClient);
    cg_ambient_t *ambient = Ambient();
    // The fields are read at fixed offsets, so a record shorter than the full size is ignored.
    if (!ambient || size < CG_AMBIENT_RECORD_SIZE)
        return;
    cg_ambient_def_t def{};
    def.isRoom = record[0];
    def.isPackage = record[1];
    def.isDefault = record[2];
    std::memcpy(def.triggers, record + kRecordTriggers, sizeof(def.triggers));
    std::memcpy(def.priorities, record + kRecordPriorities, sizeof(def.priorities));
    std::memcpy(&def.id, record + kRecordHash, sizeof(def.id));
    // One byte longer than the stored field, so a name that fills the field still ends in a zero.
    char name[CG_AMBIENT_RECORD_SIZE - kRecordName + 1] = {};
    std::memcpy(name, record + kRecordName, CG_AMBIENT_RECORD_SIZE - kRecordName);
    I_strlcpy(def.name, name, sizeof(def.name));
    // A known id is overwritten in place, which keeps the indices held by slots valid. A new id
    // takes the next entry, or is dropped when the table is full.
    int d = FindDef(ambient, def.id, -1);
    if (d < 0) {
        if (ambient->defCount >= CG_AMBIENT_DEFS)
            return;
        d = ambient->defCount++;
    }
    // A redefinition keeps the contexts already set for it.
    std::memcpy(def.contexts, ambient->defs[d].contexts, sizeof(def.contexts));
    ambient->defs[d] = def;
    if (def.isDefault)
        ambient->defaultDef = d + 1;
}

void CG_SetAmbientRoomContextEngine(uint32_t id, const char *contextName, const char *valueName, bool applyToDefault)
{
    cg_ambient_t *ambient = Ambient();
    if (!ambient)
        return;
    const uint32_t contextId = SND_HashName(contextName);
    const int index = SND_FindContextTypeIndex(contextId);
    if (index < 0 || index >= CG_AMBIENT_CONTEXTS)
        return;
    for (int d = 0; d < ambient->defCount; ++d) {
        // The place in the array is the context type's index, so setting the same type again
        // replaces its value and does not add a second one.
        if (ambient->defs[d].id == id || (applyToDefault && ambient->defaultDef == d + 1))
            ambient->defs[d].contexts[index] = {contextId, SND_HashName(valueName)};
    }
}

void CG_ForceAmbientRoom(bool enable, bool, uint32_t id)
{
    if (cg_ambient_t *ambient = Ambient())
        ambient->forcedRoomId = enable ? id : 0;
}

void CG_ForceAmbientPackage(bool enable, bool, uint32_t id)
{
    if (cg_ambient_t *ambient = Ambient())
        ambient->forcedPackageId = enable ? id : 0;
}

// Empties the slots and drops queued touches; the definitions and their contexts stay.
void CG_ResetAmbient()
{
    cg_ambient_t *ambient = Ambient();
    if (!ambient)
        return;
    for (cg_ambient_slot_t &slot : ambient->slots)
        EmptySlot(&slot);
    ambient->forcedRoomId = 0;
    ambient->touchCount = 0;
}

void CG_NoteAmbientTouch(int localClientNum, int trigger, int toucher)
{
    ASSERT(localClientNum == kLocalClient);
    cg_ambient_t *ambient = Ambient();
    // Touches beyond the queue's capacity are dropped until the next update empties it.
    if (!ambient || ambient->touchCount >= CG_AMBIENT_TOUCHES || !IsAmbientTrigger(trigger))
        return;
    ambient->touches[ambient->touchCount++] = {static_cast<int16_t>(trigger), static_cast<int16_t>(toucher)};
}

void CG_SoundUpdateAmbient()
{
    const PixNamedEventScope profile("CG_SoundUpdateAmbient");
    if (!PrimaryClientActive())
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    cg_ambient_t *ambient = Ambient();
    // The whole queue is worked through before any room is applied, so an entity inside several
    // triggers gets only the best of them.
    for (int i = 0; i < ambient->touchCount; ++i) {
        const cg_ambient_touch_t &touch = ambient->touches[i];
        cg_ambient_slot_t *slot = SlotOf(ambient, touch.toucher);
        if (!slot)
            continue;
        slot->toucher = touch.toucher;
        slot->trigger = touch.trigger;
        ChooseCandidates(ambient, slot);
    }
    ambient->touchCount = 0;
    for (cg_ambient_slot_t &slot : ambient->slots) {
        if (!slot.inUse)
            continue;
        ApplyForced(ambient, &slot);
        // A slot marked as changed but without a room keeps its mark until an update brings one.
        if (slot.changed && slot.room >= 0)
            ApplyRoom(kLocalClient, cgameGlob, ambient, &slot);
        // Candidates last for one update; only appliedRoom and appliedRoomId carry over.
        slot.room = kNoRoom;
        slot.package = kNoRoom;
    }
}

int CG_GetAmbientSlotCount()
{
    return PrimaryClientActive() ? CG_AMBIENT_SLOTS : 0;
}

const char *CG_GetAmbientRoomName(int entityNumber)
{
    if (!PrimaryClientActive())
        return "";
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    const cg_ambient_t *ambient = &cgameGlob->ambient;
    const int player = cgameGlob->predictedPlayerEntity.nextState.number;
    const int locked = cgameGlob->predictedPlayerState.viewlocked_entNum;
    int effective = entityNumber;
    // Asking for the player or the entity the view is locked to means asking for what is heard.
    // With player 0 locked to entity 70, either number tries the room of 70 first, then the room
    // of the number asked for. The answer is an empty string, not null, when neither has one.
    if (entityNumber == player || (locked != ENTITYNUM_NONE && entityNumber == locked))
        effective = locked != ENTITYNUM_NONE ? locked : player;
    if (const char *name = RoomNameOf(ambient, effective))
        return name;
    if (const char *name = RoomNameOf(ambient, entityNumber))
        return name;
    return "";
}
