// The history sections after the sentients: what each puts into this server's records, and the
// counts, indices and entity numbers of the image each refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_pmove.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_corpse.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_load_game_state_units.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_image.h"
#include "game/g_scr_callbacks.h"
#include "game/g_spawnvars.h"
#include "game/g_target.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_migration.h"
#include "game/g_save_image_test_support.h"
#include "support/game_test_model.h"
#include "support/save_image_writer.h"
#include "support/vehicle_file_writer.h"
#include "support/xanim_tree_writer.h"
#include "turret/turret.h"
#include "universal/memfile.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"

namespace {

using Bytes = SaveImageWriter::Bytes;

// Tests append a section's bytes to history or models, and Open() wraps both into a memory file
// that the loader under test then reads. The Put helpers only append, so a test that builds
// several images clears the buffer before each one.
class HistoryUnitsTest : public GameTest {
protected:
    // Spawning and freeing at once gives a number that is inside the entity range while its entity
    // is not in use, so a refusal of it can't come from the range check. It is static because the
    // refusal tables call it from lambdas that capture nothing.
    static int FreeEntityNumber()
    {
        game_entity_t *ent = G_Spawn();
        const int number = ent->s.number;
        G_FreeEntity(ent);
        return number;
    }
    // Bytes of the history segment, which the section loaders read in sequence, and below it those
    // of the model-state segment.
    Bytes history;
    Bytes models;

    // The two segments as a body of the memory file, read from the history's start.
    SaveGame *Open(bool keepConnections = false)
    {
        SaveImageWriter writer(Dvar_GetInt(com_maxclients));
        // Whatever the writer already holds in its segments is dropped, so the loaders meet
        // nothing but the bytes of the two test buffers.
        for (Bytes &segment : writer.segments)
            segment.clear();
        writer.segments[SAVE_SEGMENT_HISTORY] = history;
        writer.segments[SAVE_SEGMENT_MODEL_STATES] = models;
        writer.Finish();
        // The body stays in a member because the memory file is given a pointer to it and the test
        // goes on reading after this call has returned.
        m_body = writer.Body();
        // A fresh SaveGame for each call: a read position or overflow mark left by an earlier
        // refused load must not reach the next one.
        m_save = {};
        m_save.header.keepConnections = keepConnections;
        MemFile_InitForReading(&m_save.memFile, static_cast<int>(m_body.size()), m_body.data(), true);
        // Reading starts in the history segment for the model-state tests too. They leave history
        // empty and put their bytes in models, so that loader has to move to its own segment.
        MemFile_StartSegment(&m_save.memFile, SAVE_SEGMENT_HISTORY);
        return &m_save;
    }
    // Put after a section: the section read exactly its own bytes.
    static void PutEnd(Bytes &bytes) { SaveImageWriter::PutInt(bytes, kEnd); }
    // A loader that read too few or too many bytes finds another value here or runs over the end,
    // and both give false. The mark is consumed, so this can be asked once per Open().
    bool ReadEnd() { return MemFile_ReadInt(&m_save.memFile) == kEnd && !m_save.memFile.memoryOverflow; }

    // Tells the three outcomes of a loader apart: the text of a dropped error, "refused" when it
    // returned false without an error, and an empty string when it loaded. Each call opens the
    // current buffers anew, so the same bytes can be tried again after other server state has
    // changed.
    template <class Load> std::string Refusal(Load load)
    {
        bool loaded = true;
        std::string error = DropErrorOf([&] { loaded = load(Open()); });
        return error.empty() && !loaded ? "refused" : error;
    }

    // Neither 0 nor -1, so it can't be confused with the zero of a free slot or the -1 that closes
    // a list.
    static constexpr int32_t kEnd = 0x5EC7;

private:
    Bytes m_body;
    SaveGame m_save{};
};

// Vehicles

// A vehicle record of the entity that refers to nothing.
scr_vehicle_t SavedVehicle(int entNum)
{
    // Zeroing isn't enough for a record without references: 0 is a real entity and node number.
    // The entity fields therefore get ENTITYNUM_NONE and the node fields -1.
    scr_vehicle_t veh{};
    veh.entNum = entNum;
    veh.lookAtEnt = ENTITYNUM_NONE;
    veh.turretTargetEnt = ENTITYNUM_NONE;
    for (vehicle_seat_t &seat : veh.seats)
        seat._occupantEntNum = ENTITYNUM_NONE;
    for (vehicle_gunner_target_t &target : veh.gunnerTargets)
        target.targetEnt = ENTITYNUM_NONE;
    veh.pathPos.nodeIdx = -1;
    veh.pathPos.prevNodeIdx = -1;
    veh.pathPos.splineStartNode = -1;
    return veh;
}

// Works on vehicle slot 0 with one definition, "heli_saved", at index 0 of this server's table, so
// a loaded record should end up with defIndex 0 whatever its image says.
class HistoryVehiclesTest : public HistoryUnitsTest {
protected:
    void SetUp() override
    {
        HistoryUnitsTest::SetUp();
        m_def.name = "heli_saved";
        m_def.type = VEH_TYPE_HELICOPTER;
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
        // The free record is kept to put slot 0 back, after each refused case as well as in
        // TearDown.
        m_saved = g_vehicles[0];
        ASSERT_EQ(ENTITYNUM_NONE, m_saved.entNum);
        m_ent = G_Spawn();
    }
    void TearDown() override
    {
        scr_vehicle_t &veh = g_vehicles[0];
        // Loading a text gives the record a reference to a script string. The references have to
        // go before the record is overwritten below, because its fields are the only place where
        // their ids are kept; 0 means no text.
        for (uint16_t *text : {&veh.pathPos.switchNode.targetname, &veh.pathPos.switchNode.target,
                 &veh.pathPos.switchNode.target2, &veh.pathPos.switchNode.script_linkname,
                 &veh.pathPos.switchNode.script_noteworthy, &veh.pathPos.switchNodeSaved.targetname,
                 &veh.pathPos.switchNodeSaved.target, &veh.pathPos.switchNodeSaved.target2,
                 &veh.pathPos.switchNodeSaved.script_linkname, &veh.pathPos.switchNodeSaved.script_noteworthy,
                 &veh.lookAtText[0], &veh.lookAtText[1]})
            if (*text)
                SL_RemoveRefToString(*text);
        veh = m_saved;
        G_FreeEntity(m_ent);
        // The table's first entry points at m_def, a member of this fixture, and must not outlive
        // it.
        BG_ClearVehicleDefs();
        HistoryUnitsTest::TearDown();
    }

    scr_vehicle_t Saved() const { return SavedVehicle(m_ent->s.number); }

    // The vehicle in slot 0, the others free, the path state and the end mark.
    void PutSection(const scr_vehicle_t &veh, const std::vector<std::string> &texts, const std::string &def,
                    int32_t customPath = -1, int32_t aiPath = -1)
    {
        SaveImageWriter::PutVehicle(history, veh, texts, def, customPath, aiPath);
        // One zero int for each slot from 1 on. Without them the loader would take the path state
        // for further vehicles.
        for (int i = 1; i < MAX_VEHICLES; ++i)
            SaveImageWriter::PutInt(history, 0);
        SaveImageWriter::PutVehiclePathState(history);
        PutEnd(history);
    }

