/*
 * Makes zone streams and packs them into fast files in memory. The ZoneAsset functions pair a
 * fixed-size record with a callback for the data it owns; ZoneStream_Build writes the lists, then
 * runs those callbacks on a ZoneStreamBuilder, which tracks a position and a peak size for each of
 * eight blocks. FastFileWriter::Write cuts a finished stream into deflated pieces, each led by its
 * length. Order matters throughout: an inline pointer carries no offset, so what it stands for is
 * found only by its place in the stream.
 */
#include "support/fastfile_writer.h"

#include <algorithm>

#include <tomcrypt.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "live/live_storage_ffotd.h"
#include "qcommon/dvar.h"
#include "universal/com_stringtable.h"

std::vector<uint8_t> FastFileWriter::Deflate(const uint8_t *data, size_t size, int level)
{
    z_stream stream = {};
    // The negative window size makes zlib emit a bare deflate stream, without the zlib header and
    // checksum.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound covers the worst case, so that the single Z_FINISH call below can reach
    // Z_STREAM_END.
    std::vector<uint8_t> out(deflateBound(&stream, size) + 16);
    stream.next_in = const_cast<uint8_t *>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<uint8_t> FastFileWriter::Write(const std::vector<uint8_t> &zoneStream)
{
    constexpr size_t ringSize = 0x80000;
    m_blocks.clear();
    std::vector<uint8_t> file(magic.begin(), magic.end());
    // The magic is cut or zero-filled to eight bytes, which puts the version at offset 8 and the
    // first block's length at 12.
    file.resize(8);
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(version >> (8 * i)));
    size_t pos = 0;
    size_t index = 0;
    // The listed sizes are used first, then blockRawSize. Entries left when the data runs out
    // still make blocks: 10 bytes with the sizes 10 and 5 end in a block that is a bare zero
    // length.
    while (pos < zoneStream.size() || index < rawSizes.size()) {
        size_t raw = index < rawSizes.size() ? static_cast<size_t>(rawSizes[index]) : static_cast<size_t>(blockRawSize);
        ++index;
        if (raw > zoneStream.size() - pos)
            raw = zoneStream.size() - pos;
        std::vector<uint8_t> packed;
        if (raw)
            packed = Deflate(zoneStream.data() + pos, raw, level);
        if (packed.size() >= 32768)
            throw std::runtime_error("block does not compress below 32 KiB");
        // A length never straddles the reader's ring end: pad to the next ring pass.
        if (file.size() % ringSize > ringSize - 4)
            file.resize(file.size() + ringSize - file.size() % ringSize);
        // Built after the padding, so that the offsets are those of the length and the packed
        // data. At a size of 0x7FFFE two zero bytes were added and the length sits at 0x80000; at
        // 0x7FFFC it just fits and none were.
        FastFileBlock block = {file.size(), file.size() + 4, packed.size(), raw};
        const uint32_t length = static_cast<uint32_t>(packed.size());
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(length >> (8 * i)));
        file.insert(file.end(), packed.begin(), packed.end());
        m_blocks.push_back(block);
        pos += raw;
    }
    return file;
}

ZoneStreamBuilder::ZoneStreamBuilder() : m_pos{}, m_max{}, m_block(0)
{
}

// Saves the position of the block being entered, not of the one being left, because Pop may have
// to roll the entered block back.
void ZoneStreamBuilder::Push(int block)
{
    m_stack.push_back({m_block, m_pos[block]});
    m_block = block;
}

// Needs a matching Push, as it reads the top of the stack. Block 0 entered at 16 and grown to 40
// goes back to 16, while its peak of 40 stays in m_max; the other blocks keep their new position.
void ZoneStreamBuilder::Pop()
{
    const Saved saved = m_stack.back();
    m_stack.pop_back();
    if (m_block == 0)
        m_pos[0] = saved.pos; // temp space is released
    m_block = saved.block;
}

// The mask is a power of two less one: mask 3 takes position 5 to 8. Only the position moves; no
// padding bytes go into the stream.
void ZoneStreamBuilder::Align(int alignMask)
{
    m_pos[m_block] = (m_pos[m_block] + static_cast<uint32_t>(alignMask)) & ~static_cast<uint32_t>(alignMask);
    if (m_pos[m_block] > m_max[m_block])
        m_max[m_block] = m_pos[m_block];
}

void ZoneStreamBuilder::Write(const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // Blocks 0, 5 and 6 go into the stream at once, 3 and 4 are held back for its end, and 1 and 2
    // only take up room.
    switch (m_block) {
    case 0:
    case 5:
    case 6:
        m_stream.insert(m_stream.end(), bytes, bytes + size);
        break;
    case 3:
    case 4:
        m_delayed.insert(m_delayed.end(), bytes, bytes + size);
        break;
    case 7:
        return; // the position does not advance
    default:
        break;
    }
    m_pos[m_block] += static_cast<uint32_t>(size);
    if (m_pos[m_block] > m_max[m_block])
        m_max[m_block] = m_pos[m_block];
}

