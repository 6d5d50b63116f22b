#pragma once
// The chunks a reliable connection's packets carry. Every chunk starts with its type byte and
// a flags byte (written 0 by senders of non-data chunks, kept but not acted on by readers).
#include <cstdint>

#include "Nimbrel/bdCore/bdReferencable.h"

enum bdChunkType : uint8_t {
    BD_CT_INVALID = 0,
    BD_CT_FILLER = 1,
    BD_CT_DATA = 2,
    BD_CT_INIT = 3,
    BD_CT_INIT_ACK = 4,
    BD_CT_SACK = 5,
    BD_CT_HEARTBEAT = 6,
    BD_CT_HEARTBEAT_ACK = 7,
    BD_CT_ABORT = 8,
    BD_CT_SHUTDOWN = 9,
    BD_CT_SHUTDOWN_ACK = 10,
    BD_CT_SHUTDOWN_COMPLETE = 11,
    BD_CT_ERROR = 12,
    BD_CT_COOKIE_ECHO = 13,
    BD_CT_COOKIE_ACK = 14,
};

class bdPacketReader;
class bdPacketWriter;

class bdChunk : public bdReferencable {
public:
    // Type byte and flags byte.
    static constexpr uint32_t HEADER_SIZE = 2;
    // What every chunk needs left before its reader starts.
    static constexpr uint32_t MIN_SIZE = 4;

    explicit bdChunk(bdChunkType type) : m_type(type) {}

    virtual bdChunkType getType() const { return m_type; }
    // The bytes written at the start of buffer; with a null buffer only counted. 0 when the
    // chunk does not fit the capacity or cannot be written.
    virtual uint32_t serialize(uint8_t *buffer, uint32_t capacity) const = 0;
    // Reads the chunk at offset of the first length bytes and moves offset past it; false
    // (offset unchanged) when a field does not fit or does not check.
    virtual bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) = 0;
    // The bytes the chunk takes in a packet.
    virtual uint32_t getSerializedSize() const { return serialize(nullptr, 0); }
    uint8_t getFlags() const { return m_flags; }

protected:
    void writeHeader(bdPacketWriter &writer, uint8_t flags) const;
    // Reads the type and flags bytes after checking that a chunk header fits.
    bool readHeader(bdPacketReader &reader, uint32_t length);
    // The writer's length, 0 when it failed.
    static uint32_t finish(const bdPacketWriter &writer);

    uint8_t m_flags = 0;

private:
    bdChunkType m_type;
};

// A chunk whose body is a 16-bit zero: heartbeats, the shutdown exchange and the COOKIE-ACK.
class bdControlChunk : public bdChunk {
public:
    static constexpr uint32_t SIZE = 4;

    explicit bdControlChunk(bdChunkType type) : bdChunk(type) {}
    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;
};

class bdHeartbeatChunk : public bdControlChunk {
public:
    bdHeartbeatChunk() : bdControlChunk(BD_CT_HEARTBEAT) {}
};

class bdHeartbeatAckChunk : public bdControlChunk {
public:
    bdHeartbeatAckChunk() : bdControlChunk(BD_CT_HEARTBEAT_ACK) {}
};

class bdShutdownChunk : public bdControlChunk {
public:
    bdShutdownChunk() : bdControlChunk(BD_CT_SHUTDOWN) {}
};

class bdShutdownAckChunk : public bdControlChunk {
public:
    bdShutdownAckChunk() : bdControlChunk(BD_CT_SHUTDOWN_ACK) {}
};

class bdShutdownCompleteChunk : public bdControlChunk {
public:
    bdShutdownCompleteChunk() : bdControlChunk(BD_CT_SHUTDOWN_COMPLETE) {}
};

class bdCookieAckChunk : public bdControlChunk {
public:
    bdCookieAckChunk() : bdControlChunk(BD_CT_COOKIE_ACK) {}
};