    VehicleDef m_def = {};
    scr_vehicle_t m_saved;
    game_entity_t *m_ent = nullptr;
};

// The record is filled with values that had a meaning only on the old host: a definition index,
// string ids, pointers and a curve index. Each differs from what is expected after the load, so a
// field copied through unchanged shows up.
TEST_F(HistoryVehiclesTest, ARecordTakesItsDefinitionRoutesAndTextsAndDropsTheOldHostsPointers)
{
    SV_SetConfigstring(CS_VEHICLE_DEFS, "heli_saved");
    scr_vehicle_t veh = Saved();
    veh.speed = 12.5f;
    veh.team = 2;
    veh.defIndex = 7; // the old host's
    // The numbers 40 and 41 are not used as ids here. A nonzero field says that a text belongs to
    // it, and the texts follow in field order: "saved_node" for this one, "saved_look" for
    // lookAtText[1].
    veh.pathPos.switchNode.targetname = 40;
    veh.lookAtText[1] = 41;
    // Made-up addresses that must not be followed. They are non-null so that the test can tell a
    // cleared or replaced pointer from one that was empty all along.
    veh.nitrousVehicle = reinterpret_cast<NitrousVehicle *>(0x1234);
    veh.sentient = reinterpret_cast<sentient_t *>(0x5678);
    veh.phys.curveIndex = 4;
    veh.threat.sightInfo[3].pLastKnownNode = 0x1000;
    PutSection(veh, {"saved_node", "saved_look"}, "heli_saved", 3, -1);
    SaveGame *save = Open();
    // Nothing was put into the history for this call; it works from the config string set above.
    // If it read any bytes, the vehicles after it would start at the wrong place and ReadEnd()
    // would fail.
    ASSERT_TRUE(G_LoadHistoryVehicleDefs(save));
    ASSERT_TRUE(G_LoadHistoryVehicles(save));
    EXPECT_TRUE(ReadEnd());
    const scr_vehicle_t &loaded = g_vehicles[0];
    EXPECT_EQ(m_ent->s.number, loaded.entNum);
    EXPECT_EQ(12.5f, loaded.speed);
    EXPECT_EQ(2, loaded.team);
    // The image said 7. The name "heli_saved" decides instead, and this server has it at index 0.
    EXPECT_EQ(0, loaded.defIndex);
    EXPECT_EQ(3, loaded.pathPos.customPath);
    EXPECT_EQ(-1, loaded.pathPos.aiPath);
    EXPECT_EQ(nullptr, loaded.nitrousVehicle);
    // The sentient comes from this server's entity and not from the 0x5678 in the image.
    EXPECT_EQ(m_ent->sentient, loaded.sentient);
    EXPECT_EQ(-1, loaded.phys.curveIndex);
    EXPECT_EQ(0, loaded.threat.sightInfo[3].pLastKnownNode);
    EXPECT_STREQ("saved_node", SL_ConvertToString(loaded.pathPos.switchNode.targetname));
    EXPECT_STREQ("saved_look", SL_ConvertToString(loaded.lookAtText[1]));
    EXPECT_EQ(0, loaded.lookAtText[0]);
    // Config strings are server state outside the fixture's own members, so the name is taken out
    // again by hand.
    SV_SetConfigstring(CS_VEHICLE_DEFS, "");
}

// Each case spoils one value of a record that would otherwise load, so the refusal can be put down
// to that value. Limits are tried at their edge where there is one: VEHICLE_NODE_COUNT and
// MAX_CUSTOM_PATHS are one past the last index, and -2 is one below the -1 that stands for no node
// or route.
TEST_F(HistoryVehiclesTest, EntityNumbersNodesTeamsAndRouteSlotsOutsideTheirRangesAreRefused)
{
    struct Case {
        const char *what;
        // The route slots are passed apart from the record because PutVehicle takes them as
        // separate arguments.
        void (*change)(scr_vehicle_t &veh, int32_t *customPath, int32_t *aiPath);
    };
    const Case cases[] = {
        {"the none entity", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.entNum = ENTITYNUM_NONE; }},
        {"a free entity", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.entNum = FreeEntityNumber(); }},
        {"look-at entity", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.lookAtEnt = MAX_GENTITY_COUNT; }},
        {"turret target", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.turretTargetEnt = -1; }},
        {"seat", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.seats[3]._occupantEntNum = 5000; }},
        {"gunner target", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.gunnerTargets[1].targetEnt = 1024; }},
        {"node", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.pathPos.nodeIdx = VEHICLE_NODE_COUNT; }},
        {"previous node", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.pathPos.prevNodeIdx = -2; }},
        {"team", [](scr_vehicle_t &v, int32_t *, int32_t *) { v.team = 10; }},
        {"custom route", [](scr_vehicle_t &, int32_t *c, int32_t *) { *c = MAX_CUSTOM_PATHS; }},
        {"AI route", [](scr_vehicle_t &, int32_t *, int32_t *a) { *a = -2; }},
    };
    for (const Case &c : cases) {
        history.clear();
        scr_vehicle_t veh = Saved();
        int32_t customPath = -1;
        int32_t aiPath = -1;
        c.change(veh, &customPath, &aiPath);
        PutSection(veh, {}, "heli_saved", customPath, aiPath);
        EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Refusal(G_LoadHistoryVehicles)) << c.what;
        // The refused load may have filled part of slot 0 before it stopped; the next case has to
        // start from a free record again.
        g_vehicles[0] = m_saved;
    }
}

// Turrets

class HistoryTurretsTest : public HistoryUnitsTest {
protected:
    // The last slot, so that the loader must walk over all the others to reach it. Save indices
    // count from 1, which is why the record is looked up as kSlot + 1.
    static constexpr int kSlot = MAX_TURRETS - 1;

    void SetUp() override
    {
        HistoryUnitsTest::SetUp();
        ASSERT_FALSE(Turret_FromSaveIndex(kSlot + 1)->inuse);
        m_target = G_Spawn();
    }
    void TearDown() override
    {
        TurretInfo *info = Turret_FromSaveIndex(kSlot + 1);
        // A handle that is set is tied to its entity, as freeing the target clears it. Both must
        // be let go before the record is zeroed, or the entity would keep a tie to a handle that
        // no longer knows of it.
        info->scriptTarget.setEnt(nullptr);
        info->currentTarget.setEnt(nullptr);
        *info = {};
        // The handle test frees the target itself, so it may already be gone here.
        if (m_target->r.inuse)
            G_FreeEntity(m_target);
        HistoryUnitsTest::TearDown();
    }
    void PutSection(const TurretInfo &info)
    {
        // A single zero int marks a slot without a turret, so kSlot of them lead up to the one
        // record.
        for (int i = 0; i < kSlot; ++i)
            SaveImageWriter::PutInt(history, 0);
        SaveImageWriter::PutTurret(history, info);
        PutEnd(history);
    }
    static TurretInfo Saved(int32_t scriptTarget)
    {
        TurretInfo info{};
        info.inuse = 1;
        info.flags = TURRET_USABLE;
        // In an image a handle is a plain number: the entity number plus one, with 0 for no
        // entity. It is copied in as raw bytes because setEnt would tie this temporary record to a
        // live entity.
        std::memcpy(&info.scriptTarget, &scriptTarget, sizeof(scriptTarget));
        return info;
    }

