#pragma once
// One notification record of the messaging service.
#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdNotification : public bdTaskResult {
public:
    static constexpr uint32_t TEXT_SIZE = 64;
    static constexpr uint32_t NUM_PAIRS = 3;

    struct Pair {
        uint64_t m_id;
        char m_text[TEXT_SIZE];
    };

    bdNotification();
    // The three id and text pairs are read whatever became of the fields before them; the
    // result is whether the last pair was read whole.
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_type;
    uint32_t m_value;
    uint64_t m_id;
    Pair m_pairs[NUM_PAIRS];
};
