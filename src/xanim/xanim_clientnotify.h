#pragma once
// Client notes: the notes an update of the client's own anims passes, each with its notify name
// or notify type and the fraction of the frame at which it was passed, kept in fraction order
// for the client side to dispatch. Used on the main thread only.

enum : int {
    XANIM_CLIENT_NOTIFY_COUNT = 64,
};

struct XAnimClientNotify {
    const char *noteText; // filled by GetNoteName on first use
    unsigned int noteName;
    unsigned int notifyType;
    unsigned int notifyName; // holds one reference while set
    float fraction;

    bool HasNotifyName() const;
    unsigned int GetNotifyType() const;
    unsigned int GetNotifyName() const;
    const char *GetNoteName();
};

struct XAnimClientNotifyList {
    XAnimClientNotify notifies[XANIM_CLIENT_NOTIFY_COUNT];
    int count;

    // A new list is empty; its entries are left as they are.
    XAnimClientNotifyList() : count(0) {}
    // Inserts after every entry whose fraction is at most this one's; a full list drops it.
    void Add(unsigned int noteName, unsigned int notifyType, unsigned int notifyName, float fraction);
    // Drops the notify names' references; the count stays.
    void ReleaseNames();
};

void XAnimSetClientNotifyList(XAnimClientNotifyList *list);
void XAnimResetClientNotifyList();
XAnimClientNotifyList *XAnimGetClientNotifyList();
// Only on the main thread and while a list is current.
void XAnimAddClientNotifyName(unsigned int noteName, float fraction, unsigned int notifyName);
void XAnimAddClientNotifyType(unsigned int noteName, float fraction, unsigned int notifyType);