void ZoneStreamBuilder::Skip(size_t size)
{
    m_pos[m_block] += static_cast<uint32_t>(size);
    if (m_pos[m_block] > m_max[m_block])
        m_max[m_block] = m_pos[m_block];
}

// The reverse of Skip: the bytes go into the stream but take no room in a block.
void ZoneStreamBuilder::Raw(const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    m_stream.insert(m_stream.end(), bytes, bytes + size);
}

void ZoneStreamBuilder::ReserveBlock(int block, uint32_t size)
{
    if (m_max[block] < size)
        m_max[block] = size;
}

std::vector<uint8_t> ZoneStreamBuilder::Finish(uint32_t externalSize) const
{
    // Ten 32-bit words lead the stream: the data size without these 40 bytes, the external size
    // and the eight block peaks.
    std::vector<uint8_t> out(40);
    const uint32_t size = static_cast<uint32_t>(m_stream.size() + m_delayed.size());
    memcpy(&out[0], &size, 4);
    memcpy(&out[4], &externalSize, 4);
    memcpy(&out[8], m_max, 32);
    out.insert(out.end(), m_stream.begin(), m_stream.end());
    out.insert(out.end(), m_delayed.begin(), m_delayed.end());
    return out;
}

// The record goes to block 0 and the owned data to block 5. Leaving block 0 releases the record's
// room, so the next asset reuses it. Returns the block 5 position set aside for an inserted
// pointer, or 0 when there is none.
uint32_t ZoneStream_WriteAsset(ZoneStreamBuilder &b, const ZoneAsset &asset, int alignMask)
{
    uint32_t slot = 0;
    b.Push(0);
    b.Align(alignMask);
    if (asset.code == ZONE_PTR_INSERT) {
        b.Push(5);
        b.Align(3);
        slot = b.Pos();
        b.Skip(4);
        b.Pop();
    }
    b.Write(asset.record.data(), asset.record.size());
    b.Push(5);
    if (asset.owned)
        asset.owned(b);
    b.Pop();
    b.Pop();
    return slot;
}

std::vector<uint8_t> ZoneStream_Build(const std::vector<std::string> &scriptStrings,
                                      const std::vector<std::string> &depends, const std::vector<ZoneAsset> &assets)
{
    ZoneStreamBuilder b;
    b.Push(5);
    const uint32_t list[6] = {
        static_cast<uint32_t>(scriptStrings.size()), scriptStrings.empty() ? 0 : ZONE_PTR_INLINE,
        static_cast<uint32_t>(depends.size()),       depends.empty() ? 0 : ZONE_PTR_INLINE,
        static_cast<uint32_t>(assets.size()),        assets.empty() ? 0 : ZONE_PTR_INLINE,
    };
    // Written raw so that block 5 is still at position 0 when the first array goes in.
    b.Raw(list, sizeof(list));
    b.Push(5);
    b.Push(5);
    if (!scriptStrings.empty()) {
        b.Align(3);
        for (size_t i = 0; i < scriptStrings.size(); ++i)
            b.U32(ZONE_PTR_INLINE);
        for (const std::string &s : scriptStrings)
            b.String(s.c_str());
    }
    b.Pop();
    b.Pop();
    if (!depends.empty()) {
        b.Align(3);
        for (size_t i = 0; i < depends.size(); ++i)
            b.U32(ZONE_PTR_INLINE);
        for (const std::string &s : depends)
            b.String(s.c_str());
    }
    if (!assets.empty()) {
        b.Align(3);
        for (const ZoneAsset &asset : assets) {
            b.U32(static_cast<uint32_t>(asset.type));
            b.U32(asset.code);
        }
        // Bodies start only after the whole table of types and codes. An asset with some other
        // code has its table entry and nothing more.
        for (const ZoneAsset &asset : assets) {
            if (asset.code == ZONE_PTR_INLINE || asset.code == ZONE_PTR_INSERT)
                ZoneStream_WriteAsset(b, asset, asset.type == 23 ? 7 : 3);
        }
    }
    b.Pop();
    return b.Finish();
}

