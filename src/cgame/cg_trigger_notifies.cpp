/*
 * Holds trigger touches until the next processing pass and then notifies the client scripts.
 * CG_TouchTrigger queues a touch together with the use counts of both entities;
 * CG_ProcessTriggerNotifies starts a new loop number and sends, drops or keeps each entry. The
 * last loop in which a trigger notified is stored by entity number, which is how a second touch in
 * the same pass is recognised and held back.
 */
#include "cgame/cg_trigger_notifies.h"

#include <cstring>

#include "cgame/cg_ambient.h"
#include "cgame/cg_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"

namespace {

constexpr int CG_TRIGGER_DEBUG_LIST = 300;

// The use counts are those at queueing time. If either entity's count differs when the entry is
// processed, the entry is dropped.
struct TriggerNotify {
    uint16_t trigger;
    uint16_t other;
    int32_t triggerUseCount;
    int32_t otherUseCount;
};

TriggerNotify s_triggerNotifies[CG_TRIGGER_NOTIFIES];
int s_triggerNotifyCount;
// Raised before each pass, so the first pass is 1 and a cleared 0 in s_triggerLastLoop means not
// yet notified.
int s_triggerLoop;
int s_triggerLastLoop[CG_MAX_ENTITIES];
int s_describedTriggers[CG_TRIGGER_DEBUG_LIST];
int s_describedTriggerCount;

bool TriggerDebugOn()
{
    return cg_debug_triggers && Dvar_GetBool(cg_debug_triggers);
}

// Debug: one description per trigger, at most 300 of them.
void DescribeTrigger(const centity_t *trigger, const TriggerNotify *entry, const char *reason)
{
    if (s_describedTriggerCount >= CG_TRIGGER_DEBUG_LIST)
        return;
    const int number = trigger->nextState.number;
    for (int i = 0; i < s_describedTriggerCount; ++i) {
        if (s_describedTriggers[i] == number)
            return;
    }
    // Tested before the number is recorded, so triggers met while the setting is off can still be
    // described once it is on.
    if (!TriggerDebugOn())
        return;
    Com_Printf(6, "CTrigger: %d (%g %g %g) %sIdx %d/%d\n", number, trigger->pose.origin[0], trigger->pose.origin[1],
               trigger->pose.origin[2], entry ? "" : "Immediate Notify Maxed!! ", s_triggerLastLoop[number],
               s_triggerLoop);
    // Printed through "%s" so that the text is not read as a format.
    if (reason)
        Com_Printf(6, "%s", reason);
    s_describedTriggers[s_describedTriggerCount++] = number;
}

void NotifyTrigger(const centity_t *trigger, const centity_t *other)
{
    const int localClientNum = trigger->pose.localClientNum;
    // The touching entity is pushed first, as the single argument the notify then announces with
    // its final 1.
    Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, other->nextState.number, 0, localClientNum);
    Scr_NotifyNumClient(localClientNum, trigger->nextState.number, 0, SL_GetString("trigger", 0), 1);
}

bool ValidThisFrame(const centity_t *ent)
{
    return (ent->flags & CENT_FLAG_NEXT_VALID) != 0;
}

// The touching entity of an entry: the predicted player when it is the local player drawn as
// an entity this frame.
centity_t *TouchingEntity(int localClientNum, int number)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (cgameGlob && number == cgameGlob->clientNum && ValidThisFrame(&cgameGlob->predictedPlayerEntity))
        return &cgameGlob->predictedPlayerEntity;
    return CG_GetEntity(localClientNum, number);
}

