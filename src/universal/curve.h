#pragma once
// A 3-D path through up to 300 nodes, evaluated at a parameter t in [0, 1] by arc length: cubic
// Hermite segments with tangents derived from the nodes (types 0, 1 and 2) or a piecewise cubic
// Bezier (type 3).
#include <cstdint>

#include "universal/q_shared.h"

enum : int32_t {
    CURVE_MAX_NODES = 300,
};

enum : int32_t {
    CURVE_TYPE_HERMITE = 0,
    CURVE_TYPE_HERMITE_SMOOTHED = 1,
    CURVE_TYPE_HERMITE_GIVEN_LENGTHS = 2,
    CURVE_TYPE_BEZIER = 3,
};

struct CurveNode {
    vec3_t pos;
    vec3_t tangent;
    float length;   // to the next node
    float distance; // along the curve at this node
    float spare;
};

// The entity numbers, flags and words after the nodes and between the parameter fields belong
// to the vehicle and physics code; this module only resets them.
struct Curve {
    CurveNode mNodes[CURVE_MAX_NODES];
    int32_t mEntNum[2];
    uint8_t mFlag;
    float mValue;
    int32_t mNumNodes;
    uint8_t mActive;
    int32_t mType;
    float mLength;
    uint8_t mParamSet;
    float mParam[4];
    uint8_t mHasParam;
    uint8_t mEnabled;
    int32_t mWords[2];
    int32_t mLastWord;

    bool IsActive() const { return mActive == 1; }
};

void Curve_Reset(Curve *curve);
// The reset header values with the curve active; the nodes are kept.
void Curve_Init(Curve *curve);
void Curve_AddNode(Curve *curve, const vec3_t point);
// The given length replaces the distance to the previous node; the curve becomes type 2.
void Curve_AddNodeWithLength(Curve *curve, const vec3_t point, float length);
void Curve_Finalize(Curve *curve);
void Curve_Evaluate(const Curve *curve, float t, vec3_t out);
float Curve_GetLength(const Curve *curve);
// Null clears the parameter; either way the parameter counts as set.
void Curve_SetParam(Curve *curve, const float *param);