    game_entity_t *m_target = nullptr;
};

// The handle is this server's own: freeing its target clears it in the record.
TEST_F(HistoryTurretsTest, ARecordTakesItsTargetsAsHandlesOfThisServer)
{
    // Target entity n is stored as n + 1, and the loader has to come back to n. currentTarget
    // stays 0 and so must be undefined afterwards.
    PutSection(Saved(m_target->s.number + 1));
    ASSERT_TRUE(G_LoadHistoryTurrets(Open()));
    EXPECT_TRUE(ReadEnd());
    TurretInfo *info = Turret_FromSaveIndex(kSlot + 1);
    EXPECT_EQ(static_cast<uint32_t>(TURRET_USABLE), info->flags);
    EXPECT_EQ(m_target, Turret_HandleEnt(info->scriptTarget));
    EXPECT_FALSE(info->currentTarget.isDefined());
    G_FreeEntity(m_target);
    EXPECT_FALSE(info->scriptTarget.isDefined());
}

// The two cases fail in different ways. A record that is present but has inuse 0 makes the loader
// return false, while a bad handle drops with a message from the field reader.
TEST_F(HistoryTurretsTest, AFreeRecordOrAHandlePastTheEntitiesIsRefused)
{
    TurretInfo free = Saved(0);
    free.inuse = 0;
    PutSection(free);
    EXPECT_EQ("refused", Refusal(G_LoadHistoryTurrets));
    history.clear();
    PutSection(Saved(MAX_GENTITY_COUNT));
    // The message gives the stored handle value and not the entity number one below it. The \x15
    // escape ends where it does because the next character, R, is not a hex digit; text starting
    // with a to f or a digit would have to be split off.
    EXPECT_EQ("\x15ReadField: entity handle out of range (1024)", Refusal(G_LoadHistoryTurrets));
}

// Actor corpses and destructibles

class HistoryCorpsesTest : public HistoryUnitsTest {
protected:
    // -1 is the mark of a free corpse slot. Zero would name entity 0, so the records can't simply
    // be zeroed.
    void TearDown() override
    {
        for (actor_corpse_info_t &info : g_scr_data.actorCorpseInfo)
            info.entnum = -1;
        HistoryUnitsTest::TearDown();
    }
    // The actor corpses share the player corpses' layout.
    void PutSlots(const std::vector<int32_t> &entnums)
    {
        // The list must hold MAX_CLIENT_CORPSES numbers, since it is indexed by slot without a
        // check of its length.
        player_corpse_info_t slots[MAX_CLIENT_CORPSES];
        for (int i = 0; i < MAX_CLIENT_CORPSES; ++i) {
            slots[i] = player_corpse_info_t{};
            slots[i].entnum = entnums[i];
        }
        const Bytes corpses = SaveImageWriter::PlayerCorpses(slots);
        history.insert(history.end(), corpses.begin(), corpses.end());
        PutEnd(history);
    }
};

// The body sits in slot 1 between free ones, which shows that a -1 is taken as an empty slot and
// that a number lands in the slot it was saved in.
TEST_F(HistoryCorpsesTest, TheFourSlotsTakeTheirBodies)
{
    game_entity_t *body = G_Spawn();
    PutSlots({-1, body->s.number, -1, -1});
    ASSERT_TRUE(G_LoadHistoryActorCorpses(Open()));
    EXPECT_TRUE(ReadEnd());
    EXPECT_EQ(-1, g_scr_data.actorCorpseInfo[0].entnum);
    EXPECT_EQ(body->s.number, g_scr_data.actorCorpseInfo[1].entnum);
    G_FreeEntity(body);
}

TEST_F(HistoryCorpsesTest, ABodyThatIsNoEntityInUseOrABadDestructibleCountIsRefused)
{
    // Four ways not to be a body: the none entity, the first number past the entities, a negative
    // other than the -1 of a free slot, and a number in range whose entity is not in use.
    for (int32_t entnum : std::vector<int32_t>{ENTITYNUM_NONE, MAX_GENTITY_COUNT, -2, FreeEntityNumber()}) {
        history.clear();
        PutSlots({entnum, -1, -1, -1});
        EXPECT_EQ("refused", Refusal(G_LoadHistoryActorCorpses)) << entnum;
    }
    history.clear();
    // The count stands alone with no records behind it, so the loader is expected to give up at
    // the number.
    SaveImageWriter::PutInt(history, 65);
    EXPECT_EQ("refused", Refusal(G_LoadHistoryDestructibles));
}

// Target links

TEST_F(HistoryUnitsTest, TargetLinksAreRebuiltFromTheirConfigStrings)
{
    game_entity_t *ent = G_Spawn();
    SV_SetConfigstring(CS_TARGETS + 2, va("\\ent\\%i\\offs\\1 2 3", ent->s.number));
    // The history is empty for this section: the links come from the config strings alone. The
    // string at CS_TARGETS + 2 gives target index 2, and its "offs" value of "1 2 3" gives 3 for
    // offset[2].
    ASSERT_TRUE(G_LoadHistoryTargetLinks(Open()));
    EXPECT_EQ(2, G_GetTargetIndex(ent));
    vec3_t offset;
    EXPECT_TRUE(G_GetTargetOffset(ent, offset));
    EXPECT_EQ(3.0f, offset[2]);
    // The same slot now names entity 1024, one past the last valid number, so the string that
    // loaded a moment ago can't hide the refusal.
    SV_SetConfigstring(CS_TARGETS + 2, "\\ent\\1024");
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Refusal(G_LoadHistoryTargetLinks));
    G_InitTargets();
    G_FreeEntity(ent);
}

// Objectives

