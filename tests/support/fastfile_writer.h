#pragma once
// Writers of the formats the fast-file reader takes: the fast file itself (header and a chain of
// raw-deflate blocks) and the zone stream inside it (the records as the loader places them in
// the eight zone blocks, with pointer codes).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct FastFileBlock {
    size_t lengthOffset; // file offset of the block's 4-byte length
    size_t dataOffset;
    size_t dataSize; // compressed bytes
    size_t rawSize;  // bytes it inflates to
};

class FastFileWriter {
public:
    std::string magic = "KSsvu100";
    uint32_t version = 147;
    int level = 6; // zlib level; 0 stores the data
    // Output bytes of each block in order (0: an empty block); past the list every block takes
    // up to blockRawSize bytes (stored blocks need less than 32,763 to stay below 32 KiB).
    std::vector<int> rawSizes;
    int blockRawSize = 32768;

    std::vector<uint8_t> Write(const std::vector<uint8_t> &zoneStream);
    const std::vector<FastFileBlock> &Blocks() const { return m_blocks; }

    // Raw deflate of data as one complete stream (window bits -15).
    static std::vector<uint8_t> Deflate(const uint8_t *data, size_t size, int level);

private:
    std::vector<FastFileBlock> m_blocks;
};

// Hands the file to online storage as the fast file of the day, fetched from the configured
// storage ("live_storageHost" becomes kFFOTDStorageHost) with its SHA-256; false when refused.
inline constexpr char kFFOTDStorageHost[] = "storage.test";
bool FastFile_HandInFFOTD(const std::vector<uint8_t> &file, const char *origin = kFFOTDStorageHost);
std::vector<uint8_t> FastFile_Sha256(const std::vector<uint8_t> &bytes);

// Pointer codes of the zone stream.
inline constexpr uint32_t ZONE_PTR_INLINE = 0xFFFFFFFFu;
inline constexpr uint32_t ZONE_PTR_INSERT = 0xFFFFFFFEu;
inline constexpr uint32_t ZoneOffset(int block, uint32_t pos)
{
    return ((static_cast<uint32_t>(block) << 29) | pos) + 1;
}

// Builds the decompressed zone stream and the block sizes its loader will need. Mirrors the
// loader's stream positions: Push/Pop switch blocks, Align aligns the current block, Write
// places bytes into the current block (read from the stream for blocks 0, 5 and 6, reserved
// for 1 and 2, delayed to the end of the stream for 3 and 4).
class ZoneStreamBuilder {
public:
    ZoneStreamBuilder();

    void Push(int block);
    void Pop();
    void Align(int alignMask);
    uint32_t Pos() const { return m_pos[m_block]; }
    int Block() const { return m_block; }
    void Write(const void *data, size_t size);
    // Advances the position without stream bytes (an alias slot, runtime memory).
    void Skip(size_t size);
    void U32(uint32_t value) { Write(&value, 4); }
    void String(const char *text) { Write(text, std::char_traits<char>::length(text) + 1); }
    // Bytes in the stream that go into no block (the asset list record itself).
    void Raw(const void *data, size_t size);
    // Makes block 0 at least this big (the loader's temp space).
    void ReserveBlock(int block, uint32_t size);

    // The XFile header followed by the stream.
    std::vector<uint8_t> Finish(uint32_t externalSize = 0) const;
    uint32_t BlockSize(int block) const { return m_max[block]; }

private:
    std::vector<uint8_t> m_stream;
    std::vector<uint8_t> m_delayed;
    uint32_t m_pos[8];
    uint32_t m_max[8];
    int m_block;
    struct Saved {
        int block;
        uint32_t pos;
    };
    std::vector<Saved> m_stack;
};

// A stored record: its bytes with pointer codes and counts set field by field.
class ZoneRecord {
public:
    explicit ZoneRecord(size_t size) : m_bytes(size) {}
    ZoneRecord &U32(size_t offset, uint32_t value) { return Put(offset, &value, 4); }
    ZoneRecord &U16(size_t offset, uint16_t value) { return Put(offset, &value, 2); }
    ZoneRecord &U8(size_t offset, uint8_t value) { return Put(offset, &value, 1); }
    ZoneRecord &Put(size_t offset, const void *data, size_t size)
    {
        memcpy(&m_bytes[offset], data, size);
        return *this;
    }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// One entry of a zone's asset list. With an inline code (-1 or -2) the record follows in block
// temp (aligned to 4), -2 first reserving the alias slot in block virtual, and owned writes what
// the record's fields lead to, in block virtual; any other code is stored as it is.
struct ZoneAsset {
    int type;
    std::vector<uint8_t> record;
    std::function<void(ZoneStreamBuilder &)> owned;
    uint32_t code = ZONE_PTR_INLINE;
};

// Writes an asset a pointer leads to at the stream position: its record in block temp (aligned
// by alignMask), what it owns in block virtual, a -2 code first reserving its alias slot. Returns
// the slot's position in block virtual, or 0 when it reserves none.
uint32_t ZoneStream_WriteAsset(ZoneStreamBuilder &b, const ZoneAsset &asset, int alignMask = 3);

// A whole zone as the asset-list walk reads it: script strings, dependency names and assets.
std::vector<uint8_t> ZoneStream_Build(const std::vector<std::string> &scriptStrings,
                                      const std::vector<std::string> &depends, const std::vector<ZoneAsset> &assets);

// Assets of the text and data types, each with every pointer inline.
ZoneAsset ZoneAsset_RawFile(const std::string &name, const std::string &contents);
ZoneAsset ZoneAsset_ScriptParseTree(const std::string &name, const std::vector<uint8_t> &code);
ZoneAsset ZoneAsset_Localize(const std::string &name, const std::string &value);
// Cells row by row; the cell index lists every cell in order (the registry sorts it).
ZoneAsset ZoneAsset_StringTable(const std::string &name, int columns, int rows, const std::vector<std::string> &cells);
// The same of rows of cells; the widest row gives the column count, shorter rows end empty.
ZoneAsset ZoneAsset_StringTableRows(const std::string &name, const std::vector<std::vector<std::string>> &rows);

// Key/value pairs: each entry's key and namespace hashes with its value text.
struct ZoneKeyValue {
    int32_t keyHash;
    int32_t namespaceHash;
    std::string value;
};
ZoneAsset ZoneAsset_KeyValuePairs(const std::string &name, const std::vector<ZoneKeyValue> &entries);

struct ZoneRawFile {
    std::string name;
    std::string contents;
};

// A zone of raw files only.
std::vector<uint8_t> ZoneStream_BuildRawFiles(const std::vector<std::string> &scriptStrings,
                                              const std::vector<std::string> &depends,
                                              const std::vector<ZoneRawFile> &rawFiles);

// The zone names a console text shows queued for loading ("Adding fastfile '%s' to queue"), in order.
std::vector<std::string> QueuedZoneNames(const std::string &text);
