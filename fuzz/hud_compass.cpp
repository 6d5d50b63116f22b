// The compass and the vehicle HUD fed from the server: the compass placement and the target
// config strings are parsed, snapshot entities and the player state's compass fields arrive, and
// a few frames run the entity feeds, the radar, the player records, the scrambler, the widgets
// of the compass and the weapon screens.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_compass_readouts.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_target_highlight.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "client/client.h"
#include "support/gamestate_strings.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"

namespace {

void SetConfigString(int index, const std::string &text)
{
    TestGameState_SetConfigString(index, text);
}

// Sets up the client game's global state for one input and tears it down again, so that one
// input's strings, icons and targets don't carry into the next. Fuzz_One creates it before asking
// for the client's globals because the constructor allocates those records.
struct CompassRun {
    CompassRun()
    {
        CG_AllocLocalClientRecords();
        CG_ClearHudGlobals();
        CG_CompassClearIcons();
        CG_ClearTargets(0);
        CG_ClearWeaponScreens();
        CG_ClearCompassTextState();
        ScrPlace_Reset();
        CgameGlobals *cg = CG_GetLocalClientGlobals(0);
        // Parts are written to slot 0 through nextSnap; snap has a slot of its own, which no part
        // changes.
        cg->nextSnap = &cg->activeSnapshots[0];
        cg->snap = &cg->activeSnapshots[1];
        cg->refdef.width = 640;
        cg->refdef.height = 480;
        cg->refdef.tanHalfFovX = 1.0f;
        // The tangents agree with the other view fields: tan 45 = 1 for the 90 degree fov_x, and 1
        // * 480 / 640 = 0.75 vertically.
        cg->refdef.tanHalfFovY = 0.75f;
        cg->refdef.fov_x = 90.0f;
        cg->refdef.viewaxis[0][0] = cg->refdef.viewaxis[1][1] = cg->refdef.viewaxis[2][2] = 1.0f;
        cg->clientinfo[0].infoValid = 1;
        cg->clientinfo[0].team = 1;
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    }
    ~CompassRun()
    {
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        // The config strings live in the global cls, not in the client records, so freeing the
        // records alone would leave them for the next input.
        std::memset(cls.gameState.stringOffsets, 0, sizeof(cls.gameState.stringOffsets));
        cls.gameState.dataCount = 0;
        CG_CompassClearIcons();
        CG_ClearTargets(0);
        CG_ClearWeaponScreens();
        CG_ClearCompassTextState();
        CG_ClearHudGlobals();
        CG_FreeLocalClientRecords();
    }
};

// Offsets count the tag byte as 0. A value that does not fit whole reads as zero, so short parts
// are still usable: a float at offset 10 needs 14 bytes, and a 13-byte part gives 0. The copy also
// copes with unaligned offsets.
template <class T> T Read(const FuzzBytes &part, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= part.size())
        std::memcpy(&value, part.data() + offset, sizeof(T));
    return value;
}

// 'e': number (2 bytes), type, eFlags (4), team and owner (2), origin (3 floats), client info team.
void AddEntity(CgameGlobals *cg, const FuzzBytes &part)
{
    // The remainder keeps numbers in 0..1022; an input of 1023 becomes 0.
    const int number = Read<uint16_t>(part, 1) % 1023;
    centity_t *cent = CG_GetEntity(0, number);
    cent->nextState.number = number;
    cent->nextState.eType = static_cast<int16_t>(Read<uint8_t>(part, 3) % 22);
    cent->nextState.lerp.eFlags = Read<int32_t>(part, 4);
    cent->nextState.lerp.faction.teamAndOwnerIndex = Read<uint16_t>(part, 8);
    for (int i = 0; i < 3; ++i)
        cent->pose.origin[i] = Read<float>(part, 10 + 4 * i);
    // Bits run from the top of each word: entity 70 sets 0x80000000 >> 6 = 0x02000000 in word 2.
    cg->nextSnapEntityBits[number / 32] |= 0x80000000u >> (number % 32);
    if (number < CG_MAX_CLIENTS) {
        cg->clientinfo[number].infoValid = 1;
        cg->clientinfo[number].team = Read<uint8_t>(part, 22) % 10;
        cg->clientinfo[number].attachedVehEntNum = Read<uint16_t>(part, 23);
    }
    // The list takes a copy, so a repeated number adds a second entry while the entity itself
    // keeps the last part's values. Once the list is full, a part still changes its entity but
    // adds no entry for RunFrame to visit.
    snapshot_t &snap = *cg->nextSnap;
    if (snap.numEntities < SNAPSHOT_MAX_ENTITIES)
        snap.entities[snap.numEntities++] = cent->nextState;
}

// 'p': iCompassPlayerInfo (4), spy plane, satellite, local radar on, scrambler entity (2).
void SetPlayerState(CgameGlobals *cg, const FuzzBytes &part)
{
    cg->nextSnap->ps.iCompassPlayerInfo = Read<int32_t>(part, 1);
    cg->predictedPlayerState.spyplaneTypeEnabled = Read<uint8_t>(part, 5) % 3;
    cg->predictedPlayerState.satelliteTypeEnabled = Read<uint8_t>(part, 6) % 3;
    CG_CompassSetLocalRadarPosition(0, Read<uint8_t>(part, 7) & 1, 0.0f, 0.0f);
    // Passed on as a signed 16-bit number with no reduction, so -1 and numbers that no 'e' part
    // filled get through.
    CG_CompassSetNearestEnemyScrambler(0, Read<int16_t>(part, 8));
}

