// The history's player corpses and entities: records written by this server come back into the
// same slots with their members converted, the free list is rebuilt around them, and every bad
// number, count or link in them refuses the migrated start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/actor.h"
#include "game/actor_state.h"
#include "game/g_avoid.h"
#include "game/g_corpse.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/g_main.h"
#include "game/g_save_fields.h"
#include "game/g_save_image.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_spawnvars.h"
#include "game/g_tagging.h"
#include "game/g_save_image_test_support.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/engine_env.h"
#include "support/save_image_writer.h"

namespace {

// Shared ground for the round trips. A test copies records out of the running level, writes them
// into an image with a `SaveImageWriter` and hands that to `Migrate`, whose result is the error
// text, empty when the start was accepted. After it the entity slots hold what the image brought,
// so whatever a test still wants to compare has to be kept as slot numbers or copies taken
// beforehand.
class HistoryLoadTest : public MigratedStartTest {
protected:
    // The old host's models: its indices need not be this server's.
    static constexpr int kCrateModel = 7;
    static constexpr int kLidModel = 9;
    // Names the two model config strings of the old host, 7 for the crate and 9 for its lid, so
    // that saved model indices can be matched by name on this server. The player limit is read
    // from the dvar at the time of the call.
    SaveImageWriter Writer() const
    {
        return SaveImageWriter(Dvar_GetInt(com_maxclients),
                               {{CS_MODELS + kCrateModel, "crate_model"}, {CS_MODELS + kLidModel, "crate_lid"}});
    }
    // Every corpse slot free; a test puts its bodies into some.
    static void FreeSlots(player_corpse_info_t (&slots)[MAX_CLIENT_CORPSES])
    {
        // A zeroed slot would name entity 0, so clearing is not enough: -1 is the mark of a free
        // slot and has to be set after the reset.
        for (player_corpse_info_t &slot : slots) {
            slot = player_corpse_info_t{};
            slot.entnum = -1;
        }
    }
    // The image of the corpse slots and the one body they name.
    SaveImageWriter CorpseImage(const player_corpse_info_t *slots, const game_entity_t &body) const
    {
        // The level values take the entity count of this moment, so the body must have been
        // spawned before this is called; otherwise its number could lie past the count the image
        // states.
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
        writer.SetHistory(SaveImageWriter::HISTORY_PLAYER_CORPSES, SaveImageWriter::PlayerCorpses(slots));
        writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&body}));
        return writer;
    }
    static std::string ModelName(int index)
    {
        // Looks the index up in this server's own config strings. Tests compare the name found
        // there, because the restored index may differ from the saved one.
        char name[256];
        SV_GetConfigstring(CS_MODELS + index, name, sizeof(name));
        return name;
    }

    // Puts a script string into an entity or record field. The lookup's own reference is given
    // back once the field has the string, which leaves the field's reference as the one to release
    // later.
    static void SetText(uint16_t *to, const char *text)
    {
        const unsigned id = SL_GetString(text, 0);
        Scr_SetString(to, id);
        SL_RemoveRefToString(id);
    }
    // String id 0 stands for no string and reads as empty text, so an unset field can be compared
    // without converting it.
    static std::string Text(uint16_t id) { return id ? SL_ConvertToString(id) : ""; }

    // Two spawned entities: a linked owner and a child attached to it that the owner owns.
    struct Pair {
        game_entity_t *owner;
        game_entity_t *child;
    };
    // Gives the tests one entity with models, a tag name and an origin, and a second one joined to
    // it in two ways: by the owner handle and by the tag link. The owner is linked into the world
    // and the child is not, so a load that treats both alike shows up.
    static Pair SpawnPair()
    {
        game_entity_t *owner = G_Spawn();
        SetText(&owner->classname, "script_model");
        SetText(&owner->targetname, "crate");
        owner->model = kCrateModel;
        owner->attachModelNames[0] = kLidModel;
        SetText(&owner->attachTagNames[0], "tag_lid");
        owner->r.currentOrigin[0] = 64.0f;
        // Done after the origin is set, so that the entity is linked at 64 and not at the place it
        // was spawned with.
        SV_LinkEntity(owner);
        game_entity_t *child = G_Spawn();
        SetText(&child->classname, "script_origin");
        // The flag goes on before the attach below, which is expected to succeed with it.
        child->flags |= FL_SUPPORTS_LINKTO;
        child->r.ownerNum.setEnt(owner);
        // A fatal assertion returns from a void function and cannot be used in one that returns a
        // value, so a failed attach is recorded here and the pair is still handed back.
        EXPECT_TRUE(G_AttachEntity(child, owner, 0));
        return {owner, child};
    }
};

