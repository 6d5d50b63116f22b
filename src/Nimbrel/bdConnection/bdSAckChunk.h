#pragma once
// Selective acknowledgement: the cumulative number up to which all reliable data arrived, the
// receiver's advertised window, and gap blocks of what arrived beyond it.
#include <cstdint>

#include "Nimbrel/bdConnection/bdChunk.h"
#include "Nimbrel/bdCore/bdArray.h"

// Offsets from the cumulative acknowledgement, both inclusive.
struct bdGapBlock {
    uint16_t start;
    uint16_t end;
};

class bdSAckChunk : public bdChunk {
public:
    static constexpr uint32_t FIXED_SIZE = 15;
    static constexpr uint32_t GAP_BLOCK_SIZE = 4;

    bdSAckChunk() : bdChunk(BD_CT_SACK) {}
    bdSAckChunk(uint16_t cumulativeAck, uint32_t advertisedWindow)
        : bdChunk(BD_CT_SACK), m_cumulativeAck(cumulativeAck), m_advertisedWindow(advertisedWindow)
    {
    }

    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;

    void addGapBlock(uint16_t start, uint16_t end) { m_gapBlocks.pushBack({start, end}); }
    const bdArray<bdGapBlock> &getGapBlocks() const { return m_gapBlocks; }
    uint16_t getCumulativeAck() const { return m_cumulativeAck; }
    uint32_t getAdvertisedWindow() const { return m_advertisedWindow; }
    void setAdvertisedWindow(uint32_t window) { m_advertisedWindow = window; }

private:
    uint16_t m_cumulativeAck = 0;
    uint32_t m_advertisedWindow = 0;
    bdArray<bdGapBlock> m_gapBlocks;
};
