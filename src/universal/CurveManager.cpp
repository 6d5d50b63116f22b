/*
 * Hands out the slots of one shared curve array by index and forwards work on them to the Curve_
 * functions. An index must be allocated before use, and freeing it resets the slot. Each operation
 * by index first looks the slot up, and does nothing or yields zero when that fails.
 */
#include "universal/CurveManager.h"

#include <cmath>

#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

CurveManager g_curveManager;

CurveManager::CurveManager()
{
    for (Curve &curve : mCurves)
        Curve_Reset(&curve);
}

int CurveManager::AllocateCurve()
{
    // Held across both the test and the claim, so two threads allocating at once cannot take the
    // same slot.
    CriticalSectionScope lock(CRITSECT_CURVES);
    for (int curve = 0; curve < CURVE_MANAGER_CURVE_COUNT; ++curve) {
        if (mCurves[curve].mActive == 0) {
            mCurves[curve].mActive = 1;
            return curve;
        }
    }
    ASSERT_MSG(false, "CurveManager - No unused curves available.");
    return -1;
}

// The taken curve at the index, null (after the assertion) for any other index.
static Curve *CurveManager_Get(int curve)
{
    ASSERT((curve >= 0 && curve < CURVE_MANAGER_CURVE_COUNT));
    // Repeats the asserted condition because an installed assert handler can return true and let
    // execution continue; index 4 would then read past the array.
    if (curve < 0 || curve >= CURVE_MANAGER_CURVE_COUNT)
        return nullptr;
    ASSERT((g_curveManager.mCurves[curve].IsActive()));
    if (!g_curveManager.mCurves[curve].IsActive())
        return nullptr;
    return &g_curveManager.mCurves[curve];
}

void CurveManager_AddNodeWithLength(int curve, const vec3_t point, float length)
{
    if (Curve *c = CurveManager_Get(curve))
        Curve_AddNodeWithLength(c, point, length);
}

void CurveManager_Finalize(int curve)
{
    if (Curve *c = CurveManager_Get(curve))
        Curve_Finalize(c);
}

void CurveManager_FreeCurve(int curve)
{
    if (Curve *c = CurveManager_Get(curve))
        Curve_Reset(c);
}

void CurveManager_SetParam(int curve, const float *param)
{
    if (Curve *c = CurveManager_Get(curve))
        Curve_SetParam(c, param);
}

void CurveManager_GetPoint(int curve, float t, vec3_t out)
{
    const Curve *c = CurveManager_Get(curve);
    if (!c) {
        // Leaves the caller a defined zero vector rather than an unwritten one.
        Vec3Clear(out);
        return;
    }
    Curve_Evaluate(c, t, out);
    ASSERT((!std::isnan((out)[0]) && !std::isnan((out)[1]) && !std::isnan((out)[2])));
}

float CurveManager_GetLength(int curve)
{
    const Curve *c = CurveManager_Get(curve);
    return c ? Curve_GetLength(c) : 0.0f;
}