// The record and data of the three text and blob types: name, length, data with its NUL.
static ZoneAsset ZoneAsset_Blob(int type, const std::string &name, const void *data, size_t size, int alignMask)
{
    // The length leaves out the NUL added below: "abc" records 3 and writes 4 bytes. The callback
    // holds copies, as it runs after this function has returned.
    ZoneRecord record(12);
    record.U32(0, ZONE_PTR_INLINE).U32(4, static_cast<uint32_t>(size)).U32(8, ZONE_PTR_INLINE);
    std::vector<uint8_t> bytes(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    bytes.push_back(0);
    return {type, record.Bytes(), [name, bytes, alignMask](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(alignMask);
                b.Write(bytes.data(), bytes.size());
            }};
}

ZoneAsset ZoneAsset_RawFile(const std::string &name, const std::string &contents)
{
    return ZoneAsset_Blob(41, name, contents.data(), contents.size(), 15);
}

ZoneAsset ZoneAsset_ScriptParseTree(const std::string &name, const std::vector<uint8_t> &code)
{
    return ZoneAsset_Blob(48, name, code.data(), code.size(), 31);
}

ZoneAsset ZoneAsset_Localize(const std::string &name, const std::string &value)
{
    ZoneRecord record(8);
    record.U32(0, ZONE_PTR_INLINE).U32(4, ZONE_PTR_INLINE);
    // The value goes before the name here, whereas the other asset callbacks lead with the name.
    return {24, record.Bytes(), [name, value](ZoneStreamBuilder &b) {
                b.String(value.c_str());
                b.String(name.c_str());
            }};
}

ZoneAsset ZoneAsset_KeyValuePairs(const std::string &name, const std::vector<ZoneKeyValue> &entries)
{
    ZoneRecord record(12);
    record.U32(0, ZONE_PTR_INLINE).U32(4, static_cast<uint32_t>(entries.size())).U32(8, ZONE_PTR_INLINE);
    return {49, record.Bytes(), [name, entries](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(3);
                for (const ZoneKeyValue &entry : entries) {
                    ZoneRecord pair(12);
                    pair.U32(0, static_cast<uint32_t>(entry.keyHash)).U32(4, static_cast<uint32_t>(entry.namespaceHash));
                    b.Write(pair.U32(8, ZONE_PTR_INLINE).Bytes().data(), 12);
                }
                for (const ZoneKeyValue &entry : entries)
                    b.String(entry.value.c_str());
            }};
}

ZoneAsset ZoneAsset_StringTable(const std::string &name, int columns, int rows, const std::vector<std::string> &cells)
{
    ZoneRecord record(20);
    record.U32(0, ZONE_PTR_INLINE).U32(4, static_cast<uint32_t>(columns)).U32(8, static_cast<uint32_t>(rows));
    // Without cells both pointers are 0 and the callback stops after the name, so the stream holds
    // no data that lacks a pointer.
    record.U32(12, cells.empty() ? 0 : ZONE_PTR_INLINE).U32(16, cells.empty() ? 0 : ZONE_PTR_INLINE);
    return {42, record.Bytes(), [name, cells](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (cells.empty())
                    return;
                b.Align(3);
                for (const std::string &cell : cells) {
                    b.U32(ZONE_PTR_INLINE);
                    b.U32(static_cast<uint32_t>(StringTable_HashString(cell.c_str())));
                }
                for (const std::string &cell : cells)
                    b.String(cell.c_str());
                b.Align(1);
                // The index array numbers the cells in the order given: 0, 1, 2 and so on. Its 16
                // bits cover 65536 cells.
                for (size_t i = 0; i < cells.size(); ++i) {
                    const uint16_t index = static_cast<uint16_t>(i);
                    b.Write(&index, 2);
                }
            }};
}

// Short rows are filled with empty cells up to the longest row: a, b over c gives two columns and
// the cells a, b, c and an empty one.
ZoneAsset ZoneAsset_StringTableRows(const std::string &name, const std::vector<std::vector<std::string>> &rows)
{
    size_t columns = 0;
    for (const std::vector<std::string> &row : rows)
        columns = std::max(columns, row.size());
    std::vector<std::string> cells;
    for (const std::vector<std::string> &row : rows) {
        for (size_t column = 0; column < columns; ++column)
            cells.push_back(column < row.size() ? row[column] : std::string());
    }
    return ZoneAsset_StringTable(name, static_cast<int>(columns), static_cast<int>(rows.size()), cells);
}

std::vector<uint8_t> ZoneStream_BuildRawFiles(const std::vector<std::string> &scriptStrings,
                                              const std::vector<std::string> &depends,
                                              const std::vector<ZoneRawFile> &rawFiles)
{
    std::vector<ZoneAsset> assets;
    for (const ZoneRawFile &raw : rawFiles)
        assets.push_back(ZoneAsset_RawFile(raw.name, raw.contents));
    return ZoneStream_Build(scriptStrings, depends, assets);
}

std::vector<uint8_t> FastFile_Sha256(const std::vector<uint8_t> &bytes)
{
    hash_state state;
    std::vector<uint8_t> digest(32);
    sha256_init(&state);
    sha256_process(&state, bytes.data(), static_cast<unsigned long>(bytes.size()));
    sha256_done(&state, digest.data());
    return digest;
}

bool FastFile_HandInFFOTD(const std::vector<uint8_t> &file, const char *origin)
{
    const dvar_t *host = Dvar_FindByName("live_storageHost");
    if (!host)
        host = Dvar_RegisterString("live_storageHost", "", DVAR_NOFLAG, "test");
    // Set before the hand-in; this function does not put the former host back.
    Dvar_SetString(host, kFFOTDStorageHost);
    const std::vector<uint8_t> digest = FastFile_Sha256(file);
    return LiveStorage_SetFFOTD(file.data(), static_cast<int>(file.size()), origin, digest.data());
}

std::vector<std::string> QueuedZoneNames(const std::string &text)
{
    static const std::string prefix = "Adding fastfile '";
    std::vector<std::string> names;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        const size_t begin = at + prefix.size();
        // Without a closing quote, find gives npos and the name runs to the end of the text. Names
        // keep their order and their repeats.
        names.push_back(text.substr(begin, text.find('\'', begin) - begin));
    }
    return names;
}
