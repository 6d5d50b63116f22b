#include "game/actor_badplace_script.h"

#include <cmath>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_badplace.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/pathnode.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

// Every function takes the place's name ("" for an anonymous place) and its duration in seconds
// (0 or less: a named place stays until it is deleted), then the shape, then one or more teams.
namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

struct place_request_t {
    unsigned int name;
    int duration;
    int teamflags;
};

unsigned int PlaceName(unsigned int index)
{
    const unsigned int name = Scr_GetConstString(kInst, index);
    return name == scr_const.emptystring ? 0 : name;
}

// The teams from the index on; 0 after a script error.
int PlaceTeams(unsigned int first)
{
    int flags = 0;
    for (unsigned int i = first; i < Scr_GetNumParam(kInst); ++i) {
        const int team = Scr_GetTeam(kInst, i);
        if (team < 0 || team >= PATH_TEAM_COUNT) {
            Scr_Error(kInst, "bad places apply to the teams neutral, allies, axis, team3 and team4 only", false);
            return 0;
        }
        flags |= 1 << team;
    }
    return flags;
}

bool ReadRequest(unsigned int firstTeam, place_request_t *out)
{
    out->name = PlaceName(0);
    out->duration = Scr_SecondsToMsec(kInst, 1, Scr_GetFloat(kInst, 1), true);
    out->teamflags = PlaceTeams(firstTeam);
    return out->teamflags != 0;
}

// A cylinder stands on its origin and rises by its height.
void ReadCylinder(badplace_shape_t *shape)
{
    path_badplace_arc_t &arc = shape->arc;
    Scr_GetVector(kInst, 2, arc.origin);
    arc.radius = Scr_GetFloat(kInst, 3);
    arc.halfHeight = Scr_GetFloat(kInst, 4) * 0.5f;
    arc.origin[2] += arc.halfHeight;
    arc.angle0 = 0.0f;
    arc.angle1 = 360.0f;
}

void CreateFromScript(const badplace_shape_t &shape, const place_request_t &request, int type)
{
    BadPlace_Create(&shape, request.name, request.duration, request.teamflags, type);
}

} // namespace

// badplace_cylinder(name, duration, origin, radius, height, team, ...)
void GScr_BadPlace_Cylinder()
{
    place_request_t request;
    if (!ReadRequest(5, &request))
        return;
    badplace_shape_t shape = {};
    ReadCylinder(&shape);
    CreateFromScript(shape, request, BADPLACE_ARC);
}

// badplace_arc(name, duration, origin, radius, height, direction, right angle, left angle, team, ...)
void GScr_BadPlace_Arc()
{
    place_request_t request;
    if (!ReadRequest(8, &request))
        return;
    badplace_shape_t shape = {};
    ReadCylinder(&shape);
    vec3_t direction;
    Scr_GetVector(kInst, 5, direction);
    const float yaw = Vec3ToYaw(direction);
    shape.arc.angle0 = AngleNormalize360(yaw - Scr_GetFloat(kInst, 6));
    shape.arc.angle1 = AngleNormalize360(yaw + Scr_GetFloat(kInst, 7));
    CreateFromScript(shape, request, BADPLACE_ARC);
}

// badplace_brush(name, duration, brush entity, team, ...)
void GScr_BadPlace_Brush()
{
    place_request_t request;
    if (!ReadRequest(3, &request))
        return;
    game_entity_t *brush = GScr_GetEntity(2);
    if (brush->r.currentAngles[0] != 0.0f || brush->r.currentAngles[2] != 0.0f) {
        Scr_Error(kInst, "a bad place brush may not be pitched or rolled", false);
        return;
    }
    badplace_shape_t shape = {};
    shape.brush.ent = brush;
    shape.brush.radius = Path_BadPlaceBrushRadius(brush);
    CreateFromScript(shape, request, BADPLACE_BRUSH);
}

// badplace_delete(name)
void GScr_BadPlace_Delete()
{
    if (const unsigned int name = PlaceName(0))
        BadPlace_Remove(name);
}
