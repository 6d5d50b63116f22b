// The destructibles' block of a game state as the client reads it: records of entity number,
// piece count and piece healths until the entity number 1023.
#include "fuzz_harness.h"

#include <cstdint>

#include "cgame/cg_destructible.h"
#include "qcommon/msg.h"

void Fuzz_Init()
{
    CG_InitDestructibles(0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // A message always has a buffer, an empty one too.
    FuzzBytes bytes(input, input + size);
    bytes.push_back(0);
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(size));
    CG_ParseDestructibleGameState(&msg, 0);
}

namespace {

void Put16(FuzzBytes &bytes, int value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

// One damaged record of three pieces, and forty records (more than the block holds).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int records : {1, 40}) {
        FuzzBytes seed;
        for (int r = 0; r < records; ++r) {
            Put16(seed, 100 + r);
            seed.push_back(3);
            for (int health : {100, 40, -1})
                Put16(seed, health);
        }
        Put16(seed, 1023);
        seeds.push_back(seed);
    }
    return seeds;
}
