#pragma once
// Sound started (pools linked, init set) over the real driver with its mixer thread stopped (the
// tests run mixer passes themselves, if any), with global constants and in-memory banks whose
// aliases play: full volume, unit pitch, world volume group, a priority, and a second of mono
// 48 000 Hz silence in their bank (loaded, or listed in its streamed file for streamed aliases).
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sound/snd_asset_bank.h"
#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_queue.h"
#include "sound/snd_test_fixture.h"
#include "support/engine_env.h"
#include "support/sound_bank_writer.h"

class SoundRunningTest : public SoundTest {
protected:
    static constexpr uint32_t kWorldGroup = 1;
    static constexpr float kPriority = 50.0f;

    void SetUp() override;
    void TearDown() override
    {
        SNDL_Shutdown();
        SND_NotifyPump();
        EngineEnv_RemoveClock();
        SoundTest::TearDown();
    }

    // A loaded bank (with the "default" duck every sound frame needs, and the ducks given) whose
    // aliases play.
    SndTestBank *AddBank(const std::vector<SndTestAliasList> &lists, const std::vector<std::string> &ducks = {})
    {
        m_banks.push_back(std::make_unique<SndTestBank>("bank" + std::to_string(m_banks.size()), lists));
        SndTestBank *bank = m_banks.back().get();
        bank->AddDuck("default");
        for (const std::string &duck : ducks)
            bank->AddDuck(duck.c_str());
        EXPECT_TRUE(SNDL_AddBank(bank->Asset()));
        bank->Asset()->state = SND_BANK_LOADED;
        std::vector<SndAssetBankEntry> &entries = m_silentEntries.emplace_back();
        std::vector<SndAssetBankEntry> streamed;
        for (const SndTestAliasList &list : lists) {
            SndAliasList *added = bank->List(list.name);
            for (int i = 0; i < added->count; ++i) {
                SndAlias *alias = &added->head[i];
                Playable(alias);
                if (!alias->assetFileName) { // a file of its own, so that the driver can start it
                    alias->assetFileName = Text(list.name + "." + std::to_string(i) + ".wav");
                    alias->assetId = SND_HashName(alias->assetFileName);
                }
                (SND_AliasStorage(alias) == SND_STORAGE_STREAMED ? streamed : entries).push_back(SilentSecond(alias));
            }
        }
        if (!streamed.empty()) {
            ByIdOnce(&streamed);
            std::copy(streamed.begin(), streamed.end(), g_sb.entryPool + m_streamEntriesUsed);
            SndAssetBankFile &file = bank->Asset()->streamAssetBank;
            const auto count = static_cast<uint32_t>(streamed.size());
            memcpy(file.header + offsetof(SndAssetBankHeader, entryCount), &count, sizeof(count));
            file.entryPoolIndex = static_cast<int32_t>(m_streamEntriesUsed);
            file.indicesLoaded = 1;
            file.handle = 7;
            m_streamEntriesUsed += count;
        }
        ByIdOnce(&entries);
        SndLoadedAssets &loaded = bank->Asset()->loadedAssets;
        loaded.loadedCount = static_cast<int32_t>(entries.size());
        loaded.entryCount = static_cast<uint32_t>(entries.size());
        loaded.entries = entries.data();
        loaded.dataSize = sizeof(s_silence);
        loaded.data = s_silence;
        return bank;
    }
    static void ByIdOnce(std::vector<SndAssetBankEntry> *entries)
    {
        const auto byId = [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; };
        const auto sameId = [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id == b.id; };
        std::sort(entries->begin(), entries->end(), byId);
        entries->erase(std::unique(entries->begin(), entries->end(), sameId), entries->end());
    }
    // Every asset of the fixture's banks: one second of 16-bit mono silence.
    static SndAssetBankEntry SilentSecond(const SndAlias *alias)
    {
        SndAssetBankEntry entry{};
        entry.id = alias->assetId;
        entry.size = sizeof(s_silence);
        entry.frameCount = kSilentFrames;
        entry.frameRateIndex = 6; // 48 000 Hz
        entry.channelCount = 1;
        entry.looping = SND_AliasIsLooping(alias) ? 1 : 0;
        return entry;
    }
    static void Playable(SndAlias *alias)
    {
        alias->volMin = alias->volMax = 65535;
        alias->pitchMin = alias->pitchMax = 32767;
        alias->distMin = 100;
        alias->distMaxDry = alias->distMaxWet = 5000;
        alias->minPriority = alias->maxPriority = static_cast<uint8_t>(kPriority);
        alias->flags0 |= kWorldGroup << SND_ALIAS_VOLUME_GROUP_SHIFT;
    }
    SndAliasList *List(const char *name) { return SND_BankAliasLookup(SND_HashName(name)); }
    SndAlias *Variant(const char *name, int index = 0) { return &List(name)->head[index]; }
    const char *Text(const std::string &text) { return m_texts.emplace_back(text).c_str(); }

