/*
 * Keeps a list of convex brushes and answers the movement code's callbacks from it. The
 * constructor puts static functions into pmoveHandlers; movement code calls them through the
 * table, and they reach the current object through one file-wide pointer. A trace goes from the
 * row to Trace, which filters the brushes, and on to TraceBrush, which shortens the shared result
 * when it finds a nearer hit. Solid boxes and water are also kept in lists of their own, from
 * which LoadCollision rebuilds a whole map whenever one of them is added while a map is loaded.
 */
#include "support/pmove_fake_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "support/bsp_writer.h"
#include "universal/com_vector.h"

// The handler slots are plain functions without an object, so they find the world here. It is null
// while no world lives.
static PmoveFakeWorld *s_fakeWorld;

// How far a hit stops before the plane, as the collision model's brush traces do.
static constexpr float FAKE_SURFACE_CLIP_EPSILON = 0.125f;

// The pointer and the rows of an enclosing world are saved here, so worlds can nest, provided they
// are destroyed in the reverse order of their construction.
PmoveFakeWorld::PmoveFakeWorld() : m_savedWorld(s_fakeWorld)
{
    memcpy(m_savedRows, pmoveHandlers, sizeof(m_savedRows));
    for (pmoveHandler_t &row : pmoveHandlers) {
        // Cleared first, so a slot not set below keeps nothing from the previous row.
        row = {};
        row.trace = TraceRow;
        row.getEntityOrigin = GetEntityOriginRow;
        row.getEntityVelocity = GetEntityVelocityRow;
        row.getViewWeapon = GetViewWeaponRow;
        row.setVehDriverInputs = SetVehDriverInputsRow;
        row.canStandOn = CanStandOnRow;
    }
    // Only the server side has a player-event callback.
    pmoveHandlers[PMOVE_HANDLER_SERVER].playerEvent = PlayerEventRow;
    s_fakeWorld = this;
}

PmoveFakeWorld::~PmoveFakeWorld()
{
    UnloadCollision();
    memcpy(pmoveHandlers, m_savedRows, sizeof(m_savedRows));
    s_fakeWorld = m_savedWorld;
}

static FakeBrushPlane FakePlane(float nx, float ny, float nz, float dist)
{
    FakeBrushPlane plane;
    Vec3Set(plane.normal, nx, ny, nz);
    plane.dist = dist;
    return plane;
}

int PmoveFakeWorld::AddBox(const vec3_t mins, const vec3_t maxs, int sflags, int contents, int entityNum)
{
    FakeBrush brush;
    // Normals point outwards, so the low sides have both signs turned: with mins[0] = 200 the
    // plane is (-1, 0, 0) at -200, and -x <= -200 means x >= 200.
    brush.planes = {FakePlane(1, 0, 0, maxs[0]),  FakePlane(-1, 0, 0, -mins[0]), FakePlane(0, 1, 0, maxs[1]),
                    FakePlane(0, -1, 0, -mins[1]), FakePlane(0, 0, 1, maxs[2]),  FakePlane(0, 0, -1, -mins[2])};
    brush.sflags = sflags;
    brush.contents = contents;
    brush.entityNum = entityNum;
    m_brushes.push_back(brush);
    // An exact comparison: a box with further contents bits beside solid is traced but does not go
    // into the loaded map.
    if (contents == FAKE_CONTENTS_SOLID) {
        SolidBox box;
        Vec3Copy(mins, box.mins);
        Vec3Copy(maxs, box.maxs);
        box.sflags = sflags;
        box.entityNum = entityNum;
        m_solidBoxes.push_back(box);
        if (m_collision)
            LoadCollision();
    }
    // Brushes are only ever appended, so the index stays valid for SetSurfaceFlags.
    return static_cast<int>(m_brushes.size()) - 1;
}

int PmoveFakeWorld::AddFloor(float z, int sflags, int entityNum)
{
    const vec3_t mins = {-1024.0f, -1024.0f, z - 16.0f};
    const vec3_t maxs = {1024.0f, 1024.0f, z};
    return AddBox(mins, maxs, sflags, FAKE_CONTENTS_SOLID, entityNum);
}

int PmoveFakeWorld::AddWallAtX(float x, int sflags)
{
    const vec3_t mins = {x, -1024.0f, -512.0f};
    const vec3_t maxs = {x + 1024.0f, 1024.0f, 512.0f};
    return AddBox(mins, maxs, sflags);
}

