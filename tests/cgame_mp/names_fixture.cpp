#include "names_fixture.h"

#include <cstring>

#include "cgame_mp/cg_names_mp.h"
#include "qcommon/cm_traceresults.h"
#include "universal/com_vector.h"

namespace {

ScriptedNameWorld *s_world;

} // namespace

ScriptedNameWorld::ScriptedNameWorld()
{
    s_world = this;
    static const CgNameServices services = {Trace, Visibility};
    CG_SetNameServicesForTest(&services);
}

ScriptedNameWorld::~ScriptedNameWorld()
{
    CG_SetNameServicesForTest(nullptr);
    s_world = nullptr;
}

void ScriptedNameWorld::Hit(const vec3_t point, float radius, int entityNum, float fraction)
{
    NameTraceRule rule{};
    Vec3Copy(point, rule.point);
    rule.radius = radius;
    rule.entityNum = entityNum;
    rule.fraction = fraction;
    m_rules.push_back(rule);
}

void ScriptedNameWorld::HitAlways(int entityNum, float fraction)
{
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    Hit(origin, 1e30f, entityNum, fraction);
}

void ScriptedNameWorld::Trace(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                              int secondSkip, int contentMask)
{
    RecordedNameTrace traced{};
    Vec3Copy(start, traced.start);
    Vec3Copy(end, traced.end);
    traced.passEntityNum = passEntityNum;
    traced.secondSkip = secondSkip;
    traced.contentMask = contentMask;
    s_world->traces.push_back(traced);
    *results = TraceResults{};
    results->fraction = 1.0f;
    Trace_SetHit(results, TRACE_HITTYPE_NONE, 0);
    for (const NameTraceRule &rule : s_world->m_rules) {
        vec3_t d;
        Vec3Sub(end, rule.point, d);
        if (Vec3Dot(d, d) > rule.radius * rule.radius || rule.entityNum == secondSkip)
            continue;
        results->fraction = rule.fraction;
        Trace_SetHit(results, TRACE_HITTYPE_ENTITY, static_cast<uint16_t>(rule.entityNum));
        return;
    }
}

float ScriptedNameWorld::Visibility(int, const float *, const float *)
{
    ++s_world->visibilityQueries;
    return s_world->m_visibility;
}
