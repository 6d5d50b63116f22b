// A reply's records as the remote tasks read them: the first byte picks the record class, the
// rest is the typed buffer it reads; URLs from the storage services go through the HTTP
// wrapper's parser.
#include "fuzz_harness.h"

#include <memory>

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

// The library's start-up, as the game's online layer runs it: its allocator hooks.
void Fuzz_Init()
{
    bdCore::init(true);
}

// The kind is reduced modulo 12, so every byte value gives a record: 15 picks case 3, and the
// default is reached only by remainder 11, as with 23. The caller owns the result; nested is lent
// to it and has to outlive it.
static std::unique_ptr<bdTaskResult> MakeRecord(uint8_t kind, bdURL &nested)
{
    static const uint8_t KEY[bdUCDAccountInfo::KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    switch (kind % 12) {
    case 0: {
        auto account = std::make_unique<bdUCDAccountInfo>();
        account->setKey(KEY);
        return account;
    }
    case 1:
        return std::make_unique<bdLeagueTeamMemberInfo>();
    case 2:
        return std::make_unique<bdFileMetaData>();
    // Only this kind is handed the caller's URL; with the others nested keeps the state it was
    // constructed in.
    case 3: {
        auto copy = std::make_unique<bdPreCopyResult>();
        copy->setNestedResult(&nested);
        return copy;
    }
    case 4:
        return std::make_unique<bdVoteRankStatsInfo>();
    case 5:
        return std::make_unique<bdLeagueStatsInfo>();
    case 6:
        return std::make_unique<bdLeagueTeamInfo>();
    case 7:
        return std::make_unique<bdYouTubeUserToken>();
    case 8:
        return std::make_unique<bdDMLHierarchicalInfo>();
    case 9:
        return std::make_unique<bdTwitterSearchResult>();
    case 10:
        return std::make_unique<bdLeagueSubdivisionInfo>();
    default:
        return std::make_unique<bdTeamMember>();
    }
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    // Without a first byte there is no kind to pick, and size - 1 below would wrap around.
    if (size == 0)
        return;
    // Declared ahead of the record so that it is destroyed after it, since a record of kind 3 is
    // given its address.
    bdURL nested;
    std::unique_ptr<bdTaskResult> record = MakeRecord(data[0], nested);
    // A one-byte input is still run, with a buffer of length zero.
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(data + 1, static_cast<uint32_t>(size - 1), true));
    // The result is not checked, so the URL parse below also runs after a read that stopped
    // partway.
    record->deserialize(buffer);
    // No length goes to parseURL with this array, so its size has to stay tied to the wrapper's
    // own constant.
    char host[bdHTTPWrapperBase::BD_MAX_SERVER_HOST_SIZE];
    const char *path = nullptr;
    int port = 0;
    if (bdHTTPWrapperBase::parseURL(nested.m_url, host, &path, &port))
        bdHTTPWrapperBase::getPortFromURL(nested.m_url);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    bdByteBuffer location(1024, true);
    location.writeString("http://127.0.0.1:8080/f", 384);
    location.writeUInt16(1);
    location.writeString("s", 128);
    location.writeUInt64(5);
    location.writeString("http://127.0.0.1/d", 384);
    location.writeUInt32(2);
    // Selects the case that takes the nested URL.
    FuzzBytes copy = {3};
    // Takes only the bytes written so far, not the 1024 of capacity.
    copy.insert(copy.end(), location.getData(), location.getData() + location.getDataSize());
    seeds.push_back(copy);
    bdByteBuffer members(1024, true);
    members.writeUInt64(1);
    members.writeArrayStart(BD_DT_UINT64, 1, 8);
    members.writeUInt64(2);
    members.writeArrayEnd();
    // The element size matches the 65 limit given to writeString.
    members.writeArrayStart(BD_DT_STRING, 1, 65);
    members.writeString("name", 65);
    members.writeArrayEnd();
    FuzzBytes league = {1};
    league.insert(league.end(), members.getData(), members.getData() + members.getDataSize());
    seeds.push_back(league);
    return seeds;
}
