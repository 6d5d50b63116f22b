/*
 * Builds demo files in memory and takes them apart again. A message is written field by field into
 * a fixed buffer, cut to the bytes used, deflated and appended behind its compressed and
 * uncompressed sizes; a trailer of two words closes the file. Splitting walks the same layout from
 * the front and reports how far it got. Field order and widths carry the format, since nothing in
 * a message names its fields.
 */
#include "support/demo_file_writer.h"

#include <bit>
#include <cstring>

#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_utils.h"
#include "qcommon/msg.h"

namespace {
constexpr int MESSAGE_CAPACITY = 65536;

// The message keeps a raw pointer into the vector, so the vector gets its full size before
// MSG_Init and must not grow or move while fields are written.
class MessageBuilder {
public:
    MessageBuilder() : m_data(MESSAGE_CAPACITY) { MSG_Init(&m_msg, m_data.data(), MESSAGE_CAPACITY); }
    msg_t *Msg() { return &m_msg; }
    // Called last: it cuts the vector to the bytes written, while the message still has the old
    // capacity.
    std::vector<uint8_t> Take()
    {
        m_data.resize(static_cast<size_t>(m_msg.cursize));
        return m_data;
    }

private:
    std::vector<uint8_t> m_data;
    msg_t m_msg{};
};

void WriteHeader(msg_t *msg, const DemoTestHeader &h)
{
    MSG_WriteByte(msg, h.version);
    MSG_WriteByte(msg, h.maxClients);
    MSG_WriteLong(msg, h.defaultClient);
    const bool flags[] = {false, false, h.isZombies, false, false, false, false, false, h.isDedicatedServer};
    for (bool flag : flags)
        MSG_WriteBits(msg, flag ? 1 : 0, 1);
    if (!h.garbleSettings) {
        Com_GametypeSettings_WriteToMsg(msg);
        return;
    }
    const uint8_t garbage[] = {0x13, 0x37, 0xde, 0xad, 0xbe, 0xef};
    MSG_WriteShort(msg, static_cast<int>(sizeof(garbage)));
    MSG_WriteData(msg, garbage, static_cast<int>(sizeof(garbage)));
}

// An override wins even when it is 0 or negative. The list is still written in full, so a count of
// 5 over two players sends a reader on into the fields behind them.
int CountOr(const std::optional<int> &override, size_t size)
{
    return override ? *override : static_cast<int>(size);
}
} // namespace

std::vector<uint8_t> DemoTest_DataMessage(const DemoTestHeader *header, const std::vector<int> &payloadSizes,
                                          int endType, int firstSequence)
{
    MessageBuilder builder;
    msg_t *msg = builder.Msg();
    if (header)
        WriteHeader(msg, *header);
    int sequence = firstSequence;
    for (int size : payloadSizes) {
        MSG_WriteBits(msg, 3, 2);
        MSG_WriteLong(msg, sequence);
        // The bytes depend on sequence and position, so swapped messages show: message 1 starts
        // 31, 38, 45 and message 9 starts with 279 & 0xff = 23.
        for (int i = 0; i < size; ++i)
            MSG_WriteByte(msg, (sequence * 31 + i * 7) & 0xff);
        ++sequence;
    }
    MSG_WriteBits(msg, endType, 2);
    return builder.Take();
}

std::vector<uint8_t> DemoTest_FooterMessage(const DemoTestFooter &f)
{
    MessageBuilder builder;
    msg_t *msg = builder.Msg();
    MSG_WriteLong(msg, f.version);
    MSG_WriteLong(msg, f.startTime);
    MSG_WriteLong(msg, f.endTime);
    MSG_WriteLong(msg, CountOr(f.taggedCountOverride, f.taggedPlayers.size()));
    for (int tagged : f.taggedPlayers)
        MSG_WriteLong(msg, tagged);
    for (const std::string *text : {&f.gametype, &f.mapname, &f.zmGameModeGroup, &f.zmStartLocation, &f.author, &f.name})
        MSG_WriteString(msg, text->c_str());
    MSG_WriteBits(msg, f.nameChanged ? 1 : 0, 1);
    MSG_WriteString(msg, f.description.c_str());
    MSG_WriteBits(msg, f.descriptionChanged ? 1 : 0, 1);
    MSG_WriteLong(msg, static_cast<int>(f.creationTime));
    MSG_WriteLong(msg, CountOr(f.playerCountOverride, f.players.size()));
    for (const DemoTestPlayer &p : f.players) {
        MSG_WriteByte(msg, p.playerIndex);
        MSG_WriteByte(msg, p.clientNum);
        MSG_WriteInt64(msg, static_cast<int64_t>(p.xuid));
        MSG_WriteLong(msg, p.connectTime);
        MSG_WriteLong(msg, p.disconnectTime);
        MSG_WriteByte(msg, p.team);
        MSG_WriteByte(msg, p.secondTeam);
    }
    MSG_WriteLong(msg, CountOr(f.bookmarkCountOverride, static_cast<size_t>(f.bookmarkCount)));
    for (int i = 0; i < f.bookmarkCount; ++i) {
        MSG_WriteByte(msg, 1);
        MSG_WriteLong(msg, i);
        MSG_WriteByte(msg, 0);
        MSG_WriteByte(msg, 0);
        MSG_WriteLong(msg, 0);
        MSG_WriteShort(msg, 0);
        MSG_WriteByte(msg, 0);
        MSG_WriteLong(msg, 0);
        MSG_WriteBits(msg, 0, 1);
        MSG_WriteByte(msg, 0);
    }
    MSG_WriteLong(msg, CountOr(f.heliPatchCountOverride, static_cast<size_t>(f.heliPatchCount)));
    for (int i = 0; i < f.heliPatchCount; ++i) {
        MSG_WriteLong(msg, i + 1);
        // Coordinates go out as the raw bits of a float; the patch with i = 1 holds 10.0, 11.0 and
        // 12.0.
        for (int axis = 0; axis < 3; ++axis)
            MSG_WriteLong(msg, std::bit_cast<int32_t>(static_cast<float>(i * 10 + axis)));
        MSG_WriteShort(msg, 0);
        MSG_WriteBits(msg, 1, 1);
    }
    return builder.Take();
}

