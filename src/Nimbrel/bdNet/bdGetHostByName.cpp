/*
 * Runs one blocking host name lookup at a time on a worker thread and hands the result over
 * through an atomic status. start sets the status to pending and launches the thread; run stores
 * the addresses and then the final status; the owner polls getStatus and calls pump to have the
 * time-out checked. quit joins the thread and returns to the uninitialized state, the one state
 * start accepts.
 */
#include "Nimbrel/bdNet/bdGetHostByName.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"
#include "zk/zk_system.h"

static constexpr const char *LOG_CHANNEL = "gethostbyname";

void bdGetHostByNameConfig::sanityCheckConfig() const
{
    if (m_timeout > 40.0f || m_timeout < 1.0f)
        bdLogWarn("getHostByNameConfig", "Lookup timeout set to %f seconds. This is outside the normal recommended range",
                  static_cast<double>(m_timeout));
}

bdGetHostByName::bdGetHostByName(uint32_t stackSize) : m_stackSize(stackSize) {}

bdGetHostByName::~bdGetHostByName()
{
    quit();
}

bool bdGetHostByName::start(const char *hostName, const bdGetHostByNameConfig &config)
{
    if (getStatus() != BD_LOOKUP_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot start a host name lookup unless class is in the uninitialized state.");
        return false;
    }
    const char *name = hostName ? hostName : "";
    m_thread = new bdThread(this, 0, m_stackSize);
    m_config = config;
    m_timer.start();
    m_config.sanityCheckConfig();
    // Must come before the thread starts, because run does nothing unless it finds the status
    // pending.
    m_status.store(BD_LOOKUP_PENDING, std::memory_order_release);
    if (m_thread) {
        m_thread->setName("GetHostByName");
        if (m_thread->start(name, static_cast<uint32_t>(std::strlen(name)) + 1)) {
            bdLogInfo(LOG_CHANNEL, "Lookup started for %s.", name);
            return true;
        }
    }
    m_status.store(BD_LOOKUP_ERROR, std::memory_order_release);
    bdLogError(LOG_CHANNEL, "Failed to start host name lookup thread for %s.", name);
    return false;
}

// Runs on the worker thread. A lookup cancelled before it gets here keeps its cancelled status; a
// result of zero or below counts as no addresses and ends as failed.
uint32_t bdGetHostByName::run(void *argument)
{
    if (getStatus() != BD_LOOKUP_PENDING) {
        bdLogWarn(LOG_CHANNEL, "Host name lookup thread cannot be started unless a request is pending.");
        return 0;
    }
    const int found = bdPlatformSocket::getHostByName(static_cast<const char *>(argument), m_addresses,
                                                      static_cast<int>(MAX_ADDRESSES));
    m_numAddresses = found > 0 ? static_cast<uint32_t>(found) : 0;
    // The addresses and their count are published by the status store.
    ZK_HAPPENS_BEFORE(&m_status);
    m_status.store(m_numAddresses > 0 ? BD_LOOKUP_SUCCEEDED : BD_LOOKUP_FAILED, std::memory_order_release);
    return 0;
}

int32_t bdGetHostByName::getStatus() const
{
    const int32_t status = m_status.load(std::memory_order_acquire);
    // Pairs with the mark run sets before its store, so only the two statuses run can store need
    // it.
    if (status == BD_LOOKUP_SUCCEEDED || status == BD_LOOKUP_FAILED)
        ZK_HAPPENS_AFTER(&m_status);
    return status;
}

void bdGetHostByName::pump()
{
    if (getStatus() != BD_LOOKUP_PENDING) {
        bdLogInfo(LOG_CHANNEL, "Pumping class while no active lookup. This is perfectly safe but not necessary.");
        return;
    }
    if (m_timer.getElapsedSeconds() > m_config.m_timeout) {
        bdLogError(LOG_CHANNEL, "Lookup has timed out after %f seconds, cancelling thread.",
                   static_cast<double>(m_config.m_timeout));
        // cancelLookup accepts only a pending lookup, so the timed-out status is written after it,
        // replacing the cancelled one so that the owner can tell them apart.
        cancelLookup();
        m_status.store(BD_LOOKUP_TIMED_OUT, std::memory_order_release);
    }
}

// With two addresses found, indexes 0 and 1 return them, 2 and 3 warn of an empty slot, and 4
// warns of an index outside the array.
bdInAddr bdGetHostByName::getAddressAt(uint32_t index) const
{
    if (index < m_numAddresses)
        return m_addresses[index];
    if (index < MAX_ADDRESSES)
        bdLogWarn(LOG_CHANNEL, "No address at index %u , blank bdInAddr returned", index);
    else
        bdLogWarn(LOG_CHANNEL, "Address at index %u is outside the array , blank bdInAddr returned", index);
    return bdInAddr();
}

void bdGetHostByName::cancelLookup()
{
    if (getStatus() != BD_LOOKUP_PENDING) {
        bdLogWarn(LOG_CHANNEL, "No pending lookup to cancel");
        return;
    }
    // The system lookup cannot be interrupted: the owner only stops waiting for it.
    m_status.store(BD_LOOKUP_CANCELLED, std::memory_order_release);
}

void bdGetHostByName::quit()
{
    if (getStatus() == BD_LOOKUP_UNINITIALIZED)
        return;
    if (getStatus() == BD_LOOKUP_PENDING)
        cancelLookup();
    if (m_thread) {
        // The thread runs on this object, so it must have ended before the object is reset or
        // destroyed; this can wait for a system lookup to return.
        m_thread->join();
        delete m_thread;
        m_thread = nullptr;
    } else {
        bdLogError(LOG_CHANNEL, "Thread pointer already null during quit, this is unexpected.");
    }
    m_status.store(BD_LOOKUP_UNINITIALIZED, std::memory_order_release);
}
