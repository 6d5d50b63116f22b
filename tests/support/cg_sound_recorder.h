#pragma once
// Records the weapon sounds the client game starts (alias, entity handle, origin, pitch) in place
// of the sound system, for as long as it lives.
#include <cstdint>
#include <vector>

class CgSoundRecorder {
public:
    struct Entry {
        uint32_t aliasId;
        uint32_t entHandle;
        float origin[3];
        float pitch;
        // The client-game time when it started.
        int time;
        // A stop of the alias on the entity.
        bool stop;
    };
    CgSoundRecorder();
    ~CgSoundRecorder();
    CgSoundRecorder(const CgSoundRecorder &) = delete;
    CgSoundRecorder &operator=(const CgSoundRecorder &) = delete;

    const std::vector<Entry> &Entries() const { return m_entries; }
    // The starts (or with stops set, the stops) of one alias, in order.
    std::vector<Entry> Of(const char *aliasName, bool stops = false) const;
    int Count(const char *aliasName, bool stops = false) const { return static_cast<int>(Of(aliasName, stops).size()); }
    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};
