// Client entity fields read and written as the client VM does, and client methods turning their
// self into the entity they act on.
#include <cstring>
#include <memory>

#include "DynEntity/dynent.h"
#include "EffectsCore/fx_effectdef.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_main.h"
#include "game/g_destructible.h"
#include "physics/phys_destructible.h"
#include "xanim/xmodel.h"
#include "cgame/cscr_call_support.h"
#include "cgame/cscr_dynent.h"
#include "cgame/cscr_fields.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/cm_local.h"
#include "support/client_harness.h"
#include "vehicle/vehicle_def.h"

namespace {

// The field ids: the row in its table and the table's bits.
enum : unsigned int {
    // Row 0 occurs in all three tables here, as origin, species and vehicletype, and only the
    // CENTFIELD bits tell them apart. The plain rows carry no bits, so FIELD_MODEL is simply 5.
    FIELD_ORIGIN = 0,
    FIELD_WEAPON = 2,
    FIELD_TARGETNAME = 3,
    FIELD_TYPE = 4,
    FIELD_MODEL = 5,
    FIELD_SPECIES = CENTFIELD_ACTOR | 0,
    FIELD_ISDOG = CENTFIELD_ACTOR | 1,
    FIELD_VEHICLETYPE = CENTFIELD_VEHICLE | 0,
    FIELD_VEHICLECLASS = CENTFIELD_VEHICLE | 1,
    FIELD_TREADFX = CENTFIELD_VEHICLE | 2,
    FIELD_EXHAUSTFX = CENTFIELD_VEHICLE | 3,
    FIELD_RUMBLESCALE = CENTFIELD_VEHICLE | 8,
    FIELD_LIGHTFX = CENTFIELD_VEHICLE | 16,
    FIELD_LIGHTTAGS = CENTFIELD_VEHICLE | 17,
    // The dynamic-entity class's rows.
    DYNFIELD_ORIGIN = 0,
    // These ids overlap the entity rows: 2 is weapon for an entity but targetname for a dynent.
    // The class number handed to Read or Write decides which table is meant.
    DYNFIELD_HEALTH = 1,
    DYNFIELD_TARGETNAME = 2,
};

// Sets up one active local client, index 0, whose player is entity 2. The tests prepare entities
// in that client's records and then go through Read, Write or CallMethod, so each expectation
// covers the field lookup as well as the handler behind it.
class CScrFields : public CScrCallTest {
protected:
    void SetUp() override
    {
        CScrCallTest::SetUp();
        m_client.AllocateLocalClients();
        m_client.ActivateLocalClient(0, CA_ACTIVE);
        // The globals are fetched only after this allocation, since the lines below write through
        // the returned pointer.
        CG_AllocLocalClientRecords();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->clientNum = 2;
        cgameGlob->predictedPlayerState.clientNum = 2;
        // Entity reads need a next snapshot. An empty one is enough, and as a fixture member it
        // outlives the test body.
        cgameGlob->nextSnap = &m_snapshot;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the client records go before the base fixture is torn
        // down.
        CG_FreeLocalClientRecords();
        CScrCallTest::TearDown();
    }
    // Stamps the number and type on the client's own record and returns it, so a test can set
    // further state in place. Nothing else is reset: a second call for the same number keeps what
    // was written before.
    static centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        return cent;
    }
    // The field's value (its reference the caller's) and the read's script error.
    Result Read(int entnum, unsigned int field, unsigned int classnum = CLASS_NUM_ENTITY)
    {
        VariableValue value = {};
        Result result = Run([&] { value = Scr_GetEntityField(kClient, entnum, classnum, 0, field); }, {});
        // Replaces whatever Run collected with exactly one value, so a size check of 1 holds even
        // for a read that raised an error. In that case the value is still the zeroed one from
        // above.
        result.returned = {value};
        return result;
    }
    // Writes the value through the VM's native field write; the error and whether an engine
    // field took it. After an error the test puts the stack back as the VM's recovery does.
    std::string Write(int entnum, unsigned int field, VariableValue value, bool *taken,
                      unsigned int classnum = CLASS_NUM_ENTITY)
    {
        // The setter takes a pointer to a value on the VM stack, so the value is pushed first and
        // the slot is remembered for the cleanup below.
        VariableValue *slot = PushSlot(kClient, value);
        *taken = false;
        const std::string error =
            InThread([&] { *taken = Scr_SetEntityField(kClient, entnum, classnum, 0, field, slot); });
        // An error can leave the stack top and the out-parameter count where the failing call had
        // them. Both are reset so that PopSlot removes this slot and not something above it.
        if (!error.empty()) {
            gScrVmPub[kClient].outparamcount = 0;
            gScrVmPub[kClient].top = slot;
        }
        // A write the engine took has consumed the value's reference. One that failed or was left
        // to the script has not, so it is released here; releasing it in both cases would drop a
        // string such as "mover" twice.
        if (!*taken)
            Scr_RemoveRefToValue(kClient, slot);
        PopSlot(kClient);
        return error;
    }