TEST_F(HistoryUnitsTest, ObjectivesLandInTheirSlotsAndBadNumbersAreRefused)
{
    // ENTITYNUM_NONE has to be set by hand in both entity fields, as zero would refer to entity 0.
    // This record is also the good base from which the bad cases below are copied.
    objective_t objective{};
    objective.state = OBJST_ACTIVE;
    objective.origin[1] = 64.0f;
    objective.entNum = ENTITYNUM_NONE;
    objective.ownerNum = ENTITYNUM_NONE;
    objective.teamNum = 2;
    // The highest slot, 31 of 32. Each entry begins with its slot number and a -1 in that place
    // closes the list.
    SaveImageWriter::PutObjective(history, MAX_OBJECTIVES - 1, objective);
    SaveImageWriter::PutInt(history, -1);
    PutEnd(history);
    ASSERT_TRUE(G_LoadHistoryObjectives(Open()));
    EXPECT_TRUE(ReadEnd());
    EXPECT_EQ(OBJST_ACTIVE, level.objectives[MAX_OBJECTIVES - 1].state);
    EXPECT_EQ(64.0f, level.objectives[MAX_OBJECTIVES - 1].origin[1]);
    EXPECT_EQ(2, level.objectives[MAX_OBJECTIVES - 1].teamNum);
    // The objective lives in the level and not in the fixture, so the slot is emptied by hand.
    level.objectives[MAX_OBJECTIVES - 1] = {};

    struct Case {
        int32_t number;
        objective_t objective;
        std::string error;
    };
    // A bad slot number drops with a message, while a bad field inside a valid slot makes the
    // loader return false. That is why the expected errors differ.
    objective_t badEntity = objective;
    badEntity.entNum = MAX_GENTITY_COUNT;
    objective_t badState = objective;
    badState.state = static_cast<objectiveState_t>(3);
    for (const Case &c : {Case{MAX_OBJECTIVES, objective, "\x15SV_LoadHistoryState: objectivenum out of range (32, MAX = 32)"},
             Case{0, badEntity, "refused"}, Case{0, badState, "refused"}}) {
        history.clear();
        SaveImageWriter::PutObjective(history, c.number, c.objective);
        SaveImageWriter::PutInt(history, -1);
        EXPECT_EQ(c.error, Refusal(G_LoadHistoryObjectives)) << c.number;
    }
    // The entries with bad fields were aimed at slot 0, which may hold part of them.
    level.objectives[0] = {};
}

// Game clients

class HistoryClientsTest : public HistoryUnitsTest {
protected:
    void SetUp() override
    {
        HistoryUnitsTest::SetUp();
        // Client 0 belongs to entity 0, so the fixture borrows that entity directly instead of
        // spawning one. The whole record is saved first and copied back at the end.
        m_ent = &g_entities[0];
        ASSERT_FALSE(m_ent->r.inuse);
        m_entSaved = *m_ent;
        m_infoSaved = level_bgs.clientinfo[0];
        // Must come before the lines that fill svs.clients[0]: this provides the server client
        // slots they write to.
        m_clients.Install(kServerClients);
        m_ent->r.inuse = 1;
        // The loader accepts a client only if its entity carries the expected avoidance handle; 97
        // passes and the 96 of the refusal table does not.
        m_ent->avoidHandle = kLoadedAvoidHandle;
        m_target = G_Spawn();
        // A slot in use with a nonzero script id is required for the load; the refusal table takes
        // away each in turn.
        svs.clients[0].header.state = CS_ACTIVE;
        svs.clients[0].scriptId = 77;
    }
    void TearDown() override
    {
        game_client_t *gcl = &level.clients[0];
        // The handles are released before the client is zeroed and before the target is freed, so
        // no entity keeps a tie to memory that has been overwritten.
        gcl->lookAtEntity.setEnt(nullptr);
        gcl->useHoldEntity.setEnt(nullptr);
        *gcl = {};
        G_FreeEntity(m_target);
        *m_ent = m_entSaved;
        m_clients.Restore();
        level_bgs.clientinfo[0] = m_infoSaved;
        HistoryUnitsTest::TearDown();
    }

    game_client_t Saved() const
    {
        game_client_t client{};
        client.sess.cs.clientIndex = 0;
        client.sess.cs.team = 1;
        const int32_t target = m_target->s.number + 1;
        // Stored as entity number plus one in the handle's raw bytes, the form a handle has in the
        // image, so that this local client is never tied to the target.
        std::memcpy(&client.lookAtEntity, &target, sizeof(target));
        client.ps.commandTime = 4321;
        return client;
    }
    static lerp_frame_t Frame(int32_t animation)
    {
        lerp_frame_t frame{};
        // The animation pointer travels as an index into the animation table, written into the
        // pointer's own bytes. Index 0 stands for no animation and loads as null.
        std::memcpy(&frame.animation, &animation, sizeof(animation));
        frame.yawAngle = 90.0f;
        return frame;
    }

    void ReleaseTestData() override
    {
        m_model.reset();
        HistoryUnitsTest::ReleaseTestData();
    }
    // A model of this server under an old index of the image, whose remap the client takes.
    int RegisterModel()
    {
        m_model.emplace();
        // The flag is raised only around the registration of the model. The remap is built
        // afterwards, so it already finds the model; old and new index are then the same number in
        // this test.
        level.initializing = 1;
        const int index = G_ModelIndex(GameTestModel::kName);
        level.initializing = 0;
        G_BuildModelRemap();
        return index;
    }

    static constexpr uint8_t kLoadedAvoidHandle = 97;
    game_entity_t *m_ent = nullptr;
    std::optional<GameTestModel> m_model;
    game_entity_t *m_target = nullptr;

private:
    static constexpr int kServerClients = 2;
    game_entity_t m_entSaved;
    clientinfo_t m_infoSaved;
    TestServerClients m_clients;
};

TEST_F(HistoryClientsTest, AClientIsBoundToItsEntityAndWaitsReconnectingForItsNewConnection)
{
    ASSERT_TRUE(level_bgs.animData);
    // Index 1 is the first that gives a real animation, since 0 means none, so the table needs at
    // least two entries.
    ASSERT_GT(level_bgs.animData->animScriptData.numAnimations, 1);
    const int animation = 1;
    // The legs get no animation and the torso gets number 1, which shows that the two frames are
    // not swapped. 900 and 2 are the turn animation's end time and type.
    SaveImageWriter::PutGameClient(history, 0, Saved(), Frame(0), Frame(animation), 900, 2);
    SaveImageWriter::PutInt(history, -1);
    PutEnd(history);
    SaveGame *save = Open();
    ASSERT_TRUE(G_LoadHistoryGameClients(save));
    EXPECT_TRUE(ReadEnd());
    game_client_t *gcl = &level.clients[0];
    EXPECT_EQ(4321, gcl->ps.commandTime);
    EXPECT_EQ(m_target, gcl->lookAtEntity.ent());
    // The id comes from the server's slot, where the fixture put 77; the client in the image has
    // 0.
    EXPECT_EQ(77, gcl->sess.scriptPersId);
    EXPECT_EQ(gcl, m_ent->client);
    EXPECT_EQ(m_ent, svs.clients[0].gentity);
    // The migrating connection of its player takes the slot back.
    EXPECT_EQ(CS_RECONNECTING, svs.clients[0].header.state);
    // The state the slot had before it was set to reconnecting is kept here.
    EXPECT_EQ(CS_ACTIVE, svs.clients[0].restoredState);
    const clientinfo_t &ci = level_bgs.clientinfo[0];
    EXPECT_EQ(1, ci.infoValid);
    EXPECT_EQ(0, ci.clientNum);
    EXPECT_EQ(900, ci.turnAnimEndTime);
    EXPECT_EQ(2, ci.turnAnimType);
    EXPECT_EQ(90.0f, ci.legs.yawAngle);
    EXPECT_EQ(nullptr, ci.legs.animation);
    EXPECT_EQ(&level_bgs.animData->animScriptData.animations[animation], ci.torso.animation);
}

