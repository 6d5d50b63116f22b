// A received message body by its method byte (raw, Huffman, raw deflate), into a buffer of the
// size the first two input bytes give (1 to 65,536 bytes, as callers size theirs).
#include "fuzz_harness.h"

#include "qcommon/com_utils.h"
#include "qcommon/huffman.h"
#include "support/engine_env.h"

void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 2)
        return;
    const int outSize = 1 + (input[0] | (input[1] << 8));
    const FuzzBytes body(input + 2, input + size);
    FuzzBytes out(outSize);
    MSG_DecompressBody(body.data(), static_cast<int>(body.size()), out.data(), outSize);
}

// Bodies compressed by the writers with each method.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string text = "cs 12 \"\\sv_hostname\\fuzz\\g_gametype\\tdm\" snapshot 0000111122223333 ";
    std::vector<FuzzBytes> seeds;
    for (int times = 1; times <= 8; times *= 8) {
        std::string data;
        for (int i = 0; i < times; ++i)
            data += text;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data.data());
        const int length = static_cast<int>(data.size());
        FuzzBytes huffman(data.size() + 64);
        huffman.resize(MSG_WriteBitsCompress(false, bytes, length, huffman.data(), static_cast<int>(huffman.size())));
        FuzzBytes zlib(data.size() + 64);
        zlib.resize(1 + Com_ZlibCompress(bytes, length, zlib.data() + 1, static_cast<int>(zlib.size()) - 1));
        zlib[0] = MSG_COMPRESS_ZLIB;
        FuzzBytes raw = {MSG_COMPRESS_RAW};
        raw.insert(raw.end(), data.begin(), data.end());
        for (FuzzBytes *body : {&huffman, &zlib, &raw}) {
            body->insert(body->begin(), {0xFF, 0x0F});
            seeds.push_back(*body);
        }
    }
    return seeds;
}
