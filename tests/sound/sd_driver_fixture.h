/*
 * Lets a test describe sounds as SdTestAsset values and hear the driver's output without a mixer
 * thread. SetLoaded and SetStreamed turn the descriptions into the entry tables a bank would have
 * after loading, using Tone for sample data and Entry for table rows. Frame then advances the
 * clock and runs the sound update, and Pass renders one block that Loud can check for sound.
 * TearDown shuts the system down and requires the driver's pools to be back at their starting
 * counts.
 */
#pragma once
// Sound started over the real driver: banks whose loaded and streamed assets the tests choose, and
// helpers to run the mixer's passes on the test thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_running_fixture.h"
#include "sound/snd_tables.h"
#include "sound/snd_voice_params.h"

// Entry copies most of these fields into a table row as they are. Tone reads only the frame count,
// channel count and amplitude, so changing the rate index or format does not change the samples.
struct SdTestAsset {
    std::string fileName;
    uint8_t frameRateIndex = 6; // 48 000 Hz
    uint8_t channelCount = 1;
    uint8_t looping = 0;
    uint8_t format = 0;
    uint32_t frameCount = 480;
    uint32_t size = 0; // streamed assets: bytes in the file (loaded: from the samples)
    float toneAmplitude = 0.5f;
};

class SdDriverRunningTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        // Plain voices pan through "default": full front left and right.
        SndPan *pan = SND_FindPanById(g_snd.defaultId);
        ASSERT_NE(nullptr, pan);
        pan->front = pan->left = pan->right = 1.0f;
        // Some voice blocks may already be in use after the base set-up, so TearDown compares with
        // this count and not with 0.
        m_paramsInUse = g_sd.voiceParamsInUse.load();
    }
    void TearDown() override
    {
        // The shutdown must come before the counts are read, since it is what makes the driver
        // give back voices and streams that a test left playing.
        SNDL_Shutdown();
        EXPECT_EQ(0u, g_sd.voicesInUse.load());
        EXPECT_EQ(m_paramsInUse, g_sd.voiceParamsInUse.load());
        EXPECT_EQ(0u, g_sd.mixParamsInUse.load());
        EXPECT_EQ(0u, g_sd.streamsInUse.load());
        SoundRunningTest::TearDown();
    }

    // A 1 kHz tone of 16-bit samples.
    static std::vector<uint8_t> Tone(const SdTestAsset &asset)
    {
        std::vector<uint8_t> bytes(asset.frameCount * asset.channelCount * 2u);
        for (uint32_t i = 0; i < asset.frameCount * asset.channelCount; ++i) {
            // Time in milliseconds: 48 frames make one period. The integer division gives all
            // channels of a frame the same value. At frame 12, t is 0.25 and the sine 1, so an
            // amplitude of 0.5 gives 16383, stored low byte first as FF 3F.
            const float t = static_cast<float>(i / asset.channelCount) / 48.0f;
            const auto value = static_cast<int16_t>(asset.toneAmplitude * 32767.0f * std::sin(6.2831853f * t));
            bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        }
        return bytes;
    }
    static SndAssetBankEntry Entry(const SdTestAsset &asset, uint32_t offset, uint32_t size)
    {
        SndAssetBankEntry entry{};
        entry.id = SND_HashName(asset.fileName.c_str());
        entry.size = size;
        entry.offset = offset;
        entry.frameCount = asset.frameCount;
        entry.frameRateIndex = asset.frameRateIndex;
        entry.channelCount = asset.channelCount;
        entry.looping = asset.looping;
        entry.format = asset.format;
        return entry;
    }

    // The bank's loaded assets, as its load leaves them.
    void SetLoaded(SndTestBank *bank, const std::vector<SdTestAsset> &assets)
    {
        for (const SdTestAsset &asset : assets) {
            const std::vector<uint8_t> bytes = Tone(asset);
            // The offset is the data size before this asset's bytes are appended, so the entry has
            // to be made before the insert.
            m_loadedEntries.push_back(Entry(asset, static_cast<uint32_t>(m_loadedData.size()), static_cast<uint32_t>(bytes.size())));
            m_loadedData.insert(m_loadedData.end(), bytes.begin(), bytes.end());
        }
        // Each entry carries its own offset, so sorting by id leaves the sample data where it is.
        std::sort(m_loadedEntries.begin(), m_loadedEntries.end(),
                  [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; });
        SndLoadedAssets &loaded = bank->Asset()->loadedAssets;
        loaded.loadedCount = static_cast<int32_t>(m_loadedEntries.size());
        loaded.entryCount = static_cast<uint32_t>(m_loadedEntries.size());
        // The bank gets pointers into the fixture's vectors. They are taken only after the last
        // insert, because growing a vector can move its storage.
        loaded.entries = m_loadedEntries.data();
        loaded.dataSize = static_cast<uint32_t>(m_loadedData.size());
        loaded.data = m_loadedData.data();
    }
    // The bank's streamed file with its entry table read.
    void SetStreamed(SndTestBank *bank, const std::vector<SdTestAsset> &assets, int handle = 7)
    {
        std::vector<SndAssetBankEntry> entries;
        // Assets lie one after another from byte 2048. With sizes of 4096 and 1000, the offsets
        // are 2048 and 6144.
        uint32_t offset = 2048;
        for (const SdTestAsset &asset : assets) {
            entries.push_back(Entry(asset, offset, asset.size));
            offset += asset.size;
        }
        std::sort(entries.begin(), entries.end(), [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; });
        // The entries always go to the start of the shared pool, matching entryPoolIndex 0, so a
        // second call replaces the table of the first.
        std::copy(entries.begin(), entries.end(), g_sb.entryPool);
        SndAssetBankFile &file = bank->Asset()->streamAssetBank;
        const auto count = static_cast<uint32_t>(entries.size());
        memcpy(file.header + offsetof(SndAssetBankHeader, entryCount), &count, sizeof(count));
        file.entryPoolIndex = 0;
        file.indicesLoaded = 1;
        // Just a number for the driver to pass on; no file is opened here.
        file.handle = handle;
    }

    // One mixer pass on this thread (no mixer thread runs in these tests).
    std::vector<float> Pass(int frames = SD_MIX_MAX_FRAMES)
    {
        std::vector<float> out(static_cast<size_t>(frames * SD_OUTPUT_CHANNELS));
        SD_MixPass(out.data(), frames);
        return out;
    }
    static bool Loud(const std::vector<float> &samples)
    {
        // A single sample other than exactly 0 counts as loud.
        return std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    }
    static int DriverVoices()
    {
        return static_cast<int>(std::count_if(std::begin(g_sd.voices), std::end(g_sd.voices), [](SdVoice *v) { return v; }));
    }
    // A sound frame: the core's update, which calls the driver's.
    void Frame(int ms = 16)
    {
        // The clock moves first so that the update sees the time as passed.
        EngineEnv_SetNow(EngineEnv_Now() + ms);
        SNDL_Update();
    }

    uint32_t m_paramsInUse = 0;
    // These own the memory the bank points to. As members they outlive TearDown, and so the sound
    // shutdown inside it.
    std::vector<SndAssetBankEntry> m_loadedEntries;
    std::vector<uint8_t> m_loadedData;
};
