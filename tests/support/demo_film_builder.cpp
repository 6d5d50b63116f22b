/*
 * Writes a film message by message into one buffer and turns the buffer into a deflated block at
 * each flush. The constructor puts the header in first; messages are then bracketed by
 * BeginMessage and EndMessage, and Flush adds the closing type and starts the buffer over. Player
 * states, entities, clients and masks of earlier snapshots stay in the builder across blocks,
 * because later snapshots are coded as changes against them. Snapshots must therefore be written
 * in the order they are to be read.
 */
#include "support/demo_film_builder.h"

#include <cstring>

#include "demo/demo.h"
#include "demo/demo_format.h"
#include "game/g_match_state.h"
#include "qcommon/msg_netfields.h"

namespace {
enum : int { FILM_BUFFER = 65536, SVC_SERVERCOMMAND = 10, SVC_SNAPSHOT = 12, SVC_EOF = 14 };

SnapshotWriteInfo ArchivedInfo()
{
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    info.archived = true;
    return info;
}
} // namespace

entity_state_t DemoFilm_Entity(int number, int eType, float x)
{
    entity_state_t s = {};
    s.number = number;
    s.eType = eType;
    s.lerp.pos.trBase[0] = x;
    return s;
}

DemoFilmBuilder::DemoFilmBuilder(int maxClients, int defaultClient) : m_data(FILM_BUFFER), m_maxClients(maxClients)
{
    MSG_Init(&m_msg, m_data.data(), FILM_BUFFER);
    // Demo_WriteHeader is handed no header, so the values go through the global demo record, whose
    // header this overwrites.
    demo.header = {};
    demo.header.version = DEMO_VERSION;
    demo.header.maxClients = maxClients;
    demo.header.defaultClient = defaultClient;
    demo.header.isDedicatedServer = 1;
    Demo_WriteHeader(&m_msg, false);
}

