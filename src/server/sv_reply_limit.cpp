#include "server/sv_reply_limit.h"

#include <algorithm>
#include <cstring>

// How long ago the time was, for a clock that may wrap.
static uint32_t SV_ReplyLimitAge(int now, int time)
{
    return static_cast<uint32_t>(now) - static_cast<uint32_t>(time);
}

static void SV_ReplyBucketFill(ReplyBucket *bucket, int now, int burst)
{
    bucket->lastTime = now;
    bucket->credit = burst * 1000;
}

// One reply from the bucket, refilled at perSecond for the time since its last look; a clock
// that went back refills nothing.
static bool SV_ReplyBucketTake(ReplyBucket *bucket, int now, int burst, int perSecond)
{
    const int elapsed = static_cast<int>(SV_ReplyLimitAge(now, bucket->lastTime));
    bucket->lastTime = now;
    if (elapsed > 0) {
        const int64_t refilled = bucket->credit + static_cast<int64_t>(elapsed) * perSecond;
        bucket->credit = static_cast<int32_t>(std::min<int64_t>(refilled, static_cast<int64_t>(burst) * 1000));
    }
    if (bucket->credit < 1000)
        return false;
    bucket->credit -= 1000;
    return true;
}

void SV_ReplyLimitReset(ReplyLimiter *limiter)
{
    std::memset(limiter, 0, sizeof(*limiter));
}

// The address's slot among its probes: its own, else a free one, else the one seen longest ago,
// which starts afresh.
static ReplyLimiter::Slot *SV_ReplyLimitSlot(ReplyLimiter *limiter, uint32_t address, int now)
{
    const uint32_t first = (address * 2654435761u) >> 24;
    static_assert(REPLY_LIMIT_SLOTS == 256);
    ReplyLimiter::Slot *chosen = nullptr;
    for (int probe = 0; probe < REPLY_LIMIT_PROBES; ++probe) {
        ReplyLimiter::Slot *slot = &limiter->slots[(first + probe) % REPLY_LIMIT_SLOTS];
        if (slot->used && slot->address == address)
            return slot;
        if (!chosen || (chosen->used && (!slot->used || SV_ReplyLimitAge(now, slot->bucket.lastTime) >
                                              SV_ReplyLimitAge(now, chosen->bucket.lastTime))))
            chosen = slot;
    }
    chosen->used = true;
    chosen->address = address;
    SV_ReplyBucketFill(&chosen->bucket, now, REPLY_LIMIT_ADDRESS_BURST);
    return chosen;
}

bool SV_ReplyLimitAllows(ReplyLimiter *limiter, uint32_t address, int now)
{
    if (!limiter->started) {
        limiter->started = true;
        SV_ReplyBucketFill(&limiter->total, now, REPLY_LIMIT_TOTAL_BURST);
    }
    // The sender's own budget first: a flood over it takes nothing from the others'.
    ReplyLimiter::Slot *slot = SV_ReplyLimitSlot(limiter, address, now);
    if (!SV_ReplyBucketTake(&slot->bucket, now, REPLY_LIMIT_ADDRESS_BURST, REPLY_LIMIT_ADDRESS_PER_SECOND))
        return false;
    return SV_ReplyBucketTake(&limiter->total, now, REPLY_LIMIT_TOTAL_BURST, REPLY_LIMIT_TOTAL_PER_SECOND);
}
