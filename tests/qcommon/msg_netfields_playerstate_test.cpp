// The player state in snapshots: the prediction bits against the client's prediction, the
// zero base of predicted fields, the view-angle rule, the sections, seeded random round trips of
// whole states (by hint row and as a changed-field list) and corrupt input.
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "bgame/bg_player_state.h"
#include "qcommon/dvar_table.h"
#include "qcommon/netfields_test_support.h"
#include "server/server.h"
#include "support/cg_quickprint_run.h"

namespace {

// The server time given to both writer and reader. NewState dates its command 50 before it, and
// the random time fields are drawn around it.
constexpr int kTime = 100000;

// info points at client, so a test can change the client's prediction after SetUp and the next
// Write sees it. Tests that need a different writer setup change info directly; gtest builds a new
// fixture for each test, so this does not carry over.
class PlayerStateDelta : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        client = {};
        I_strlcpy(client.name, "Ranger", sizeof(client.name));
        info = {};
        info.clientNum = 3;
        info.client = &client;
        info.hasDeltaBase = true;
    }
    void TearDown() override
    {
        // These two dvars outlive the fixture, so they are put back here even when a test leaves
        // early on a failed assertion.
        EngineEnv_SetFloat("msg_logPredictionPositionErrors", 0.0f);
        NetProtoTest_SetDvar(sv_clientArchive, 1);
    }

    // The caller owns the result. The two entity numbers must be set to ENTITYNUM_NONE after the
    // memset, since 0 would mean that the view is locked to an entity and that the player has a
    // vehicle.
    static player_state_t *NewState()
    {
        player_state_t *ps = new player_state_t;
        memset(ps, 0, sizeof(*ps));
        ps->clientNum = 3;
        ps->commandTime = kTime - 50;
        ps->viewlocked_entNum = ENTITYNUM_NONE;
        ps->vehicleState.entity = ENTITYNUM_NONE;
        ps->origin[0] = 100.5f;
        ps->origin[1] = -20.25f;
        ps->origin[2] = 8.0f;
        return ps;
    }
    // The client predicted exactly the state's origin for its command time.
    void PredictFor(const player_state_t *ps, float missX = 0.0f)
    {
        memcpy(client.predictedOrigin, ps->origin, sizeof(client.predictedOrigin));
        // Only x is moved, so missX is also the whole distance between the predicted origin and
        // the state's origin.
        client.predictedOrigin[0] += missX;
        client.predictedOriginServerTime = ps->commandTime;
    }
    void Write(const player_state_t *from, const player_state_t *to)
    {
        m.Restart();
        MSG_WriteDeltaPlayerstate(&info, &m.out, kTime, from, to);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_FALSE(m.out.overflowed);
    }
    // live must match how the message was written: true for a live write, false for an archived
    // one. A message can be read several times, because StartReading goes back to its first bit.
    void Read(const player_state_t *from, player_state_t *to, bool live)
    {
        MSG_ReadDeltaPlayerstate(0, m.StartReading(), kTime, from, to, live);
    }

    NetFieldsMessage m;
    server_client_t client;
    SnapshotWriteInfo info;
};

// Returns null when no field has the name, and the callers below use the result without a check,
// so a renamed field must be renamed there too.
const NetField *PlayerStateField(const char *name)
{
    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false);
    for (int i = 0; i < list->count; ++i) {
        if (!strcmp(list->array[i].name, name))
            return &list->array[i];
    }
    return nullptr;
}

TEST(PlayerStateFields, PredictedFieldsAreTheNineMovementValuesAndTheVehicle)
{
    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false);
    int predicted = 0;
    int vehicle = 0;
    for (int i = 0; i < list->count; ++i) {
        // The hints decide which fields a matching prediction leaves out of the message, so a
        // change to these counts changes what writer and reader must agree on.
        predicted += list->array[i].changeHints == CLIENT_PREDICTED;
        vehicle += list->array[i].changeHints == CLIENT_VEHICLE_PREDICTED;
    }
    EXPECT_EQ(predicted, 9);
    EXPECT_EQ(vehicle, 19);
    EXPECT_EQ(PlayerStateField("bobCycle")->changeHints, CLIENT_PREDICTED);
    EXPECT_EQ(PlayerStateField("weaponIdleTime")->bits, MSG_FIELD_WEAPON_IDLE_TIME);
}

