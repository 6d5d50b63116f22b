// Networked HUD elements and the HUD's config strings through the client game's HUD: the compass
// placement is parsed, then the elements are laid out and drawn in both passes and their
// waypoints fill the renderer's list.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/client.h"
#include "support/gamestate_strings.h"

namespace {

void SetConfigString(int index, const std::string &text)
{
    TestGameState_SetConfigString(index, text);
}

// Holds the client game's state for one input. The constructor allocates the records before it
// touches them, and the destructor frees them last, after emptying the strings and waypoints that
// would otherwise outlive the run.
struct HudRun {
    HudRun()
    {
        CG_AllocLocalClientRecords();
        CG_ClearHudGlobals();
        CG_ClearRenderWaypoints(0);
        ScrPlace_Reset();
        CgameGlobals *cg = CG_GetLocalClientGlobals(0);
        // Needed before any part is read, since Fuzz_One takes the addresses of the element arrays
        // through nextSnap.
        cg->nextSnap = &cg->activeSnapshots[0];
        cg->refdef.width = 640;
        cg->refdef.height = 480;
        cg->refdef.tanHalfFovX = 1.0f;
        cg->refdef.tanHalfFovY = 0.75f;
        cg->refdef.viewaxis[0][0] = cg->refdef.viewaxis[1][1] = cg->refdef.viewaxis[2][2] = 1.0f;
    }
    ~HudRun()
    {
        std::memset(cls.gameState.stringOffsets, 0, sizeof(cls.gameState.stringOffsets));
        cls.gameState.dataCount = 0;
        CG_ClearRenderWaypoints(0);
        CG_ClearHudGlobals();
        CG_FreeLocalClientRecords();
    }
};

// Packs the index low byte first, as Fuzz_One reads it: 488 + 2 = 490 becomes 0xEA, 0x01.
FuzzBytes ConfigString(int index, const std::string &text)
{
    FuzzBytes part = {'c', static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

// Writes the records exactly as they lie in memory, with no tag in front. Fuzz_One therefore takes
// such a part as elements unless its first byte happens to be 'c' (99).
FuzzBytes Elems(std::initializer_list<hudelem_t> elems)
{
    FuzzBytes part;
    for (const hudelem_t &elem : elems) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&elem);
        part.insert(part.end(), bytes, bytes + sizeof(elem));
    }
    return part;
}

// Starts from a zeroed record and fills in defaults that a seed can then override. The casts keep
// only the low 8 bits of type and material and the low 16 of label and text.
hudelem_t Elem(int type, int label, int text, int material)
{
    hudelem_t elem{};
    elem.type = static_cast<uint8_t>(type);
    elem.label = static_cast<uint16_t>(label);
    elem.text = static_cast<uint16_t>(text);
    elem.materialIndex = static_cast<uint8_t>(material);
    elem.color.rgba = 0xFFFFFFFFu;
    elem.fontScale = 1.0f;
    elem.targetEntNum = 1023;
    elem.ui3dWindow = 255;
    elem.alignScreen = 0x11;
    elem.width = 32;
    elem.height = 32;
    // Fuzz_One draws at time 20000, which is 15000 after this start and within the 60000 duration.
    elem.time = 5000;
    elem.duration = 60000;
    return elem;
}

} // namespace

void Fuzz_Init()
{
}

// Parts: 'c', a 2-byte config string index and its text; otherwise the elements of the player
// state (current then archival, as many whole records as the part holds).
void Fuzz_One(const uint8_t *input, size_t size)
{
    HudRun run;
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    hudelem_t *slots[2] = {cg->nextSnap->ps.hud.current, cg->nextSnap->ps.hud.archival};
    // Counts records over all parts and is not reset between them, so a second element part
    // continues where the first stopped.
    int next = 0;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.size() >= 3 && part[0] == 'c') {
            SetConfigString((part[1] | part[2] << 8) % CLIENT_GAMESTATE_STRINGS, std::string(part.begin() + 3, part.end()));
            continue;
        }
        // Only whole records are copied; leftover bytes at the end of a part are dropped. The
        // first MAX_HUDELEMS records fill the current array, the next go to archival from its
        // index 0, and anything beyond both arrays is ignored.
        for (size_t offset = 0; offset + sizeof(hudelem_t) <= part.size() && next < 2 * MAX_HUDELEMS;
             offset += sizeof(hudelem_t), ++next)
            std::memcpy(&slots[next / MAX_HUDELEMS][next % MAX_HUDELEMS], part.data() + offset, sizeof(hudelem_t));
    }
    cg->time = 20000;
    // Runs after the loop, so the compass strings are found wherever they stand among the parts.
    CG_ParseCompassNorthYaw(0);
    CG_Draw2dHudElems(0, false);
    CG_Draw2dHudElems(0, true);
    RB_AddWaypoints(0);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // Two variants of one type: this one has an offscreen material and a negative x, while world
    // sets value and replaces the default target 1023 with entity 7.
    hudelem_t waypoint = Elem(HE_TYPE_WAYPOINT, 1, 0, 3);
    waypoint.offscreenMaterialIdx = 3;
    waypoint.x = -100.0f;
    hudelem_t world = Elem(HE_TYPE_WAYPOINT, 0, 0, 3);
    world.value = 1.0f;
    world.targetEntNum = 7;
    return {
        Fuzz_Join({ConfigString(488 + 1, "Score: &&1"), ConfigString(488 + 2, "press [{+attack}] [{FAKE_INTRO_SECONDS:5}]"),
                   Elems({Elem(HE_TYPE_VALUE, 1, 0, 0), Elem(HE_TYPE_TEXT, 0, 2, 0),
                          Elem(HE_TYPE_TENTHS_TIMER_UP, 1, 0, 0)})}),
        Fuzz_Join({ConfigString(2090 + 3, "hud_clock"), ConfigString(488 + 1, "[{"),
                   Elems({Elem(HE_TYPE_CLOCK_UP, 0, 0, 3), Elem(HE_TYPE_MATERIAL, 0, 0, 3), waypoint, world})}),
        Fuzz_Join({ConfigString(1058, "45"), ConfigString(1059, "\"compass_map\" 0 0 1000 1000"),
                   Elems({Elem(HE_TYPE_PLAYERNAME, 0, 0, 0), Elem(HE_TYPE_MAPNAME, 0, 0, 0)})}),
    };
}
