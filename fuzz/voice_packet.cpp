// Voice packets as the network gives them: a talker index and Speex frames, decoded into the
// talker's buffer and played by the frame updates, the buffer's play cursor moved between them.
#include "fuzz_harness.h"

#include <speex/speex.h>

#include "platform/dsound/dsound.h"
#include "sound/snd_voice_chat.h"
#include "win32/win_voice.h"

namespace {
// Reads a part byte by byte and gives 0 once the bytes run out, so short parts need no length
// check. It holds a reference, so the part must outlive it.
struct Cursor {
    const FuzzBytes &bytes;
    size_t at = 0;
    int Next() { return at < bytes.size() ? bytes[at++] : 0; }
    bool Done() const { return at >= bytes.size(); }
};
} // namespace

void Fuzz_Init()
{
    g_directSoundPlaybackPresent = true;
    Voice_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    for (const FuzzBytes &part : parts) {
        if (part.empty())
            continue;
        // The byte is taken as signed, so 0xFF becomes talker -1 and negative indices reach
        // Voice_PlayPacket too.
        const int talker = static_cast<int8_t>(part[0]);
        // Empty parts were skipped above, so the length is at least 0; a part with just a talker
        // byte is a packet without data.
        Voice_PlayPacket(talker, part.data() + 1, static_cast<int>(part.size()) - 1);
        Voice_UpdatePlayers();
        Cursor in{part};
        // The index is brought into the array's range for this lookup alone; the packet itself was
        // played with the talker as given.
        if (const VoiceSample *player = g_voicePlayers[talker < 0 ? 0 : talker % VOICE_MAX_TALKERS]) {
            // Reading starts again at the part's first byte, so the talker byte also helps to
            // place the cursor. The remainder keeps it inside the buffer.
            if (IDirectSoundBuffer *buffer = player->playBuffer)
                buffer->playCursor = static_cast<uint32_t>(in.Next() << 8 | in.Next()) % VOICE_PLAY_BUFFER_BYTES;
            // Updates again so that the player sees the moved cursor.
            Voice_UpdatePlayers();
        }
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    void *encoder = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    SpeexBits bits;
    speex_bits_init(&bits);
    FuzzBytes packet = {3};
    int16_t samples[160];
    for (int f = 0; f < 4; ++f) {
        // A sawtooth that repeats every 20 samples, from -15000 up to 13500, within 16-bit range.
        for (int i = 0; i < 160; ++i)
            samples[i] = static_cast<int16_t>((i % 20) * 1500 - 15000);
        // Drops the previous frame's bits, so each block holds one frame.
        speex_bits_reset(&bits);
        speex_encode_int(encoder, samples, &bits);
        char frame[160] = {};
        speex_bits_write(&bits, frame, sizeof(frame));
        // The whole zero-padded block is added, not just the bytes written, which makes the packet
        // 1 + 4 * 160 = 641 bytes.
        packet.insert(packet.end(), frame, frame + sizeof(frame));
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    return {Fuzz_Join({packet, packet}), Fuzz_Join({FuzzBytes{17, 1, 2, 3}, packet})};
}