TEST_F(PlayerStateDelta, MatchingPredictionLeavesPredictedFieldsOut)
{
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    to->commandTime = kTime;
    PredictFor(to.get());
    Write(from.get(), to.get());
    // The size with only commandTime changed is the yardstick: the later write, with bobCycle and
    // velocity changed too, must not be a bit longer.
    const int still = m.Bits();
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "00");

    // bobCycle advanced: the client predicted it, so it costs nothing.
    to->bobCycle = 77;
    to->velocity[1] = 3.0f;
    Write(from.get(), to.get());
    EXPECT_EQ(m.Bits(), still);
    m.StartReading();
    // The first bit says that the player's predicted fields were sent, the second says the same
    // for the vehicle.
    EXPECT_EQ(m.ReadPattern(2), "00");

    // The reader takes them from its prediction; without one it keeps its base and says so.
    std::unique_ptr<player_state_t> out(NewState());
    // This reader holds no stored prediction, so the lookup fails. It prints the line and leaves
    // bobCycle and velocity at the base's 0, while commandTime, which is not a predicted field,
    // still arrives.
    NetPrintCapture print;
    Read(from.get(), out.get(), true);
    EXPECT_FALSE(m.in.overflowed);
    EXPECT_EQ(out->commandTime, kTime);
    EXPECT_EQ(out->bobCycle, 0);
    EXPECT_EQ(out->velocity[1], 0.0f);
    EXPECT_TRUE(print.Saw("Unable to find the origin we sent, delta is not going to work"));
}

TEST_F(PlayerStateDelta, PredictionMissSendsAllNinePredictedFieldsAgainstZero)
{
    std::unique_ptr<player_state_t> from(NewState());
    from->velocity[0] = 40.0f;
    from->bobCycle = 12;
    std::unique_ptr<player_state_t> to(NewState());
    to->commandTime = kTime;
    to->velocity[0] = 40.0f;
    to->bobCycle = 12;
    // velocity and bobCycle equal the base here, so they would cost little in a plain delta. The
    // 0.2 miss in x forces them out anyway, coded against zero.
    PredictFor(to.get(), 0.2f);
    EngineEnv_SetFloat("msg_logPredictionPositionErrors", 1.0f);
    {
        NetPrintCapture print;
        Write(from.get(), to.get());
        EXPECT_TRUE(print.Saw("Ranger (3): Prediction mismatch. Time ( 100000 ). Setting origin from ( 100.70, "
                              "-20.25, 8.00 ) to ( 100.50, -20.25, 8.00 ) (0.20 away)\n"))
            << print.Text();
    }
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "10");

    // Read live, against zero: every predicted field comes back whether or not it changed.
    std::unique_ptr<player_state_t> out(NewState());
    Read(from.get(), out.get(), true);
    EXPECT_FALSE(m.in.overflowed);
    EXPECT_EQ(0, memcmp(out->origin, to->origin, sizeof(to->origin)));
    EXPECT_EQ(out->velocity[0], 40.0f);
    EXPECT_EQ(out->bobCycle, 12);

    // Read against the base instead, the unchanged velocity comes out as base XOR value: it was
    // coded against zero.
    Read(from.get(), out.get(), false);
    EXPECT_EQ(out->velocity[0], 0.0f);

    // Nine fields more than a matching prediction's write, with the same state.
    const int missed = m.Bits();
    PredictFor(to.get());
    Write(from.get(), to.get());
    // Only the order is checked, because what a field costs depends on its value.
    EXPECT_LT(m.Bits(), missed);
}

