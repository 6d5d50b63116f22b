// A migrated game state as G_InitGame loads it: the input is the save header (its first 1,152
// bytes) and the body, read from the migration buffer. The header's checksum is set to the body's
// so that inputs reach the body's readers; the refusal of a wrong checksum has its own test. A
// state that loads runs a few game frames; every input ends with the game's shutdown.
#include "fuzz_fixture.h"

#include <cstring>
#include <memory>

#include "clientscript/scr_variable.h"
#include "game/actor.h"
#include "game/actor_state.h"
#include "game/g_corpse.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_fields.h"
#include "game/g_tagging.h"
#include "game/sentient.h"
#include "game/g_save_image.h"
#include "game/g_spawnvars.h"
#include "game/g_test_support.h"
#include "qcommon/com_dvars.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "support/save_image_writer.h"
#include "universal/com_hunk.h"

namespace {

std::unique_ptr<FuzzFixture<GameTest>> s_game;
constexpr int kFrames = 3;
// The hunk's ends with the fixture's map and no game, to which every input returns as the
// server's map change clears the hunk.
int s_hunkLow;
int s_hunkHigh;

void AddHistoryEntities(SaveImageWriter &writer)
{
    player_corpse_info_t corpses[MAX_CLIENT_CORPSES];
    for (player_corpse_info_t &slot : corpses)
        slot = player_corpse_info_t{.entnum = -1};
    corpses[0].entnum = MAX_STATIC_ENTITIES + 2;
    writer.SetHistory(SaveImageWriter::HISTORY_PLAYER_CORPSES, SaveImageWriter::PlayerCorpses(corpses));
    static game_entity_t parent;
    static game_entity_t child;
    static tagInfo_s link;
    parent = game_entity_t{};
    parent.s.number = MAX_STATIC_ENTITIES;
    parent.r.inuse = 1;
    parent.r.linked = 1;
    parent.tagChildren = &g_entities[MAX_STATIC_ENTITIES + 1];
    child = game_entity_t{};
    child.s.number = MAX_STATIC_ENTITIES + 1;
    child.r.inuse = 1;
    child.r.ownerNum.number = MAX_STATIC_ENTITIES + 1;
    link = tagInfo_s{};
    link.parent = &g_entities[MAX_STATIC_ENTITIES];
    link.index = -1;
    child.tagInfo = &link;
    static game_entity_t body;
    body = game_entity_t{};
    body.s.number = MAX_STATIC_ENTITIES + 2;
    body.s.eType = ET_PLAYER_CORPSE;
    body.r.inuse = 1;
    // The parent is an actor with its sentient.
    parent.actor = &g_actors[0];
    parent.sentient = &g_sentients[0];
    static actor_t actors[MAX_ACTORS];
    static sentient_t sentients[MAX_SENTIENTS];
    actors[0] = actor_t{};
    actors[0].flags = ACTOR_FLAG_INUSE;
    actors[0].ent = &g_entities[MAX_STATIC_ENTITIES];
    actors[0].sentient = &g_sentients[0];
    actors[0].species = AI_SPECIES_ZOMBIE;
    actors[0].state.eState[0] = AIS_EXPOSED;
    actors[0].Physics.iEntNum = MAX_STATIC_ENTITIES;
    actors[0].navigation.dodgeEntNum = ENTITYNUM_NONE;
    actors[0].navigation.pPileUpActor = &g_actors[0];
    actors[0].navigation.Path.wPathLen = 1;
    actors[0].navigation.Path.pts[0].iNodeNum = -1;
    actors[0].anim.pAnimScriptFunc = G_AnimScriptFromSaveNumber(-1);
    sentients[0] = sentient_t{};
    sentients[0].inuse = 1;
    sentients[0].ent = &g_entities[MAX_STATIC_ENTITIES];
    sentients[0].scriptOwner.number = MAX_STATIC_ENTITIES + 2; // the child
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(MAX_STATIC_ENTITIES + 4));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&parent, &child, &body}));
    writer.SetHistory(SaveImageWriter::HISTORY_ACTORS, SaveImageWriter::Actors(actors));
    writer.SetHistory(SaveImageWriter::HISTORY_SENTIENTS, SaveImageWriter::Sentients(sentients));
}

