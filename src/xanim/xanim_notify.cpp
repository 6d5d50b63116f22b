// Note tracks: the notes a time step passes, reported as script notifies of the object's entity
// (queued in the game's list during a server update) or as client notes, and the note-track
// questions of the script builtins.
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xanim_clientnotify.h"
#include "xanim/xanim_local.h"

// Only the thread running an update fills its list.
static thread_local XAnimServerNotifyList *s_serverList;

// ---- script notifies -----------------------------------------------------------------------------

void XAnimSetServerNotifyList(XAnimServerNotifyList *list)
{
    // Holds the pointer without taking ownership: the list must outlive the update. Null puts the
    // thread back to sending notifies at once.
    s_serverList = list;
}

// Drops the string references of the queued items and detaches the list. Nothing is delivered
// here, so the items must be read before this call.
void XAnimClearServerNotifyList()
{
    XAnimServerNotifyList *list = s_serverList;
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i) {
        Scr_SetString(&list->items[i].notifyName, 0);
        Scr_SetString(&list->items[i].noteName, 0);
    }
    list->count = 0;
    s_serverList = nullptr;
}

// With a list set the note waits in it; without one the script is notified at once, and value is
// not passed on.
void XAnimAddServerNotify(const DObj *obj, unsigned int noteName, unsigned int notifyName, float value)
{
    // entnum is stored one higher than the entity number, so that 0 can mean no entity.
    ASSERT(obj->entnum);
    const int entnum = obj->entnum - 1;
    XAnimServerNotifyList *list = s_serverList;
    if (!list) {
        // The note name is the single argument of the notify, so it has to be pushed first.
        Scr_AddConstString(SCRIPTINSTANCE_SERVER, noteName);
        Scr_NotifyNum(entnum, 0, notifyName, 1);
        return;
    }
    // A full list drops the note and takes no string references for it.
    if (list->count >= list->maxCount)
        return;
    XAnimServerNotify *item = &list->items[list->count++];
    item->entnum = static_cast<uint16_t>(entnum);
    // Scr_SetString replaces the string a field already holds, so leftovers in the slot have to be
    // zeroed first.
    item->notifyName = 0;
    item->noteName = 0;
    Scr_SetString(&item->notifyName, notifyName);
    Scr_SetString(&item->noteName, noteName);
    item->value = value;
}

// ---- support -------------------------------------------------------------------------------------

const XAnimParts *XAnimGetNotifyParts(const XAnimInfo *info, const XAnimTree *tree)
{
    if (XAnimInfoIsLeaf(info))
        return info->u.parts;
    // A node has no notes of its own and borrows those of its notify child; index 0 means it has
    // none.
    if (!info->notifyChild)
        return nullptr;
    const XAnimEntry *entry = XAnimGetEntry(tree->anims, info->notifyChild);
    ASSERT_MSG(!entry->numAnims, "(IsLeafNode( anim ))");
    return entry->u.parts;
}

// Finds the earliest note strictly after time, or notifyCount when there is none. Callers walk on
// from that index, which relies on notes stored in ascending time.
int XAnimGetNextNotifyIndex(const XAnimParts *parts, float time)
{
    ASSERT(time >= 0.0f && time < 1.0f);
    // The strict comparison below would lose a note at exactly 0, so a start at 0 takes the track
    // from its first note.
    if (time == 0.0f)
        return 0;
    int next = parts->notifyCount;
    for (int i = 0; i < parts->notifyCount; ++i) {
        const float noteTime = parts->notify[i].time;
        if (noteTime > time && (next == parts->notifyCount || noteTime < parts->notify[next].time))
            next = i;
    }
    return next;
}

// Gives how far into the step of length dt a note is passed, with 1 for the end of the step or a
// note the step doesn't pass.
float XAnimGetNotifyFracTime(const XAnimState *state, float noteTime, float dt)
{
    ASSERT(dt != 0.0f);
    const float old = state->oldTime;
    const float cur = state->currentAnimTime;
    if (old == 1.0f)
        return 1.0f;
    // The step wrapped past the end. With old 0.9, cur 0.1 and dt 0.2, a note at 0.95 gives 0.25
    // and one at 0.05 gives (1 + 0.05 - 0.9) / 0.2 = 0.75.
    if (old > cur) {
        if (noteTime < cur)
            return (1.0f + noteTime - old) / dt;
        return noteTime >= old ? (noteTime - old) / dt : 1.0f;
    }
    if ((noteTime < cur || cur == 1.0f) && noteTime >= old)
        return (noteTime - old) / dt;
    return 1.0f;
}

// ---- processing ----------------------------------------------------------------------------------

static void XAnimServerNote(const DObj *obj, const XAnimInfo *info, unsigned int noteName)
{
    XAnimAddServerNotify(obj, noteName, info->notifyName, 0.0f);
}