// Slot 1 holds a corpse entity of the image.
TEST_F(HistoryLoadTest, PlayerCorpsesComeBackIntoTheirSlots)
{
    // A copy of the spawned entity: making it a corpse changes what the image says and leaves the
    // running level's own entity as it was.
    game_entity_t body = *G_Spawn();
    body.s.eType = ET_PLAYER_CORPSE;
    player_corpse_info_t slots[MAX_CLIENT_CORPSES];
    FreeSlots(slots);
    slots[1].entnum = body.s.number;
    slots[1].time = 777;
    slots[1].falling = true;
    std::strcpy(slots[1].clientInfo.name, "fallen");
    slots[1].clientInfo.legs.animationNumber = 5;
    // A pointer of the old host's memory: this server's slot keeps its own tree.
    slots[1].clientInfo.pXAnimTree = reinterpret_cast<XAnimTree_s *>(0x1234);
    SaveImageWriter writer = CorpseImage(slots, body);
    ASSERT_EQ("", Migrate(writer));
    const player_corpse_info_t &info = g_playerCorpseInfo[1];
    // The local copy still has the number the entity had before the start, so this proves the slot
    // names the same entity afterwards.
    EXPECT_EQ(body.s.number, info.entnum);
    EXPECT_EQ(777, info.time);
    EXPECT_TRUE(info.falling);
    EXPECT_STREQ("fallen", info.clientInfo.name);
    // The legs' animation was saved as 5 and comes back as 0, while the name beside it is kept:
    // the animation state is not carried over with the looks.
    EXPECT_EQ(0, info.clientInfo.legs.animationNumber);
    EXPECT_NE(reinterpret_cast<XAnimTree_s *>(0x1234), info.clientInfo.pXAnimTree);
    // Slots the image marks free must stay free; an entnum of 0 here would mean they were cleared
    // without the free mark.
    for (int i : {0, 2, 3})
        EXPECT_EQ(-1, g_playerCorpseInfo[i].entnum) << i;
}

// Outside the entity table, or naming a slot that holds no corpse.
TEST_F(HistoryLoadTest, ACorpseOfNoCorpseEntityIsRefused)
{
    // Four ways to be wrong: -2 shows that -1 alone counts as free among the negative numbers,
    // 1023 and 1024 are the none number and the first one past the table, and
    // `MAX_STATIC_ENTITIES` is a proper table index for which this image saves no corpse entity.
    for (int32_t entnum : {int32_t{ENTITYNUM_NONE}, int32_t{-2}, int32_t{MAX_GENTITIES}, int32_t{MAX_STATIC_ENTITIES}}) {
        player_corpse_info_t slots[MAX_CLIENT_CORPSES];
        FreeSlots(slots);
        slots[0].entnum = entnum;
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_PLAYER_CORPSES, SaveImageWriter::PlayerCorpses(slots));
        EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Migrate(writer)) << entnum;
        RestartAfterRefusal();
    }
}

// The corpse's looks are used to build and turn its body from the load on: a name that runs past
// its field, a client number of no player or an angle that is no number refuses the image. A name
// that fills its field up to the terminator is sound.
TEST_F(HistoryLoadTest, ACorpseWhoseLooksAreUnsoundIsRefused)
{
    // Writes exactly `size` characters and no terminator. With `sizeof - 1` the last byte keeps
    // the zero that `FreeSlots` gave it, and the text still ends inside its field; with the full
    // `sizeof` there is no end in the field.
    auto fill = [](char *text, size_t size) { std::memset(text, 'x', size); };
    const float nan = std::nanf("");
    // Each case spoils one member of looks that are otherwise sound. An empty error marks the one
    // case that must be accepted, the name that fills its field and still ends in it. The lambdas
    // hold `fill` and `nan` by reference, so both must outlive the table.
    const struct {
        const char *what;
        std::function<void(clientinfo_t &)> spoil;
        const char *error;
    } cases[] = {
        {"full name", [&](clientinfo_t &ci) { fill(ci.name, sizeof(ci.name) - 1); }, ""},
        {"name", [&](clientinfo_t &ci) { fill(ci.name, sizeof(ci.name)); }, "GAME_ERR_SAVEGAME_BAD"},
        {"model", [&](clientinfo_t &ci) { fill(ci.model, sizeof(ci.model)); }, "GAME_ERR_SAVEGAME_BAD"},
        {"last attachment", [&](clientinfo_t &ci) { fill(ci.attachModelNames[5], sizeof(ci.attachModelNames[5])); },
         "GAME_ERR_SAVEGAME_BAD"},
        {"tag", [&](clientinfo_t &ci) { fill(ci.attachTagNames[0], sizeof(ci.attachTagNames[0])); },
         "GAME_ERR_SAVEGAME_BAD"},
        {"clan", [&](clientinfo_t &ci) { fill(ci.clanAbbrev, sizeof(ci.clanAbbrev)); }, "GAME_ERR_SAVEGAME_BAD"},
        {"client -1", [](clientinfo_t &ci) { ci.clientNum = -1; }, "GAME_ERR_SAVEGAME_BAD"},
        {"client past the players", [](clientinfo_t &ci) { ci.clientNum = BG_MAX_CLIENTS; }, "GAME_ERR_SAVEGAME_BAD"},
        {"view angle", [&](clientinfo_t &ci) { ci.playerAngles[1] = nan; }, "GAME_ERR_SAVEGAME_BAD"},
        {"legs yaw", [](clientinfo_t &ci) { ci.legs.yawAngle = INFINITY; }, "GAME_ERR_SAVEGAME_BAD"},
        {"aim", [&](clientinfo_t &ci) { ci.aimBlend.bones[5][2] = nan; }, "GAME_ERR_SAVEGAME_BAD"},
    };
    for (const auto &c : cases) {
        game_entity_t body = *G_Spawn();
        body.s.eType = ET_PLAYER_CORPSE;
        player_corpse_info_t slots[MAX_CLIENT_CORPSES];
        FreeSlots(slots);
        slots[2].entnum = body.s.number;
        // A sound starting point: a valid info of client 3, within the range whose two ends the
        // cases step over with -1 and `BG_MAX_CLIENTS`. Without it a refusal could come from
        // something other than the spoiled member.
        slots[2].clientInfo.infoValid = 1;
        slots[2].clientInfo.clientNum = 3;
        c.spoil(slots[2].clientInfo);
        SaveImageWriter writer = CorpseImage(slots, body);
        EXPECT_EQ(c.error, Migrate(writer)) << c.what;
        // A refused image must leave the slot free and not half filled; the accepted one must
        // bring back the long name whole, one character short of the field's size.
        if (*c.error)
            EXPECT_EQ(-1, g_playerCorpseInfo[2].entnum) << c.what;
        else
            EXPECT_EQ(std::string(sizeof(slots[2].clientInfo.name) - 1, 'x'), g_playerCorpseInfo[2].clientInfo.name);
        // Runs after the accepted case as well as the refused ones, since the next round spawns a
        // body and migrates again.
        RestartAfterRefusal();
    }
}