// The entity, radar and actor updates run before the widgets, so drawing works on this frame's
// data. Entities come from the snapshot list, so a number listed twice is fed twice.
void RunFrame(CgameGlobals *cg)
{
    CG_CompassUpdateEnemyScrambler(0);
    const snapshot_t &snap = *cg->nextSnap;
    for (int i = 0; i < snap.numEntities; ++i)
        CG_CompassAddEntity(0, CG_GetEntity(0, snap.entities[i].number));
    CG_CompassUpdateRadar(0);
    CG_CompassUpdateActors(0);
    CG_DrawWeaponDynamicTextures(0);
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s parent = {};
    for (int ownerDraw : {144, 160, 161, 162, 163})
        CG_OwnerDrawText(0, &parent, 0, 0, 100, 100, 0, 0, 0, 0, ownerDraw, 0, 0, nullptr, 1.0f, colour, nullptr, 0,
                         0, nullptr, "");
    CG_OwnerDraw(0, nullptr, 0, 0, 100, 100, 0, 0, 331, 0, colour, nullptr);
    CG_OwnerDraw(0, nullptr, 0, 0, 100, 100, 0, 0, 335, 0, colour, nullptr);
    for (int i = 0; i < snap.numEntities; ++i) {
        char cell[CG_COMPASS_GRID_TEXT_SIZE];
        CG_CompassGetGridFromPos(0, CG_GetEntity(0, snap.entities[i].number)->pose.origin, cell);
    }
}

} // namespace

void Fuzz_Init()
{
}

// Parts: 'c', a 2-byte config string index and its text; 'e' an entity; 'p' the player state.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CompassRun run;
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        // The shift binds before the OR: bytes 0x22 0x04 give 0x0422 = 1058, then the remainder
        // bounds the index. Three bytes are enough and mean an empty text; a shorter 'c' part
        // matches no branch and is dropped.
        if (part[0] == 'c' && part.size() >= 3)
            SetConfigString((part[1] | part[2] << 8) % CLIENT_GAMESTATE_STRINGS,
                            std::string(part.begin() + 3, part.end()));
        else if (part[0] == 'e')
            AddEntity(cg, part);
        else if (part[0] == 'p')
            SetPlayerState(cg, part);
    }
    cg->predictedPlayerState.eFlags2 = static_cast<int32_t>(0x10000000u);
    cg->predictedPlayerState.viewlocked_entNum = 1023;
    // Parsing waits until all parts are in, so a config string counts wherever it stands in the
    // input.
    CG_ParseCompassNorthYaw(0);
    // Drop errors (a zero compass rectangle, a long info string) end the frame as in the program.
    EngineEnv_Raises([&] { CG_ParseAllTargetConfigStrings(0); });
    // Frames run at 10000, 10700 and 11400, with frametime equal to the step. Each has its own
    // error guard, so a frame that ends early does not stop the next.
    for (int frame = 0; frame < 3; ++frame) {
        cg->time = 10000 + frame * 700;
        cg->frametime = 700;
        EngineEnv_Raises([&] { RunFrame(cg); });
    }
}

namespace {

FuzzBytes ConfigString(int index, const std::string &text)
{
    FuzzBytes part = {'c', static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

// Appends the value's bytes without padding, in the host's byte order, as Read copies them back.
// The argument's type sets the width, hence the cast on 1023 in Entity.
template <class T> void Put(FuzzBytes &part, T value)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&value);
    part.insert(part.end(), bytes, bytes + sizeof(T));
}

// The parameter widths and the order of the Put calls must match AddEntity's offsets: number 1,
// type 3, flags 4, team 8, origin 10, client team 22, vehicle 23, 25 bytes in all.
FuzzBytes Entity(uint16_t number, uint8_t type, int32_t eFlags, uint16_t team, float x, float y, uint8_t infoTeam)
{
    FuzzBytes part = {'e'};
    Put(part, number);
    Put(part, type);
    Put(part, eFlags);
    Put(part, team);
    Put(part, x);
    Put(part, y);
    Put(part, 0.0f);
    Put(part, infoTeam);
    Put(part, static_cast<uint16_t>(1023));
    return part;
}

FuzzBytes PlayerState(int32_t info, uint8_t spy, uint8_t satellite, uint8_t local, int16_t scrambler)
{
    FuzzBytes part = {'p'};
    Put(part, info);
    Put(part, spy);
    Put(part, satellite);
    Put(part, local);
    Put(part, scrambler);
    return part;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The shifted values do not overlap: 300 lies in bits 6-14, 200 in bits 15-22, and 0x10 sets
    // bit 28, giving 0x10644B02.
    const int32_t info = static_cast<int32_t>(2u | (300u << 6) | (200u << 15) | (0x10u << 24));
    return {
        Fuzz_Join({ConfigString(1058, "0"), ConfigString(1059, "\"compass_map\" 1000 1000 -1000 -1000"),
                   ConfigString(360, "ent\\3\\offs\\0 0 40\\mat\\1"), Entity(3, 1, 0x400000, 2, 500.0f, 100.0f, 2),
                   PlayerState(info, 1, 0, 1, 70), Entity(70, 0, 0, 2 | (5 << 4), 300.0f, 0.0f, 0)}),
        Fuzz_Join({ConfigString(391, "ent\\99999\\offs\\nan inf 1"), Entity(200, 14, 0, 1, 0.0f, 0.0f, 0),
                   Entity(31, 16, 0, 3, 10.0f, 10.0f, 0), Entity(80, 11, 0x400000, 2, 5.0f, 5.0f, 0),
                   PlayerState(63, 2, 2, 0, -1)}),
        Fuzz_Join({ConfigString(1059, "\"m\" 0 0 0 0"), Entity(5, 1, 0, 0, 3e38f, -3e38f, 9),
                   PlayerState(-1, 1, 1, 1, 5)}),
    };
}