// Takes the stored currentAnimTime as the start of the step, so it has to run before newTime is
// written to the state.
void XAnimProcessServerNotify(const DObj *obj, const XAnimInfo *info, float newTime)
{
    const float cur = info->state.currentAnimTime;
    if (!obj->entnum || !info->notifyName || cur == newTime)
        return;
    ASSERT(info->state.goalWeight != 0.0f);
    ASSERT(newTime <= 1.0f);
    // Has to come before the note search, which accepts only times below 1.
    if (cur == 1.0f) {
        XAnimServerNote(obj, info, XAnimGetEndNoteName());
        return;
    }
    const XAnimParts *parts = XAnimGetNotifyParts(info, obj->tree);
    if (!parts) {
        if (cur > newTime || newTime == 1.0f)
            XAnimServerNote(obj, info, XAnimGetEndNoteName());
        return;
    }
    float start = cur;
    // On a wrap the tail of the track goes out first, then the notes from 0. With notes at 0.1,
    // 0.5 and 0.95, a step from 0.9 to 0.2 sends 0.95, then 0.1.
    if (cur > newTime) {
        for (int i = XAnimGetNextNotifyIndex(parts, cur); i < parts->notifyCount; ++i)
            XAnimServerNote(obj, info, parts->notify[i].name);
        start = 0.0f;
    }
    for (int i = XAnimGetNextNotifyIndex(parts, start); i < parts->notifyCount && parts->notify[i].time <= newTime;
         ++i)
        XAnimServerNote(obj, info, parts->notify[i].name);
}

static void XAnimClientNote(const XAnimInfo *info, unsigned int noteName, float noteTime, float dt)
{
    const float fraction = XAnimGetNotifyFracTime(&info->state, noteTime, dt);
    if (info->notifyName)
        XAnimAddClientNotifyName(noteName, fraction, info->notifyName);
    else
        XAnimAddClientNotifyType(noteName, fraction, info->notifyType);
}

static void XAnimClientNotesFrom(const XAnimInfo *info, const XAnimParts *parts, int first, float dt)
{
    for (int i = first; i < parts->notifyCount; ++i)
        XAnimClientNote(info, parts->notify[i].name, parts->notify[i].time, dt);
}

// Unlike the server side, this runs after the state has advanced: the step is oldTime to
// currentAnimTime.
void XAnimProcessClientNotify(const XAnimInfo *info, float dt, bool includeEqual)
{
    const float old = info->state.oldTime;
    const float cur = info->state.currentAnimTime;
    ASSERT(info->state.goalWeight != 0.0f);
    if (old == 1.0f) {
        XAnimClientNote(info, XAnimGetEndNoteName(), 1.0f, dt);
        return;
    }
    // A node reports only its end, without asking its notify child. Going from 0.9 to 0.1 with dt
    // 0.2 puts the end at fraction 0.5.
    if (!XAnimInfoIsLeaf(info)) {
        if (old > cur || cur == 1.0f)
            XAnimClientNote(info, XAnimGetEndNoteName(), 1.0f, dt);
        return;
    }
    const XAnimParts *parts = info->u.parts;
    const int next = XAnimGetNextNotifyIndex(parts, old);
    const bool wrapped = old > cur;
    if (wrapped || cur == 1.0f) {
        XAnimClientNotesFrom(info, parts, next, dt);
        // Reaching 1 without a wrap has already sent the rest of the track; a wrap still owes the
        // notes from the start up to cur.
        if (!wrapped)
            return;
    }
    int i = 0;
    if (!wrapped && !includeEqual && old != 0.0f) {
        while (i < parts->notifyCount && parts->notify[i].time <= old)
            ++i;
    }
    // A note exactly at cur is included and gets fraction 1.
    for (; i < parts->notifyCount && parts->notify[i].time <= cur; ++i)
        XAnimClientNote(info, parts->notify[i].name, parts->notify[i].time, dt);
}

// ---- note-track questions of the script builtins ---------------------------------------------------

static const XAnimParts *XAnimNoteParts(const XAnim_s *anims, unsigned int animIndex)
{
    ASSERT(anims && animIndex < anims->size);
    const XAnimEntry *entry = XAnimGetEntry(anims, animIndex);
    // The parts pointer of an entry is valid only for a leaf, one with no child animations.
    ASSERT_MSG(!entry->numAnims, "(IsLeafNode( anim ))");
    return entry->u.parts;
}

bool XAnimNotetrackExists(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName)
{
    const XAnimParts *parts = XAnimNoteParts(anims, animIndex);
    for (int i = 0; i < parts->notifyCount; ++i) {
        if (parts->notify[i].name == noteName)
            return true;
    }
    return false;
}

// Both bounds are exclusive: a range of 0 to 1 misses notes at exactly 0 or 1.
bool XAnimNotetrackInRange(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName, float time1,
                           float time2)
{
    const XAnimParts *parts = XAnimNoteParts(anims, animIndex);
    for (int i = 0; i < parts->notifyCount; ++i) {
        const XAnimNotify *note = &parts->notify[i];
        if (note->name == noteName && note->time > time1 && note->time < time2)
            return true;
    }
    return false;
}

void XAnimAddNotetrackTimesToScript(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName)
{
    const XAnimParts *parts = XAnimNoteParts(anims, animIndex);
    for (int i = 0; i < parts->notifyCount; ++i) {
        if (parts->notify[i].name != noteName)
            continue;
        // Each time is pushed, then appended to the script array. No array is made here, so the
        // caller must have started one; without a match it stays as it was.
        Scr_AddFloat(SCRIPTINSTANCE_SERVER, parts->notify[i].time);
        Scr_AddArray(SCRIPTINSTANCE_SERVER);
    }
}