    // Plays on the worker side directly, as the play command does.
    int32_t PlayNow(const char *name, uint32_t ent = 5, SndPlayback *playback = nullptr)
    {
        static const float origin[3] = {0.0f, 0.0f, 0.0f};
        return SNDL_PlayAliasList(List(name), 1.0f, ent, origin, 0, nullptr, playback, nullptr, false, false, false,
                                  1.0f, 0.25f, 1.0f, 0.1f);
    }
    // The commands queued for the sound worker, oldest first (no worker runs here: the ring keeps
    // what was queued).
    static std::vector<const SndCommand *> RingCommands()
    {
        const SndQueues &q = g_snd.queues;
        std::vector<const SndCommand *> out;
        for (uint32_t i = q.command_q_tail; i != q.command_q_head; i = (i + 1) & (SND_COMMAND_RING - 1))
            out.push_back(q.command_q[i].load());
        return out;
    }
    template <class Payload> static Payload PayloadOf(const SndCommand *command)
    {
        Payload payload;
        std::memcpy(&payload, command->payload, sizeof(payload));
        return payload;
    }
    template <class Payload> static std::vector<Payload> Queued(uint32_t type)
    {
        std::vector<Payload> out;
        for (const SndCommand *command : RingCommands()) {
            if (command->type == type)
                out.push_back(PayloadOf<Payload>(command));
        }
        return out;
    }
    static std::vector<SndPlayCommand> QueuedPlays() { return Queued<SndPlayCommand>(SND_COMMAND_PLAY); }
    static int QueuedPlays(const char *alias)
    {
        int count = 0;
        for (const SndPlayCommand &play : QueuedPlays())
            count += play.aliasId == SND_HashName(alias);
        return count;
    }
    // Takes every queued command off the ring as the sound worker would, without running it: the
    // plays among them, oldest first. For a test that queues more than the ring holds.
    static std::vector<SndPlayCommand> TakeQueuedPlays()
    {
        std::vector<SndPlayCommand> plays;
        while (SndCommand *command = SND_PeekCommand()) {
            SND_PopCommand();
            if (command->type == SND_COMMAND_PLAY)
                plays.push_back(PayloadOf<SndPlayCommand>(command));
            SND_FreeCommands(command, command, 1);
        }
        return plays;
    }
    // The name of a queued alias id: the sound log keeps the names of the aliases no bank holds.
    static std::string AliasName(uint32_t aliasId)
    {
        char name[SND_LOG_NAME_SIZE];
        SND_LookupAliasName(aliasId, name);
        return name;
    }
    static int VoicesInUse()
    {
        int count = 0;
        for (int i = 0; i < SND_MAX_VOICES; ++i)
            count += SND_IsVoiceFree(i) ? 0 : 1;
        return count;
    }

    static constexpr uint32_t kSilentFrames = 48000;
    static inline uint8_t s_silence[kSilentFrames * 2] = {};

    SndTestGlobals m_globals;
    std::vector<std::unique_ptr<SndTestBank>> m_banks;
    std::deque<std::vector<SndAssetBankEntry>> m_silentEntries;
    uint32_t m_streamEntriesUsed = 0;
    std::deque<std::string> m_texts;
};

// Sound running as above, for as long as it lives, beside a fixture of another kind (one whose
// harness must come first).
class SoundRunningScope : public SoundRunningTest {
public:
    SoundRunningScope() { SetUp(); }
    ~SoundRunningScope() override { TearDown(); }
    SoundRunningScope(const SoundRunningScope &) = delete;
    SoundRunningScope &operator=(const SoundRunningScope &) = delete;
    using SoundRunningTest::AddBank;
    using SoundRunningTest::PlayNow;
    using SoundRunningTest::PayloadOf;
    using SoundRunningTest::Queued;
    using SoundRunningTest::RingCommands;
    using SoundRunningTest::QueuedPlays;
    using SoundRunningTest::AliasName;
    using SoundRunningTest::TakeQueuedPlays;

private:
    void TestBody() override {}
};
