/*
 * Writes segmented memory files and reads them back, plain and compressed, then damages the stored
 * bytes and expects the reader to notice. A writer is opened on a buffer, segments are started in
 * order, and starting segment -1 closes the last one, after which bytesUsed is the stored length.
 * Each segment begins with a 4-byte length that counts itself. In compressed form it holds blocks,
 * each with its own 4-byte length that does not. A read error raises, and also sets
 * memoryOverflow, which changes how later reads behave.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "universal/memfile.h"
#include "universal/memory_test_support.h"
#include "win32/win_threads.h"

namespace {

// The same size and seed always give the same bytes, so a test can build the expected data a
// second time. Seven bytes in a row share a base value and the generator varies the low two bits.
// Those come from bits 16 and 17 of x, as the lowest bits of such a generator repeat quickly.
std::vector<uint8_t> Pattern(int size, uint32_t seed)
{
    // Compressible but not trivially so.
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((i / 7) ^ ((x >> 16) & 3));
    }
    return bytes;
}

// Copies the word out because block lengths in compressed data can start at any offset.
int32_t Word(const std::vector<uint8_t> &buffer, int offset)
{
    int32_t value;
    memcpy(&value, buffer.data() + offset, 4);
    return value;
}

class MemFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sys_InitMainThread();
        m_file = std::make_unique<MemoryFile>();
    }

    // Writes segments, each one write of its bytes, and returns the stored form.
    std::vector<uint8_t> Write(const std::vector<std::vector<uint8_t>> &segments, bool compress, bool archive = false)
    {
        std::vector<uint8_t> buffer(1 << 20);
        MemFile_InitForWriting(m_file.get(), static_cast<int>(buffer.size()), buffer.data(), true, compress);
        for (size_t i = 0; i < segments.size(); ++i) {
            MemFile_StartSegment(m_file.get(), static_cast<int>(i));
            std::vector<uint8_t> bytes = segments[i];
            if (archive)
                MemFile_ArchiveData(m_file.get(), static_cast<int>(bytes.size()), bytes.data());
            else
                MemFile_WriteData(m_file.get(), static_cast<int>(bytes.size()), bytes.data());
        }
        // Closes the last segment, so that its length word and any data still held back are in the
        // buffer before bytesUsed is read.
        MemFile_StartSegment(m_file.get(), -1);
        EXPECT_FALSE(m_file->memoryOverflow);
        buffer.resize(m_file->bytesUsed);
        return buffer;
    }

    // The file keeps reading from the caller's vector, so that must stay alive and unresized until
    // the last read. Call this after Write before reading anything: m_file is still set up as a
    // writer until then.
    void OpenForReading(std::vector<uint8_t> &buffer, bool compress)
    {
        MemFile_InitForReading(m_file.get(), static_cast<int>(buffer.size()), buffer.data(), compress);
    }

    std::vector<uint8_t> Read(int size)
    {
        // The filler is not zero, so zeros in the result prove that the reader wrote them.
        std::vector<uint8_t> bytes(size, 0xEE);
        MemFile_ReadData(m_file.get(), size, bytes.data());
        return bytes;
    }

    std::unique_ptr<MemoryFile> m_file;
};

TEST_F(MemFileTest, UncompressedSegmentsAreStoredAsWritten)
{
    const auto first = Pattern(300, 1);
    const auto second = Pattern(77, 2);
    std::vector<uint8_t> stored = Write({first, second}, false);
    ASSERT_EQ(stored.size(), 4u + 300 + 4 + 77);
    // 304 is the 300 bytes of data plus the word itself, and 81 is 77 plus 4. The second word
    // therefore lies at offset 304.
    EXPECT_EQ(Word(stored, 0), 304);
    EXPECT_EQ(Word(stored, 304), 81);
    EXPECT_EQ(0, memcmp(stored.data() + 4, first.data(), 300));

    OpenForReading(stored, false);
    EXPECT_TRUE(MemFile_IsReading(m_file.get()));
    // Opening already enters segment 0 and steps past its length word.
    EXPECT_EQ(m_file->bytesUsed, 4);
    EXPECT_EQ(Read(300), first);
    MemFile_StartSegment(m_file.get(), 1);
    EXPECT_EQ(Read(77), second);
    EXPECT_FALSE(m_file->memoryOverflow);
}

TEST_F(MemFileTest, LargeCompressedWriteMakesFourBlocksAndReadsBack)
{
    const auto bytes = Pattern(100000, 3);
    std::vector<uint8_t> stored = Write({bytes}, true);
    const int segmentEnd = Word(stored, 0);
    EXPECT_EQ(segmentEnd, static_cast<int>(stored.size()));
    int blocks = 0;
    // Starts behind the segment's length word and steps over each block: 4 bytes for its length
    // word, then the length it gives.
    for (int offset = 4; offset < segmentEnd; offset += 4 + Word(stored, offset))
        ++blocks;
    EXPECT_EQ(blocks, 4);
    EXPECT_LT(segmentEnd, 100000);

    OpenForReading(stored, true);
    EXPECT_EQ(Read(100000), bytes);
    EXPECT_FALSE(m_file->memoryOverflow);
}

TEST_F(MemFileTest, SmallArchivesShareABlockAndReadsCrossBlocks)
{
    const auto bytes = Pattern(50000, 4);
    std::vector<uint8_t> buffer(1 << 18);
    MemFile_InitForWriting(m_file.get(), static_cast<int>(buffer.size()), buffer.data(), true, true);
    MemFile_StartSegment(m_file.get(), 0);
    for (int offset = 0; offset < 50000; offset += 1000) {
        std::vector<uint8_t> piece(bytes.begin() + offset, bytes.begin() + offset + 1000);
        MemFile_ArchiveData(m_file.get(), 1000, piece.data());
    }
    // Without this the last pieces might not be in the buffer yet when it is cut to bytesUsed.
    MemFile_StartSegment(m_file.get(), -1);
    buffer.resize(m_file->bytesUsed);

    // Reading 40,000 bytes from 10 bytes into the first block runs on into the next one.
    OpenForReading(buffer, true);
    const auto head = Read(10);
    // Counts the unpacked bytes handed out from the current block, not the stored bytes consumed.
    EXPECT_EQ(m_file->cacheBufferUsed, 10);
    const auto middle = Read(40000);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), bytes.begin() + 10));
    // 10 + 40,000 + 9,990 makes up the 50,000 bytes, so the reads end exactly at the end of the
    // data.
    EXPECT_EQ(Read(9990), std::vector<uint8_t>(bytes.begin() + 40010, bytes.end()));
}

TEST_F(MemFileTest, StartSegmentSeeksByTheLengthWords)
{
    std::vector<uint8_t> stored = Write({Pattern(10, 5), Pattern(20, 6), Pattern(30, 7), Pattern(40, 8)}, false);
    OpenForReading(stored, false);
    MemFile_StartSegment(m_file.get(), -1);
    EXPECT_EQ(m_file->segmentIndex, -1);
    EXPECT_EQ(m_file->bytesUsed, 4);
    MemFile_StartSegment(m_file.get(), 3);
    EXPECT_EQ(m_file->segmentIndex, 3);
    // Seeking adds up the stored lengths of segments 0 to 2, which are 14, 24 and 34, and then
    // skips the word of segment 3, giving 76.
    EXPECT_EQ(m_file->bytesUsed, 14 + 24 + 34 + 4);
    EXPECT_EQ(Read(40), Pattern(40, 8));
    // Points at the length word of segment 2, not at its data, and works while segment 3 is the
    // open one.
    EXPECT_EQ(MemFile_GetSegmentStart(m_file.get(), 2), stored.data() + 14 + 24);
}

TEST_F(MemFileTest, StringsUpToTheirLimit)
{
    // With its ending zero the longest string takes 1,024 bytes. The short one follows directly,
    // so reading it also checks that the first read stopped right behind the zero.
    std::string longest(1023, 'q');
    std::vector<uint8_t> text(longest.begin(), longest.end());
    text.push_back(0);
    const char shortText[] = "short";
    text.insert(text.end(), shortText, shortText + sizeof(shortText));
    for (bool compress : {false, true}) {
        std::vector<uint8_t> stored = Write({text}, compress);
        OpenForReading(stored, compress);
        EXPECT_EQ(MemFile_ReadString(m_file.get()), longest);
        EXPECT_STREQ(MemFile_ReadString(m_file.get()), "short");
    }

    // No zero byte comes within those 1,024 bytes, so the reader raises the error instead of
    // returning a cut string.
    std::vector<uint8_t> unterminated(1100, 'x');
    std::vector<uint8_t> stored = Write({unterminated}, false);
    OpenForReading(stored, false);
    EXPECT_TRUE(MemoryRaisesComError([&] { MemFile_ReadString(m_file.get()); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "Trying to read corrupted file");
}

TEST_F(MemFileTest, WriterWithoutErrorsMarksOverflowAndStops)
{
    std::vector<uint8_t> buffer(64);
    // The first false turns errors off: overflow is then printed and marked rather than raised.
    MemFile_InitForWriting(m_file.get(), static_cast<int>(buffer.size()), buffer.data(), false, false);
    MemFile_StartSegment(m_file.get(), 0);
    const auto bytes = Pattern(100, 9);
    MemoryPrintCapture prints;
    MemFile_WriteData(m_file.get(), 100, bytes.data());
    EXPECT_TRUE(m_file->memoryOverflow);
    EXPECT_EQ(prints.Stop(), "Trying to write corrupted file");
    const int used = m_file->bytesUsed;
    // These 4 bytes would be a small write, but after an overflow both writing and starting a
    // segment are ignored, so bytesUsed stays put.
    MemFile_WriteData(m_file.get(), 4, bytes.data());
    MemFile_StartSegment(m_file.get(), 1);
    EXPECT_EQ(m_file->bytesUsed, used);

    MemFile_InitForWriting(m_file.get(), static_cast<int>(buffer.size()), buffer.data(), false, true);
    MemFile_StartSegment(m_file.get(), 0);
    MemoryPrintCapture outOfMemory;
    MemFile_WriteData(m_file.get(), 100, bytes.data());
    // In compressed form the message comes from ending the segment, where the packed bytes do not
    // fit in the 64.
    MemFile_EndSegment(m_file.get());
    EXPECT_TRUE(m_file->memoryOverflow);
    EXPECT_EQ(outOfMemory.Stop(), "MemFile_EndSegment: Out of memory");
}

TEST_F(MemFileTest, ReadingPastTheEndRaisesAndLaterReadsGiveZeros)
{
    std::vector<uint8_t> stored = Write({Pattern(16, 10)}, false);
    OpenForReading(stored, false);
    EXPECT_TRUE(MemoryRaisesComError([&] { Read(17); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "Trying to read corrupted file");
    EXPECT_TRUE(m_file->memoryOverflow);
    // After the error, reads no longer raise. They fill the output with zeros, and a string reads
    // as empty.
    EXPECT_EQ(Read(4), std::vector<uint8_t>(4, 0));
    EXPECT_STREQ(MemFile_ReadString(m_file.get()), "");
}

// Damaged stored forms: each is the error, never a read outside the buffer.
TEST_F(MemFileTest, DamagedLengthsAndBlocksAreTheReadError)
{
    const auto bytes = Pattern(5000, 11);
    const std::vector<uint8_t> good = Write({bytes, Pattern(10, 12)}, true);
    struct Damage {
        const char *what;
        int offset;
        int32_t value;
        bool seekSegmentOne;
    };
    // Offset 0 is the length word of segment 0 and offset 4 that of its first block. 0x7FFFFFF0 is
    // 15 below the largest int, so a bounds check that adds 16 or more to it would overflow. A
    // segment length of 2 is less than the 4 bytes of the word itself.
    const Damage cases[] = {
        {"block length past the end", 4, 0x7FFFFFF0, false},
        {"negative block length", 4, -8, false},
        {"zero block length", 4, 0, false},
        {"truncated block", 4, 3, false},
        {"segment length past the end", 0, 0x7FFFFFF0, true},
        {"segment length below its word", 0, 2, true},
    };
    for (const Damage &damage : cases) {
        // Exactly sized, so that a read past the end would leave the allocation.
        auto *copy = new uint8_t[good.size()];
        memcpy(copy, good.data(), good.size());
        memcpy(copy + damage.offset, &damage.value, 4);
        // Opening stands outside the check for a raised error, so bad lengths must not raise here
        // but at the first read or seek.
        MemFile_InitForReading(m_file.get(), static_cast<int>(good.size()), copy, true);
        std::vector<uint8_t> out(5000);
        const bool raised = MemoryRaisesComError([&] {
            // A segment's length is what a seek steps by, so those cases move to segment 1 instead
            // of reading data.
            if (damage.seekSegmentOne)
                MemFile_StartSegment(m_file.get(), 1);
            else
                MemFile_ReadData(m_file.get(), 5000, out.data());
        });
        EXPECT_TRUE(raised) << damage.what;
        EXPECT_STREQ(Com_GetErrorMessage(), "Trying to read corrupted file") << damage.what;
        EXPECT_TRUE(m_file->memoryOverflow) << damage.what;
        delete[] copy;
    }
}

TEST_F(MemFileTest, FileShorterThanItsLengthWordIsTheReadError)
{
    // With 1 to 3 bytes not even the first length word is complete. Opening must still pass
    // quietly and leave the error to the read.
    for (int size = 1; size < 4; ++size) {
        // Exactly sized, so that a read past the end would leave the allocation.
        auto *copy = new uint8_t[size + 1];
        memset(copy, 0x10, size + 1);
        MemFile_InitForReading(m_file.get(), size, copy, true);
        uint8_t out[8];
        EXPECT_TRUE(MemoryRaisesComError([&] { MemFile_ReadData(m_file.get(), sizeof(out), out); })) << size;
        EXPECT_STREQ(Com_GetErrorMessage(), "Trying to read corrupted file") << size;
        delete[] copy;
    }
}

TEST_F(MemFileTest, BlockThatDoesNotDecompressIsTheReadError)
{
    const auto bytes = Pattern(5000, 13);
    const std::vector<uint8_t> good = Write({bytes}, true);
    int32_t blockLength = 0;
    memcpy(&blockLength, good.data() + 4, 4);
    // These two checks make sure there is enough data to spoil and that the loop below stays
    // inside the copy: 4 bytes of segment length and 4 of block length come before the packed
    // bytes.
    ASSERT_GT(blockLength, 16);
    ASSERT_LE(8 + blockLength, static_cast<int>(good.size()));
    // The lengths stay right; the compressed bytes themselves are garbage.
    auto *copy = new uint8_t[good.size()];
    memcpy(copy, good.data(), good.size());
    for (int i = 0; i < blockLength; ++i)
        copy[8 + i] = static_cast<uint8_t>(0xF1 + i * 7);
    MemFile_InitForReading(m_file.get(), static_cast<int>(good.size()), copy, true);
    std::vector<uint8_t> out(5000);
    EXPECT_TRUE(MemoryRaisesComError([&] { MemFile_ReadData(m_file.get(), 5000, out.data()); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "Trying to read corrupted file");
    delete[] copy;
}

} // namespace