// Keeps the entry for the next frame (true) or sends or drops it (false); every entry is
// described, with what keeps it from notifying.
bool ProcessTriggerNotify(const TriggerNotify &entry, bool *heldBack)
{
    const int localClientNum = 0;
    centity_t *trigger = CG_GetEntity(localClientNum, entry.trigger);
    centity_t *other = TouchingEntity(localClientNum, entry.other);
    const bool useCountsMatch = trigger->nextState.lerp.useCount == entry.triggerUseCount &&
                                other->nextState.lerp.useCount == entry.otherUseCount;
    const bool alreadyNotified = s_triggerLastLoop[entry.trigger] == s_triggerLoop;
    const char *reason = nullptr;
    if (!useCountsMatch)
        reason = va("CTrigger notify not being sent because useCount. Trig Info %d, Trig %d, Trig Info Other %d, "
                    "Other %d\n",
                    entry.triggerUseCount, trigger->nextState.lerp.useCount, entry.otherUseCount,
                    other->nextState.lerp.useCount);
    else if (alreadyNotified)
        reason = "CTrigger already triggered this frame loop\n";
    DescribeTrigger(trigger, &entry, reason);
    // Stale entries are dropped before the once-per-loop test, so they are not carried over. Both
    // entities must also be valid this frame.
    if (!useCountsMatch || !ValidThisFrame(trigger) || !ValidThisFrame(other))
        return false;
    // If entities 1 and 2 touch trigger 50 and the first is sent in loop 7, the second stays
    // queued and can go out in loop 8 if it still passes the tests above.
    if (alreadyNotified) {
        *heldBack = true;
        return true;
    }
    s_triggerLastLoop[entry.trigger] = s_triggerLoop;
    NotifyTrigger(trigger, other);
    return false;
}

} // namespace

void CG_QueueTriggerNotify(centity_t *trigger, centity_t *other)
{
    ASSERT((trigger->flags & CENT_FLAG_NEXT_VALID));
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_CLIENT))
        return;
    // This path leaves s_triggerLastLoop alone, so a notify sent here does not hold back a queued
    // one.
    if (s_triggerNotifyCount >= CG_TRIGGER_NOTIFIES) {
        DescribeTrigger(trigger, nullptr, nullptr);
        NotifyTrigger(trigger, other);
        return;
    }
    TriggerNotify &entry = s_triggerNotifies[s_triggerNotifyCount++];
    entry.trigger = static_cast<uint16_t>(trigger->nextState.number);
    entry.other = static_cast<uint16_t>(other->nextState.number);
    entry.triggerUseCount = trigger->nextState.lerp.useCount;
    entry.otherUseCount = other->nextState.lerp.useCount;
}

void CG_TouchTrigger(centity_t *trigger, centity_t *other)
{
    // Noted even when the trigger is not valid this frame; only the queueing depends on that, as
    // its assertion demands.
    CG_NoteAmbientTouch(trigger->pose.localClientNum, trigger->nextState.number, other->nextState.number);
    if (!(trigger->flags & CENT_FLAG_NEXT_VALID))
        return;
    CG_QueueTriggerNotify(trigger, other);
}

bool CG_ProcessTriggerNotifies()
{
    ++s_triggerLoop;
    bool heldBack = false;
    for (int i = 0; i < s_triggerNotifyCount;) {
        const TriggerNotify entry = s_triggerNotifies[i];
        // The range test comes first because the numbers index per-entity tables. A finished entry
        // is overwritten by the last one and i stays put, so the moved entry is examined too: with
        // 3 entries, dropping slot 0 brings slot 2 there. The queue's order is not kept.
        if (static_cast<unsigned>(entry.trigger) >= CG_MAX_ENTITIES ||
            static_cast<unsigned>(entry.other) >= CG_MAX_ENTITIES || !ProcessTriggerNotify(entry, &heldBack))
            s_triggerNotifies[i] = s_triggerNotifies[--s_triggerNotifyCount];
        else
            ++i;
    }
    return heldBack;
}

int CG_GetQueuedTriggerNotifyCount()
{
    return s_triggerNotifyCount;
}

void CG_ClearTriggerNotifies()
{
    s_triggerNotifyCount = 0;
    // The loop number and the table are reset together: old marks left behind could equal a new
    // loop number and hold back a first notify.
    s_triggerLoop = 0;
    std::memset(s_triggerLastLoop, 0, sizeof(s_triggerLastLoop));
    s_describedTriggerCount = 0;
}
