// A "stats" packet from a connected client after its command word: the port number that finds
// the client, the chunk's index and count and the chunk's bytes, stored into the client's stats
// and inflated once every chunk of the count has come.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "qcommon/msg.h"
#include "server/sv_stats.h"
#include "server_client.h"
#include "support/stats_upload_writer.h"

static std::unique_ptr<FuzzServerClient> s_server;

void Fuzz_Init()
{
    s_server = std::make_unique<FuzzServerClient>();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    s_server->Fresh(false);
    static const char kHeader[] = "\xFF\xFF\xFF\xFFstats";
    FuzzBytes packet(kHeader, kHeader + sizeof(kHeader));
    packet.insert(packet.end(), input, input + size);
    msg_t msg;
    MSG_InitReadOnly(&msg, packet.data(), static_cast<int>(packet.size()));
    MSG_BeginReading(&msg);
    MSG_ReadLong(&msg);
    char word[64];
    MSG_ReadStringLine(&msg, word, sizeof(word));
    SV_ReceiveStats(s_server->Address(), &msg);
}

static FuzzBytes Fuzz_Chunk(int index, int count, const FuzzBytes &stream)
{
    FuzzBytes chunk = {FuzzServerClient::kQport & 0xFF, FuzzServerClient::kQport >> 8, static_cast<uint8_t>(index),
                       static_cast<uint8_t>(count)};
    const size_t from = static_cast<size_t>(index) * STATS_CHUNK_SIZE;
    FuzzBytes bytes(STATS_CHUNK_SIZE, 0);
    for (size_t i = 0; i < bytes.size() && from + i < stream.size(); ++i)
        bytes[i] = stream[from + i];
    chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    return chunk;
}

// A zero stats blob deflated whole into one chunk, and its first chunk of a count of three.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes stream = StatsUpload_Deflate(FuzzBytes(SV_STATS_BUFFER_SIZE, 0));
    return {Fuzz_Chunk(0, 1, stream), Fuzz_Chunk(0, 3, stream)};
}