TEST_F(PlayerStateDelta, PredictionIsTrustedOnlyWithBaseArchiveAndTime)
{
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    to->commandTime = kTime;
    struct Case {
        const char *what;
        bool base;
        bool archive;
        int timeOffset;
        float miss;
        uint32_t eFlags;
        const char *bits;
    } cases[] = {
        {"trusted", true, true, 0, 0.05f, 0, "00"},
        {"no base", false, true, 0, 0.0f, 0, "10"},
        {"archive off", true, false, 0, 0.0f, 0, "10"},
        {"other time", true, true, 1, 0.0f, 0, "10"},
        {"in a vehicle, 9 units off", true, true, 0, 9.0f, 0x4000, "00"},
        {"in a vehicle, 11 units off", true, true, 0, 11.0f, 0x4000, "10"},
    };
    // Except for the miss distances, each case differs from the first in one condition. A miss of
    // 0.05 passes on foot; with the vehicle flag set, 9 units pass and 11 do not, so the tolerance
    // depends on eFlags.
    for (const Case &c : cases) {
        to->eFlags = static_cast<int32_t>(c.eFlags);
        PredictFor(to.get(), c.miss);
        // A prediction made for another command time says nothing about this state, so an offset
        // of 1 is enough to send the fields although the origin matches exactly.
        client.predictedOriginServerTime += c.timeOffset;
        NetProtoTest_SetDvar(sv_clientArchive, c.archive);
        // The missing base is made by passing null here; info.hasDeltaBase stays true.
        Write(c.base ? from.get() : nullptr, to.get());
        m.StartReading();
        EXPECT_EQ(m.ReadPattern(2), c.bits) << c.what;
    }
    // An archived write sets both bits and compares predicted fields like any other.
    NetProtoTest_SetDvar(sv_clientArchive, 1);
    info.archived = true;
    PredictFor(to.get());
    Write(from.get(), to.get());
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "11");
    std::unique_ptr<player_state_t> out(NewState());
    // Read with live off, as the fields were compared with from and not with zero.
    Read(from.get(), out.get(), false);
    EXPECT_EQ(0, memcmp(out->origin, to->origin, sizeof(to->origin)));
}

TEST_F(PlayerStateDelta, VehicleBitFollowsTheVehiclePrediction)
{
    NetPrintCapture quiet; // the reader has no prediction to take
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    // The on-foot prediction matches throughout, so the first bit stays 0 and only the second can
    // change.
    PredictFor(to.get());
    Write(from.get(), to.get());
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "00") << "no vehicle";

    to->vehicleState.entity = 200;
    to->vehicleState.origin[2] = 64.0f;
    client.predictedVehicleOrigin[2] = 64.0f;
    // The vehicle has its own predicted origin and time, and both must agree with the state before
    // its fields are left out. Setting the origin alone would not be enough.
    client.predictedVehicleServerTime = to->commandTime;
    Write(from.get(), to.get());
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "00");

    // Half a unit off in z is a miss for the vehicle and sets the second bit, with the player's
    // own bit still 0.
    client.predictedVehicleOrigin[2] = 64.5f;
    Write(from.get(), to.get());
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(2), "01");
    std::unique_ptr<player_state_t> out(NewState());
    Read(from.get(), out.get(), true);
    EXPECT_EQ(out->vehicleState.origin[2], 64.0f);
    EXPECT_EQ(out->vehicleState.entity, 200);
}

TEST_F(PlayerStateDelta, QuickInspectionNotesEverySectionInTheQuickPrintLog)
{
    const dvar_t *quick = EngineEnv_SetInt("sv_debugPacketContentsQuick", 1);
    // The log is a shared buffer, so whatever earlier tests noted is dropped first.
    QuickPrintTest_Discard();
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    PredictFor(to.get());
    Write(from.get(), to.get());
    const std::string noted(quickPrint.buffer, quickPrint.used);
    size_t at = 0;
    for (const char *section : {"PlayerState delta fields ", "PlayerState delta stats ", "PlayerState delta weapons ",
                                "PlayerState delta pool ammo ", "PlayerState delta clip ammo ", "Objectives ",
                                "Hudelems Total "}) {
        // Each search starts where the last one matched, so the sections have to appear in this
        // order and not just be present.
        const size_t found = noted.find(section, at);
        ASSERT_NE(std::string::npos, found) << section << " in " << noted;
        at = found;
    }
    // Unchanged sections cost one bit each.
    EXPECT_NE(std::string::npos, noted.find("PlayerState delta stats 1 bits\n")) << noted;
    EXPECT_NE(std::string::npos, noted.find("Hudelems Total 1 bits\n")) << noted;

    info.archived = true;
    Write(from.get(), to.get());
    // An archived write must add nothing: the log is compared with the copy taken after the live
    // write.
    EXPECT_EQ(noted, std::string(quickPrint.buffer, quickPrint.used));
    EngineEnv_SetDvar(quick, 0);
    QuickPrintTest_Discard();
}