void AddHistoryObjective(SaveImageWriter &writer)
{
    objective_t objective{};
    objective.state = OBJST_ACTIVE;
    objective.entNum = ENTITYNUM_NONE;
    objective.ownerNum = ENTITYNUM_NONE;
    writer.SetHistory(SaveImageWriter::HISTORY_UNITS, SaveImageWriter::UnitSections({.objectives = {{3, objective}}}));
}

// The first server-client slot active, holding its persistent script object's saved id.
void AddServerClient(SaveImageWriter &writer)
{
    SaveImageWriter::Bytes slots = SaveImageWriter::ServerClient(CS_ACTIVE, 4);
    slots.insert(slots.end(), Dvar_GetInt(com_maxclients) - 1, CS_FREE);
    writer.SetServerClients(slots);
}

} // namespace

void Fuzz_Init()
{
    s_game = std::make_unique<FuzzFixture<GameTest>>();
    ShutdownGame(1);
    s_hunkLow = Hunk_GetMarkLow();
    s_hunkHigh = Hunk_GetMarkHigh();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < sizeof(save_header_t) + 1)
        return;
    static std::vector<uint8_t> body;
    body.assign(input + sizeof(save_header_t), input + size);
    SaveGame *save = SaveMemory_GetSave(0);
    std::memcpy(&save->header, input, sizeof(save_header_t));
    save->header.checksum = CRC32_Update(body.data(), static_cast<int>(body.size()), 0);
    migrationGlob.buffer = body.data();
    migrationGlob.len = static_cast<int>(body.size());
    G_ResetEntityParsePoint();
    // A refused image ends the level as the server's drop does.
    struct ShutdownAfter {
        ~ShutdownAfter()
        {
            ShutdownGame(1);
            if (gScrVarPub[SCRIPTINSTANCE_SERVER].gameId)
                Scr_FreeGameVariable(SCRIPTINSTANCE_SERVER, true);
            Migration_ClearBuffer();
            Hunk_ClearTempMemory();
            Hunk_ClearTempMemoryHigh();
            Hunk_ClearToMarkLow(s_hunkLow);
            Hunk_ClearToMarkHigh(s_hunkHigh);
        }
    } shutdown;
    G_InitGame(1000, 1234, 0, 0, 1);
    for (int frame = 0; frame < kFrames; ++frame)
        G_RunFrame(level.time + 50);
}

// A consistent image, the same with a bad length in its level header, one whose history holds
// a player corpse and two entities, the second linked to the first and owned by itself, the first
// an actor with its sentient (entity, actor, sentient, handle, link-record, path-node and
// animation-script members), one with an objective and one with an active server client.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int variant = 0; variant < 5; ++variant) {
        // The game info string (21) the level takes its winner from; the weapon files' strings
        // (2346 on) are the game's own, checked each frame the weapons are registered.
        SaveImageWriter writer(Dvar_GetInt(com_maxclients), {{21, "\\winner\\0"}});
        if (variant == 1)
            writer.segments[SAVE_SEGMENT_LEVEL][13] = 0x08;
        if (variant == 2)
            AddHistoryEntities(writer);
        if (variant == 3)
            AddHistoryObjective(writer);
        if (variant == 4)
            AddServerClient(writer);
        writer.Finish();
        FuzzBytes bytes(reinterpret_cast<const uint8_t *>(&writer.header),
                        reinterpret_cast<const uint8_t *>(&writer.header) + sizeof(writer.header));
        bytes.insert(bytes.end(), writer.Body().begin(), writer.Body().end());
        seeds.push_back(bytes);
    }
    return seeds;
}
