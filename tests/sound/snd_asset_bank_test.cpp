// The checks of asset bank headers and entries, the shared entry pool and entry lengths.
#include "sound/snd_test_fixture.h"

#include <functional>

#include "support/sound_bank_writer.h"

namespace {

// Builds a whole bank file in memory and takes the header from it, so its sizes, offsets and entry
// count agree with each other. A test can then break one value and know that nothing else is
// wrong.
SndAssetBankHeader GoodHeader()
{
    SndTestBankFile file;
    file.assets = {{"a.wav", std::string(100, 'a')}, {"b.wav", std::string(50, 'b')}};
    return SndTestBankFile_Header(SndTestBankFile_Build(file));
}

struct HeaderCase {
    const char *what;
    // Gets the header and the file size passed beside it, so a case can make the two disagree
    // without touching the header.
    std::function<void(SndAssetBankHeader &, uint64_t &)> change;
    // May be just a part of the printed text, as some cases leave out the file name.
    const char *message; // null: the header passes
    const char *absent;  // a message that must not show
};

TEST_F(SoundTest, HeaderChecksRefuseEachCorruptionWithItsMessage)
{
    // The checks overlap, so some cases also name the message of a neighbouring check that must
    // stay silent: an unfinished file is not reported as bad magic too. The entry offset is
    // compared in 64 bits but printed as its low 32 bits, hence "ofs 4096" for 2^32 + 4096. In
    // "table past end" the offset is inside the file, but the 30 bytes behind it are too few for
    // two entries.
    const HeaderCase cases[] = {
        {"good", [](SndAssetBankHeader &, uint64_t &) {}, nullptr, "ERROR"},
        {"unfinished", [](SndAssetBankHeader &h, uint64_t &) { h.magic = 0xDEADBEEF; },
         "ERROR: Sound asset bank 'f.sabs' was written incompletely.\n", "bad magic"},
        {"magic", [](SndAssetBankHeader &h, uint64_t &) { h.magic = 1; },
         "ERROR: Sound asset bank 'f.sabs' had bad magic (corrupt).\n", nullptr},
        {"version", [](SndAssetBankHeader &h, uint64_t &) { h.version = 13; },
         "ERROR: Sound asset bank 'f.sabs' had bad version 13 should be 14.\n", nullptr},
        {"entry size", [](SndAssetBankHeader &h, uint64_t &) { h.entrySize = 24; },
         "ERROR: Sound asset bank 'f.sabs' had bad entry size.\n", nullptr},
        {"truncated", [](SndAssetBankHeader &, uint64_t &size) { size -= 10; }, "was truncated.\n", nullptr},
        {"layout above", [](SndAssetBankHeader &h, uint64_t &) { h.entryOffset = (1ull << 32) + 4096; },
         "had invalid layout offset. ofs 4096 siz 2238\n", nullptr},
        {"layout zero", [](SndAssetBankHeader &h, uint64_t &) { h.entryOffset = 0; }, "invalid layout offset",
         nullptr},
        // At the end of the file the offset itself passes, but the table would lie past it.
        {"layout at end", [](SndAssetBankHeader &h, uint64_t &) { h.entryOffset = h.fileSize; },
         "had an entry table past its end.\n", "invalid layout offset"},
        {"table past end", [](SndAssetBankHeader &h, uint64_t &) { h.entryOffset = h.fileSize - 30; },
         "had an entry table past its end.\n", nullptr},
        {"checksum offset", [](SndAssetBankHeader &h, uint64_t &) { h.checksumOffset = h.fileSize + 1; },
         "had invalid checksum offset.\n", nullptr},
        {"size unknown",
         [](SndAssetBankHeader &h, uint64_t &size) {
             // A size of 0 means the caller does not know it. The checks against the end of the
             // file are then left out, and even a checksum offset of 2^40 passes.
             size = 0;
             h.checksumOffset = 1ull << 40;
         },
         nullptr, "ERROR"},
    };
    for (const HeaderCase &c : cases) {
        // A fresh header for each case, so no change carries over to the next one.
        SndAssetBankHeader header = GoodHeader();
        uint64_t size = header.fileSize;
        c.change(header, size);
        EnginePrintCapture prints;
        // The null checksum turns off the link time comparison; the next test covers it.
        EXPECT_EQ(c.message == nullptr, SND_AssetBankValidateHeader("f.sabs", &header, size, nullptr)) << c.what;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.what << ": " << prints.Text();
        }
        if (c.absent) {
            EXPECT_FALSE(prints.Saw(c.absent)) << c.what << ": " << prints.Text();
        }
    }
}