// The client's model and its attachments, and the view model, are the old host's model indices.
TEST_F(HistoryClientsTest, TheClientsModelIndicesComeThroughTheImagesModelRemap)
{
    const int model = RegisterModel();
    ASSERT_GT(model, 0);
    // The last index the remap covers. Its config string is empty, so no model stands behind it
    // and the loader should turn it into 0. The assertion below guards this premise, as a model
    // registered there would make the test meaningless.
    constexpr int kEmptySlot = SAVE_MODEL_REMAP_SIZE - 1;
    char name[64];
    SV_GetConfigstring(CS_MODELS + kEmptySlot, name, sizeof(name));
    ASSERT_STREQ("", name);
    game_client_t client = Saved();
    client.sess.cs.modelindex = model;
    // One attachment with a model and one without, in different places, show that each entry of
    // the array is mapped by itself.
    client.sess.cs.attachModelIndex[5] = model;
    client.sess.cs.attachModelIndex[0] = kEmptySlot;
    client.ps.viewmodelIndex = kEmptySlot;
    SaveImageWriter::PutGameClient(history, 0, client, Frame(0), Frame(0));
    SaveImageWriter::PutInt(history, -1);
    ASSERT_TRUE(G_LoadHistoryGameClients(Open()));
    const game_client_t &loaded = level.clients[0];
    EXPECT_EQ(model, loaded.sess.cs.modelindex);
    EXPECT_EQ(model, loaded.sess.cs.attachModelIndex[5]);
    EXPECT_EQ(0, loaded.sess.cs.attachModelIndex[0]);
    EXPECT_EQ(0, loaded.ps.viewmodelIndex);
}

// A client that keeps its connection stays in its state and takes its userinfo again.
TEST_F(HistoryClientsTest, AClientThatKeepsItsConnectionTakesItsUserinfoAgain)
{
    std::strcpy(svs.clients[0].userinfo, "\\name\\Kept");
    SaveImageWriter::PutGameClient(history, 0, Saved(), Frame(0), Frame(0));
    SaveImageWriter::PutInt(history, -1);
    // The true sets keepConnections in the header. With it the slot stays CS_ACTIVE, where the
    // first client test ends in CS_RECONNECTING, and the name is read from the userinfo set above.
    ASSERT_TRUE(G_LoadHistoryGameClients(Open(true)));
    EXPECT_EQ(CS_ACTIVE, svs.clients[0].header.state);
    EXPECT_STREQ("Kept", level.clients[0].sess.cs.name);
}

