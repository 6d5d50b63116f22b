#pragma once
// Demo files made block by block, the way the recorder lays them out (data blocks, footer block,
// trailer), so that a test or a fuzz seed can build the smallest file that shows a fault: bad
// sizes, padding words, cut trailers, footers with too many entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DemoTestHeader {
    int version = 8;
    int maxClients = 18;
    int defaultClient = -1;
    bool isZombies = false;
    bool isDedicatedServer = true;
    // Written as the game-type settings block when set, else the program's current settings.
    bool garbleSettings = false;
};

struct DemoTestPlayer {
    int playerIndex = 0;
    int clientNum = 0;
    uint64_t xuid = 0;
    int connectTime = 0;
    int disconnectTime = 0;
    int team = 0;
    int secondTeam = 0;
};

struct DemoTestFooter {
    int version = 8;
    int startTime = 0;
    int endTime = 0;
    std::vector<int> taggedPlayers;
    std::string gametype = "tdm";
    std::string mapname = "mp_room";
    std::string zmGameModeGroup;
    std::string zmStartLocation;
    std::string author;
    std::string name = "Room";
    bool nameChanged = false;
    std::string description = "A match";
    bool descriptionChanged = false;
    uint32_t creationTime = 0;
    std::vector<DemoTestPlayer> players;
    int bookmarkCount = 0; // bookmarks of type 1 at times 0, 1, 2, ...
    int heliPatchCount = 0;
    // Counts written in place of the lists' sizes when set (the lists stay as they are).
    std::optional<int> taggedCountOverride;
    std::optional<int> playerCountOverride;
    std::optional<int> bookmarkCountOverride;
    std::optional<int> heliPatchCountOverride;
};

// The inflated bytes of a data block: the header when given, then server messages (type 3, the
// sequence number, payload bytes of the given lengths) numbered from firstSequence, ended by the
// message type endType (0 end of block, 1 end of demo).
std::vector<uint8_t> DemoTest_DataMessage(const DemoTestHeader *header, const std::vector<int> &payloadSizes,
                                          int endType, int firstSequence = 1);
// The inflated bytes of a footer block.
std::vector<uint8_t> DemoTest_FooterMessage(const DemoTestFooter &footer);

class DemoFileWriter {
public:
    explicit DemoFileWriter(bool bigEndian = false) : m_bigEndian(bigEndian) {}
    // A 32-bit word in the file's byte order.
    void Word(uint32_t value);
    // The message raw-deflated into a block; returns the block's length (8 + N).
    int Block(const std::vector<uint8_t> &message);
    // A block head and data exactly as given.
    void RawBlock(uint32_t compressedSize, uint32_t uncompressedSize, const std::vector<uint8_t> &data);
    void Trailer(uint32_t blockLength, uint32_t version);
    // The footer block and its trailer.
    void Footer(const DemoTestFooter &footer);
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    std::vector<uint8_t> &Bytes() { return m_bytes; }

private:
    bool m_bigEndian;
    std::vector<uint8_t> m_bytes;
};

// The raw deflate the program uses for blocks.
std::vector<uint8_t> DemoTest_Deflate(const std::vector<uint8_t> &data);
// A whole file: one data block holding the header and messages ended by the end-of-demo type,
// then the footer.
std::vector<uint8_t> DemoTest_SimpleFile(const DemoTestHeader &header, const DemoTestFooter &footer,
                                         bool bigEndian = false);

// A file split into its blocks (each inflated) and trailer as the format lays them out; complete
// when the blocks end exactly 8 bytes before the end.
struct DemoTestParsedBlock {
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    std::vector<uint8_t> inflated;
};

struct DemoTestParsedFile {
    std::vector<DemoTestParsedBlock> blocks;
    uint32_t trailerLength = 0;
    uint32_t trailerVersion = 0;
    bool complete = false;
};

uint32_t DemoTest_WordAt(const std::vector<uint8_t> &bytes, size_t at, bool bigEndian);
DemoTestParsedFile DemoTest_SplitFile(const std::vector<uint8_t> &bytes, bool bigEndian);
