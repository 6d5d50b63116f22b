// Alias records as a fast file's bank and patches give them, played on the voices: the patch
// sets any field of the aliases, the rest of the input places the plays, the listener and the
// frames, and sound frames run over the voices that started on the driver (its mixer stopped: a
// pass on this thread after each input returns the voices).
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>

#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_occlusion.h"
#include "sound/snd_queue.h"
#include "support/engine_env.h"
#include "support/sound_bank_writer.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {
// Each input builds a FuzzSound, which registers one bank and its globals, then lays the first
// part over it as 32-bit patch words. The second part is a byte script read through Cursor, where
// an operation's first byte modulo 4 picks a listener move, a play, a sound frame or a voice
// report with an entity stop. Worker commands are finished and the patch removed before
// FuzzSound's destructor silences the voices and takes the bank out, so the next input starts from
// fresh records.
const std::vector<SndTestAliasList> kLists = {
    {"music", {{"fuzz_music.wav", SND_STORAGE_STREAMED, true}}},
    {"shot", {{"a.wav", SND_STORAGE_LOADED}, {"b.wav", SND_STORAGE_LOADED}, {"c.wav", SND_STORAGE_LOADED}}},
    {"chain", {{"chain.wav", SND_STORAGE_LOADED}}},
};
const char *const kNames[] = {"music", "shot", "chain"};
const char *const kLoadedFiles[] = {"a.wav", "b.wav", "c.wav", "chain.wav"};
constexpr uint32_t kFrames = 4800;
// Two bytes a frame make 9600 bytes, and the loaded entries all share this one buffer.
uint8_t s_silence[kFrames * 2];

// Every file of the bank: a tenth of a second of mono 48 000 Hz silence.
SndAssetBankEntry Silence(const char *file, bool looping)
{
    SndAssetBankEntry entry{};
    entry.id = SND_HashName(file);
    entry.size = sizeof(s_silence);
    entry.frameCount = kFrames;
    entry.frameRateIndex = 6;
    entry.channelCount = 1;
    entry.looping = looping ? 1 : 0;
    return entry;
}

struct FuzzSound {
    SndTestBank bank{"fuzz", kLists};
    SndTestGlobals globals;
    // The bank's entry table points into this vector, so it must not grow once the constructor has
    // taken data().
    std::vector<SndAssetBankEntry> loadedEntries;
    SndAssetBankEntry streamedEntry = Silence("fuzz_music.wav", true);
    FuzzSound()
    {
        bank.AddDuck("default");
        globals.AddGroup("default").attenuationMp = 65535;
        globals.AddGroup("world").attenuationMp = 40000;
        globals.AddCurve("linear");
        globals.AddPan("default");
        globals.AddFutz("default");
        // The chain alias names itself as its secondary, and the second shot alias leads from a
        // loaded sound to the streamed one.
        bank.List("chain")->head[0].secondary = "chain";
        bank.List("shot")->head[1].secondary = "music";
        SNDL_AddGlobals(globals.Record());
        SNDL_AddBank(bank.Asset());
        bank.Asset()->state = SND_BANK_LOADED;
        for (const char *file : kLoadedFiles)
            loadedEntries.push_back(Silence(file, false));
        // Entries end up in rising id order, which is the order of the name hashes and not that of
        // kLoadedFiles.
        std::sort(loadedEntries.begin(), loadedEntries.end(),
                  [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; });
        SndLoadedAssets &loaded = bank.Asset()->loadedAssets;
        loaded.loadedCount = static_cast<int32_t>(loadedEntries.size());
        loaded.entryCount = static_cast<uint32_t>(loadedEntries.size());
        loaded.entries = loadedEntries.data();
        loaded.dataSize = sizeof(s_silence);
        loaded.data = s_silence;
        g_sb.entryPool[0] = streamedEntry;
        SndAssetBankFile &file = bank.Asset()->streamAssetBank;
        const uint32_t count = 1;
        // The header is raw bytes, so the count is copied to its offset instead of being written
        // through a struct pointer. Its value of 1 matches the single entry placed at pool index
        // 0.
        memcpy(file.header + offsetof(SndAssetBankHeader, entryCount), &count, sizeof(count));
        file.entryPoolIndex = 0;
        file.indicesLoaded = 1;
    }
    // The body runs before the members are destroyed, so the bank is still whole while voices
    // stop, a mix pass runs and notifications are pumped. Only then are the bank and globals
    // removed; the mixed samples are discarded.
    ~FuzzSound()
    {
        SND_StopAllVoices();
        float out[SD_MIX_MAX_FRAMES * SD_OUTPUT_CHANNELS];
        SD_MixPass(out, SD_MIX_MAX_FRAMES);
        SND_NotifyPump();
        memset(g_sd.primeRequests, 0, sizeof(g_sd.primeRequests));
        SNDL_RemoveBank(bank.Asset());
        SNDL_RemoveGlobals(globals.Record());
        g_sb.patchCount = 0;
        SND_InitBankGlobals();
        SND_ResetEntState();
    }
};

