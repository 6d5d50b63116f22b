// Bank entries and alias flags as fast files and bank files give them, started on the driver's
// voices: loaded and streamed starts, sound frames that publish blocks, priming, stops, and
// mixer passes that decode the loaded bytes and return the voices to the pools.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>

#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_queue.h"
#include "support/engine_env.h"
#include "support/sound_bank_writer.h"

namespace {
const std::vector<SndTestAliasList> kLists = {
    {"a", {{"a.wav", SND_STORAGE_LOADED}}},
    {"b", {{"b.wav", SND_STORAGE_LOADED, true}}},
    {"c", {{"c.wav", SND_STORAGE_LOADED}, {"d.wav", SND_STORAGE_STREAMED}}},
    {"d", {{"d.wav", SND_STORAGE_STREAMED}}},
    {"e", {{"e.wav", SND_STORAGE_STREAMED, true}}},
};
const char *const kNames[] = {"a", "b", "c", "d", "e"};
// The order matters: the first kLoaded names go into the loaded table and the rest into the
// streamed one, which has to agree with the storage given in kLists.
const char *const kFiles[] = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
constexpr int kLoaded = 3;
constexpr int kAssets = 5;

// Reads the input byte by byte and gives zeros past the end, so a record or step cut short still
// completes. It holds a reference, so the bytes must outlive it.
struct Cursor {
    const FuzzBytes &bytes;
    size_t at = 0;
    int Next() { return at < bytes.size() ? bytes[at++] : 0; }
    int Word() { return Next() | Next() << 8; }
    bool Done() const { return at >= bytes.size(); }
};

// Puts a bank straight into the state a finished load leaves, with its entry tables taken from the
// input, and takes it down again when the input ends.
struct FuzzDriver {
    SndTestBank bank{"fuzz", kLists};
    SndTestGlobals globals;
    std::vector<SndAssetBankEntry> loadedEntries;
    FuzzBytes data;
    FuzzDriver(const FuzzBytes &entryBytes, const FuzzBytes &dataBytes)
    {
        bank.AddDuck("default");
        globals.AddGroup("default").attenuationMp = 65535;
        globals.AddGroup("world").attenuationMp = 65535;
        globals.AddPan("default");
        SNDL_AddGlobals(globals.Record());
        SNDL_AddBank(bank.Asset());
        // No file is read; the tables a load would have filled are filled by hand below.
        bank.Asset()->state = SND_BANK_LOADED;
        for (int l = 0; l < static_cast<int>(kLists.size()); ++l) {
            SndAliasList *list = bank.List(kNames[l]);
            for (int i = 0; i < list->count; ++i) {
                // With minimum and maximum equal, volume and pitch have no range to vary in.
                list->head[i].volMin = list->head[i].volMax = 65535;
                list->head[i].pitchMin = list->head[i].pitchMax = 32767;
            }
        }
        // Copied before the entries are read, because their offsets and sizes are cut to its
        // length, and kept as a member because the bank points into it.
        data = dataBytes;
        Cursor in{entryBytes};
        std::vector<SndAssetBankEntry> streamed;
        for (int i = 0; i < kAssets; ++i) {
            SndAssetBankEntry entry{};
            entry.id = SND_HashName(kFiles[i]);
            entry.frameRateIndex = static_cast<uint8_t>(in.Next());
            entry.channelCount = static_cast<uint8_t>(in.Next());
            entry.looping = static_cast<uint8_t>(in.Next());
            entry.format = static_cast<uint8_t>(in.Next());
            entry.frameCount = static_cast<uint32_t>(in.Word());
            // A 16-bit number shifted by 0 to 7 reaches at most 65535 * 128 = 8,388,480, far
            // beyond the data block at times but within 32 bits.
            entry.size = static_cast<uint32_t>(in.Word()) << (in.Next() & 7);
            // A loaded entry takes one byte more than a streamed one, for its offset.
            if (i < kLoaded) {
                // The load keeps each asset inside the bank's data block.
                const uint32_t offset = static_cast<uint32_t>(in.Next()) % (static_cast<uint32_t>(data.size()) + 1);
                // The modulus is one more than the data size, so empty data does not divide by
                // zero and an offset at the very end is allowed. With 512 bytes of data and offset
                // 200, a size of 400 is cut to 312.
                entry.offset = offset;
                entry.size = std::min<uint32_t>(entry.size, static_cast<uint32_t>(data.size()) - offset);
                loadedEntries.push_back(entry);
            } else {
                streamed.push_back(entry);
            }
        }
        // The ids are hashes of the names, so the order of kFiles is not the order of ids, and
        // both tables are sorted.
        auto byId = [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; };
        std::sort(loadedEntries.begin(), loadedEntries.end(), byId);
        std::sort(streamed.begin(), streamed.end(), byId);
        SndLoadedAssets &loaded = bank.Asset()->loadedAssets;
        loaded.loadedCount = kLoaded;
        loaded.entryCount = kLoaded;
        // The bank borrows this storage, so the vector must not grow or be sorted again from here
        // on.
        loaded.entries = loadedEntries.data();
        loaded.dataSize = static_cast<uint32_t>(data.size());
        loaded.data = data.data();
        // The streamed entries are copied to the front of the shared pool, which is where pool
        // index 0 points; the local vector ends with the constructor.
        std::copy(streamed.begin(), streamed.end(), g_sb.entryPool);
        SndAssetBankFile &file = bank.Asset()->streamAssetBank;
        const auto count = static_cast<uint32_t>(streamed.size());
        // The header is held as raw bytes, so the count is copied to its field's offset.
        memcpy(file.header + offsetof(SndAssetBankHeader, entryCount), &count, sizeof(count));
        file.entryPoolIndex = 0;
        file.indicesLoaded = 1;
    }
    ~FuzzDriver()
    {
        // The order matters: the voices are stopped, and a mixer pass and a pump let them go back
        // to the pools, before the bank is removed. Only after this body are the entries and
        // sample bytes freed that a voice may have been reading.
        SND_StopAllVoices();
        float out[SD_MIX_MAX_FRAMES * SD_OUTPUT_CHANNELS];
        SD_MixPass(out, SD_MIX_MAX_FRAMES);
        SND_NotifyPump();
        SNDL_RemoveBank(bank.Asset());
        SNDL_RemoveGlobals(globals.Record());
        SND_InitBankGlobals();
    }
};
} // namespace

