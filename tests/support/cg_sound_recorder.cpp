/*
 * Records what the client game asks of the sound system by draining its command queue in the
 * worker's place. Plays and stops become entries, ducks become pairs, and a pitch command alters
 * the entry of the playback it names. Draining happens when a test reads or clears, so an entry's
 * time is the client game's time at that moment and not when the sound was queued; a test that
 * cares about times has to read in each frame.
 */
#include "support/cg_sound_recorder.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "sound/snd_banks.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"

namespace {

// The stop payload: the entity, then the alias.
struct StopPayload {
    uint32_t entHandle;
    uint32_t aliasId;
};

// The pitch payload: the playback, then its pitch.
struct PitchPayload {
    int32_t playbackId;
    float pitch;
};

} // namespace

CgSoundRecorder::CgSoundRecorder() : m_sound(std::make_unique<SoundRunningScope>()) {}

CgSoundRecorder::~CgSoundRecorder()
{
    // Drains the queue while the sound system is still running, so commands and playbacks go back
    // to it before it ends.
    Clear();
    m_sound.reset();
}

void CgSoundRecorder::Collect() const
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const int time = cgameGlob ? cgameGlob->time : 0;
    // The playback each entry of this take started, for the pitch that follows it.
    std::vector<int32_t> playbacks(m_entries.size(), -1);
    while (SndCommand *command = SND_PeekCommand()) {
        SND_PopCommand();
        if (command->type == SND_COMMAND_PLAY) {
            const auto play = SoundRunningScope::PayloadOf<SndPlayCommand>(command);
            m_entries.push_back({play.aliasId, play.entHandle,
                                 {play.position[0], play.position[1], play.position[2]}, play.pitch, time, false});
            // Each entry pushed needs one push here, or the indexes the pitch search relies on
            // drift apart. The id is read before the playback is freed.
            playbacks.push_back(play.playback ? play.playback->id : -1);
            // No worker plays it: its playback goes back to the pool at once.
            if (play.playback)
                SND_FreePlayback(play.playback);
        } else if (command->type == SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT) {
            const auto stop = SoundRunningScope::PayloadOf<StopPayload>(command);
            m_entries.push_back({stop.aliasId, stop.entHandle, {0.0f, 0.0f, 0.0f}, 1.0f, time, true});
            playbacks.push_back(-1);
        } else if (command->type == SND_COMMAND_SET_DUCK) {
            const auto duck = SoundRunningScope::PayloadOf<SndDuckCommand>(command);
            m_ducks.emplace_back(duck.category, duck.id);
        } else if (command->type == SND_COMMAND_SET_PLAYBACK_PITCH) {
            const auto pitch = SoundRunningScope::PayloadOf<PitchPayload>(command);
            // Searched from the newest back, because a freed playback's id can come up again
            // within one take. Entries from earlier takes hold -1, so a pitch reaches only sounds
            // collected in the same take.
            for (size_t i = m_entries.size(); i-- > 0;) {
                if (playbacks[i] == pitch.playbackId) {
                    m_entries[i].pitch = pitch.pitch;
                    break;
                }
            }
        }
        // Freed last, since the payload is read out of the command after the pop. Types not
        // recorded are freed here as well.
        SND_FreeCommands(command, command, 1);
    }
}

const std::vector<CgSoundRecorder::Entry> &CgSoundRecorder::Entries() const
{
    Collect();
    return m_entries;
}

uint32_t CgSoundRecorder::DuckOf(int category) const
{
    Collect();
    // The latest setting wins: ids 7 and then 9 for one category give 9. A category never set
    // gives 0.
    uint32_t id = 0;
    for (const auto &[duckCategory, duckId] : m_ducks) {
        if (duckCategory == category)
            id = duckId;
    }
    return id;
}

void CgSoundRecorder::Clear()
{
    // Commands still queued are taken first, or sounds from before the clear would turn up in the
    // next read.
    Collect();
    m_entries.clear();
    m_ducks.clear();
}

std::vector<CgSoundRecorder::Entry> CgSoundRecorder::Of(const char *aliasName, bool stops) const
{
    const uint32_t id = SND_GetAliasId(aliasName);
    std::vector<Entry> out;
    for (const Entry &entry : Entries()) {
        if (entry.aliasId == id && entry.stop == stops)
            out.push_back(entry);
    }
    return out;
}
