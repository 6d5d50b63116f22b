#pragma once
// Limits on the replies anyone may ask for (the status and information replies of the game
// socket, the query service's), so that the server does not multiply a forged sender's traffic
// and one sender's flood cannot use up what others are answered with. A request over a limit is
// dropped without a word.
#include <cstdint>

enum : int {
    // Each source address: a burst of 10, then 10 a second.
    REPLY_LIMIT_ADDRESS_BURST = 10,
    REPLY_LIMIT_ADDRESS_PER_SECOND = 10,
    // All addresses together: a burst of 200, then 2,000 a second.
    REPLY_LIMIT_TOTAL_BURST = 200,
    REPLY_LIMIT_TOTAL_PER_SECOND = 2000,
    // The addresses remembered: one asking for the first time, or again after the least recently
    // seen of its slots was taken by another, starts with a whole burst.
    REPLY_LIMIT_SLOTS = 256,
    REPLY_LIMIT_PROBES = 8,
};

// A token bucket; the credit counts thousandths of a reply.
struct ReplyBucket {
    int32_t lastTime;
    int32_t credit;
};

struct ReplyLimiter {
    struct Slot {
        uint32_t address;
        bool used;
        ReplyBucket bucket;
    };
    Slot slots[REPLY_LIMIT_SLOTS];
    ReplyBucket total;
    bool started;
};

// Forgets every sender.
void SV_ReplyLimitReset(ReplyLimiter *limiter);
// Whether a reply to the address (its four bytes in network order) may go out at time now (ms);
// true takes one reply from the address's and the total budget.
bool SV_ReplyLimitAllows(ReplyLimiter *limiter, uint32_t address, int now);

