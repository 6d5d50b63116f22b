#pragma once
// The service's judgement of a text: valid only when the reply's value is 0.
#include <cstdint>

#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdVerifyString : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    bool m_valid = false;
};
static_assert(sizeof(bdVerifyString) == 8);
