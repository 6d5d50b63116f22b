#pragma once
// Records the sounds the client game starts and stops (alias, entity handle, origin, pitch), read
// off the sound worker's command ring: sound runs for the recorder's life, beside the harness
// (which comes first), and no worker takes the commands but the recorder.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SoundRunningScope;

class CgSoundRecorder {
public:
    struct Entry {
        uint32_t aliasId;
        uint32_t entHandle;
        float origin[3]; // zero for a stop
        float pitch;
        // The client-game time when it was taken off the ring (see Collect).
        int time;
        // A stop of the alias on the entity.
        bool stop;
    };
    CgSoundRecorder();
    ~CgSoundRecorder();
    CgSoundRecorder(const CgSoundRecorder &) = delete;
    CgSoundRecorder &operator=(const CgSoundRecorder &) = delete;

    // Takes what was queued since the last take, stamped with the client-game time now: a test that
    // reads the times collects after each frame.
    void Collect() const;
    const std::vector<Entry> &Entries() const;
    // The starts (or with stops set, the stops) of one alias, in order.
    std::vector<Entry> Of(const char *aliasName, bool stops = false) const;
    int Count(const char *aliasName, bool stops = false) const { return static_cast<int>(Of(aliasName, stops).size()); }
    // The duck each duck category was last set to this far (0 for a category never set).
    uint32_t DuckOf(int category) const;
    // Forgets everything queued so far.
    void Clear();
    // The running sound, for banks of a test's own.
    SoundRunningScope &Running() { return *m_sound; }

private:
    std::unique_ptr<SoundRunningScope> m_sound;
    mutable std::vector<Entry> m_entries;
    mutable std::vector<std::pair<int, uint32_t>> m_ducks; // category, duck id, in order
};
