/*
 * Turns a recorded BBOX stream back into definitions and events for tests to inspect. Bbox_Read
 * checks the header, undoes the predictor compression and then walks the decoded bytes with a
 * Cursor, one item at a time. A definition lists the value types of an event, so it has to come
 * before the events that use it. Strings sent earlier are kept in a cache that lasts for the whole
 * stream.
 */
#include "support/bbox_reader.h"

#include <cstring>
#include <map>

namespace {

// Keeps a reference to the bytes, so the vector must outlive it and stay unchanged. m_pos never
// passes the end, and a failed read returns false without writing its output.
class Cursor {
public:
    explicit Cursor(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    size_t Pos() const { return m_pos; }
    bool Byte(uint8_t *out)
    {
        if (AtEnd())
            return false;
        *out = m_bytes[m_pos++];
        return true;
    }
    // Reads seven bits per byte, lowest group first, until a byte has its top bit clear: 0xAC 0x02
    // gives 44 + (2 << 7) = 300. It fails if maxBytes bytes all ask for another.
    bool Leb(uint64_t *out, int maxBytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < maxBytes; ++i) {
            uint8_t b;
            if (!Byte(&b))
                return false;
            value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    bool Bytes(size_t count, std::string *out)
    {
        // Compares with what is left instead of adding to m_pos, so a huge count from the stream
        // cannot wrap around.
        if (m_bytes.size() - m_pos < count)
            return false;
        out->assign(reinterpret_cast<const char *>(m_bytes.data() + m_pos), count);
        m_pos += count;
        return true;
    }
    std::vector<uint8_t> Since(size_t from) const
    {
        return std::vector<uint8_t>(m_bytes.begin() + from, m_bytes.begin() + m_pos);
    }

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_pos = 0;
};

uint32_t ReadU32(const uint8_t *p)
{
    // Lowest byte first. The top byte is widened before its shift, because as an int it could run
    // into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadInteger(Cursor &c, uint8_t type, BboxValue *v)
{
    // Bits 2 and 3 give the size as a power of two, so type 0x08 is a signed integer of 1 << 2 = 4
    // bytes. Bit 0x10 selects the variable-length form.
    const int width = (type >> 2) & 3;
    const bool isSigned = (type & 3) == 0;
    uint64_t raw = 0;
    if (type & 0x10) {
        if (!c.Leb(&raw, width == 3 ? 10 : 5))
            return false;
        v->u = raw;
        // Signed values are zigzag coded, with the sign in the lowest bit: raw 3 becomes -2 and
        // raw 4 becomes 2. The u field keeps the undecoded number.
        v->i = isSigned ? static_cast<int64_t>((raw >> 1) ^ (0 - (raw & 1))) : static_cast<int64_t>(raw);
        return true;
    }
    std::string bytes;
    if (!c.Bytes(static_cast<size_t>(1) << width, &bytes))
        return false;
    for (size_t i = 0; i < bytes.size(); ++i)
        raw |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    v->u = raw;
    const int bits = 8 << width;
    // Moves the value's sign bit up to bit 63 and back down to extend it: the single byte 0xFE
    // becomes -2. Eight-byte values need no shift.
    v->i = bits == 64 || !isSigned ? static_cast<int64_t>(raw)
                                   : static_cast<int64_t>(raw << (64 - bits)) >> (64 - bits);
    return true;
}

bool ReadValue(Cursor &c, uint8_t type, std::map<uint32_t, std::string> &cache, BboxValue *v)
{
    v->type = type;
    const size_t start = c.Pos();
    bool ok = true;
    switch (type & 3) {
    case 2: {
        std::string bytes;
        // Only size code 3 is a double; every other code is read as a four-byte float and widened.
        if (((type >> 2) & 3) == 3) {
            ok = c.Bytes(8, &bytes);
            if (ok)
                std::memcpy(&v->f, bytes.data(), 8);
        } else {
            float single = 0.0f;
            ok = c.Bytes(4, &bytes);
            if (ok)
                std::memcpy(&single, bytes.data(), 4);
            v->f = single;
        }
        break;
    }
    case 3: {
        uint64_t code = 0, length = 0;
        ok = c.Leb(&code, 5);
        // An odd code brings the text along and stores it under code >> 1; an even one refers back
        // to it. Code 5 stores entry 2, and a later code 4 reads it. An entry that was never sent
        // reads as an empty string.
        if (ok && (code & 1)) {
            ok = c.Leb(&length, 5) && c.Bytes(length, &v->s);
            cache[static_cast<uint32_t>(code >> 1)] = v->s;
            v->sentWhole = true;
        } else if (ok) {
            v->s = cache[static_cast<uint32_t>(code >> 1)];
        }
        break;
    }
    default:
        ok = ReadInteger(c, type, v);
        break;
    }
    // Keeps the exact bytes the value took up, so a test can check the encoding as well as the
    // result.
    v->raw = c.Since(start);
    return ok;
}

bool ReadDefinition(Cursor &c, uint64_t head, BboxStream *stream)
{
    BboxDefinition def;
    def.id = static_cast<int>(head >> 3);
    uint64_t length = 0;
    if (!c.Leb(&length, 5) || !c.Bytes(length, &def.name))
        return false;
    for (;;) {
        uint8_t type;
        if (!c.Byte(&type))
            return false;
        if (type == 0xFF)
            break;
        // 0x23 announces the hash of a key and adds no value to the event, so it must be caught
        // before the byte is taken as a type.
        if (type == 0x23) {
            uint64_t hash = 0;
            if (!c.Leb(&hash, 5))
                return false;
            def.keyHashes.push_back(static_cast<uint32_t>(hash));
        } else {
            def.types.push_back(type);
        }
    }
    // Added only once its end byte 0xFF was seen, so a definition that breaks off is not kept.
    stream->definitions.push_back(def);
    return true;
}

bool ReadEvent(Cursor &c, uint64_t head, std::map<uint32_t, std::string> &cache, BboxStream *stream)
{
    BboxEvent event;
    event.definitionId = static_cast<int>(head >> 3);
    // For head 0x2C, bit 0 is clear and marks an event, the next two bits give controller 2, and
    // 0x2C >> 3 gives definition 5.
    event.controller = static_cast<int>((head & 6) >> 1);
    uint64_t delta = 0;
    const BboxDefinition *def = stream->Definition(event.definitionId);
    // An unknown definition has to fail: without its types the length of the values, and so the
    // start of the next item, cannot be told.
    if (!def || !c.Leb(&delta, 5))
        return false;
    event.deltaMs = static_cast<uint32_t>(delta);
    for (uint8_t type : def->types) {
        BboxValue value;
        if (!ReadValue(c, type, cache, &value))
            return false;
        event.values.push_back(value);
    }
    stream->events.push_back(event);
    return true;
}

} // namespace

uint32_t Bbox_Hash(const std::string &text)
{
    uint32_t hash = 5381;
    for (char ch : text)
        hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
    return hash;
}

// Each flag byte covers up to eight output bytes, highest bit first. A set bit takes the byte the
// table predicts for the current hash; a clear bit takes one from the input and remembers it
// there.
std::vector<uint8_t> Bbox_DecodePredictor(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    uint8_t table[4096] = {};
    uint32_t hash = 0;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t flags = data[pos++];
        for (int bit = 7; bit >= 0; --bit) {
            uint8_t b;
            if (flags & (1 << bit)) {
                b = table[hash];
            } else {
                // The last group may be shorter than eight, so a clear bit with no input left ends
                // the output normally.
                if (pos >= size)
                    return out;
                b = data[pos++];
                table[hash] = b;
            }
            out.push_back(b);
            // Twelve bits are kept, which matches the 4096 entries. Each step moves older bytes up
            // by five bits, so only the last three bytes have an effect.
            hash = (hash * 32 + b) & 4095;
        }
    }
    return out;
}

BboxStream Bbox_Read(const uint8_t *data, size_t size)
{
    BboxStream stream;
    // The size test comes first, so the header reads below stay inside the data.
    if (size < 24 || std::memcmp(data, "BBOX", 4) != 0 || std::memcmp(data + 4, "000B", 4) != 0) {
        stream.error = "bad header";
        return stream;
    }
    stream.magicWord = ReadU32(data + 8);
    stream.startTime = ReadU32(data + 12);
    stream.endTime = ReadU32(data + 16);
    stream.flags = ReadU32(data + 20);
    stream.decoded = Bbox_DecodePredictor(data + 24, size - 24);
    Cursor c(stream.decoded);
    std::map<uint32_t, std::string> cache;
    while (!c.AtEnd()) {
        uint64_t head = 0;
        const bool ok = c.Leb(&head, 5) &&
                        ((head & 1) ? ReadDefinition(c, head, &stream) : ReadEvent(c, head, cache, &stream));
        // With bit 0 of the flags set, a stream that breaks off is accepted: the items read so far
        // stay and ok still becomes true. Without it the same failure is an error.
        if (!ok && (stream.flags & 1)) {
            stream.truncated = true;
            break;
        }
        if (!ok) {
            // The position counts decoded bytes, not bytes of the compressed input.
            stream.error = "bad item at byte " + std::to_string(c.Pos());
            return stream;
        }
    }
    stream.ok = true;
    return stream;
}

// The first definition with the id wins. The pointer leads into the vector, so adding a definition
// can invalidate it.
const BboxDefinition *BboxStream::Definition(int id) const
{
    for (const BboxDefinition &def : definitions) {
        if (def.id == id)
            return &def;
    }
    return nullptr;
}

// The pointers lead into events in stream order and are good only while the stream exists and its
// events stay unchanged.
std::vector<const BboxEvent *> BboxStream::EventsNamed(const std::string &name) const
{
    std::vector<const BboxEvent *> found;
    for (const BboxEvent &event : events) {
        const BboxDefinition *def = Definition(event.definitionId);
        if (def && def->name == name)
            found.push_back(&event);
    }
    return found;
}