// Reads past the end give 0, so an operation cut short still completes with zeros; Done is tested
// only between operations. The bytes are held by reference and must outlive the cursor.
struct Cursor {
    const FuzzBytes &bytes;
    size_t at = 0;
    int Next()
    {
        return at < bytes.size() ? bytes[at++] : 0;
    }
    // Low byte first, then sign-extended: E8 03 gives 1000 and FF FF gives -1.
    int Word()
    {
        const int low = Next();
        return static_cast<int16_t>(static_cast<uint16_t>(low | (Next() << 8)));
    }
    bool Done() const { return at >= bytes.size(); }
};
} // namespace

void Fuzz_Init()
{
    EngineEnv_InstallClock(1000);
    SND_InitGlobals();
    SND_Init();
    SD_MixerStop(); // no mixer thread: a pass after each input returns the voices
    // The sound frame queues its occlusion traces as worker commands: a job queue on this
    // thread alone runs them when they are waited for.
    Sys_InitMainThread();
    jqInit();
    jqSetProcessorMask(1);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    const FuzzBytes none;
    const FuzzBytes &patchBytes = parts.size() > 0 ? parts[0] : none;
    const FuzzBytes &script = parts.size() > 1 ? parts[1] : none;
    FuzzSound fuzz;
    SndTestPatch patch("fuzz");
    // Only whole 32-bit words count: 10 bytes give two elements and the last two bytes are
    // dropped.
    patch.Elements().assign(patchBytes.size() / 4, 0);
    if (!patch.Elements().empty())
        memcpy(patch.Elements().data(), patchBytes.data(), patch.Elements().size() * 4);
    SNDL_AddPatch(patch.Asset());

    Cursor in{script};
    // The cap of 64 steps bounds the work of a long script.
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const int op = in.Next() % 4;
        if (op == 0) {
            // Braced initialisers are evaluated left to right, so the first word is x and the
            // second y.
            const float origin[3] = {static_cast<float>(in.Word()), static_cast<float>(in.Word()), 0.0f};
            const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            SNDL_SetListener(0, 0, 0, origin, axis);
        } else if (op == 1) {
            const float origin[3] = {static_cast<float>(in.Word()), static_cast<float>(in.Word()),
                                     static_cast<float>(in.Word())};
            // A negative word keeps its sign bits up to bit 19, so -1 becomes 0xFFFFF, while the
            // stop operation below masks to 12 bits.
            const uint32_t ent = static_cast<uint32_t>(in.Word()) & 0xFFFFFu;
            SndAliasList *list = SND_BankAliasLookupCached(SND_HashName(kNames[in.Next() % 3]));
            SNDL_PlayAliasList(list, in.Next() / 255.0f, ent, origin, in.Word(), nullptr, nullptr, nullptr,
                               in.Next() & 1, in.Next() & 1, in.Next() & 1, 1.0f, 0.25f, 1.0f, 0.1f);
        } else if (op == 2) {
            g_snd.game.pausedByGame = in.Next() & 1;
            // The clock moves on by 0 to 127 before the update, so the frame sees the new time.
            EngineEnv_SetNow(EngineEnv_Now() + (in.Next() & 0x7F));
            SNDL_Update();
            SND_NotifyPump();
        } else {
            const int voice = in.Next() % SND_MAX_VOICES;
            // Only a voice in use consumes three more bytes here, so the same script can be read
            // differently depending on which voices started.
            if (!SND_IsVoiceFree(voice))
                SND_SetSoundFileVoiceInfo(voice, 1 + (in.Next() & 1), 48000, in.Word(), 0, 2);
            SNDL_StopSoundsOnEnt(static_cast<uint32_t>(in.Word()) & 0xFFFu);
        }
    }
    // Queued occlusion traces must finish while the listener, patch and bank they were made under
    // still exist.
    Com_FinishWorkerCmdsOfType(&snd_occlusionCmd);
    SNDL_DisconnectListener(0);
    SNDL_RemovePatch(patch.Asset());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    SndTestPatch patch("seed");
    patch.Record(0, SND_HashName("shot"), {{0, 40000}, {45, 1}, {46, 1}, {36, 3}, {21, 1}, {27, 3}});
    patch.Record(0, SND_HashName("music"), {{4, 200}, {31, 100}, {43, 1}});
    const std::string patchBytes(reinterpret_cast<const char *>(patch.Elements().data()),
                                 patch.Elements().size() * 4);
    // The explicit lengths keep the zero bytes, at which a plain C string would end. The first
    // five bytes put the listener at 16, 32.
    const std::string script = std::string("\x00\x10\x00\x20\x00", 5) +
                               std::string("\x01\x40\x00\x10\x00\x00\x00\x05\x00\x01\xff\x00\x00\x00\x00\x00", 16) +
                               std::string("\x01\x40\x00\x10\x00\x00\x00\x05\x00\x00\xff\x00\x00\x00\x00\x00", 16) +
                               std::string("\x02\x00\x20\x03\x0a\x01\xe8\x03\x05\x00\x02\x01\x30", 13);
    return {Fuzz_Join({Fuzz_Bytes(patchBytes), Fuzz_Bytes(script)}), Fuzz_Join({FuzzBytes(), Fuzz_Bytes(script)})};
}
