/*
 * Stores only the starting tick; each reading measures from it to now and leaves it running.
 */
#include "Nimbrel/bdCore/bdStopwatch.h"

#include "Nimbrel/bdPlatform/bdPlatformClock.h"

void bdStopwatch::start()
{
    m_start = bdPlatformClock::ticks();
}

float bdStopwatch::getElapsedSeconds() const
{
    return m_start == 0 ? 0.0f : bdPlatformClock::elapsedSeconds(m_start, bdPlatformClock::ticks());
}