TEST_F(PlayerStateDelta, ViewAnglesTravelOnlyWhenTheClientDidNotSteerThem)
{
    NetPrintCapture quiet; // the reader has no prediction to take
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    PredictFor(to.get());
    to->viewangles[1] = 90.0f;
    struct Case {
        const char *what;
        int pmType;
        int otherFlags;
        int viewlocked;
        bool sent;
    } cases[] = {
        {"steered by the client", 0, 0, ENTITYNUM_NONE, false},
        {"frozen", 6, 0, ENTITYNUM_NONE, true},
        {"linked", 1, 0, ENTITYNUM_NONE, true},
        {"spectator view starts", 0, 2, ENTITYNUM_NONE, true},
        {"view locked to an entity", 0, 0, 40, true},
    };
    for (const Case &c : cases) {
        // All three conditions are set in each case, so nothing carries over from the one before.
        // A single one is enough for the angle to travel; without one the reader keeps the base's
        // 0.
        to->pm_type = c.pmType;
        to->otherFlags = c.otherFlags;
        to->viewlocked_entNum = static_cast<int16_t>(c.viewlocked);
        Write(from.get(), to.get());
        std::unique_ptr<player_state_t> out(NewState());
        Read(from.get(), out.get(), true);
        EXPECT_EQ(out->viewangles[1], c.sent ? 90.0f : 0.0f) << c.what;
    }
}

TEST_F(PlayerStateDelta, UnchangedStateCostsItsRowAndOneBitPerSection)
{
    std::unique_ptr<player_state_t> from(NewState());
    info.archived = true;
    // The same state serves as base and target, and archiving keeps the client's prediction out of
    // it, so the 16 bits are pure framing.
    Write(from.get(), from.get());
    // Prediction bits, the row mark, the empty row (6 bits), its end, then the six sections.
    EXPECT_EQ(m.Bits(), 2 + 1 + 6 + 1 + 6);
}

TEST_F(PlayerStateDelta, AmmoCountsAreClampedNotWrapped)
{
    std::unique_ptr<player_state_t> from(NewState());
    std::unique_ptr<player_state_t> to(NewState());
    // 1500 does not fit in the ten bits of an ammo count. Cut to its low bits it would arrive as
    // 476; clamped it arrives as 1023. Index 14 is the last of the 15 slots.
    to->ammoNotInClip[4] = 1500;
    to->ammoInClip[14] = 30;
    to->ammoInClip[0] = 1023;
    info.archived = true;
    Write(from.get(), to.get());
    std::unique_ptr<player_state_t> out(NewState());
    Read(from.get(), out.get(), false);
    EXPECT_FALSE(m.in.overflowed);
    EXPECT_EQ(out->ammoNotInClip[4], 1023);
    EXPECT_EQ(out->ammoInClip[14], 30);
    EXPECT_EQ(out->ammoInClip[0], 1023);
}

// ---- seeded random round trips ----

class PlayerStateRoundTrip : public PlayerStateDelta {
protected:
    // Some field codes lose precision. The value is replaced by one that its code reproduces
    // exactly, so that a round trip can be compared byte for byte. A field for which none is found
    // fails the test.
    void Canonicalise(const NetField *field, uint8_t *value)
    {
        EXPECT_TRUE(NetFieldsTest_Canonicalise(field, value, kTime)) << "no fixed point for " << field->name;
    }