    ClientHarness m_client;
    snapshot_t m_snapshot{};
};

} // namespace

TEST_F(CScrFields, ReadsByRowAndEntityType)
{
    Entity(20, ET_PLAYER);            // past the 18 client infos
    Entity(5, ET_FX);
    Entity(6, ET_PLANE);
    // Species 3 serves two rows: the table below expects "zombie_dog" from the species field, and
    // the later isdog read expects 1.
    Entity(7, ET_ACTOR)->nextState.lerp.u.actor.species = 3;
    Entity(8, ET_SCRIPTMOVER);
    struct Case {
        int entnum;
        unsigned int field;
        const char *text; // the string read; null: undefined
    };
    const Case cases[] = {
        {20, FIELD_MODEL, "NA"},      {6, FIELD_MODEL, "NA"},    {8, FIELD_MODEL, "NA"}, // a mover without model
        {5, FIELD_TYPE, "NA"},        {8, FIELD_TYPE, "scriptmover"}, {7, FIELD_SPECIES, "zombie_dog"},
    };
    for (const Case &c : cases) {
        Result result = Read(c.entnum, c.field);
        EXPECT_EQ(result.error, "") << c.entnum;
        ASSERT_EQ(result.returned.size(), 1u);
        if (c.text) {
            EXPECT_EQ(Text(result.returned[0]), c.text) << c.entnum << " " << c.field;
        } else {
            EXPECT_EQ(result.returned[0].type, VAR_UNDEFINED) << c.entnum;
        }
        // The read hands its reference to the caller, so each result is released once its text has
        // been compared.
        Release(result);
    }
    // A player reads its client info's model text; a destructible mover the model its base piece
    // shows, the pristine one until it is damaged.
    std::strcpy(CG_GetLocalClientGlobals(0)->clientinfo[3].model, "body_test");
    // The entity number doubles as the client info index: entity 3 reads the model text stored in
    // clientinfo[3].
    Entity(3, ET_PLAYER);
    XModel whole{}, pristine{};
    whole.name = "mover_whole";
    pristine.name = "mover_pristine";
    DestructibleDef def{};
    def.model = &whole;
    def.pristineModel = &pristine;
    Destructible record{};
    record.ddef = &def;
    record.flags = DESTRUCTIBLE_FLAG_PRISTINE;
    centity_t *mover = Entity(9, ET_SCRIPTMOVER);
    mover->destructible = &record;
    // Copies the text into a std::string before releasing the result, because the script string
    // may go away with its last reference. A read without exactly one value gives "?", which fails
    // the comparison instead of indexing an empty list.
    auto model = [&](int entnum) {
        Result result = Read(entnum, FIELD_MODEL);
        EXPECT_EQ(result.error, "");
        const std::string text = result.returned.size() == 1 ? Text(result.returned[0]) : "?";
        Release(result);
        return text;
    };
    EXPECT_EQ(model(3), "body_test");
    EXPECT_EQ(model(9), "mover_pristine");
    // With the pristine flag cleared, the same record now yields the definition's main model, so
    // the answer follows the flags at the time of the read.
    record.flags = 0;
    EXPECT_EQ(model(9), "mover_whole");
    // The record and both models are locals of this test, while the entity still exists during
    // TearDown, so the pointer must not outlive them.
    mover->destructible = nullptr;

    Result dog = Read(7, FIELD_ISDOG);
    ASSERT_EQ(dog.returned.size(), 1u);
    EXPECT_EQ(dog.returned[0].u.intValue, 1);

    // The player's own number reads the predicted entity, not the snapshot entity.
    Entity(2, ET_GENERAL)->pose.origin[0] = 1.0f;
    // The two origins differ on purpose: 1 in the snapshot entity and 9 in the predicted one, so
    // the value read shows which was used.
    CG_GetLocalClientGlobals(0)->predictedPlayerEntity.pose.origin[0] = 9.0f;
    Result origin = Read(2, FIELD_ORIGIN);
    ASSERT_EQ(origin.returned.size(), 1u);
    // The type is asserted before the union is read, since vectorValue is meaningful only for a
    // vector.
    ASSERT_EQ(origin.returned[0].type, VAR_VECTOR);
    EXPECT_EQ(origin.returned[0].u.vectorValue[0], 9.0f);
    Release(origin);
}

