#pragma once
// Films for the playback tests and the playback fuzz seeds, written with the program's own
// message writers the way the recorder lays them out: the header and first message, server
// messages with commands and snapshots (lists delta-coded against the last written ones, entity
// client masks), the ends of blocks and of the demo, the footer.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "qcommon/msg.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "game/g_client_state.h"
#include "support/demo_file_writer.h"

struct DemoFilmSnapshot {
    int serverTime = 1000;
    int deltaByte = 1; // 0: no delta
    // Per client index: its player state (absent clients write a 0 bit).
    std::map<int, player_state_t> playerStates;
    // The entity list (sorted by number) with each entity's client mask.
    std::vector<std::pair<entity_state_t, uint32_t>> entities;
    // Masks written after the removal of these entity numbers.
    std::map<int, uint32_t> removalMasks;
    std::vector<client_state_t> clients;
    bool spawnDebug = false;
    bool spawnDebugTerminated = true;
    int spawnDebugLength = 4;
    // When set, a 1 bit and what it writes stand for the animation-time block, the message's end
    // marker right after it.
    std::function<void(msg_t *)> animTimes;
};

class DemoFilmBuilder {
public:
    explicit DemoFilmBuilder(int maxClients = 4, int defaultClient = 0);
    // A server message (type 3, sequence, the alignment for the first one, the acknowledge).
    void BeginMessage(int sequence, int reliableAcknowledge = 0);
    void ServerCommand(uint32_t mask, const char *text);
    void Snapshot(const DemoFilmSnapshot &snapshot);
    void Byte(int value);
    void EndMessage();
    // The end-of-block type and the block into the file.
    void EndBlock();
    // The end-of-demo type, the last block and the footer; the file's bytes.
    std::vector<uint8_t> Finish(const DemoTestFooter &footer);
    msg_t *Msg() { return &m_msg; }

private:
    void Flush(int type);

    DemoFileWriter m_writer;
    std::vector<uint8_t> m_data;
    msg_t m_msg{};
    bool m_first = true;
    int m_maxClients;
    player_state_t m_ps[18]{};
    std::vector<entity_state_t> m_entities;
    std::vector<client_state_t> m_clients;
    std::map<int, uint32_t> m_masks;
};

// A plain entity of that number at x.
entity_state_t DemoFilm_Entity(int number, int eType, float x);