int PmoveFakeWorld::AddStep(float x0, float x1, float floorZ, float height, int sflags)
{
    // The block starts 16 below the floor, so it overlaps the floor slab: floorZ 0 and height 18
    // fill z from -16 to 18.
    const vec3_t mins = {x0, -1024.0f, floorZ - 16.0f};
    const vec3_t maxs = {x1, 1024.0f, floorZ + height};
    return AddBox(mins, maxs, sflags);
}

int PmoveFakeWorld::AddSlope(float degrees, int sflags)
{
    const float radians = DegToRad(degrees);
    FakeBrush brush;
    // The tilted plane passes through the origin; at 45 degrees the point (100, 0, 100) lies on
    // it. The ground at x = -512 is then at z = -512, still above the bottom at -600.
    brush.planes = {FakePlane(-std::sin(radians), 0, std::cos(radians), 0.0f),
                    FakePlane(0, 0, -1, 600.0f),
                    FakePlane(1, 0, 0, 512.0f),
                    FakePlane(-1, 0, 0, 512.0f),
                    FakePlane(0, 1, 0, 512.0f),
                    FakePlane(0, -1, 0, 512.0f)};
    brush.sflags = sflags;
    brush.contents = FAKE_CONTENTS_SOLID;
    brush.entityNum = ENTITYNUM_WORLD;
    // Only the traces see a slope: it is not among the solid boxes, so LoadCollision leaves it out
    // of the map.
    m_brushes.push_back(brush);
    return static_cast<int>(m_brushes.size()) - 1;
}

int PmoveFakeWorld::AddWater(const vec3_t mins, const vec3_t maxs)
{
    WaterBox box;
    Vec3Copy(mins, box.mins);
    Vec3Copy(maxs, box.maxs);
    m_water.push_back(box);
    // The reload has to come after the push, since it reads m_water. The AddBox below does not
    // reload, as the contents are not solid.
    if (m_collision)
        LoadCollision();
    return AddBox(mins, maxs, FakeSurfaceType(FAKE_SURF_TYPE_WATER), FAKE_CONTENTS_WATER);
}

void PmoveFakeWorld::LoadCollision()
{
    UnloadCollision();
    BspMapBuilder map;
    const int solid = map.AddMaterial("fake_solid", 0, FAKE_CONTENTS_SOLID);
    const int water = map.AddMaterial("fake_water", static_cast<uint32_t>(FakeSurfaceType(FAKE_SURF_TYPE_WATER)),
                                      FAKE_CONTENTS_WATER);
    // This block keeps the world's brush list from being empty when nothing has been added.
    std::vector<int> brushes = {map.AddBrush({-8.0f, -8.0f, -4016.0f}, {8.0f, 8.0f, -4000.0f}, solid)};
    for (const WaterBox &box : m_water) {
        brushes.push_back(map.AddBrush({box.mins[0], box.mins[1], box.mins[2]}, {box.maxs[0], box.maxs[1], box.maxs[2]},
                                       water));
    }
    // The world's solid boxes, for the convex-shape collision, one material a set of surface flags.
    std::vector<std::pair<int, int>> materials;
    std::vector<std::pair<int, int>> entityBrushes;
    for (const SolidBox &box : m_solidBoxes) {
        // Boxes with equal surface flags share a material; -1 means none has been made for these
        // flags yet.
        int material = -1;
        for (const auto &known : materials) {
            if (known.first == box.sflags)
                material = known.second;
        }
        if (material < 0) {
            const std::string name = "fake_solid_" + std::to_string(box.sflags);
            material = map.AddMaterial(name.c_str(), static_cast<uint32_t>(box.sflags), FAKE_CONTENTS_SOLID);
            materials.emplace_back(box.sflags, material);
        }
        const int brush = map.AddBrush({box.mins[0], box.mins[1], box.mins[2]}, {box.maxs[0], box.maxs[1], box.maxs[2]},
                                       material);
        // Boxes of other entities wait until the world is made, so that their models follow it.
        // The saved index is the box's place in m_solidBoxes, which does not change during the
        // loop.
        if (box.entityNum == ENTITYNUM_WORLD)
            brushes.push_back(brush);
        else
            entityBrushes.emplace_back(brush, static_cast<int>(&box - m_solidBoxes.data()));
    }
    map.AddOneLeafWorld(brushes);
    // Models are added in the order of m_solidBoxes, which BrushModelOf relies on when it counts.
    for (const auto &[brush, index] : entityBrushes) {
        const SolidBox &box = m_solidBoxes[index];
        map.AddModel({box.mins[0], box.mins[1], box.mins[2]}, {box.maxs[0], box.maxs[1], box.maxs[2]}, brush, 1);
    }
    m_collision = std::make_unique<BspLoadScope>();
    m_collision->LoadMap(map.Write());
}