TEST_F(CScrFields, ReadOnlyRowsAndWrongEntitiesRaiseTheirErrors)
{
    Entity(8, ET_SCRIPTMOVER);
    bool taken = false;
    EXPECT_EQ(Write(8, FIELD_WEAPON, Int(1), &taken), "centity field weapon is read-only");
    EXPECT_EQ(Write(8, FIELD_TARGETNAME, Str("mover"), &taken), "");
    EXPECT_TRUE(taken);
    EXPECT_STREQ(SL_ConvertToString(CG_GetEntity(0, 8)->nextState.targetname), "mover");
    // The successful write left a string reference in the entity state; setting the field to 0
    // gives it up.
    Scr_SetString(&CG_GetEntity(0, 8)->nextState.targetname, 0);
    // An actor field of a mover is the script's own field: the mover is unchanged.
    EXPECT_EQ(Write(8, FIELD_SPECIES, Int(1), &taken), "");
    // No error and not taken together mean the engine declined the field and left it to the
    // script.
    EXPECT_FALSE(taken);
    EXPECT_EQ(Write(8, FIELD_ORIGIN, Vec(kClient, 1, 2, 3), &taken), "");
    // One origin write must reach two places, the pose and the base of the position trajectory, so
    // both are checked.
    EXPECT_EQ(CG_GetEntity(0, 8)->pose.origin[2], 3.0f);
    EXPECT_EQ(CG_GetEntity(0, 8)->nextState.lerp.pos.trBase[2], 3.0f);

    // Before the first snapshot no entity field reads.
    Entity(10, ET_ACTOR);
    // The snapshot is removed for this single read and put back before the expectation, so a
    // failure cannot leave the client without one.
    CG_GetLocalClientGlobals(0)->nextSnap = nullptr;
    const Result before = Read(10, FIELD_TYPE);
    CG_GetLocalClientGlobals(0)->nextSnap = &m_snapshot;
    EXPECT_NE(before.error.find("EXE_ENTITY_BEFORE_SNAPSHOT"), std::string::npos) << before.error;
}

TEST_F(CScrFields, ActorRowsCheckTheEntityType)
{
    Entity(1, ET_PLAYER);
    Entity(7, ET_ACTOR);
    Entity(8, ET_SCRIPTMOVER);
    // Species 9 has no name of its own and reads as "unknown" without an error. The corpse type is
    // accepted just like a live actor.
    Entity(11, ET_ACTOR_CORPSE)->nextState.lerp.u.actor.species = 9;
    struct Case {
        int entnum;
        unsigned int field;
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {7, FIELD_SPECIES, "dog", ""},
        {11, FIELD_SPECIES, "unknown", ""},
        {1, FIELD_SPECIES, "human", ""},
        {8, FIELD_SPECIES, nullptr, ".species call on invalid ent type."},
        {8, FIELD_ISDOG, nullptr, ".isdog called on ent that is not actor or corpse."},
    };
    for (const Case &c : cases) {
        Result result = Read(c.entnum, c.field);
        EXPECT_EQ(result.error, c.error) << c.entnum;
        ASSERT_EQ(result.returned.size(), 1u);
        if (c.text) {
            EXPECT_EQ(Text(result.returned[0]), c.text) << c.entnum;
        }
        Release(result);
    }
}

