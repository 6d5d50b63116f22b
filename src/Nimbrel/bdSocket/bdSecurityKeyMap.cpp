#include "Nimbrel/bdSocket/bdSecurityKeyMap.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/bdSecurityKeyMap";

bool bdSecurityKeyMap::registerKey(const bdSecurityID &id, const bdSecurityKey &key)
{
    bdLogInfo(LOG_CHANNEL, "Putting bdSecurityID: %s", bdSecurityIDText(id).text);
    if (m_keys.put(id, key))
        return true;
    bdLogInfo(LOG_CHANNEL, "bdSecurityID already present.");
    return false;
}

bool bdSecurityKeyMap::unregisterKey(const bdSecurityID &id)
{
    bdSecurityKey key;
    if (m_listener && m_keys.get(id, key))
        m_listener->onSecurityKeyRemove(id);
    explicit_bzero(key.ab, sizeof(key.ab));
    if (!m_keys.remove(id)) {
        bdLogInfo(LOG_CHANNEL, "bdSecurityID not present.");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "Removing bdSecurityID: %s", bdSecurityIDText(id).text);
    return true;
}

bool bdSecurityKeyMap::get(const bdSecurityID &id, bdSecurityKey &key) const
{
    bdLogInfo(LOG_CHANNEL, "Searching for bdSecurityID: %s", bdSecurityIDText(id).text);
    if (m_keys.get(id, key))
        return true;
    bdLogInfo(LOG_CHANNEL, "bdSecurityID not present");
    return false;
}

bool bdSecurityKeyMap::contains(const bdSecurityID &id) const
{
    bdSecurityKey key;
    const bool found = m_keys.get(id, key);
    explicit_bzero(key.ab, sizeof(key.ab));
    if (found)
        bdLogInfo(LOG_CHANNEL, "Found bdSecurityID: %s", bdSecurityIDText(id).text);
    else
        bdLogInfo(LOG_CHANNEL, "bdSecurityID: %s not present.", bdSecurityIDText(id).text);
    return found;
}

bool bdSecurityKeyMap::initKey(bdSecurityID &id, bdSecurityKey &key) const
{
    bdPlatformRandom *random = bdPlatformRandom::getInstance();
    const bool drawn = random && random->getRandomBytes(id.ab, sizeof(id.ab)) &&
                       random->getRandomBytes(key.ab, sizeof(key.ab));
    // A key that could not be drawn would be predictable: never report it as made.
    if (!drawn) {
        bdLogError(LOG_CHANNEL, "Unable to draw random bytes for a security key.");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "Created bdSecurityID: %s", bdSecurityIDText(id).text);
    return true;
}

void bdSecurityKeyMap::clear()
{
    if (m_listener) {
        // The listener may look keys up while it hears of them: collect the ids first.
        bdArray<bdSecurityID> ids;
        for (auto it = m_keys.getIterator(); it; m_keys.next(it))
            ids.pushBack(m_keys.getKey(it));
        for (uint32_t i = 0; i < ids.getSize(); ++i)
            m_listener->onSecurityKeyRemove(ids[i]);
    }
    m_keys.clear();
}