// Covers the whole way of two joined entities: strings, model names, world link, owner handle,
// both ends of the tag link, and then the free list, which must hold exactly the slots the image
// left empty.
TEST_F(HistoryLoadTest, EntitiesComeBackWithTheirMembersLinksAndTheFreeListAroundThem)
{
    // The pair is remembered by slot numbers, which still identify the entities after the start
    // has rewritten the slots.
    const Pair live = SpawnPair();
    const int ownerNum = live.owner->s.number;
    const int childNum = live.child->s.number;
    const int numEntities = level.num_entities + 3; // three free slots past the last one
    // A body of the old host's physics.
    game_entity_t savedOwner = *live.owner;
    // Set on the copy, so the image carries a body id that means nothing on this server; the check
    // below wants it back as 0.
    savedOwner.physObjId = 12345;
    SaveImageWriter writer = Writer();
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(numEntities));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&savedOwner, live.child}));
    ASSERT_EQ("", Migrate(writer));

    const game_entity_t &owner = g_entities[ownerNum];
    const game_entity_t &child = g_entities[childNum];
    ASSERT_TRUE(owner.r.inuse);
    ASSERT_TRUE(child.r.inuse);
    EXPECT_EQ("script_model", Text(owner.classname));
    EXPECT_EQ("crate", Text(owner.targetname));
    EXPECT_EQ("crate_model", ModelName(owner.model));
    EXPECT_EQ("crate_lid", ModelName(owner.attachModelNames[0]));
    EXPECT_EQ("tag_lid", Text(owner.attachTagNames[0]));
    EXPECT_FLOAT_EQ(64.0f, owner.r.currentOrigin[0]);
    EXPECT_EQ(0, owner.physObjId); // bodies are made again
    EXPECT_EQ(AVOID_HANDLE_NONE, owner.avoidHandle);
    // Mirrors `SpawnPair`: the owner was linked into the world and the child was not, and the load
    // has to keep that difference.
    EXPECT_EQ(1, owner.r.linked);
    EXPECT_EQ(0, child.r.linked);
    EXPECT_EQ(&owner, child.r.ownerNum.ent());
    ASSERT_NE(nullptr, child.tagInfo);
    // The tag link is held at both ends, the child naming its parent and the parent naming its
    // first child, and both must point into this server's table.
    EXPECT_EQ(&owner, child.tagInfo->parent);
    EXPECT_EQ(&child, owner.tagChildren);
    EXPECT_EQ(numEntities, level.num_entities);

    // Every slot past the reserved ones that holds nothing, in order.
    std::vector<int> expected;
    // The image lists two entities, so every other slot from the first unreserved one up to the
    // count has to be free, the three added at the end included.
    for (int i = MAX_STATIC_ENTITIES; i < numEntities; ++i)
        if (i != ownerNum && i != childNum)
            expected.push_back(i);
    std::vector<int> chained;
    // The walk stops after one slot more than expected. A free list that loops or runs on
    // therefore gives a list that differs, where an open walk would hang the test.
    for (const game_entity_t *ent = level.firstFreeEnt; ent && chained.size() <= expected.size(); ent = ent->nextFree)
        chained.push_back(static_cast<int>(ent - g_entities));
    EXPECT_EQ(expected, chained);
    // The count was raised by three past the last entity, so the highest slot is free and must be
    // the tail of the list.
    EXPECT_EQ(&g_entities[numEntities - 1], level.lastFreeEnt);
}