void DemoFilmBuilder::BeginMessage(int sequence, int reliableAcknowledge)
{
    MSG_WriteBits(&m_msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
    MSG_ClearLastReferencedEntity(&m_msg);
    MSG_WriteLong(&m_msg, sequence);
    if (m_first) {
        // Pads the film's first message to a byte boundary, counting the three bits that hold the
        // pad length: at bit 2, pad is -5 & 7 = 3, and 2 + 3 + 3 = 8.
        const int pad = (-(m_msg.bit + 3)) & 7;
        MSG_WriteBits(&m_msg, pad, 3);
        MSG_WriteBits(&m_msg, 0, static_cast<unsigned>(pad));
        m_first = false;
    }
    MSG_WriteLong(&m_msg, reliableAcknowledge);
}

void DemoFilmBuilder::ServerCommand(uint32_t mask, const char *text)
{
    MSG_WriteByte(&m_msg, SVC_SERVERCOMMAND);
    MSG_WriteLong(&m_msg, static_cast<int>(mask));
    MSG_WriteString(&m_msg, text);
}

void DemoFilmBuilder::Byte(int value)
{
    MSG_WriteByte(&m_msg, value);
}

void DemoFilmBuilder::EndMessage()
{
    MSG_WriteByte(&m_msg, SVC_EOF);
}

void DemoFilmBuilder::Snapshot(const DemoFilmSnapshot &s)
{
    SnapshotWriteInfo info = ArchivedInfo();
    msg_t *msg = &m_msg;
    MSG_WriteByte(msg, SVC_SNAPSHOT);
    MSG_WriteLong(msg, s.serverTime);
    MSG_WriteLong(msg, s.serverTime);
    MSG_WriteByte(msg, s.deltaByte);
    MSG_WriteByte(msg, 0);
    static match_state_t match;
    static match_state_t noMatch;
    MSG_WriteDeltaMatchState(&info, msg, s.serverTime, &noMatch, &match);
    // A player state is coded against the last one written for that client, even when deltaByte is
    // 0. A client absent from a snapshot keeps its old base. m_ps has 18 slots, which bounds
    // maxClients.
    for (int i = 0; i < m_maxClients; ++i) {
        auto it = s.playerStates.find(i);
        if (it == s.playerStates.end()) {
            MSG_WriteBit0(msg);
            continue;
        }
        MSG_WriteBit1(msg);
        MSG_WriteDeltaPlayerstate(&info, msg, s.serverTime, &m_ps[i], &it->second);
        m_ps[i] = it->second;
    }
    // Entities, merged with the last written list by number.
    MSG_WriteBits(msg, static_cast<int>(s.entities.size()), 11);
    MSG_ClearLastReferencedEntity(msg);
    // Without a delta the old list is empty, so each entity is written as new and no removals
    // appear.
    const std::vector<entity_state_t> old = s.deltaByte ? m_entities : std::vector<entity_state_t>{};
    size_t o = 0;
    size_t n = 0;
    // One bit tells whether the mask changed; its 18 bits follow only then, and the map remembers
    // it for the next delta.
    auto writeMask = [&](int number, uint32_t mask, uint32_t oldMask) {
        if (mask == oldMask) {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, static_cast<int>(mask), 18);
        m_masks[number] = mask;
    };
    // Merges two lists sorted by number; 9999 marks a list that has run out and sorts last. Old 1,
    // 3 and new 1, 2 give a delta for 1, a new 2 and a removal of 3.
    while (o < old.size() || n < s.entities.size()) {
        const int oldNum = o < old.size() ? old[o].number : 9999;
        const int newNum = n < s.entities.size() ? s.entities[n].first.number : 9999;
        if (newNum == oldNum) {
            if (MSG_WriteDeltaEntity(&info, msg, 0, 0, s.serverTime, &old[o], &s.entities[n].first, true) > 0)
                writeMask(newNum, s.entities[n].second, m_masks[newNum]);
            ++o;
            ++n;
        } else if (newNum < oldNum) {
            entity_state_t empty = {};
            empty.number = newNum;
            // On just for this call, since the writes that follow share info.
            info.fromBaseline = true;
            if (MSG_WriteDeltaEntity(&info, msg, 0, 0, s.serverTime, &empty, &s.entities[n].first, false) > 0)
                writeMask(newNum, s.entities[n].second, 0);
            info.fromBaseline = false;
            ++n;
        } else {
            MSG_WriteRemoval(&info, msg, &old[o], GENTITYNUM_INDEX_BITS, false);
            auto mask = s.removalMasks.find(oldNum);
            if (mask != s.removalMasks.end()) {
                MSG_WriteBit1(msg);
                MSG_WriteBits(msg, static_cast<int>(mask->second), 18);
            } else {
                MSG_WriteBit0(msg);
            }
            // Zero matches the old mask that the new-entity branch assumes if the number comes
            // back.
            m_masks[oldNum] = 0;
            ++o;
        }
    }
    MSG_WriteEntityIndex(msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
    m_entities.clear();
    for (const auto &e : s.entities)
        m_entities.push_back(e.first);
    // Clients.
    MSG_WriteBits(msg, static_cast<int>(s.clients.size()), 5);
    MSG_ClearLastReferencedEntity(msg);
    const std::vector<client_state_t> oldClients = s.deltaByte ? m_clients : std::vector<client_state_t>{};
    o = 0;
    n = 0;
    // The same merge, by clientIndex; a null state marks the missing side, old for an added client
    // and new for a removed one.
    while (o < oldClients.size() || n < s.clients.size()) {
        const int oldNum = o < oldClients.size() ? oldClients[o].clientIndex : 9999;
        const int newNum = n < s.clients.size() ? s.clients[n].clientIndex : 9999;
        if (newNum == oldNum) {
            MSG_WriteDeltaClient(&info, msg, s.serverTime, &oldClients[o++], &s.clients[n++], false);
        } else if (newNum < oldNum) {
            MSG_WriteDeltaClient(&info, msg, s.serverTime, nullptr, &s.clients[n++], true);
        } else {
            MSG_WriteDeltaClient(&info, msg, s.serverTime, &oldClients[o++], nullptr, true);
        }
    }
    MSG_WriteBit0(msg);
    m_clients = s.clients;
    // No actors.
    MSG_WriteLong(msg, 0);
    MSG_WriteBit0(msg);
    if (s.spawnDebug) {
        MSG_WriteBit1(msg);
        MSG_WriteShort(msg, s.spawnDebugLength);
        for (int i = 0; i < s.spawnDebugLength; ++i)
            MSG_WriteByte(msg, i);
        // The closing bit is inverted: 0 when terminated, 1 when not.
        MSG_WriteBits(msg, s.spawnDebugTerminated ? 0 : 1, 1);
    } else {
        MSG_WriteBit0(msg);
    }
    if (s.animTimes) {
        MSG_WriteBit1(msg);
        s.animTimes(msg);
    } else {
        MSG_WriteBit0(msg);
    }
    // The message's one end marker is EndMessage's, as the recorder ends its snapshot message.
}

void DemoFilmBuilder::Flush(int type)
{
    // The type goes in before the copy so that it lands in this block. Only the used bytes are
    // taken, and MSG_Init then rewinds the buffer but leaves the delta state alone.
    MSG_WriteBits(&m_msg, type, DEMO_MSG_TYPE_BITS);
    m_writer.Block(std::vector<uint8_t>(m_data.begin(), m_data.begin() + m_msg.cursize));
    MSG_Init(&m_msg, m_data.data(), FILM_BUFFER);
}

void DemoFilmBuilder::EndBlock()
{
    Flush(DEMO_MSG_END_OF_BLOCK);
}

// Called once, at the end: the trailer is in the file after it, so further blocks would land
// behind the trailer.
std::vector<uint8_t> DemoFilmBuilder::Finish(const DemoTestFooter &footer)
{
    Flush(DEMO_MSG_END_OF_DEMO);
    m_writer.Footer(footer);
    return m_writer.Bytes();
}
