#include "Nimbrel/bdLobby/bdLoginMessage.h"

static constexpr uint32_t TAGGED_UINT32_BITS = 5 + 32;

bdReference<bdBitBuffer> bdBuildLoginMessage(uint8_t type, uint32_t first, uint32_t second, const uint8_t *tail,
                                             uint32_t tailSize)
{
    const uint32_t bits = 8 + 1 + 2 * TAGGED_UINT32_BITS + tailSize * 8;
    // The constructor writes the flag, which is the type's lowest bit; its other 7 bits follow.
    bdReference<bdBitBuffer> message(new bdBitBuffer(bits, (type & 1) != 0));
    if (message.isNull())
        return message;
    const uint8_t typeRest = static_cast<uint8_t>(type >> 1);
    const uint8_t loginFlag = 1;
    message->setTypeCheck(false);
    bool built = message->writeBits(&typeRest, 7) && message->writeBits(&loginFlag, 1);
    message->setTypeCheck(true);
    built = built && message->writeUInt32(first) && message->writeUInt32(second) &&
            message->writeBits(tail, tailSize * 8);
    if (!built)
        message.release();
    return message;
}
