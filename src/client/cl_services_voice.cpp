/*
 * Keeps two running totals in atomics, so threads can add while another reads. Relaxed order is
 * enough because no other data is published through them.
 */
#include "client/cl_services_voice.h"

#include <atomic>

namespace {

std::atomic<int> s_voiceBytesSent;
std::atomic<int> s_voiceBytesReceived;

} // namespace

void SV_AddVoiceBytesSent(int bytes)
{
    if (bytes > 0)
        s_voiceBytesSent.fetch_add(bytes, std::memory_order_relaxed);
}

void SV_AddVoiceBytesReceived(int bytes)
{
    if (bytes > 0)
        s_voiceBytesReceived.fetch_add(bytes, std::memory_order_relaxed);
}

int SV_GetVoiceBytesSent()
{
    return s_voiceBytesSent.load(std::memory_order_relaxed);
}

int SV_GetVoiceBytesReceived()
{
    return s_voiceBytesReceived.load(std::memory_order_relaxed);
}

void SV_ResetVoiceByteTotals()
{
    // Two separate stores: a concurrent reader may see one total cleared and the other not yet.
    s_voiceBytesSent.store(0, std::memory_order_relaxed);
    s_voiceBytesReceived.store(0, std::memory_order_relaxed);
}