    void RandomField(const NetField *field, void *record)
    {
        uint8_t *p = static_cast<uint8_t *>(record) + field->offset;
        // The value is built in a zeroed buffer and then copied at the field's own size, so bytes
        // that a case does not fill are zero.
        uint8_t value[16] = {};
        const uint32_t r = static_cast<uint32_t>(rng());
        float f;
        switch (field->bits) {
        case MSG_FIELD_FLOAT:
        case MSG_FIELD_ORIGINX:
        case MSG_FIELD_ORIGINY:
        case MSG_FIELD_ORIGINZ:
        case MSG_FIELD_HUDELEMCOORD:
            // A third of the draws are whole numbers from -4000 to 3999. The others are raw bit
            // patterns with bit 30, the top exponent bit, cleared: that rules out infinities and
            // NaN and keeps the magnitude below 2.
            f = rng() % 3 == 0 ? static_cast<float>(static_cast<int>(r % 8000) - 4000)
                               : std::bit_cast<float>(r & 0xBFFFFFFFu);
            memcpy(value, &f, 4);
            break;
        case MSG_FIELD_VIEWANGLES:
        case MSG_FIELD_ANGLE2SHORT:
            // One step is 360/65536 of a degree, so 16384 gives 90 and the range is -180 up to
            // just under 180.
            f = static_cast<float>(static_cast<int16_t>(r)) * (360.0f / 65536.0f);
            memcpy(value, &f, 4);
            break;
        case MSG_FIELD_0TO1_P3:
        case MSG_FIELD_AIM_SPREAD_SCALE:
        case MSG_FIELD_VIEW_HEIGHT:
        case MSG_FIELD_FONTSCALE:
            f = static_cast<float>(r % 20000) / 100.0f;
            memcpy(value, &f, 4);
            break;
        case MSG_FIELD_TIME:
        case MSG_FIELD_WEAPON_IDLE_TIME: {
            // Half of the times lie from 0 to 299 before kTime and the others anywhere in 32 bits,
            // so that both near and distant times get coded.
            const int32_t t = rng() % 2 ? kTime - static_cast<int>(r % 300) : static_cast<int32_t>(r);
            memcpy(value, &t, 4);
            break;
        }
        case MSG_FIELD_PS_WEAPON_FLAGS: {
            const uint64_t w = (static_cast<uint64_t>(rng()) << 32) | r;
            memcpy(value, &w, 8);
            break;
        }
        default:
            memcpy(value, &r, field->size <= 4 ? field->size : 4);
            break;
        }
        Canonicalise(field, value);
        memcpy(p, value, field->size);
    }

    void RandomFields(const NetFieldDescriptor *list, void *record, int changes)
    {
        // Fields are drawn with repeats, so changes is an upper limit on how many differ.
        for (int c = 0; c < changes; ++c)
            RandomField(&list->array[rng() % list->count], record);
    }

