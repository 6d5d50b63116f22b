#pragma once
// A small world for player movement and weapon tests: convex brushes (boxes and slopes) with
// surface flags, contents and an entity number each, swept by the box trace that both rows of
// pmoveHandlers use, with the entity origins, the stand-on rule and the player events of a side.
// The world installs itself as rows 0 and 1 while it lives and puts the previous rows back.
// The water query and the convex-shape collision read the collision model, so the water boxes and
// the world's solid boxes also go into a small loaded map.
#include <memory>
#include <utility>
#include <vector>

#include "bgame/bg_pmove.h"
#include "universal/q_shared.h"

enum : int {
    FAKE_CONTENTS_SOLID = 0x1,
    FAKE_CONTENTS_WATER = 0x20,
    FAKE_CONTENTS_PLAYERCLIP = 0x8000,
    // Surface flags.
    FAKE_SURF_SLICK = 0x2,
    FAKE_SURF_LADDER = 0x8,
    FAKE_SURF_NOSTEPS = 0x2000,
    FAKE_SURF_TYPE_WATER = 20,
    // The contents mask of a living player's traces.
    FAKE_PLAYER_TRACEMASK = 0x2818011,
};

// The surface flags of a surface type.
inline int FakeSurfaceType(int type)
{
    return type << 20;
}

struct FakeBrushPlane {
    vec3_t normal;
    float dist; // inside: dot(point, normal) <= dist
};

struct FakeBrush {
    std::vector<FakeBrushPlane> planes;
    int sflags;
    int contents;
    int entityNum;
};

class BspLoadScope;

class PmoveFakeWorld {
public:
    PmoveFakeWorld();
    ~PmoveFakeWorld();
    PmoveFakeWorld(const PmoveFakeWorld &) = delete;
    PmoveFakeWorld &operator=(const PmoveFakeWorld &) = delete;

    // Each returns the brush's index.
    int AddBox(const vec3_t mins, const vec3_t maxs, int sflags = 0, int contents = FAKE_CONTENTS_SOLID,
               int entityNum = ENTITYNUM_WORLD);
    // A slab 16 units thick whose top lies at z, 1024 units around the origin.
    int AddFloor(float z, int sflags = 0, int entityNum = ENTITYNUM_WORLD);
    // A wall filling x >= x (for 1024 units), from z = -512 to 512.
    int AddWallAtX(float x, int sflags = 0);
    // A block from x0 to x1 (y within 1024 of 0) rising height above the floor at floorZ.
    int AddStep(float x0, float x1, float floorZ, float height, int sflags = 0);
    // Ground rising along +x at the angle (degrees), z = 0 at x = 0, for |x|, |y| within 512.
    int AddSlope(float degrees, int sflags = 0);

    // Changes a brush's surface flags (the ground under a player turning slick, say).
    void SetSurfaceFlags(int brush, int sflags) { m_brushes[brush].sflags = sflags; }
    // Water (contents 0x20, surface type water) for the traces and for the loaded map.
    int AddWater(const vec3_t mins, const vec3_t maxs);
    // Loads the map the water query reads: a small solid block far below and the water added so
    // far (added water reloads it). Needs the engine running: call from the fixture's SetUp and
    // unload before its TearDown.
    void LoadCollision();
    void UnloadCollision();

    // The brush model of the loaded map that holds an entity's solid box (boxes of entities
    // other than the world become brush models 1, 2, ... in the order added); 0 for none.
    int BrushModelOf(int entityNum) const;

    // The origin and angles getEntityOrigin reports for an entity.
    void SetEntityOrigin(int entityNum, const vec3_t origin, const vec3_t angles);
    // The (entity, event) pairs the sides' player-event callback received.
    const std::vector<std::pair<int, int>> &PlayerEvents() const { return m_playerEvents; }
    int TraceCount() const { return m_traceCount; }

    // A living player standing at origin, with a pmove record for the side (handler) and command
    // time time: speed 190, gravity 800, no ground, mover or vehicle, standing view height.
    static void InitPlayer(pmove_t *pm, player_state_t *ps, int handler, const vec3_t origin, int time);
    // The player state alone.
    static void InitPlayerState(player_state_t *ps, const vec3_t origin, int time);

    // The server row's sweep with nothing ignored, in the shape of a turret placement trace.
    static void TurretTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                            const vec3_t end, int passEntityNum, int contentmask);

    // The sweep itself (what both rows' trace slot does).
    void Trace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
               int passEntityNum, int contentMask);

private:
    struct EntityPlacement {
        int entityNum;
        vec3_t origin;
        vec3_t angles;
    };

    static void TraceRow(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                         const vec3_t end, int passEntityNum, int contentMask, IgnoreEntParams *params);
    static void PlayerEventRow(int entityNum, int event);
    static bool GetEntityOriginRow(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles);
    static bool GetEntityVelocityRow(int localClientNum, int entityNum, vec3_t outVelocity);
    static Weapon GetViewWeaponRow(const player_state_t *ps);
    static void SetVehDriverInputsRow(int localClientNum, player_state_t *ps, const user_cmd_t *cmd);
    static bool CanStandOnRow(int localClientNum, int entityNum);

    void TraceBrush(const FakeBrush &brush, TraceResults *results, const vec3_t start, const vec3_t mins,
                    const vec3_t maxs, const vec3_t end);

    struct WaterBox {
        vec3_t mins;
        vec3_t maxs;
    };

    std::vector<FakeBrush> m_brushes;
    std::vector<WaterBox> m_water;
    struct SolidBox {
        vec3_t mins;
        vec3_t maxs;
        int sflags;
        int entityNum;
    };
    std::vector<SolidBox> m_solidBoxes;
    std::unique_ptr<BspLoadScope> m_collision;
    std::vector<EntityPlacement> m_placements;
    std::vector<std::pair<int, int>> m_playerEvents;
    int m_traceCount = 0;
    pmoveHandler_t m_savedRows[PMOVE_HANDLER_COUNT];
    PmoveFakeWorld *m_savedWorld;
};
