#pragma once
// Scripted traces and effect visibility for the crosshair scan and the names: each trace answers
// the first rule whose end point lies within its radius (else a miss), and smoke is a visibility
// value for every segment. Installed for the fixture's life.
#include <vector>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct NameTraceRule {
    vec3_t point;
    float radius;
    int entityNum;
    float fraction;
};

struct RecordedNameTrace {
    vec3_t start;
    vec3_t end;
    int passEntityNum;
    int secondSkip;
    int contentMask;
};

class ScriptedNameWorld {
public:
    ScriptedNameWorld();
    ~ScriptedNameWorld();
    ScriptedNameWorld(const ScriptedNameWorld &) = delete;
    ScriptedNameWorld &operator=(const ScriptedNameWorld &) = delete;

    // A trace ending within radius of point hits entityNum at that fraction (not the trace's second
    // skipped entity, which it passes through).
    void Hit(const vec3_t point, float radius, int entityNum, float fraction);
    // Every trace hits entityNum at that fraction.
    void HitAlways(int entityNum, float fraction);
    void Clear() { m_rules.clear(); }
    void SetVisibility(float visibility) { m_visibility = visibility; }

    std::vector<RecordedNameTrace> traces;
    int visibilityQueries = 0;

private:
    static void Trace(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                      int secondSkip, int contentMask);
    static float Visibility(int localClientNum, const float *start, const float *end);
    std::vector<NameTraceRule> m_rules;
    float m_visibility = 1.0f;
};