void Fuzz_Init()
{
    EngineEnv_InstallClock(1000);
    SND_InitGlobals();
    SND_Init();
    SD_MixerStop(); // the passes run on this thread
}

void Fuzz_One(const uint8_t *bytes, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(bytes, size);
    const FuzzBytes none;
    FuzzDriver fuzz(parts.size() > 0 ? parts[0] : none, parts.size() > 1 ? parts[1] : none);
    Cursor in{parts.size() > 2 ? parts[2] : none};
    float out[SD_MIX_MAX_FRAMES * SD_OUTPUT_CHANNELS];
    // At most 64 steps, each taking an operation byte, a name byte and then the operands of its
    // operation.
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const int op = in.Next() % 6;
        // The name byte is consumed by every operation, including those that make no use of the
        // list.
        SndAliasList *list = SND_BankAliasLookupCached(SND_HashName(kNames[in.Next() % 5]));
        if (op == 0) {
            static const float origin[3] = {0.0f, 0.0f, 0.0f};
            SNDL_PlayAliasList(list, 1.0f, 5, origin, 0, nullptr, nullptr, nullptr, true, false, false, 1.0f, 0.25f,
                               1.0f, 0.1f);
        } else if (op == 1) {
            // Moves the clock on by 0 to 63. It is not set back between inputs, so time only goes
            // forward.
            EngineEnv_SetNow(EngineEnv_Now() + (in.Next() & 0x3F));
            SNDL_Update();
            SND_NotifyPump();
        } else if (op == 2) {
            // The count runs from 1 to SD_MIX_MAX_FRAMES, so a pass is never empty and fits the
            // buffer.
            SD_MixPass(out, 1 + in.Next() % SD_MIX_MAX_FRAMES);
        } else if (op == 3) {
            SD_PrimeAliasList(list ? list->id : 0, in.Next());
        } else if (op == 4) {
            SND_StopVoice(in.Next() % SND_MAX_VOICES);
        } else if (list && list->head) {
            // Alias flags from the fast file: loop bit, storage and bus.
            SndAlias &alias = list->head[0];
            // Replaces bit 0, bits 11 to 14 and bits 15 and 16 and keeps the other flags. The
            // change lasts for later starts in this input; the next input builds a new bank.
            alias.flags0 = (alias.flags0 & ~0x7801u & ~(3u << 15)) | static_cast<uint32_t>(in.Word() & 0x7801) |
                           static_cast<uint32_t>(in.Next() & 3) << 15;
            alias.startDelay = static_cast<uint16_t>(in.Next());
        }
    }
    // Requests still waiting are dropped before the driver's destructor runs its last mixer pass,
    // and none reach the next input.
    memset(g_sd.primeRequests, 0, sizeof(g_sd.primeRequests));
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    FuzzBytes entries;
    for (int i = 0; i < kAssets; ++i) {
        const uint8_t entry[] = {6, 1, static_cast<uint8_t>(i == 1 || i == 4), 0, 0x40, 0x00, 0x80, 0x00, 0, 0};
        entries.insert(entries.end(), entry, entry + sizeof(entry));
    }
    entries[2 * 10] = 5; // a 44 100 Hz asset
    entries[2 * 10 + 3] = 5; // format 5 for the streamed one
    FuzzBytes data(512);
    // 37 is odd, so all 256 byte values occur before the pattern repeats; byte 7 is 259 - 256 = 3.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    // Read as steps, (0, 0) starts "a", (0, 1) starts "b" and (1, 4, 2) moves the clock by 2. In
    // (0, 200) the name is 200 % 5 = 0, so "a" starts again. The last six bytes are one step that
    // rewrites the flags and start delay of "a".
    const FuzzBytes ops = {0, 0, 0, 1, 1, 4, 2, 0, 200, 0, 3, 1, 1, 4, 2, 0, 100, 3, 2, 0, 4, 0, 10, 1, 0, 0, 5, 0, 1, 0, 0, 0};
    return {Fuzz_Join({entries, data, ops})};
}
