#pragma once
// The four curves that the vehicle and physics code take by index.
#include "universal/curve.h"

enum : int {
    CURVE_MANAGER_CURVE_COUNT = 4,
};

class CurveManager {
public:
    CurveManager();
    // The first free curve becomes active; -1 when all four are taken.
    int AllocateCurve();

    Curve mCurves[CURVE_MANAGER_CURVE_COUNT];
};

extern CurveManager g_curveManager;

// Operations on a taken curve by index.
void CurveManager_AddNodeWithLength(int curve, const vec3_t point, float length);
void CurveManager_Finalize(int curve);
// Resets the curve, which frees it.
void CurveManager_FreeCurve(int curve);
void CurveManager_SetParam(int curve, const float *param);
void CurveManager_GetPoint(int curve, float t, vec3_t out);
float CurveManager_GetLength(int curve);