TEST_F(CScrFields, MethodsResolveTheirSelf)
{
    Entity(2, ET_GENERAL);
    // Entity 2 is ET_GENERAL in the entity list and ET_PLAYER in its predicted copy, so isplayer
    // returns 1 only if self resolves to the predicted entity.
    CG_GetLocalClientGlobals(0)->predictedPlayerEntity.nextState.eType = ET_PLAYER;
    Entity(4, ET_PLAYER);
    struct Case {
        uint16_t entnum;
        uint16_t classnum;
        const char *error;
        int isPlayer;
    };
    // Entity 3 was never given a type here and answers 0. The last case repeats number 2 with
    // class number 1, so the class alone causes the error; its -1 means that no return value is
    // checked.
    const Case cases[] = {{2, 0, "", 1}, {4, 0, "", 1}, {3, 0, "", 0}, {2, 1, "not an entity", -1}};
    for (const Case &c : cases) {
        Result result = CallMethod("isplayer", {c.entnum, c.classnum, 0}, {});
        EXPECT_EQ(result.error, c.error) << c.entnum;
        if (c.isPlayer >= 0) {
            ASSERT_EQ(result.returned.size(), 1u);
            EXPECT_EQ(result.returned[0].u.intValue, c.isPlayer) << c.entnum;
        }
    }
    Result number = CallMethod("getentitynumber", {2, 0, 0}, {});
    ASSERT_EQ(number.returned.size(), 1u);
    EXPECT_EQ(number.returned[0].u.intValue, 2);
    // The argument is a local client index, not an entity number. Only index 0 is active, so 1
    // raises the error even though self is valid.
    Result stance = CallMethod("getstance", {2, 0, 0}, {Int(1)});
    EXPECT_EQ(stance.error, "Trying to get a local client index for a client '1' that is not a local client.");
    CG_GetLocalClientGlobals(0)->predictedPlayerState.pm_flags = 2;
    Result crouch = CallMethod("getstance", {2, 0, 0}, {Int(0)});
    ASSERT_EQ(crouch.returned.size(), 1u);
    EXPECT_EQ(Text(crouch.returned[0]), "crouch");
    Release(crouch);
}

TEST_F(CScrFields, VehicleRowsReadTheVehiclesDefinition)
{
    auto def = std::make_unique<VehicleDef>();
    FxEffectDef exhaust{};
    exhaust.name = "fx_exhaust";
    FxEffectDef light{};
    light.name = "fx_light";
    FxEffectDef dust{};
    dust.name = "fx_dust";
    def->name = "jeep";
    // The class name comes from this number: type 2 reads as "tank" below, independent of the name
    // "jeep".
    def->type = 2;
    def->rumbleScale = 0.5f;
    def->exhaustFx = &exhaust;
    def->lightFx[1] = &light; // the second slot alone
    def->treadFx[5] = &dust;  // concrete
    const unsigned int tag = SL_GetString("tag_light", 0);
    def->lightFxTag[3] = static_cast<uint16_t>(tag);
    const int index = BG_AddVehicleDef(def.get());
    centity_t *jeep = Entity(12, ET_VEHICLE);
    // The entity refers to its definition by the index that registration returned, stored in a
    // single byte.
    jeep->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(index);
    Entity(8, ET_SCRIPTMOVER);

    struct Case {
        unsigned int field;
        const char *text;
    };
    for (const Case &c : {Case{FIELD_VEHICLETYPE, "jeep"}, Case{FIELD_VEHICLECLASS, "tank"},
                          Case{FIELD_EXHAUSTFX, "fx_exhaust"}}) {
        Result result = Read(12, c.field);
        EXPECT_EQ(result.error, "");
        ASSERT_EQ(result.returned.size(), 1u);
        EXPECT_EQ(Text(result.returned[0]), c.text) << c.field;
        Release(result);
    }
    Result scale = Read(12, FIELD_RUMBLESCALE);
    ASSERT_EQ(scale.returned.size(), 1u);
    EXPECT_EQ(scale.returned[0].u.floatValue, 0.5f);
    // The arrays are dense; the tread effects are keyed by their surface.
    for (unsigned int field : {FIELD_LIGHTFX, FIELD_LIGHTTAGS, FIELD_TREADFX}) {
        Result array = Read(12, field);
        ASSERT_EQ(array.returned.size(), 1u);
        ASSERT_EQ(array.returned[0].type, VAR_POINTER) << field;
        const unsigned int id = array.returned[0].u.pointerValue;
        // Each source array has one filled slot, at index 1, 3 or 5. A size of 1 shows that the
        // empty slots are skipped and not added as undefined entries.
        EXPECT_EQ(GetArraySize(kClient, id), 1u) << field;
        const unsigned int entry = Scr_GetFirstChildId(kClient, id);
        VariableValue value = Scr_EvalVariable(kClient, entry);
        EXPECT_EQ(Text(value), field == FIELD_LIGHTFX ? "fx_light" : field == FIELD_LIGHTTAGS ? "tag_light" : "fx_dust");
        if (field == FIELD_TREADFX) {
            EXPECT_STREQ(SL_ConvertToString(GetVariableName(kClient, entry)), "concrete");
        }
        // Evaluating the entry gives a reference of its own, separate from the array's, so both
        // are released.
        Scr_RemoveRefToValue(kClient, &value);
        Release(array);
    }

    // Reads and writes differ on a mover: reading a vehicle row raises an error, while writing one
    // falls through to the script's own field.
    EXPECT_EQ(Read(8, FIELD_VEHICLECLASS).error, ".vehicleclass can only be used on vehicles.");
    EXPECT_EQ(Read(8, FIELD_RUMBLESCALE).error, ".rumblescale can only be used on vehicles.");
    bool taken = false;
    EXPECT_EQ(Write(12, FIELD_VEHICLETYPE, Int(1), &taken), "centity field vehicletype is read-only");
    // A vehicle field of a mover is the script's own field.
    EXPECT_EQ(Write(8, FIELD_VEHICLETYPE, Int(1), &taken), "");
    EXPECT_FALSE(taken);
    // The definitions are cleared while def still owns its memory, so the registry holds no entry
    // for it once the test ends.
    BG_ClearVehicleDefs();
    SL_RemoveRefToString(tag);
}