TEST_F(SoundTest, ChecksumDifferencePrintsBothInHex)
{
    SndAssetBankHeader header = GoodHeader();
    uint8_t expected[16] = {};
    expected[0] = 0xAB;
    // The two set bytes lie at opposite ends, so the printed text proves the byte order and that
    // leading zeros are kept.
    header.checksum[15] = 0x01;
    EnginePrintCapture prints;
    EXPECT_FALSE(SND_AssetBankValidateHeader("f.sabl", &header, header.fileSize, expected));
    EXPECT_TRUE(prints.Saw("ERROR: Sound asset bank 'f.sabl' did not match link time checksum.\n"));
    EXPECT_TRUE(prints.Saw("ERROR:   link checksum: ab000000000000000000000000000000\n"));
    EXPECT_TRUE(prints.Saw("ERROR:   game checksum: 00000000000000000000000000000001\n"));
}

struct EntryCase {
    const char *what;
    uint32_t id;
    uint32_t size;
    uint32_t offset;
    const char *message;
};

TEST_F(SoundTest, EntriesMustLieInsideTheFile)
{
    const SndAssetBankHeader header = GoodHeader(); // 2238 bytes
    // The file has 2238 bytes. 2088 + 150 ends exactly there and is accepted, while 2088 + 200 =
    // 2288 is not. A size equal to the whole file is refused even before the offset counts.
    // 0xFFFFFFF0 + 0x100 would wrap to 0xF0 in 32 bits and look as if it lay inside, so the end
    // must not be worked out that way.
    const EntryCase cases[] = {
        {"good", 5, 100, 2088, nullptr},
        {"ends at the end", 5, 150, 2088, nullptr},
        {"size of the file", 5, 2238, 10, "had an invalid entry size.\n"},
        {"no size", 5, 0, 10, "had an invalid entry size.\n"},
        {"offset at the end", 5, 10, 2238, "had an invalid entry offset.\n"},
        {"runs past the end", 5, 200, 2088, "had an invalid entry offset.\n"},
        {"wraps in 32 bits", 5, 0x100, 0xFFFFFFF0u, "had an invalid entry offset.\n"},
        {"no id", 0, 10, 10, "had an invalid entry id.\n"},
    };
    for (const EntryCase &c : cases) {
        SndAssetBankEntry entry{};
        entry.id = c.id;
        entry.size = c.size;
        entry.offset = c.offset;
        EnginePrintCapture prints;
        EXPECT_EQ(c.message == nullptr, SND_AssetBankValidateEntry("f.sabs", &header, &entry)) << c.what;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.what << ": " << prints.Text();
        }
    }
}

TEST_F(SoundTest, PoolSlotsStartPastEveryReadTableOnA64ByteBoundary)
{
    // The pool looks at the tables of registered banks, so a bank without lists is added just to
    // carry one.
    SndTestBank holder("holder", {});
    SNDL_AddBank(holder.Asset());
    EXPECT_EQ(0, SND_AssetBankAllocEntries("x", 100));

    SndAssetBankFile *file = &holder.Asset()->streamAssetBank;
    const uint32_t used = 10;
    // The header is held as raw bytes, so the count is copied to its offset and not written
    // through a struct pointer.
    memcpy(file->header + offsetof(SndAssetBankHeader, entryCount), &used, sizeof(used));
    file->entryPoolIndex = 0;
    // A table takes up pool space only once it counts as read.
    file->entriesRead = 1;
    // Ten used slots round up to 16, a number of entries that fills whole 64-byte blocks for any
    // entry size divisible by 4. The earlier call for 100 entries left no trace: this function
    // finds a place but does not reserve it.
    EXPECT_EQ(16, SND_AssetBankAllocEntries("x", 100));

    const uint32_t many = 16000;
    memcpy(file->header + offsetof(SndAssetBankHeader, entryCount), &many, sizeof(many));
    // 16000 is already a multiple of 16, and 16000 + 384 = 16384 still fits. The 400 asked for
    // next would end at 16400 and is refused.
    EXPECT_EQ(16000, SND_AssetBankAllocEntries("x", 384));
    EnginePrintCapture prints;
    EXPECT_EQ(-1, SND_AssetBankAllocEntries("big.sabs", 400));
    EXPECT_TRUE(prints.Saw("ERROR: not enough stream bank entries to load bank big.sabs\n"));
}

TEST(SoundAssetEntry, RatesAndLengthsIn64Bits)
{
    SndAssetBankEntry entry{};
    entry.frameCount = 48000;
    entry.frameRateIndex = 6;
    EXPECT_EQ(48000u, SND_AssetBankEntryRate(&entry));
    EXPECT_EQ(1000u, SND_AssetBankEntryLengthMs(&entry));
    entry.frameCount = 0xFFFFFFFFu;
    entry.frameRateIndex = 0;
    // Index 0 is 8000 Hz: 4294967295 * 1000 / 8000 = 536870911.875, cut to whole milliseconds. The
    // product does not fit in 32 bits.
    EXPECT_EQ(536870911u, SND_AssetBankEntryLengthMs(&entry));
    // An index past the rate table gives a rate of 0, and the length must then be 0 as well and
    // not a division by zero.
    entry.frameRateIndex = 9;
    EXPECT_EQ(0u, SND_AssetBankEntryRate(&entry));
    EXPECT_EQ(0u, SND_AssetBankEntryLengthMs(&entry));
}

} // namespace