// Saved() loads as it is, so each case is refused for the one thing it changes. Some changes go
// into the image through the client, others into this server's entity or slot, which the loader
// checks the image against. The torso case sets ANIM_TOGGLEBIT along with the number, so the range
// check has to look at the number beneath that bit.
TEST_F(HistoryClientsTest, BadClientNumbersIndicesEntitiesTeamsAndAnimationsAreRefused)
{
    struct Case {
        const char *what;
        int32_t number;
        void (*change)(game_client_t &client, game_entity_t *ent);
        // Put into the legs frame; the torso frame stays without an animation in all cases.
        int32_t animation;
        std::string error;
    };
    const Case cases[] = {
        {"one past the clients", level.maxclients, [](game_client_t &, game_entity_t *) {}, 0,
         "\x15SV_LoadHistoryState: clientnum out of range"},
        {"client index", 0, [](game_client_t &c, game_entity_t *) { c.sess.cs.clientIndex = 1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"player-state client", 0, [](game_client_t &c, game_entity_t *) { c.ps.clientNum = 1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"entity not in use", 0, [](game_client_t &, game_entity_t *e) { e->r.inuse = 0; }, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"avoidance handle", 0, [](game_client_t &, game_entity_t *e) { e->avoidHandle = 96; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"team", 0, [](game_client_t &c, game_entity_t *) { c.sess.cs.team = 10; }, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"animation", 0, [](game_client_t &, game_entity_t *) {}, MAX_MODEL_ANIMATIONS, "GAME_ERR_SAVEGAME_BAD"},
        {"ground entity", 0, [](game_client_t &c, game_entity_t *) { c.ps.groundEntityNum = MAX_GENTITY_COUNT; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"view-locked entity", 0, [](game_client_t &c, game_entity_t *) { c.ps.viewlocked_entNum = -1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"vehicle entity", 0, [](game_client_t &c, game_entity_t *) { c.ps.vehicleState.entity = MAX_GENTITY_COUNT; },
         0, "GAME_ERR_SAVEGAME_BAD"},
        {"attached vehicle", 0, [](game_client_t &c, game_entity_t *) { c.sess.cs.attachedVehEntNum = -1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"kill-cam entity", 0, [](game_client_t &c, game_entity_t *) { c.sess.killCamEntity = -2; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"spectated client", 0, [](game_client_t &c, game_entity_t *) { c.sess.spectatorClient = level.maxclients; },
         0, "GAME_ERR_SAVEGAME_BAD"},
        {"corpse slot", 0, [](game_client_t &c, game_entity_t *) { c.ps.corpseIndex = MAX_CLIENT_CORPSES; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"weapon", 0, [](game_client_t &c, game_entity_t *) { c.ps.weapon.weaponData = BG_GetNumWeapons(); }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"held weapon", 0,
         [](game_client_t &c, game_entity_t *) { c.ps.heldWeapons[14].weapon.weaponData = BG_GetNumWeapons(); }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"inventory weapon", 0, [](game_client_t &c, game_entity_t *) { c.ps.inventoryWeapon = -1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"vehicle definition", 0,
         [](game_client_t &c, game_entity_t *) {
             // The definition index is tried together with the vehicle flag. The index equals the
             // number of definitions, one past the last, and has to fit the field's eight bits.
             c.ps.eFlags |= EF_VEHICLE;
             c.ps.vehicleDefIndex = static_cast<uint8_t>(bg_numVehicleDefs);
         },
         0, "GAME_ERR_SAVEGAME_BAD"},
        {"legs animation", 0, [](game_client_t &c, game_entity_t *) { c.ps.legsAnim = -1; }, 0, "GAME_ERR_SAVEGAME_BAD"},
        {"torso animation", 0,
         [](game_client_t &c, game_entity_t *) { c.ps.torsoAnim = ANIM_TOGGLEBIT | (2 * MAX_MODEL_ANIMATIONS); }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"weapon animation", 0, [](game_client_t &c, game_entity_t *) { c.ps.weapAnimLeft = NUM_WEAP_ANIMS; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"client model", 0, [](game_client_t &c, game_entity_t *) { c.sess.cs.modelindex = SAVE_MODEL_REMAP_SIZE; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"view model", 0, [](game_client_t &c, game_entity_t *) { c.ps.viewmodelIndex = -1; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        // A reconnecting player's connection runs with the slot's persistent script object.
        {"slot without a script object", 0, [](game_client_t &, game_entity_t *) { svs.clients[0].scriptId = 0; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"free slot", 0, [](game_client_t &, game_entity_t *) { svs.clients[0].header.state = CS_FREE; }, 0,
         "GAME_ERR_SAVEGAME_BAD"},
    };
    for (const Case &c : cases) {
        history.clear();
        game_client_t client = Saved();
        // Runs after the good client is made and before it is written, so changes to it reach the
        // image, while changes to the entity or the server slot act on the state the loader will
        // find.
        c.change(client, m_ent);
        SaveImageWriter::PutGameClient(history, c.number, client, Frame(c.animation), Frame(0));
        SaveImageWriter::PutInt(history, -1);
        EXPECT_EQ(c.error, Refusal(G_LoadHistoryGameClients)) << c.what;
        // A load refused late may already have tied the look-at handle to the target. It is let go
        // here, before the next case loads over it; the lines after it undo what a case may have
        // changed on the entity and the slot.
        level.clients[0].lookAtEntity.setEnt(nullptr);
        m_ent->r.inuse = 1;
        m_ent->avoidHandle = kLoadedAvoidHandle;
        svs.clients[0].header.state = CS_ACTIVE;
        svs.clients[0].scriptId = 77;
    }
}

// Model states

class HistoryModelStatesTest : public HistoryUnitsTest {
protected:
    void SetUp() override
    {
        HistoryUnitsTest::SetUp();
        m_savedEmpty = g_empty;
        // The old value is set aside and put back in ReleaseTestData, after DObj_ShutdownStrings
        // has undone the call below.
        g_empty = 0;
        DObj_InitStrings();
        // The model is created after the DObj strings and released before them, the reverse order
        // in ReleaseTestData.
        m_model.emplace();
        m_ent = G_Spawn();
        m_ent->s.eType = ET_SCRIPTMOVER;
        // Registration of the model is wrapped in the initializing flag, as at a level's start.
        level.initializing = 1;
        G_EntitySetModelIndex(m_ent, GameTestModel::kName);
        level.initializing = 0;
    }
    void TearDown() override
    {
        G_FreeEntity(m_ent);
        HistoryUnitsTest::TearDown();
    }
    void ReleaseTestData() override
    {
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }
    void PutState(int32_t entnum, const Bytes &animTree = {})
    {
        // One bit in the first word and the top bit of the last, so a load that carries over only
        // some of the five words, or shifts them, is noticed.
        const uint32_t hideParts[5] = {0x2, 0, 0, 0, 0x80000000u};
        SaveImageWriter::PutModelState(models, entnum, animTree, hideParts);
        // The -1 takes the place of the next entity number and closes the list. The end mark then
        // goes into the same segment, where the loader is expected to have stopped.
        SaveImageWriter::PutInt(models, -1);
        PutEnd(models);
    }

    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    game_entity_t *m_ent = nullptr;
};

TEST_F(HistoryModelStatesTest, AnEntitysModelIsRebuiltWithItsHiddenParts)
{
    PutState(m_ent->s.number);
    SaveGame *save = Open();
    ASSERT_TRUE(G_LoadHistoryModelStates(save));
    EXPECT_TRUE(ReadEnd());
    const DObj *obj = Com_GetServerDObj(m_ent->s.number);
    ASSERT_TRUE(obj);
    EXPECT_EQ(0x2u, obj->hidePartBits[0]);
    EXPECT_EQ(0x80000000u, obj->hidePartBits[4]);
}

// A player of the image: its instance is built from the client info the game-client section
// restored, as the client frames build it.
class HistoryPlayerModelStateTest : public HistoryModelStatesTest {
protected:
    void SetUp() override
    {
        HistoryModelStatesTest::SetUp();
        m_player = &g_entities[0];
        ASSERT_FALSE(m_player->r.inuse);
        m_playerSaved = *m_player;
        m_infoSaved = level_bgs.clientinfo[0];
        // Provides the server clients before client 0 is filled in below.
        m_clients.Install(1);
        m_player->r.inuse = 1;
        m_player->s.number = 0;
        m_player->s.eType = ET_PLAYER;
        // The player shares the model index the base fixture registered for m_ent.
        m_player->model = m_ent->model;
        m_player->client = &level.clients[0];
        // The player's instance is built from its client, so besides the model it needs a
        // connected client and valid client info. Clearing infoValid alone is enough to leave it
        // without an instance.
        level.clients[0].sess.connected = CON_CONNECTED;
        level_bgs.clientinfo[0].infoValid = 1;
        m_savedBgs = bgs;
        // The animation code's current state is pointed at the level's, which holds the client
        // info set above, and TearDown puts the old pointer back first.
        bgs = &level_bgs;
    }
    void TearDown() override
    {
        bgs = m_savedBgs;
        // The instance is freed while the client info it was built from is still in place; only
        // then are that info and the entity copied back.
        G_FreeEntityDObj(m_player);
        level_bgs.clientinfo[0] = m_infoSaved;
        level.clients[0] = {};
        *m_player = m_playerSaved;
        m_clients.Restore();
        HistoryModelStatesTest::TearDown();
    }

    game_entity_t *m_player = nullptr;

private:
    game_entity_t m_playerSaved;
    clientinfo_t m_infoSaved;
    TestServerClients m_clients;
    bgs_t *m_savedBgs = nullptr;
};

TEST_F(HistoryPlayerModelStateTest, APlayersInstanceIsBuiltFromItsClientInfo)
{
    // The saved tree is loaded into the one the client info already owns, so that one has to
    // exist.
    ASSERT_TRUE(level_bgs.clientinfo[0].pXAnimTree);
    // The player's tree plays nothing.
    const std::string tree = XAnimTreeWriter().End().Bytes();
    PutState(0, Bytes(tree.begin(), tree.end()));
    SaveGame *save = Open();
    ASSERT_TRUE(G_LoadHistoryModelStates(save));
    EXPECT_TRUE(ReadEnd());
    const DObj *obj = Com_GetServerDObj(0);
    ASSERT_TRUE(obj);
    EXPECT_EQ(0x2u, obj->hidePartBits[0]);
    // Nothing in the test writes this name. Building the instance fills it in from the entity's
    // model.
    EXPECT_STREQ(GameTestModel::kName, level_bgs.clientinfo[0].model);
}

// A player's corpse is built from its slot's client info and over the slot's tree, which takes
// the saved tree; the next entity's state is then read where it starts.
TEST_F(HistoryPlayerModelStateTest, ACorpseIsBuiltFromItsSlotAndTheNextStateStillReads)
{
    game_entity_t *body = G_Spawn();
    body->s.eType = ET_PLAYER_CORPSE;
    body->model = m_ent->model;
    // The player's client info names its model once its instance was built.
    G_RestoreEntityDObj(m_player);
    // Must follow the rebuild of the player's instance, because the corpse takes over the player's
    // client info, including the model name. The slot is kept to find the tree that the corpse's
    // instance must use.
    const int slot = PlayerCorpse_TakeSlot(body, m_player);
    XAnimTree_s *slotTree = g_playerCorpseInfo[slot].clientInfo.pXAnimTree;
    ASSERT_TRUE(slotTree);
    ASSERT_TRUE(Com_GetServerDObj(body->s.number));
    // Taking the slot already built an instance for the body. It is removed so that the one found
    // after the load is the loader's work.
    G_FreeEntityDObj(body);

    const std::string tree = XAnimTreeWriter().End().Bytes();
    const uint32_t bodyParts[5] = {0x4, 0, 0, 0, 0};
    // Different bits from those of the body, so the second state can't pass with values left over
    // from the first. If the tree before it were read with the wrong length, these bits would be
    // off.
    const uint32_t nextParts[5] = {0x10, 0, 0, 0, 0x1};
    SaveImageWriter::PutModelState(models, body->s.number, Bytes(tree.begin(), tree.end()), bodyParts);
    SaveImageWriter::PutModelState(models, m_ent->s.number, {}, nextParts);
    SaveImageWriter::PutInt(models, -1);
    PutEnd(models);
    SaveGame *save = Open();
    ASSERT_TRUE(G_LoadHistoryModelStates(save));
    EXPECT_TRUE(ReadEnd());
    const DObj *bodyObj = Com_GetServerDObj(body->s.number);
    ASSERT_TRUE(bodyObj);
    EXPECT_EQ(slotTree, DObjGetTree(bodyObj));
    EXPECT_EQ(0x4u, bodyObj->hidePartBits[0]);
    const DObj *nextObj = Com_GetServerDObj(m_ent->s.number);
    ASSERT_TRUE(nextObj);
    EXPECT_EQ(0x10u, nextObj->hidePartBits[0]);
    EXPECT_EQ(0x1u, nextObj->hidePartBits[4]);

    // A corpse whose slot was given up has no instance to take the state.
    G_FreeEntityDObj(body);
    g_playerCorpseInfo[slot].entnum = -1;
    models.clear();
    PutState(body->s.number, Bytes(tree.begin(), tree.end()));
    EXPECT_EQ("\x15SV_LoadHistoryState: DObj expected for entnum " + std::to_string(body->s.number) + "\n",
              Refusal(G_LoadHistoryModelStates));
    G_FreeEntity(body);
}

// A player without its client info, or on another client's record, has no instance to take the
// state.
TEST_F(HistoryPlayerModelStateTest, APlayerWithoutClientInfoOrOnAnotherClientIsRefused)
{
    level_bgs.clientinfo[0].infoValid = 0;
    // Both refusals below read these same bytes. What changes between them is the server's state,
    // not the image.
    PutState(0);
    EXPECT_EQ("\x15SV_LoadHistoryState: DObj expected for entnum 0\n", Refusal(G_LoadHistoryModelStates));
    level_bgs.clientinfo[0].infoValid = 1;
    // Entity 0 belongs to client 0. A link to another client's record is refused as a bad save,
    // while missing client info is reported as a missing instance.
    m_player->client = &level.clients[1];
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Refusal(G_LoadHistoryModelStates));
}

TEST_F(HistoryModelStatesTest, EntityNumbersPastTheEntitiesFreeOrWithoutAModelAreRefused)
{
    // An entity in use that was given no model: its number is accepted and the load fails only
    // when no instance can be found for it.
    game_entity_t *plain = G_Spawn();
    struct Case {
        int32_t entnum;
        std::string error;
    };
    for (const Case &c : {Case{MAX_GENTITY_COUNT, "\x15SV_LoadHistoryState: entnum out of range: 1024\n"},
             Case{ENTITYNUM_NONE, "GAME_ERR_SAVEGAME_BAD"},
             Case{plain->s.number, "\x15SV_LoadHistoryState: DObj expected for entnum " +
                                       std::to_string(plain->s.number) + "\n"}}) {
        models.clear();
        PutState(c.entnum);
        EXPECT_EQ(c.error, Refusal(G_LoadHistoryModelStates)) << c.entnum;
    }
    G_FreeEntity(plain);
}

} // namespace

namespace {

// The sections in G_InitGame's migration start, from a writer image whose objective list holds
// the given entries.
class HistoryUnitsStartTest : public MigratedStartTest {
protected:
    // Runs a whole start from the image and returns its error, empty on success. Both ways out
    // must leave the loading marks cleared, which is checked here for each caller.
    std::string Start(const std::vector<std::pair<int32_t, objective_t>> &objectives)
    {
        SaveImageWriter writer(Dvar_GetInt(com_maxclients));
        writer.SetHistory(SaveImageWriter::HISTORY_UNITS, SaveImageWriter::UnitSections({.vehicles = {}, .objectives = objectives, .gameClients = {}}));
        const std::string error = Migrate(writer);
        EXPECT_FALSE(G_IsLoadingHistory());
        EXPECT_EQ(0, gScrVmGlob[SCRIPTINSTANCE_SERVER].loading);
        // Copied before the restart, which begins the level anew and would take the loaded
        // objective with it. The restart follows a successful start as well, so that Start can be
        // called again.
        m_loaded = level.objectives[5];
        RestartAfterRefusal();
        return error;
    }

    objective_t m_loaded{};
};

TEST_F(HistoryUnitsStartTest, AMigratedStartTakesTheObjectivesAndRefusesANumberPastThem)
{
    objective_t objective{};
    objective.state = OBJST_ACTIVE;
    objective.entNum = ENTITYNUM_NONE;
    objective.ownerNum = ENTITYNUM_NONE;
    objective.icon = 9;
    EXPECT_EQ("", Start({{5, objective}}));
    EXPECT_EQ(OBJST_ACTIVE, m_loaded.state);
    EXPECT_EQ(9, m_loaded.icon);
    EXPECT_EQ("\x15SV_LoadHistoryState: objectivenum out of range (32, MAX = 32)", Start({{32, objective}}));
    // The loader by itself only returns false for a bad state. The migration start turns that into
    // the bad-save error seen here, whereas the message for a bad slot number comes through
    // unchanged.
    objective.state = static_cast<objectiveState_t>(7);
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Start({{5, objective}}));
}

TEST(HistoryLoadMarkerTest, TheMarkerHoldsWhileTheHistoryIsReadAndGoesWithItsEndOrRefusal)
{
    // The script interpreter is loading with the game.
    EXPECT_FALSE(G_IsLoadingHistory());
    try {
        // Raises both marks when it is made and lowers them when it goes out of scope, so it needs
        // a name: an unnamed temporary would be gone before the next line.
        const HistoryLoadMarker loading;
        EXPECT_TRUE(G_IsLoadingHistory());
        EXPECT_EQ(1, gScrVmGlob[SCRIPTINSTANCE_SERVER].loading);
        // Stands for a load that is left halfway; the marker's destructor runs while the stack
        // unwinds.
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(G_IsLoadingHistory());
    EXPECT_EQ(0, gScrVmGlob[SCRIPTINSTANCE_SERVER].loading);
}

} // namespace

namespace {

// A vehicle entity of the image with its record: the definition its config string names is
// loaded again by the migrated start, and the level's end frees the vehicle as its own.
TEST_F(HistoryUnitsStartTest, AVehicleComesBackOnItsEntityWithTheDefinitionItsConfigStringNames)
{
    // The start loads the definition from this file. The fixture of the section tests places its
    // definition in the table by hand instead.
    GameFiles().Write("main_shared/vehicles/heli_saved", VehicleFileText(VehicleFileHelicopter()));
    constexpr int kEntity = MAX_STATIC_ENTITIES;
    static game_entity_t saved;
    // The record is static and so keeps its contents between runs; it is reset by hand each time.
    saved = game_entity_t{};
    saved.s.number = kEntity;
    saved.s.eType = ET_VEHICLE;
    saved.r.inuse = 1;
    // Entity and record refer to each other: the entity to slot 0, and the record in the first
    // vehicle entry to the entity's number.
    saved.vehicle = &g_vehicles[0];
    scr_vehicle_t veh = SavedVehicle(kEntity);
    // Any nonzero value says that a text follows; "saved_text" is that text.
    veh.lookAtText[0] = 1;
    veh.speed = 30.0f;
    SaveImageWriter::Units units;
    units.vehicles.emplace_back();
    SaveImageWriter::PutVehicle(units.vehicles[0], veh, {"saved_text"}, "heli_saved");
    SaveImageWriter writer(Dvar_GetInt(com_maxclients), {{CS_VEHICLE_DEFS, "heli_saved"}});
    // The level is given one more than kEntity as its entity count, so that the entity itself
    // falls inside it.
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(kEntity + 1));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&saved}));
    writer.SetHistory(SaveImageWriter::HISTORY_UNITS, SaveImageWriter::UnitSections(units));
    ASSERT_EQ("", Migrate(writer));
    const scr_vehicle_t &loaded = g_vehicles[0];
    EXPECT_EQ(kEntity, loaded.entNum);
    EXPECT_EQ(&loaded, g_entities[kEntity].vehicle);
    EXPECT_EQ(30.0f, loaded.speed);
    // Without this, two equal negative results would satisfy the comparison that follows even
    // though no definition was loaded.
    ASSERT_GE(loaded.defIndex, 0);
    EXPECT_EQ(G_FindVehicleInfo("heli_saved"), loaded.defIndex);
    EXPECT_STREQ("saved_text", SL_ConvertToString(loaded.lookAtText[0]));
}

} // namespace

namespace {

// A migrated image with a player: its server client, entity, game client and model state.
class HistoryPlayerStartTest : public HistoryUnitsStartTest {
protected:
    void SetUp() override
    {
        HistoryUnitsStartTest::SetUp();
        // One slot for each client the server allows, the same count the image is written for.
        m_clients = m_slots.Install(Dvar_GetInt(com_maxclients));
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace();
    }
    // The server drops the client before the level ends: its script object goes with it.
    void TearDown() override
    {
        server_client_t &cl = m_clients[0];
        // The id is 0 if no client was restored, and then there is no reference to give back.
        // Clearing the slot afterwards keeps it from naming an object that was released.
        if (cl.scriptId)
            Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, cl.scriptId);
        cl = server_client_t{};
        HistoryUnitsStartTest::TearDown();
        // The slots stay installed until the base class has ended the level.
        m_slots.Restore();
    }
    void ReleaseTestData() override
    {
        // The model goes before the DObj strings and the old g_empty comes back after them; the
        // base class releases its own data last.
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
        HistoryUnitsStartTest::ReleaseTestData();
    }

    server_client_t *m_clients = nullptr;

private:
    TestServerClients m_slots;
    unsigned int m_savedEmpty = 0;
    std::optional<GameTestModel> m_model;
};

TEST_F(HistoryPlayerStartTest, APlayerComesBackWithItsScriptObjectAndModelInstance)
{
    constexpr int kOldModel = 7;
    constexpr uint16_t kSavedScriptId = 4;
    const int maxClients = Dvar_GetInt(com_maxclients);
    // The image's config string ties index 7 to the model's name. Both the entity and the client
    // use that index, and the start has to translate it.
    SaveImageWriter writer(maxClients, {{CS_MODELS + kOldModel, GameTestModel::kName}});
    Bytes slots = SaveImageWriter::ServerClient(CS_ACTIVE, kSavedScriptId);
    // A free slot takes one byte, its state, so a byte for each remaining client completes the
    // section.
    slots.insert(slots.end(), maxClients - 1, CS_FREE);
    writer.SetServerClients(slots);
    static game_entity_t player;
    player = game_entity_t{};
    player.s.number = 0;
    player.s.eType = ET_PLAYER;
    player.r.inuse = 1;
    player.model = kOldModel;
    player.client = &level.clients[0];
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities({&player}));
    game_client_t client{};
    client.sess.connected = CON_CONNECTED;
    client.sess.cs.team = 1;
    client.sess.cs.modelindex = kOldModel;
    SaveImageWriter::Units units;
    units.gameClients.emplace_back();
    SaveImageWriter::PutGameClient(units.gameClients[0], 0, client, lerp_frame_t{}, lerp_frame_t{});
    writer.SetHistory(SaveImageWriter::HISTORY_UNITS, SaveImageWriter::UnitSections(units));
    const std::string tree = XAnimTreeWriter().End().Bytes();
    const uint32_t hideParts[5] = {0x4, 0, 0, 0, 0};
    Bytes models;
    SaveImageWriter::PutModelState(models, 0, Bytes(tree.begin(), tree.end()), hideParts);
    SaveImageWriter::PutInt(models, -1);
    writer.SetModelStates(models);

    ASSERT_EQ("", Migrate(writer));
    const game_client_t &loaded = level.clients[0];
    // The saved id of 4 is not expected back: the start gives the slot an object of this server,
    // and the client's session must carry the same id.
    EXPECT_NE(0u, m_clients[0].scriptId);
    EXPECT_EQ(m_clients[0].scriptId, loaded.sess.scriptPersId);
    EXPECT_EQ(CS_RECONNECTING, m_clients[0].header.state);
    EXPECT_EQ(&loaded, g_entities[0].client);
    // Only checked to be nonzero, as the model's index on this server needn't be 7; 0 would mean
    // that the remap had lost it.
    EXPECT_GT(loaded.sess.cs.modelindex, 0);
    const DObj *obj = Com_GetServerDObj(0);
    ASSERT_TRUE(obj);
    // The bit written as 0x4 into the model state arrives here only if the client section has
    // already been loaded, because the player's instance is built from the client info.
    EXPECT_EQ(0x4u, obj->hidePartBits[0]);
}

} // namespace
