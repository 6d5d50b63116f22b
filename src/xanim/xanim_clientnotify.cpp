/*
 * Collects notes into whichever list g_clientList points at, which the set call installs and the
 * reset call detaches without releasing names. The two add functions feed Add, which takes a
 * string reference for each notify name. ReleaseNames gives those references back, so it has to
 * run before the list is dropped or reused.
 */
#include "xanim/xanim_clientnotify.h"

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"

static XAnimClientNotifyList *g_clientList;

bool XAnimClientNotify::HasNotifyName() const
{
    return notifyName != 0;
}

unsigned int XAnimClientNotify::GetNotifyType() const
{
    ASSERT(!notifyName || Com_SessionMode_IsZombiesGame());
    return notifyType;
}

unsigned int XAnimClientNotify::GetNotifyName() const
{
    ASSERT(notifyName);
    return notifyName;
}

const char *XAnimClientNotify::GetNoteName()
{
    if (!noteText)
        noteText = SL_ConvertToString(noteName);
    return noteText;
}

void XAnimClientNotifyList::Add(unsigned int noteName, unsigned int notifyType, unsigned int notifyName,
                                float fraction)
{
    if (count == XANIM_CLIENT_NOTIFY_COUNT)
        return;
    int slot = count;
    // With 0.2 and 0.6 stored, 0.4 moves 0.6 up one slot and lands between them; equal fractions
    // keep their order of arrival.
    while (slot > 0 && notifies[slot - 1].fraction > fraction) {
        notifies[slot] = notifies[slot - 1];
        --slot;
    }
    XAnimClientNotify *entry = &notifies[slot];
    // The slot may still hold a shifted note's text pointer, which would name the wrong note.
    entry->noteText = nullptr;
    entry->noteName = noteName;
    entry->notifyType = notifyType;
    entry->notifyName = notifyName;
    entry->fraction = fraction;
    if (notifyName)
        SL_AddRefToString(notifyName);
    ++count;
}

void XAnimClientNotifyList::ReleaseNames()
{
    for (int i = 0; i < count; ++i) {
        if (notifies[i].notifyName) {
            SL_RemoveRefToString(notifies[i].notifyName);
            // Zeroed so that a second call does not drop the reference twice.
            notifies[i].notifyName = 0;
        }
    }
}

void XAnimSetClientNotifyList(XAnimClientNotifyList *list)
{
    ASSERT(!g_clientList);
    g_clientList = list;
}

void XAnimResetClientNotifyList()
{
    g_clientList = nullptr;
}

XAnimClientNotifyList *XAnimGetClientNotifyList()
{
    return g_clientList;
}

void XAnimAddClientNotifyName(unsigned int noteName, float fraction, unsigned int notifyName)
{
    if (Sys_IsMainThread() && g_clientList)
        g_clientList->Add(noteName, 0, notifyName, fraction);
}

void XAnimAddClientNotifyType(unsigned int noteName, float fraction, unsigned int notifyType)
{
    if (Sys_IsMainThread() && g_clientList)
        g_clientList->Add(noteName, notifyType, 0, fraction);
}