// A spawn influencer of the image follows a mover the history brings back after it; one that
// follows a slot the history leaves empty refuses the start.
TEST_F(HistoryLoadTest, SpawnInfluencersFollowTheEntitiesTheHistoryBringsBack)
{
    // A minimal preset and influencer: used, enabled and with every bit of the team mask set. The
    // influencer's own origin stays zero, which matters for the check after the upkeep.
    spawn_influencer_preset_t preset{};
    preset.radius = 100.0f;
    preset.score = 5.0f;
    spawn_influencer_t influencer{};
    influencer.used = 1;
    influencer.enabled = 1;
    influencer.teamMask = -1;
    struct Case {
        const char *what;
        int followedPastTheMover; // the followed slot: the mover's number + this
        std::string error;
    };
    // An offset of 0 follows the mover itself. An offset of 5 follows a slot for which the image
    // has no record, as it lists just the mover and its child; if more entities are added to the
    // image, this offset must still miss them.
    for (const Case &c : {Case{"the mover", 0, ""}, Case{"an empty slot", 5, "GAME_ERR_SAVEGAME_BAD"}}) {
        const Pair live = SpawnPair();
        const int moverNum = live.owner->s.number;
        game_entity_t mover = *live.owner;
        // The entity type is changed on the copy alone; it is the saved record that has to be a
        // script mover.
        mover.s.eType = ET_SCRIPTMOVER;
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
        writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&mover, live.child}));
        SaveImageWriter::SpawnSection section;
        section.presets.push_back({0, preset});
        section.influencers.push_back({4, static_cast<int16_t>(moverNum + c.followedPastTheMover), 0, influencer});
        writer.SetSpawnSystem(SaveImageWriter::SpawnSystem(section));
        ASSERT_EQ(c.error, Migrate(writer)) << c.what;
        if (c.error.empty()) {
            ASSERT_TRUE(spawnSystem.influencers[4].ent.isDefined());
            EXPECT_EQ(&g_entities[moverNum], spawnSystem.influencers[4].ent.ent());
            // The upkeep moves it with the mover.
            g_entities[moverNum].r.currentOrigin[0] = 96.0f;
            // The mover was saved at 64 and is put at 96 by hand, and the influencer was saved at
            // 0, so finding 96 in the influencer proves that it follows the live entity and not a
            // stored place.
            SpawnSystem_Frame();
            EXPECT_FLOAT_EQ(96.0f, spawnSystem.influencers[4].origin[0]);
        } else {
            // After the refusal no influencer of the image may remain in the sorted list.
            EXPECT_EQ(0, spawnSystem.sortedInfluencerCount);
        }
        RestartAfterRefusal();
    }
}

// Every entity of the running level, as this server holds it, comes back with its class and place.
TEST_F(HistoryLoadTest, TheRunningLevelsEntitiesComeBackWhole)
{
    // The pair itself is not needed here; it adds entities with strings, models and links to
    // whatever the level already has in use.
    SpawnPair();
    std::vector<const game_entity_t *> live;
    // Indexed by entity number and filled with copies of the text and the place, because the live
    // entities are overwritten by the start. A slot not in use keeps an empty name, so an entity
    // that turns up in the wrong slot fails the comparison.
    std::vector<std::pair<std::string, float>> expected(MAX_GENTITY_COUNT);
    for (const game_entity_t &ent : g_entities) {
        if (!ent.r.inuse)
            continue;
        live.push_back(&ent);
        expected[ent.s.number] = {Text(ent.classname), ent.r.currentOrigin[0]};
    }
    ASSERT_FALSE(live.empty());
    SaveImageWriter writer = Writer();
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities(live));
    const size_t count = live.size();
    ASSERT_EQ("", Migrate(writer));
    size_t inUse = 0;
    for (const game_entity_t &ent : g_entities) {
        if (!ent.r.inuse)
            continue;
        // Comparing the entities found is not enough, since one that was lost would go unseen; the
        // count at the end catches it.
        ++inUse;
        EXPECT_EQ(expected[ent.s.number].first, Text(ent.classname)) << ent.s.number;
        EXPECT_FLOAT_EQ(expected[ent.s.number].second, ent.r.currentOrigin[0]) << ent.s.number;
    }
    EXPECT_EQ(count, inUse);
}

