#pragma once
// Sound started (pools linked, init set) over the recording driver, with global constants and
// in-memory banks whose aliases play: full volume, unit pitch, world volume group, a priority.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sound/snd_core.h"
#include "sound/snd_queue.h"
#include "sound/snd_test_fixture.h"
#include "support/engine_env.h"
#include "support/sd_driver_double.h"
#include "support/sound_bank_writer.h"

class SoundRunningTest : public SoundTest {
protected:
    static constexpr uint32_t kWorldGroup = 1;
    static constexpr float kPriority = 50.0f;

    void SetUp() override
    {
        SoundTest::SetUp();
        SdDouble_Reset();
        EngineEnv_InstallClock(1000);
        m_globals.AddGroup("default").attenuationMp = 65535;
        SndVolumeGroup &world = m_globals.AddGroup("world");
        world.attenuationMp = 65535;
        m_globals.AddPan("default");
        SNDL_AddGlobals(m_globals.Record());
        SND_Init();
    }
    void TearDown() override
    {
        SNDL_Shutdown();
        SND_NotifyPump();
        EngineEnv_RemoveClock();
        SoundTest::TearDown();
    }

    // A loaded bank (with the "default" duck every sound frame needs) whose aliases play.
    SndTestBank *AddBank(const std::vector<SndTestAliasList> &lists)
    {
        m_banks.push_back(std::make_unique<SndTestBank>("bank" + std::to_string(m_banks.size()), lists));
        SndTestBank *bank = m_banks.back().get();
        bank->AddDuck("default");
        EXPECT_TRUE(SNDL_AddBank(bank->Asset()));
        bank->Asset()->state = SND_BANK_LOADED;
        for (const SndTestAliasList &list : lists) {
            SndAliasList *added = bank->List(list.name);
            for (int i = 0; i < added->count; ++i)
                Playable(&added->head[i]);
        }
        return bank;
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
    static int VoicesInUse()
    {
        int count = 0;
        for (int i = 0; i < SND_MAX_VOICES; ++i)
            count += SND_IsVoiceFree(i) ? 0 : 1;
        return count;
    }

    SndTestGlobals m_globals;
    std::vector<std::unique_ptr<SndTestBank>> m_banks;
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
    using SoundRunningTest::PayloadOf;
    using SoundRunningTest::Queued;
    using SoundRunningTest::RingCommands;
    using SoundRunningTest::QueuedPlays;

private:
    void TestBody() override {}
};