    void RandomHud(hudelem_t *elems)
    {
        memset(elems, 0, sizeof(hudelem_t) * MAX_HUDELEMS);
        // The used elements fill the array from the front and the rest stay zero.
        const int used = static_cast<int>(rng() % (MAX_HUDELEMS + 1));
        const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_HUDELEM, false);
        for (int j = 0; j < used; ++j) {
            // A font scale of zero has no code: the scales start from a value the wire carries.
            for (int k = 0; k < list->count; ++k)
                Canonicalise(&list->array[k], reinterpret_cast<uint8_t *>(&elems[j]) + list->array[k].offset);
            RandomFields(list, &elems[j], static_cast<int>(rng() % 8));
            // Type and alignment are set last, since RandomFields may have put unusable values
            // there. The type is never 0, and neither half of alignOrg is 3, which the reader
            // refuses: halves 2 and 1 give 9.
            elems[j].type = static_cast<uint8_t>(1 + rng() % (HE_TYPE_COUNT - 1));
            elems[j].alignOrg = static_cast<uint8_t>(((rng() % 3) << 2) | (rng() % 3));
        }
    }

    void RandomSections(player_state_t *ps)
    {
        // The first three stats use the whole signed 16-bit range, the others 0 to 255.
        for (int i = 0; i < MAX_PLAYER_STATS; ++i)
            ps->stats[i] = i < 3 ? static_cast<int16_t>(rng()) : static_cast<int32_t>(rng() % 256);
        for (PlayerHeldWeapon &w : ps->heldWeapons) {
            // Skipped slots keep what they had. When Mutate calls this on a copy of the base, the
            // section ends up partly changed rather than rewritten whole.
            if (rng() % 3)
                continue;
            w.weapon.weaponData = static_cast<uint32_t>(rng()) & 0x3FFFFFFu;
            w.options = static_cast<uint32_t>(rng()) & 0x7FFFFFFu;
            w.heat = static_cast<float>(rng() % 1000) / 10.0f;
            w.fuelTime = static_cast<int32_t>(rng());
            w.zoomStep = static_cast<int32_t>(rng() % 8);
            w.overheated = rng() % 2;
            w.needsRechamber = rng() % 2;
            w.raisedBefore = rng() % 2;
            w.dualMagSide = rng() % 2;
            w.modelVariant = rng() % 16;
        }
        for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
            if (rng() % 4 == 0)
                ps->ammoNotInClip[i] = static_cast<int32_t>(rng() % 1024);
            if (rng() % 4 == 0)
                ps->ammoInClip[i] = static_cast<int32_t>(rng() % 1024);
        }
        const NetFieldDescriptor *objectives = MSG_GetFieldList(NET_FIELD_TYPE_OBJECTIVE, false);
        for (objective_t &o : ps->objective) {
            if (rng() % 4)
                continue;
            o.state = static_cast<objectiveState_t>(rng() % 8);
            RandomFields(objectives, &o, static_cast<int>(rng() % 5));
        }
        if (rng() % 2)
            RandomHud(ps->hud.archival);
        if (rng() % 2)
            RandomHud(ps->hud.current);
    }

    player_state_t *RandomState()
    {
        player_state_t *ps = NewState();
        RandomFields(MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false), ps, 60);
        RandomSections(ps);
        return ps;
    }

    // Starting from a byte copy keeps most fields equal to the base, which is what a delta is for.
    // With no draws and the sections left alone, the result can equal the base.
    player_state_t *Mutate(const player_state_t *base)
    {
        player_state_t *ps = new player_state_t;
        memcpy(ps, base, sizeof(*ps));
        RandomFields(MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false), ps, static_cast<int>(rng() % 30));
        if (rng() % 2)
            RandomSections(ps);
        return ps;
    }

    // Everything networked came through.
    void ExpectSame(const player_state_t *want, const player_state_t *got, int round)
    {
        const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false);
        for (int i = 0; i < list->count; ++i) {
            const NetField *field = &list->array[i];
            EXPECT_EQ(0, memcmp(reinterpret_cast<const uint8_t *>(want) + field->offset,
                                reinterpret_cast<const uint8_t *>(got) + field->offset, field->size))
                << field->name << " in round " << round;
        }
        EXPECT_EQ(0, memcmp(want->stats, got->stats, sizeof(want->stats))) << round;
        EXPECT_EQ(0, memcmp(want->heldWeapons, got->heldWeapons, sizeof(want->heldWeapons))) << round;
        EXPECT_EQ(0, memcmp(want->ammoNotInClip, got->ammoNotInClip, sizeof(want->ammoNotInClip))) << round;
        EXPECT_EQ(0, memcmp(want->ammoInClip, got->ammoInClip, sizeof(want->ammoInClip))) << round;
        EXPECT_EQ(0, memcmp(want->objective, got->objective, sizeof(want->objective))) << round;
        EXPECT_EQ(0, memcmp(&want->hud, &got->hud, sizeof(want->hud))) << round;
    }

    // Live without a vehicle, the vehicle's predicted fields stay as they were.
    std::unique_ptr<player_state_t> Expected(const player_state_t *from, const player_state_t *to)
    {
        std::unique_ptr<player_state_t> want(new player_state_t);
        memcpy(want.get(), to, sizeof(*to));
        if (info.archived || to->vehicleState.entity != ENTITYNUM_NONE)
            return want;
        static const player_state_t zero = {};
        const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false);
        for (int i = 0; i < list->count; ++i) {
            const NetField *field = &list->array[i];
            if (field->changeHints == CLIENT_VEHICLE_PREDICTED)
                memcpy(reinterpret_cast<uint8_t *>(want.get()) + field->offset,
                       reinterpret_cast<const uint8_t *>(from ? from : &zero) + field->offset, field->size);
        }
        return want;
    }

    // Archived writes (predicted fields compared like others) and live writes with no
    // prediction (predicted fields against zero at both ends), each read back whole.
    void RunRounds(int rounds)
    {
        std::unique_ptr<player_state_t> base(RandomState());
        std::unique_ptr<player_state_t> out(new player_state_t);
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<player_state_t> next(Mutate(base.get()));
            // About one round in eight has no base, and the reader is then given null as well.
            const bool fromZero = rng() % 8 == 0;
            const player_state_t *from = fromZero ? nullptr : base.get();
            info.archived = rng() % 2;
            // With no client there is no prediction to match, so live writes send the nine
            // predicted fields.
            info.client = nullptr;
            // Live: frozen, so the view angles follow their values rather than the client's steering.
            if (!info.archived)
                next->pm_type = 6;
            Write(from, next.get());
            // The 0xAB fill exposes a networked field that the reader fails to store; zeros could
            // pass for a correct value.
            memset(out.get(), 0xAB, sizeof(*out));
            Read(from, out.get(), !info.archived);
            ASSERT_FALSE(m.in.overflowed) << round;
            ExpectSame(Expected(from, next.get()).get(), out.get(), round);
            // Stops at the first bad round, so one fault is not reported again for the rest.
            if (HasFailure())
                return;
            // The next base is the state that was written, not the one read back, so values the
            // reader rightly kept from its base do not carry into later rounds.
            base = std::move(next);
        }
    }

    // The seed is fixed and the fixture is new for each test, so a failure repeats with the same
    // states.
    std::mt19937 rng{0x5eed24u};
};