TEST_F(CScrFields, DynamicEntityRowsReachTheirRecords)
{
    DynEntityDef defs[1] = {};
    DynEntityClient clients[1] = {};
    DynEntityPose poses[1] = {};
    const unsigned int crate = SL_GetString("crate", 0);
    defs[0].targetname = static_cast<uint16_t>(crate);
    poses[0].origin[2] = 7.0f;
    // The dynent tables live in the global cm, so the counts and list pointers are saved here and
    // restored at the end, before the local arrays go out of scope.
    uint16_t savedCount[DYNENT_COLL_COUNT];
    std::memcpy(savedCount, cm.dynEntCount, sizeof(savedCount));
    DynEntityDef *savedDefs = cm.dynEntDefList[DYNENT_DRAW_MODEL];
    DynEntityClient *savedClients = cm.dynEntClientList[DYNENT_DRAW_MODEL];
    DynEntityPose *savedPoses = cm.dynEntPoseList[DYNENT_DRAW_MODEL];
    const uint16_t savedPlaced = cm.dynEntPlacedModelCount;
    cm.dynEntPlacedModelCount = 1;
    // The count is indexed by collision type and the lists by draw type, hence the conversion.
    cm.dynEntCount[DynEntGetClientCollType(DYNENT_DRAW_MODEL)] = 1;
    cm.dynEntDefList[DYNENT_DRAW_MODEL] = defs;
    cm.dynEntClientList[DYNENT_DRAW_MODEL] = clients;
    cm.dynEntPoseList[DYNENT_DRAW_MODEL] = poses;

    Result origin = Read(0, DYNFIELD_ORIGIN, CLASS_NUM_DYNENTITY);
    ASSERT_EQ(origin.returned.size(), 1u);
    ASSERT_EQ(origin.returned[0].type, VAR_VECTOR);
    EXPECT_EQ(origin.returned[0].u.vectorValue[2], 7.0f);
    Release(origin);
    Result name = Read(0, DYNFIELD_TARGETNAME, CLASS_NUM_DYNENTITY);
    ASSERT_EQ(name.returned.size(), 1u);
    EXPECT_EQ(Text(name.returned[0]), "crate");
    Release(name);
    bool taken = false;
    EXPECT_EQ(Write(0, DYNFIELD_HEALTH, Int(40), &taken, CLASS_NUM_DYNENTITY), "");
    EXPECT_TRUE(taken);
    EXPECT_EQ(clients[0].health, 40);
    EXPECT_EQ(Write(0, DYNFIELD_TARGETNAME, Str("box"), &taken, CLASS_NUM_DYNENTITY),
              "dynent field field targetname is read-only");
    // The refused write must leave the definition's name as it was, still the "crate" string id.
    EXPECT_EQ(defs[0].targetname, crate);
    // An id the map holds no dynent for reads nothing and takes nothing.
    Result missing = Read(1, DYNFIELD_HEALTH, CLASS_NUM_DYNENTITY);
    // With a count of 1 the only valid id is 0, so id 1 is the first one past the end. It yields
    // undefined rather than an error.
    ASSERT_EQ(missing.returned.size(), 1u);
    EXPECT_EQ(missing.returned[0].type, VAR_UNDEFINED);

    std::memcpy(cm.dynEntCount, savedCount, sizeof(savedCount));
    cm.dynEntDefList[DYNENT_DRAW_MODEL] = savedDefs;
    cm.dynEntClientList[DYNENT_DRAW_MODEL] = savedClients;
    cm.dynEntPoseList[DYNENT_DRAW_MODEL] = savedPoses;
    cm.dynEntPlacedModelCount = savedPlaced;
    SL_RemoveRefToString(crate);
}