int PmoveFakeWorld::BrushModelOf(int entityNum) const
{
    // Counts as LoadCollision adds models: with boxes for the world, entity 70 and entity 80,
    // entity 80 gets 2. An entity with several boxes gets the model of its first.
    int model = 0;
    for (const SolidBox &box : m_solidBoxes) {
        if (box.entityNum == ENTITYNUM_WORLD)
            continue;
        ++model;
        if (box.entityNum == entityNum)
            return model;
    }
    return 0;
}

void PmoveFakeWorld::UnloadCollision()
{
    m_collision.reset();
}

void PmoveFakeWorld::SetEntityOrigin(int entityNum, const vec3_t origin, const vec3_t angles)
{
    // Each entity has at most one placement, so the first match in GetEntityOriginRow is the
    // current one. The entity's brushes are not moved.
    for (EntityPlacement &placement : m_placements) {
        if (placement.entityNum == entityNum) {
            Vec3Copy(origin, placement.origin);
            Vec3Copy(angles, placement.angles);
            return;
        }
    }
    EntityPlacement placement;
    placement.entityNum = entityNum;
    Vec3Copy(origin, placement.origin);
    Vec3Copy(angles, placement.angles);
    m_placements.push_back(placement);
}

void PmoveFakeWorld::InitPlayer(pmove_t *pm, player_state_t *ps, int handler, const vec3_t origin, int time)
{
    InitPlayerState(ps, origin, time);
    memset(pm, 0, sizeof(*pm));
    pm->ps = ps;
    // Both commands start at the player's own commandTime, so the caller has to advance
    // cmd.serverTime to give a move any length.
    pm->cmd.serverTime = time;
    pm->oldcmd.serverTime = time;
    pm->tracemask = FAKE_PLAYER_TRACEMASK;
    pm->handler = static_cast<uint8_t>(handler);
    pm->localClientNum = handler == PMOVE_HANDLER_SERVER ? -1 : 0;
}

void PmoveFakeWorld::InitPlayerState(player_state_t *ps, const vec3_t origin, int time)
{
    memset(ps, 0, sizeof(*ps));
    ps->commandTime = time;
    ps->pm_type = PM_NORMAL;
    Vec3Copy(origin, ps->origin);
    ps->gravity = 800;
    ps->speed = 190;
    // After the memset these fields would name entity 0, which is a valid number and the player's
    // own clientNum, so "none" has to be set explicitly.
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->moverEntityNum = ENTITYNUM_NONE;
    ps->vehicleState.entity = ENTITYNUM_NONE;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    ps->meleeChargeEnt = ENTITYNUM_NONE;
    ps->viewHeightTarget = 60;
    ps->viewHeightCurrent = 60.0f;
    ps->moveSpeedScaleMultiplier = 1.0f;
    ps->deathYaw = 999;
    ps->clientNum = 0;
}