TEST_F(PlayerStateRoundTrip, WholeStatesByHintRow)
{
    RunRounds(150);
}

// A recorded demo's list may come without hint rows: the fields then go as a changed-field list.
TEST_F(PlayerStateRoundTrip, WholeStatesAsChangedFieldList)
{
    NetFieldBitFields *rows = &g_netFieldDescriptors[NET_FIELD_TYPE_PLAYER_STATE].bitFields;
    const NetFieldBitFields saved = *rows;
    // The descriptor is global and used by writer and reader alike, so both switch to the list
    // form. The saved copy must go back for later tests; a failed ASSERT in RunRounds returns from
    // that helper only, so the restore is still reached.
    rows->count = 0;
    RunRounds(60);
    *rows = saved;
}

// ---- corrupt input ----

class PlayerStateCorrupt : public PlayerStateDelta {
protected:
    // An archived delta with no change, up to the section that the case then writes itself.
    void WritePrefix(int sections)
    {
        m.Restart();
        MSG_WriteBits(&m.out, 3, 2);
        MSG_WriteBit1(&m.out);
        MSG_WriteRice(&m.out, 3, 5);
        MSG_WriteBit0(&m.out);
        for (int i = 0; i < sections; ++i)
            MSG_WriteBit0(&m.out);
    }
    bool ReadOverflows()
    {
        std::unique_ptr<player_state_t> out(NewState());
        Read(nullptr, out.get(), false);
        return m.in.overflowed != 0;
    }
};

