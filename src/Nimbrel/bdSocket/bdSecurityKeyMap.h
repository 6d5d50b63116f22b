#pragma once
// The session keys this host secures its associations with, by session id. The router
// listens to it: a key that leaves closes the associations that use it. Keys never reach the
// log; ids do.
#include <cstdint>

#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdSecurityID.h"

class bdSecurityKeyMapListener {
public:
    // Called while the key is still in the map.
    virtual void onSecurityKeyRemove(const bdSecurityID &id) {}
    virtual ~bdSecurityKeyMapListener() = default;
};

class bdSecurityKeyMap {
public:
    bdSecurityKeyMap() : m_keys(4, 0.75f) {}
    bdSecurityKeyMap(const bdSecurityKeyMap &) = delete;
    bdSecurityKeyMap &operator=(const bdSecurityKeyMap &) = delete;

    // An id already present keeps its key (false).
    bool registerKey(const bdSecurityID &id, const bdSecurityKey &key);
    bool unregisterKey(const bdSecurityID &id);
    bool get(const bdSecurityID &id, bdSecurityKey &key) const;
    bool contains(const bdSecurityID &id) const;
    // A fresh id and key from the system's cryptographic random source; false when none can be
    // drawn.
    bool initKey(bdSecurityID &id, bdSecurityKey &key) const;
    // Tells the listener of every id, then empties the map.
    void clear();
    void setListener(bdSecurityKeyMapListener *listener) { m_listener = listener; }
    uint32_t getSize() const { return m_keys.getSize(); }

private:
    bdSecurityKeyMapListener *m_listener = nullptr;
    bdHashMap<bdSecurityID, bdSecurityKey> m_keys;
};