// One brush against the box swept from start to end; keeps the nearer hit.
void PmoveFakeWorld::TraceBrush(const FakeBrush &brush, TraceResults *results, const vec3_t start, const vec3_t mins,
                                const vec3_t maxs, const vec3_t end)
{
    // -1 lies below every entry fraction, which is clamped to 0 or more, so the first plane
    // entered is always taken.
    float enterFrac = -1.0f;
    float leaveFrac = 1.0f;
    const FakeBrushPlane *clipPlane = nullptr;
    bool startOut = false;
    bool getOut = false;
    for (const FakeBrushPlane &plane : brush.planes) {
        vec3_t offset;
        // Picks the box corner that reaches furthest against the normal and moves the plane out by
        // it, so the box can be swept as a point. For a wall at x = 100 and maxs[0] = 15, the
        // plane's distance goes from -100 to -85: the origin touches at x = 85.
        for (int i = 0; i < 3; ++i)
            offset[i] = plane.normal[i] < 0.0f ? maxs[i] : mins[i];
        const float dist = plane.dist - Vec3Dot(offset, plane.normal);
        const float d1 = Vec3Dot(start, plane.normal) - dist;
        const float d2 = Vec3Dot(end, plane.normal) - dist;
        if (d2 > 0.0f)
            getOut = true;
        if (d1 > 0.0f)
            startOut = true;
        // The sweep starts outside this plane and ends clear of it or no closer, so it can't enter
        // the convex brush at all.
        if (d1 > 0.0f && (d2 >= FAKE_SURFACE_CLIP_EPSILON || d2 >= d1))
            return;
        if (d1 <= 0.0f && d2 <= 0.0f)
            continue;
        if (d1 > d2) {
            // In the wall example, a sweep from x = 0 to 185 has d1 = 85 and d2 = -100, so f =
            // 84.875 / 185 and the box stops at x = 84.875. A start already within the epsilon
            // would give a negative value; the clamp keeps the box where it is.
            const float f = std::max((d1 - FAKE_SURFACE_CLIP_EPSILON) / (d1 - d2), 0.0f);
            if (f > enterFrac) {
                enterFrac = f;
                clipPlane = &plane;
            }
        } else {
            // Here d1 <= 0 and d2 > 0, since the other cases are gone, so the divisor is not zero.
            leaveFrac = std::min(leaveFrac, (d1 + FAKE_SURFACE_CLIP_EPSILON) / (d1 - d2));
        }
    }
    // Never in front of a plane at the start means the box begins inside the brush. The fraction
    // becomes 0 only if it also ends inside; a sweep that gets out keeps the fraction it had.
    if (!startOut) {
        results->startsolid = 1;
        if (!getOut) {
            results->allsolid = 1;
            results->fraction = 0.0f;
        }
        results->contents = static_cast<uint32_t>(brush.contents);
        results->sflags = brush.sflags;
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = static_cast<uint16_t>(brush.entityNum);
        return;
    }
    // A hit needs the sweep to enter the last plane before it leaves any. With equal fractions the
    // brush added first keeps the hit.
    if (clipPlane && enterFrac < leaveFrac && enterFrac < results->fraction) {
        results->fraction = enterFrac;
        Vec3Copy(clipPlane->normal, results->normal);
        results->sflags = brush.sflags;
        results->contents = static_cast<uint32_t>(brush.contents);
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = static_cast<uint16_t>(brush.entityNum);
    }
}

void PmoveFakeWorld::Trace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                           const vec3_t end, int passEntityNum, int contentMask)
{
    ++m_traceCount;
    memset(results, 0, sizeof(*results));
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
    for (const FakeBrush &brush : m_brushes) {
        // One shared contents bit is enough. FAKE_PLAYER_TRACEMASK has the solid bit but not 0x20,
        // so a player's own traces pass through water.
        if ((brush.contents & contentMask) && brush.entityNum != passEntityNum)
            TraceBrush(brush, results, start, mins, maxs, end);
    }
}

void PmoveFakeWorld::TraceRow(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                              const vec3_t end, int passEntityNum, int contentMask, IgnoreEntParams *params)
{
    // params is not used: passEntityNum is the one entity a trace can leave out.
    s_fakeWorld->Trace(results, start, mins, maxs, end, passEntityNum, contentMask);
}

void PmoveFakeWorld::PlayerEventRow(int entityNum, int event)
{
    s_fakeWorld->m_playerEvents.emplace_back(entityNum, event);
}

bool PmoveFakeWorld::GetEntityOriginRow(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles)
{
    for (const EntityPlacement &placement : s_fakeWorld->m_placements) {
        if (placement.entityNum == entityNum) {
            Vec3Copy(placement.origin, outOrigin);
            Vec3Copy(placement.angles, outAngles);
            return true;
        }
    }
    // With no placement set, the output vectors are left as they were.
    return false;
}

bool PmoveFakeWorld::GetEntityVelocityRow(int localClientNum, int entityNum, vec3_t outVelocity)
{
    Vec3Clear(outVelocity);
    return true;
}

Weapon PmoveFakeWorld::GetViewWeaponRow(const player_state_t *ps)
{
    return ps->weapon;
}

void PmoveFakeWorld::SetVehDriverInputsRow(int localClientNum, player_state_t *ps, const user_cmd_t *cmd)
{
}

bool PmoveFakeWorld::CanStandOnRow(int localClientNum, int entityNum)
{
    // Goes by the number alone: those below PMOVE_MAX_CLIENTS are players, which can't be stood
    // on.
    return entityNum >= PMOVE_MAX_CLIENTS;
}

void PmoveFakeWorld::TurretTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                                 const vec3_t end, int passEntityNum, int contentmask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    // Called through the table, so it sweeps the world constructed last and adds to its
    // TraceCount.
    pmoveHandlers[PMOVE_HANDLER_SERVER].trace(results, start, mins, maxs, end, passEntityNum, contentmask, &params);
}