void DemoFileWriter::Word(uint32_t value)
{
    const uint32_t word = m_bigEndian ? __builtin_bswap32(value) : value;
    const size_t at = m_bytes.size();
    m_bytes.resize(at + 4);
    std::memcpy(m_bytes.data() + at, &word, 4);
}

// The result counts the two size words: 100 packed bytes give 108. Footer stores it in the
// trailer.
int DemoFileWriter::Block(const std::vector<uint8_t> &message)
{
    const std::vector<uint8_t> packed = DemoTest_Deflate(message);
    RawBlock(static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(message.size()), packed);
    return 8 + static_cast<int>(packed.size());
}

// Neither size is checked against the data, so a test can make them disagree.
void DemoFileWriter::RawBlock(uint32_t compressedSize, uint32_t uncompressedSize, const std::vector<uint8_t> &data)
{
    Word(compressedSize);
    Word(uncompressedSize);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void DemoFileWriter::Trailer(uint32_t blockLength, uint32_t version)
{
    Word(blockLength);
    Word(version);
}

void DemoFileWriter::Footer(const DemoTestFooter &footer)
{
    const int length = Block(DemoTest_FooterMessage(footer));
    Trailer(static_cast<uint32_t>(length), static_cast<uint32_t>(footer.version));
}

std::vector<uint8_t> DemoTest_Deflate(const std::vector<uint8_t> &data)
{
    // The extra 1024 bytes leave room for data that deflate makes longer.
    std::vector<uint8_t> packed(MESSAGE_CAPACITY + 1024);
    const int size =
        Com_ZlibCompress(data.data(), static_cast<int>(data.size()), packed.data(), static_cast<int>(packed.size()));
    // A result of zero or less becomes an empty vector; Block then writes a compressed size of 0,
    // at which DemoTest_SplitFile stops.
    packed.resize(static_cast<size_t>(size > 0 ? size : 0));
    return packed;
}

std::vector<uint8_t> DemoTest_SimpleFile(const DemoTestHeader &header, const DemoTestFooter &footer, bool bigEndian)
{
    DemoFileWriter writer(bigEndian);
    writer.Block(DemoTest_DataMessage(&header, {16}, 1));
    writer.Footer(footer);
    return writer.Bytes();
}

uint32_t DemoTest_WordAt(const std::vector<uint8_t> &bytes, size_t at, bool bigEndian)
{
    uint32_t word;
    // Copied because the offset need not be aligned; the caller makes sure that four bytes remain
    // there.
    std::memcpy(&word, bytes.data() + at, 4);
    return bigEndian ? __builtin_bswap32(word) : word;
}

DemoTestParsedFile DemoTest_SplitFile(const std::vector<uint8_t> &bytes, bool bigEndian)
{
    DemoTestParsedFile file;
    size_t at = 0;
    // The last eight bytes are kept for the trailer. A file with one block of 100 packed bytes has
    // 116: the block ends at 108, eight remain and the loop ends. Input under eight bytes skips
    // the loop and returns incomplete.
    while (bytes.size() - at > 8) {
        DemoTestParsedBlock block;
        block.compressedSize = DemoTest_WordAt(bytes, at, bigEndian);
        block.uncompressedSize = DemoTest_WordAt(bytes, at + 4, bigEndian);
        // A zero size or a block reaching into the trailer ends the walk; the blocks found so far
        // are returned with complete still false. The check also keeps the offset at least eight
        // bytes before the end, so the unsigned subtraction in the loop condition cannot wrap.
        if (block.compressedSize == 0 || at + 8 + block.compressedSize > bytes.size() - 8)
            return file;
        block.inflated.resize(65536);
        const int size = Com_ZlibDecompress(bytes.data() + at + 8, static_cast<int>(block.compressedSize),
                                            block.inflated.data(), 65536);
        // A result of zero or less leaves the block in the list with no bytes. The stated
        // uncompressed size is kept but not compared here.
        block.inflated.resize(static_cast<size_t>(size > 0 ? size : 0));
        file.blocks.push_back(block);
        at += 8 + block.compressedSize;
    }
    if (bytes.size() - at != 8)
        return file;
    file.trailerLength = DemoTest_WordAt(bytes, at, bigEndian);
    file.trailerVersion = DemoTest_WordAt(bytes, at + 4, bigEndian);
    file.complete = true;
    return file;
}