TEST_F(PlayerStateCorrupt, CountsAndIndicesBeyondTheirTablesMarkTheMessageOverflowed)
{
    // A pool-ammo index past the 15 held weapons.
    WritePrefix(2);
    MSG_WriteBit1(&m.out);
    // The index has 4 bits, so 15 can be sent although the slots end at 14. The count and the 0s
    // after it let the message go on past the bad index.
    MSG_WriteBits(&m.out, 15, 4);
    MSG_WriteBits(&m.out, 20, 10);
    for (int i = 0; i < 8; ++i)
        MSG_WriteBit0(&m.out);
    EXPECT_TRUE(ReadOverflows()) << "ammo index";

    // A HUD element whose last changed field is past the 46 fields.
    WritePrefix(5);
    MSG_WriteBit1(&m.out);
    MSG_WriteBits(&m.out, 1, 5);
    // The number sent is the index plus one, so 50 is reported as 49, while the valid indices end
    // at 45.
    MSG_WriteBits(&m.out, 50, 6);
    for (int i = 0; i < 8; ++i)
        MSG_WriteBit0(&m.out);
    {
        NetPrintCapture print;
        EXPECT_TRUE(ReadOverflows()) << "HUD last changed";
        EXPECT_TRUE(print.Saw("Got lastChanged field of 49, but there are only 46 fields\n"));
    }

    // An alignment of 3 (two bits of alignOrg each) cannot come from a sound writer.
    const NetFieldDescriptor *hud = MSG_GetFieldList(NET_FIELD_TYPE_HUDELEM, false);
    const NetField *alignOrg = &hud->array[17];
    // The bits below are built for index 17, so this stops the test if the table order has
    // changed.
    ASSERT_STREQ(alignOrg->name, "alignOrg");
    for (uint8_t bad : {uint8_t(0xC), uint8_t(0x3)}) {
        WritePrefix(5);
        MSG_WriteBit1(&m.out);
        MSG_WriteBits(&m.out, 1, 5);
        MSG_WriteBits(&m.out, 18, 6);
        // Field 17 is sent as 18 for the last changed field, and reached by a gap of 18 from
        // before field 0. At width 3 that gap is 0, 7, 7, 3.
        MSG_WriteNumFieldsSkipped(&m.out, 18, 3);
        hudelem_t zero = {};
        hudelem_t elem = {};
        elem.alignOrg = bad;
        MSG_WriteDeltaField(&info, &m.out, kTime, alignOrg, &zero.alignOrg, &elem.alignOrg);
        MSG_WriteBits(&m.out, 0, 5);
        EXPECT_TRUE(ReadOverflows()) << "alignOrg " << int(bad);
    }
}

TEST_F(PlayerStateCorrupt, LastChangedPastTheListEndsTheRead)
{
    NetFieldBitFields *rows = &g_netFieldDescriptors[NET_FIELD_TYPE_PLAYER_STATE].bitFields;
    const NetFieldBitFields saved = *rows;
    // With no rows in the table there is no mark bit, so the field count follows the two
    // prediction bits directly. 222 means index 221, one past the last of the 221 fields.
    rows->count = 0;
    m.Restart();
    MSG_WriteBits(&m.out, 3, 2);
    MSG_WriteBits(&m.out, 222, 8);
    for (int i = 0; i < 16; ++i)
        MSG_WriteBit0(&m.out);
    NetPrintCapture print;
    // These are EXPECT checks, so a failure does not skip putting the global row table back.
    EXPECT_TRUE(ReadOverflows());
    EXPECT_TRUE(print.Saw("Got lastChanged field of 221, but there are only 221 fields\n"));
    *rows = saved;
}

// Whatever arrives, the reader stops at the end of the message without asserting.
TEST_F(PlayerStateCorrupt, RandomBytesNeverRunPastTheMessage)
{
    std::mt19937 rng(24u);
    std::unique_ptr<player_state_t> base(NewState());
    std::unique_ptr<player_state_t> out(new player_state_t);
    NetPrintCapture quiet;
    // What gets decoded does not matter here, only that readcount stays within size. Rounds
    // alternate between live and archived reads, to cover both ways of treating predicted fields.
    for (int round = 0; round < 300; ++round) {
        const int size = 1 + static_cast<int>(rng() % 200);
        uint8_t bytes[200];
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(rng());
        msg_t msg;
        MSG_InitReadOnly(&msg, bytes, size);
        MSG_BeginReading(&msg);
        MSG_ReadDeltaPlayerstate(0, &msg, kTime, base.get(), out.get(), round % 2 == 0);
        EXPECT_LE(msg.readcount, size);
    }
}

} // namespace