// Each case breaks one thing of the saved owner or child, of the entity list, or one stored
// member of the owner's record.
TEST_F(HistoryLoadTest, BadEntityNumbersRecordsAndLinksAreRefused)
{
    using List = std::vector<std::pair<int32_t, game_entity_t *>>;
    // A case can spoil things at two stages. `breakIt` changes the copied records or the list
    // before they are encoded, and `memberOffset` with `storedValue` overwrites four bytes of the
    // owner's encoded record, for values a real pointer could not be turned into.
    struct Case {
        const char *name;
        std::function<void(game_entity_t &owner, game_entity_t &child, List &list)> breakIt;
        int32_t memberOffset; // -1: none
        int32_t storedValue;
        std::string error;
    };
    const auto none = [](auto &, auto &, auto &) {};
    // Pointer members are stored as numbers at the member's own offset in the record, which is why
    // `offsetof` finds the place to overwrite.
    const int32_t actorAt = offsetof(game_entity_t, actor);
    const int32_t vehicleAt = offsetof(game_entity_t, vehicle);
    const int32_t turretAt = offsetof(game_entity_t, pTurretInfo);
    const int32_t treeAt = offsetof(game_entity_t, pAnimTree);
    const int32_t childAt = offsetof(game_entity_t, tagChildren);
    // The expected text tells the stages apart. A stored actor 33 is stopped while the member is
    // read, with an error that names the value. A stored turret 1 passes that range check and is
    // refused afterwards with the general error, because no turret record stands behind it. The
    // lambdas that read `level.num_entities` run after the round's spawn, so they see the current
    // count.
    const std::vector<Case> cases = {
        {"the none slot", [](auto &, auto &, List &l) { l[0].first = ENTITYNUM_NONE; }, -1, 0,
         "\x15SV_LoadHistoryState: entitynum out of range (1023, MAX = 1024)"},
        {"past the table", [](auto &, auto &, List &l) { l[0].first = MAX_GENTITIES; }, -1, 0,
         "\x15SV_LoadHistoryState: entitynum out of range (1024, MAX = 1024)"},
        {"past the level's count", [](auto &, auto &, List &l) { l[0].first = level.num_entities; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"listed twice", [](auto &, auto &, List &l) { l.push_back(l[0]); }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"not in use", [](auto &o, auto &, auto &) { o.r.inuse = 0; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"another slot's record", [](auto &o, auto &, auto &) { o.s.number += 1; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a type past the events", [](auto &o, auto &, auto &) { o.s.eType = int(ET_EVENTS) + int(EV_MAX_EVENTS); }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"no origin", [](auto &o, auto &, auto &) { o.r.currentOrigin[1] = std::nanf(""); }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"no bounds", [](auto &o, auto &, auto &) { o.r.maxs[2] = std::nanf(""); }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a brush model past the map's", [](auto &o, auto &, auto &) {
             // The index is held against the map's brush models when the entity is marked as one,
             // so the mark and the number 32767 have to be set together.
             o.r.isBrushModel = 1;
             o.s.index = 0x7FFF;
         }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"an actor past the pool", none, actorAt, 33, "\x15ReadField: actor out of range (33)"},
        {"a vehicle past the pool", none, vehicleAt, 17, "\x15ReadField: vehicle out of range (17)"},
        {"a turret past the pool", none, turretAt, 33, "\x15ReadField: turret out of range (33)"},
        {"a turret no record holds", none, turretAt, 1, "GAME_ERR_SAVEGAME_BAD"},
        {"a vehicle of another entity", none, vehicleAt, 1, "GAME_ERR_SAVEGAME_BAD"},
        {"an animation list the scripts lack", none, treeAt, 99, "GAME_ERR_SAVEGAME_BAD"},
        {"the old host's default animation list", none, treeAt, -1, "GAME_ERR_SAVEGAME_BAD"},
        {"a child past the table", none, childAt, MAX_GENTITIES + 1, "\x15ReadField: entity out of range (1025)"},
        {"a link to a free slot", [](auto &, auto &, List &l) { l.pop_back(); }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a chain that loops", [](auto &, auto &c, auto &) { c.tagInfo->next = &g_entities[c.s.number]; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a handle to a free slot", [](auto &o, auto &, auto &) { o.parent.number = MAX_GENTITIES - 10; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
    };
    for (const Case &c : cases) {
        const Pair live = SpawnPair();
        game_entity_t owner = *live.owner;
        game_entity_t child = *live.child;
        // Copying the child copies just the pointer to its tag link. The link gets a copy of its
        // own so that the looping chain case writes into this local and not into the running
        // level.
        tagInfo_s link = *live.child->tagInfo;
        child.tagInfo = &link;
        // The order is part of the cases: `l[0]` is the child, and `pop_back` takes away the
        // owner, which leaves the child's links naming a slot without a record. The numbers are
        // fixed before `breakIt` runs, so changing a record's own number makes the two disagree.
        List list = {{child.s.number, &child}, {owner.s.number, &owner}};
        c.breakIt(owner, child, list);
        SaveImageWriter::Bytes bytes;
        // Encoded by hand, number first and record after it, so that the list can name a wrong
        // slot or the same slot twice.
        for (const auto &[number, record] : list) {
            SaveImageWriter::PutInt(bytes, number);
            SaveImageWriter::Bytes saved = SaveImageWriter::SaveRecord(entityFields, record, sizeof(*record));
            // The owner's record is found by its address, so the overwrite still hits the right
            // one whatever the case did to the list.
            if (record == &owner && c.memberOffset >= 0)
                std::memcpy(&saved[c.memberOffset], &c.storedValue, sizeof(c.storedValue));
            bytes.insert(bytes.end(), saved.begin(), saved.end());
        }
        // The entity list ends with -1 in place of a number.
        SaveImageWriter::PutInt(bytes, -1);
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
        writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, bytes);
        EXPECT_EQ(c.error, Migrate(writer)) << c.name;
        RestartAfterRefusal();
    }
}

} // namespace

namespace {

// The owner of a pair as a sentient: its team, a handle to the child, a script target tag and its
// nearest path node.
class HistorySentientTest : public HistoryLoadTest {
protected:
    // Keeps numbers and copies in place of pointers into the level. The sentients are the whole
    // table, because the section covers free slots too; the entities are already encoded bytes and
    // no longer change when a test alters a sentient.
    struct Saved {
        int ownerNum;
        int childNum;
        int index;
        std::vector<sentient_t> sentients;
        SaveImageWriter::Bytes entities;
    };
    // Fills the sentient before the table is copied and encodes the entities last, after the
    // sentient was allocated for the owner, so that the two sections agree on which sentient
    // belongs to which entity.
    Saved SpawnSentient()
    {
        const Pair live = SpawnPair();
        sentient_t *sentient = Sentient_Alloc(live.owner);
        EXPECT_NE(nullptr, sentient);
        sentient->eTeam = 3;
        sentient->scriptOwner.setEnt(live.child);
        SetText(&sentient->scriptTargetTag, "tag_head");
        // A map without path nodes gives null here and in the check after the load, so the test
        // holds on either kind of map.
        sentient->pNearestNode = g_path.actualNodeCount ? &g_pathData.nodes[0] : nullptr;
        return {live.owner->s.number, live.child->s.number, static_cast<int>(sentient - g_sentients),
                std::vector<sentient_t>(g_sentients, g_sentients + MAX_SENTIENTS),
                SaveImageWriter::Entities({live.owner, live.child})};
    }
    // The sentient bytes come in separately so that a case can damage them after encoding, while
    // the entity section stays the sound one made at the spawn.
    SaveImageWriter WriterOf(const Saved &saved, const SaveImageWriter::Bytes &sentients)
    {
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
        writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, saved.entities);
        writer.SetHistory(SaveImageWriter::HISTORY_SENTIENTS, sentients);
        return writer;
    }
};

TEST_F(HistorySentientTest, SentientsComeBackBoundToTheirEntities)
{
    const Saved saved = SpawnSentient();
    SaveImageWriter writer = WriterOf(saved, SaveImageWriter::Sentients(saved.sentients.data()));
    ASSERT_EQ("", Migrate(writer));
    const sentient_t &sentient = g_sentients[saved.index];
    ASSERT_TRUE(sentient.inuse);
    // The binding goes both ways: the sentient points at its entity and the entity points back at
    // the same slot of the sentient table.
    EXPECT_EQ(&g_entities[saved.ownerNum], sentient.ent);
    EXPECT_EQ(&sentient, g_entities[saved.ownerNum].sentient);
    EXPECT_EQ(3, sentient.eTeam);
    EXPECT_EQ(&g_entities[saved.childNum], sentient.scriptOwner.ent());
    EXPECT_EQ("tag_head", Text(sentient.scriptTargetTag));
    EXPECT_EQ(g_path.actualNodeCount ? &g_pathData.nodes[0] : nullptr, sentient.pNearestNode);
}

TEST_F(HistorySentientTest, SentientsThatDoNotHoldTogetherAreRefused)
{
    struct Case {
        const char *name;
        std::function<void(sentient_t &sentient, int childNum)> breakIt;
        int32_t memberOffset; // -1: none
        int32_t storedValue;
        std::string error;
    };
    const auto none = [](sentient_t &, int) {};
    // Entity numbers can be wrong in two ways here: `ENTITYNUM_NONE` is refused as a melee spot
    // outright, while the number just below the world's is a proper one whose slot holds nothing.
    // The stored 1025 is caught as the member is read and named in the error; the others get the
    // general one.
    const std::vector<Case> cases = {
        {"a team past the spectators", [](sentient_t &s, int) { s.eTeam = SENTIENT_TEAM_SPECTATOR + 1; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"a melee spot past the table", [](sentient_t &s, int) { s.meleeAttackSpots[2] = ENTITYNUM_NONE; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"a melee spot on a free slot", [](sentient_t &s, int) { s.meleeAttackSpots[0] = ENTITYNUM_WORLD - 1; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"an entity that does not name it", [](sentient_t &s, int child) { s.ent = &g_entities[child]; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"an entity past the table", none, static_cast<int32_t>(offsetof(sentient_t, ent)), MAX_GENTITIES + 1,
         "\x15ReadField: entity out of range (1025)"},
        {"a handle to a free slot", none, static_cast<int32_t>(offsetof(sentient_t, targetEnt)), ENTITYNUM_WORLD,
         "GAME_ERR_SAVEGAME_BAD"},
        {"free while its entity names it", [](sentient_t &s, int) { s.inuse = 0; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
    };
    for (const Case &c : cases) {
        Saved saved = SpawnSentient();
        sentient_t &sentient = saved.sentients[saved.index];
        // The entities were encoded in `SpawnSentient`, so marking the sentient free here leaves
        // the owner's record still naming it, which is the mismatch that case needs.
        c.breakIt(sentient, saved.childNum);
        SaveImageWriter::Bytes bytes = SaveImageWriter::Sentients(saved.sentients.data());
        // A free sentient takes one byte and no record, and a used one has its byte ahead of its
        // record. With index 2 the record starts at byte 3, after two free slots and its own byte.
        // This offset is right as long as the slots before it are free.
        if (c.memberOffset >= 0) // the record follows the in-use bytes of the records before it
            std::memcpy(&bytes[saved.index + 1 + c.memberOffset], &c.storedValue, sizeof(c.storedValue));
        SaveImageWriter writer = WriterOf(saved, bytes);
        EXPECT_EQ(c.error, Migrate(writer)) << c.name;
        RestartAfterRefusal();
    }
}

} // namespace

namespace {

// An actor of the old host on a spawned entity with its sentient: its weapon, a handle to a
// second entity, its code goal's node, a two-point path and the zombie's move script.
class HistoryActorTest : public HistoryLoadTest {
protected:
    // Not the first slot, so the image has free actors ahead of the used one and the load must
    // step over them to reach it.
    static constexpr int kSlot = 5;
    // The actor is built in this table and not spawned in the running level. All its other slots
    // are zeroed and so not in use. Entities and sentients are copies, which lets a case spoil one
    // side of a binding and leave the other as it was.
    struct Saved {
        int entNum;
        int otherNum;
        int sentientIndex;
        std::vector<actor_t> actors = std::vector<actor_t>(MAX_ACTORS);
        std::vector<sentient_t> sentients;
        game_entity_t ent;
        game_entity_t other;
    };

    // Makes an actor that passes every check, so that each refusal case has one cause. The entity
    // gets its size before it is copied, and actor, physics, entity and sentient all name each
    // other consistently.
    Saved SpawnActorRecord()
    {
        const Pair live = SpawnPair();
        Vec3Set(live.owner->r.mins, -15.0f, -15.0f, 0.0f);
        Vec3Set(live.owner->r.maxs, 15.0f, 15.0f, 72.0f);
        Saved saved;
        sentient_t *sentient = Sentient_Alloc(live.owner);
        saved.entNum = live.owner->s.number;
        saved.otherNum = live.child->s.number;
        saved.sentientIndex = static_cast<int>(sentient - g_sentients);
        saved.sentients.assign(g_sentients, g_sentients + MAX_SENTIENTS);
        actor_t &actor = saved.actors[kSlot];
        actor.flags = ACTOR_FLAG_INUSE;
        actor.ent = live.owner;
        actor.sentient = sentient;
        actor.species = AI_SPECIES_ZOMBIE;
        actor.state.eState[0] = AIS_EXPOSED;
        actor.Physics.iEntNum = live.owner->s.number;
        // Zero would name entity 0, so the absence of a dodge has to be written out.
        actor.navigation.dodgeEntNum = ENTITYNUM_NONE;
        SetText(&actor.aiweapon, "zombie_melee");
        // A handle as the writer saw it: its number only.
        actor.navigation.pCloseEnt.number = static_cast<uint16_t>(saved.otherNum + 1);
        actor.goal.codeGoal.node = g_path.actualNodeCount ? &g_pathData.nodes[0] : nullptr;
        actor.navigation.Path.wPathLen = 2;
        actor.navigation.Path.wOrigPathLen = 2;
        actor.navigation.Path.fLookaheadAmount = 1.0f;
        // A node number of -1 marks a point that lies on no node. The second point uses node 0
        // when the map has a graph, so both kinds are carried through the load.
        actor.navigation.Path.pts[0].iNodeNum = -1;
        actor.navigation.Path.pts[1].iNodeNum = g_path.actualNodeCount ? 0 : -1;
        actor.anim.pAnimScriptFunc = &g_scr_data.zombieAnimScripts.move;
        // Text that belongs to the old host; the loaded actor must come back with null here.
        actor.debugThinkName = "the old host's";
        saved.ent = *live.owner;
        // The entity points at slot 5 of the server's pool although the record itself sits in the
        // local table, because that slot is where the loaded actor will be. The running entity is
        // left without an actor.
        saved.ent.actor = &g_actors[kSlot];
        saved.other = *live.child;
        return saved;
    }
    // Entities and sentients are encoded here, from the copies in `saved`, so whatever a case
    // changed in them gets into the image. The actor bytes are passed in ready made, as a case may
    // have overwritten a member in them.
    SaveImageWriter WriterOf(const Saved &saved, const SaveImageWriter::Bytes &actors)
    {
        SaveImageWriter writer = Writer();
        writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
        writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&saved.ent, &saved.other}));
        writer.SetHistory(SaveImageWriter::HISTORY_ACTORS, actors);
        writer.SetHistory(SaveImageWriter::HISTORY_SENTIENTS, SaveImageWriter::Sentients(saved.sentients.data()));
        return writer;
    }
    // Gives back the weapon string `SpawnActorRecord` took for a record that is not in the actor
    // pool. It clears the field, so the actors must be encoded before it is called.
    static void Release(Saved &saved) { Scr_SetString(&saved.actors[kSlot].aiweapon, 0); }
};

TEST_F(HistoryActorTest, ActorsComeBackBoundToTheirEntitiesAndSentients)
{
    Saved saved = SpawnActorRecord();
    SaveImageWriter writer = WriterOf(saved, SaveImageWriter::Actors(saved.actors.data()));
    Release(saved);
    // Has to exist before the start, because the messages checked at the end are printed while the
    // actors are read.
    EnginePrintCapture prints;
    ASSERT_EQ("", Migrate(writer));
    const actor_t &actor = g_actors[kSlot];
    ASSERT_TRUE(actor.flags & ACTOR_FLAG_INUSE);
    EXPECT_EQ(&g_entities[saved.entNum], actor.ent);
    EXPECT_EQ(&actor, g_entities[saved.entNum].actor);
    EXPECT_EQ(&g_sentients[saved.sentientIndex], actor.sentient);
    EXPECT_EQ("zombie_melee", Text(actor.aiweapon));
    EXPECT_EQ(&g_entities[saved.otherNum], actor.navigation.pCloseEnt.ent());
    EXPECT_EQ(g_path.actualNodeCount ? &g_pathData.nodes[0] : nullptr, actor.goal.codeGoal.node);
    EXPECT_EQ(2, actor.navigation.Path.wPathLen);
    EXPECT_EQ(g_path.actualNodeCount ? 0 : -1, actor.navigation.Path.pts[1].iNodeNum);
    EXPECT_EQ(&g_scr_data.zombieAnimScripts.move, actor.anim.pAnimScriptFunc);
    EXPECT_EQ(nullptr, actor.debugThinkName);
    // Registered again with the avoidance of moving agents, as a spawned actor is.
    const int handle = g_entities[saved.entNum].avoidHandle;
    // The radius is the length of the entity's upper bounds: for 15, 15 and 72 it is the root of
    // 225 + 225 + 5184, about 75.06. An entity without a size would give 0, and that is one of the
    // refused cases.
    ASSERT_NE(AVOID_HANDLE_NONE, handle);
    EXPECT_EQ(saved.entNum, g_avoids[handle].entnum);
    EXPECT_EQ(AVOID_FLAG_NOT_COOPERATING, g_avoids[handle].flags);
    EXPECT_EQ(Vec3Length(saved.ent.r.maxs), g_avoids[handle].radius);
    // The first message belongs to the free actors around slot 5, the other two to the used one.
    EXPECT_TRUE(prints.Saw("Reading actor not in use.\n"));
    EXPECT_TRUE(prints.Saw(std::to_string(kSlot) + " :\n"));
    EXPECT_TRUE(prints.Saw("Reading actor ent fields.\n"));
}

TEST_F(HistoryActorTest, ActorsThatDoNotHoldTogetherAreRefused)
{
    // `breakIt` gets the whole set and not just the actor, because some cases spoil the entity's
    // side of the binding or need the number of the other entity.
    struct Case {
        const char *name;
        std::function<void(Saved &saved)> breakIt;
        int32_t memberOffset; // -1: none
        int32_t storedValue;
        std::string error;
    };
    const auto none = [](Saved &) {};
    // Limits are tried at the first bad value. Node numbers run up to the count less one, so the
    // count itself is refused, also on a map without nodes, where it is 0. In a path of two points
    // the lookahead may be 0 or 1, so 2 is past it.
    const std::vector<Case> cases = {
        {"a species past the table", [](Saved &s) { s.actors[kSlot].species = MAX_AI_SPECIES; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"a state level past the stack", [](Saved &s) { s.actors[kSlot].state.stateLevel = AI_STATE_LEVELS; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"an invalid state", [](Saved &s) { s.actors[kSlot].state.eState[0] = AIS_COUNT; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"a path past its points", [](Saved &s) { s.actors[kSlot].navigation.Path.wPathLen = PATH_MAX_POINTS + 1; }, -1,
         0, "GAME_ERR_SAVEGAME_BAD"},
        {"a path node past the graph",
         [](Saved &s) { s.actors[kSlot].navigation.Path.pts[0].iNodeNum = static_cast<int32_t>(g_path.actualNodeCount); },
         -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a lookahead past the path", [](Saved &s) { s.actors[kSlot].navigation.Path.lookaheadNextNode = 2; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"a follower off the last point of its path",
         [](Saved &s) {
             // With a length of 1 a single point is left, and its place is all zero, so a current
             // point 8 units away on the first axis does not lie on it.
             path_t &path = s.actors[kSlot].navigation.Path;
             path.wPathLen = 1;
             path.vCurrPoint[0] = 8.0f;
         },
         -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"an entity that does not name it", [](Saved &s) { s.ent.actor = nullptr; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"no sentient", [](Saved &s) { s.actors[kSlot].sentient = nullptr; }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"physics of another entity", [](Saved &s) { s.actors[kSlot].Physics.iEntNum = s.otherNum; }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"an entity without a size", [](Saved &s) { Vec3Clear(s.ent.r.maxs); }, -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a dodge past the table", [](Saved &s) { s.actors[kSlot].navigation.dodgeEntNum = ENTITYNUM_NONE + 1; },
         -1, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"a handle to a free slot",
         [](Saved &s) { s.actors[kSlot].combat.grenade.number = static_cast<uint16_t>(ENTITYNUM_WORLD); }, -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"an animation script past the table", none, static_cast<int32_t>(offsetof(actor_t, anim.pAnimScriptFunc)), 31,
         "\x15ReadField: animscript out of range (31)"},
        {"a pile-up actor past the pool", none, static_cast<int32_t>(offsetof(actor_t, navigation.pPileUpActor)), 33,
         "\x15ReadField: actor out of range (33)"},
    };
    for (const Case &c : cases) {
        Saved saved = SpawnActorRecord();
        // Runs before the actors are encoded and before `WriterOf` encodes the rest, so a change
        // to either side reaches the image.
        c.breakIt(saved);
        SaveImageWriter::Bytes bytes = SaveImageWriter::Actors(saved.actors.data());
        Release(saved);
        // A free actor takes one four-byte word, so for slot 5 the record starts at byte 24: five
        // free words and its own. A used actor ahead of it would shift the place.
        if (c.memberOffset >= 0) // past the in-use words of the free actors before it and its own
            std::memcpy(&bytes[4 * (kSlot + 1) + c.memberOffset], &c.storedValue, sizeof(c.storedValue));
        SaveImageWriter writer = WriterOf(saved, bytes);
        EXPECT_EQ(c.error, Migrate(writer)) << c.name;
        RestartAfterRefusal();
    }
}

} // namespace
