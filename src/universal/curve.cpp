/*
 * Builds a path from nodes added one at a time and evaluates it at a fraction of its total length.
 * The calls go in order: reset or initialise, add the nodes, finalize once, then evaluate or
 * measure. Adding a node accumulates segment lengths and distances; finalizing fills in the
 * tangents of the Hermite types or pads the nodes of a Bezier. Evaluation turns t into a distance,
 * finds the segment that covers it and blends that segment's nodes, without changing the curve.
 */
#include "universal/curve.h"

#include <cmath>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    CURVE_TANGENT_SMOOTHING_PASSES = 3,
    CURVE_LENGTH_STEPS = 32,
};

// Leaves mNodes, mActive and mParam to the callers. Old values in mParam don't count, since
// mHasParam is cleared.
static void Curve_ResetHeader(Curve *curve)
{
    curve->mEntNum[0] = ENTITYNUM_NONE;
    curve->mEntNum[1] = ENTITYNUM_NONE;
    curve->mFlag = 0;
    curve->mValue = 12.0f;
    curve->mNumNodes = 0;
    curve->mType = CURVE_TYPE_HERMITE;
    curve->mLength = 0.0f;
    curve->mParamSet = 0;
    curve->mHasParam = 0;
    curve->mEnabled = 1;
    curve->mWords[0] = 0;
    curve->mWords[1] = 0;
    curve->mLastWord = -1;
}

// The curve ends up inactive, so Curve_Init must follow before the first node is added:
// Curve_AppendNode asserts mActive.
void Curve_Reset(Curve *curve)
{
    memset(curve->mNodes, 0, sizeof(curve->mNodes));
    Curve_ResetHeader(curve);
    curve->mActive = 0;
}

void Curve_Init(Curve *curve)
{
    Curve_ResetHeader(curve);
    curve->mActive = 1;
}

// A segment's length is stored in the node that starts it, so adding a node completes the previous
// one. Nodes at x = 0, 3 and 7 get lengths 3, 4 and 0, distances 0, 3 and 7, and mLength becomes
// 7.
static void Curve_AppendNode(Curve *curve, const vec3_t point, const float *givenLength)
{
    ASSERT((curve->mActive == 1));
    ASSERT((curve->mNumNodes < CURVE_MAX_NODES));
    // A full array leaves the curve as it was, without the new point.
    if (curve->mNumNodes >= CURVE_MAX_NODES)
        return;
    CurveNode *node = &curve->mNodes[curve->mNumNodes];
    Vec3Copy(point, node->pos);
    node->length = 0.0f;
    // The first node has no segment before it, so a given length is ignored here.
    if (curve->mNumNodes == 0) {
        curve->mLength = 0.0f;
        node->distance = 0.0f;
    } else {
        CurveNode *prev = node - 1;
        prev->length = givenLength ? *givenLength : Vec3Distance(prev->pos, point);
        curve->mLength += prev->length;
        node->distance = curve->mLength;
    }
    ++curve->mNumNodes;
}

void Curve_AddNode(Curve *curve, const vec3_t point)
{
    Curve_AppendNode(curve, point, nullptr);
}

// Changes the type of the whole curve, not just of this segment. Nodes added by Curve_AddNode can
// be mixed in and keep their measured lengths.
void Curve_AddNodeWithLength(Curve *curve, const vec3_t point, float length)
{
    Curve_AppendNode(curve, point, &length);
    curve->mType = CURVE_TYPE_HERMITE_GIVEN_LENGTHS;
}

// ---- tangents ---------------------------------------------------------------------------------

// Scales by the reciprocal square root of the squared length, and only when no component is 0.
static void Curve_NormalizeDirection(vec3_t v)
{
    if (v[0] == 0.0f || v[1] == 0.0f || v[2] == 0.0f)
        return;
    Vec3Scale(v, 1.0f / std::sqrt(Vec3LengthSq(v)), v);
}

// ((to - from) / length * 3 - neighbour) * 0.5: the tangent an end or a side of a node asks for.
static void Curve_EndTangent(const vec3_t from, const vec3_t to, float length, const vec3_t neighbour, vec3_t out)
{
    // This is the tangent that makes the segment's second derivative zero at that end. A run from
    // 0 to 6 over length 2 with a neighbour tangent of 3 gives (9 - 3) * 0.5 = 3, so a straight
    // line stays straight.
    for (int k = 0; k < 3; ++k)
        out[k] = ((to[k] - from[k]) / length * 3.0f - neighbour[k]) * 0.5f;
}

static void Curve_StartTangent(Curve *curve)
{
    CurveNode *n = curve->mNodes;
    Curve_EndTangent(n[0].pos, n[1].pos, n[0].length, n[1].tangent, n[0].tangent);
}

// The end formula is symmetric, so the same helper serves with the neighbour before the last node.
// With two nodes that neighbour is the first one, so Curve_StartTangent has to run earlier.
static void Curve_FinishTangent(Curve *curve)
{
    CurveNode *n = curve->mNodes;
    const int last = curve->mNumNodes - 1;
    Curve_EndTangent(n[last - 1].pos, n[last].pos, n[last - 1].length, n[last - 1].tangent, n[last].tangent);
}

static void Curve_InnerTangents(Curve *curve)
{
    CurveNode *n = curve->mNodes;
    for (int i = 1; i < curve->mNumNodes - 1; ++i) {
        vec3_t ahead;
        vec3_t behind;
        Vec3Sub(n[i + 1].pos, n[i].pos, ahead);
        Vec3Sub(n[i - 1].pos, n[i].pos, behind);
        Curve_NormalizeDirection(ahead);
        Curve_NormalizeDirection(behind);
        // behind points backwards, so subtracting it adds the direction of arrival to the
        // direction of departure.
        Vec3Sub(ahead, behind, n[i].tangent);
        Curve_NormalizeDirection(n[i].tangent);
    }
}

// One smoothing pass: each inner tangent becomes the length-weighted mean of what its two
// segments ask for, from its neighbours' tangents before the pass.
static void Curve_SmoothTangents(Curve *curve)
{
    CurveNode *n = curve->mNodes;
    Curve_StartTangent(curve);
    // Holds the new tangent of node i - 1 until node i has read the old one. Storing it at once
    // would mix values from before and after the pass.
    vec3_t pending;
    for (int i = 1; i < curve->mNumNodes - 1; ++i) {
        vec3_t ahead;
        vec3_t behind;
        Curve_EndTangent(n[i].pos, n[i + 1].pos, n[i].length, n[i + 1].tangent, ahead);
        Curve_EndTangent(n[i - 1].pos, n[i].pos, n[i - 1].length, n[i - 1].tangent, behind);
        if (i > 1)
            Vec3Copy(pending, n[i - 1].tangent);
        // Each side is weighted by the other side's length, so the shorter segment counts more:
        // lengths 1 behind and 3 ahead give (ahead * 1 + behind * 3) / 4.
        const float total = n[i - 1].length + n[i].length;
        for (int k = 0; k < 3; ++k)
            pending[k] = (ahead[k] * n[i - 1].length + behind[k] * n[i].length) / total;
    }
    // The last inner node has no later iteration to store its tangent. With two nodes the loop
    // never ran and pending holds nothing.
    if (curve->mNumNodes > 2)
        Vec3Copy(pending, n[curve->mNumNodes - 2].tangent);
    Curve_FinishTangent(curve);
}

// Given lengths longer than the straight segments would make the curve bulge; the inner
// tangents shrink by 4uv / (u + v)^2 of the two ratios.
static void Curve_ScaleTangentsToGivenLengths(Curve *curve)
{
    CurveNode *n = curve->mNodes;
    // Equal ratios give a factor of 1 and change nothing. With u = 1 and v = 0.5 the factor is 2 /
    // 2.25, about 0.89. The two end tangents are not scaled.
    for (int i = 1; i < curve->mNumNodes - 1; ++i) {
        const float u = Vec3Distance(n[i - 1].pos, n[i].pos) / n[i - 1].length;
        const float v = Vec3Distance(n[i].pos, n[i + 1].pos) / n[i].length;
        Vec3Scale(n[i].tangent, 4.0f * u * v / ((u + v) * (u + v)), n[i].tangent);
    }
}

static void Curve_ComputeTangents(Curve *curve)
{
    if (curve->mNumNodes < 2)
        return;
    // Inner tangents come first because both end tangents are derived from their neighbours.
    Curve_InnerTangents(curve);
    Curve_StartTangent(curve);
    Curve_FinishTangent(curve);
    if (curve->mType != CURVE_TYPE_HERMITE_SMOOTHED && curve->mType != CURVE_TYPE_HERMITE_GIVEN_LENGTHS)
        return;
    for (int pass = 0; pass < CURVE_TANGENT_SMOOTHING_PASSES; ++pass)
        Curve_SmoothTangents(curve);
    if (curve->mType == CURVE_TYPE_HERMITE_GIVEN_LENGTHS)
        Curve_ScaleTangentsToGivenLengths(curve);
}

// Copies of the last node until the count is 3k + 1 (at least 4), never past the array.
static void Curve_PadBezierNodes(Curve *curve)
{
    if (curve->mNumNodes == 0)
        return;
    // Two nodes become 4 and five become 7, so that each cubic has four nodes and shares its ends
    // with the next. The copies have no length and the same distance, so mLength stays valid.
    while (curve->mNumNodes < CURVE_MAX_NODES && (curve->mNumNodes < 4 || curve->mNumNodes % 3 != 1)) {
        CurveNode *last = &curve->mNodes[curve->mNumNodes - 1];
        last->length = 0.0f;
        last[1] = *last;
        ++curve->mNumNodes;
    }
}

// Call it after the last node is added and with mType settled, since the type picks the work done
// here. Nodes added to a padded Bezier would land after the copies.
void Curve_Finalize(Curve *curve)
{
    if (curve->mType == CURVE_TYPE_BEZIER)
        Curve_PadBezierNodes(curve);
    else
        Curve_ComputeTangents(curve);
}

// ---- evaluation -------------------------------------------------------------------------------

static void Curve_EvaluateHermite(const Curve *curve, float t, vec3_t out)
{
    const CurveNode *n = curve->mNodes;
    const float d = I_fclamp(t, 0.0f, 1.0f) * curve->mLength;
    int i = 0;
    float sum = 0.0f;
    // Stops at the last segment so that node i + 1 exists. With lengths 3 and 4 and t = 0.5, d is
    // 3.5, which selects segment 1 with s = 0.5 / 4 = 0.125.
    while (i < curve->mNumNodes - 2 && d > sum + n[i].length) {
        sum += n[i].length;
        ++i;
    }
    const float length = n[i].length;
    // Avoids a division by zero on a segment without length.
    const float s = length != 0.0f ? (d - sum) / length : d - sum;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h0 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h1 = -2.0f * s3 + 3.0f * s2;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = s3 - s2;
    for (int k = 0; k < 3; ++k) {
        // Tangents are per unit of distance while s runs from 0 to 1 over the segment, hence the
        // factor length.
        out[k] = h0 * n[i].pos[k] + h1 * n[i + 1].pos[k] + h2 * (n[i].tangent[k] * length) +
                 h3 * (n[i + 1].tangent[k] * length);
    }
}

static void Curve_EvaluateBezier(const Curve *curve, float t, vec3_t out)
{
    const CurveNode *n = curve->mNodes;
    const int count = curve->mNumNodes;
    const float d = t * curve->mLength;
    int i = 0;
    if (d != 0.0f) {
        while (i < count && n[i].distance < d)
            ++i;
    }
    // Maps the first node at or beyond d to the start of its cubic: i up to 3 gives 0, 4 to 6 give
    // 3, 7 to 9 give 6.
    int b = i > 3 ? 3 * ((i - 4) / 3) + 3 : 0;
    if (b > CURVE_MAX_NODES - 4)
        b = CURVE_MAX_NODES - 4;
    // Rounding can put d beyond the last distance, leaving i equal to count. With 7 nodes that
    // gives b = 6, which is pulled back to 3 so that b + 3 stays inside.
    if (b > count - 4)
        b = count - 4;
    const float segment = n[b + 3].distance - n[b].distance;
    // A cubic made of coincident nodes, such as padding, has no length to divide by.
    if (segment <= 1e-6f) {
        Vec3Copy(n[b].pos, out);
        return;
    }
    const float s = b == 0 ? d / n[3].distance : (d - n[b].distance) / segment;
    const float r = 1.0f - s;
    for (int k = 0; k < 3; ++k) {
        out[k] = r * r * r * n[b].pos[k] + 3.0f * s * r * r * n[b + 1].pos[k] + 3.0f * s * s * r * n[b + 2].pos[k] +
                 s * s * s * n[b + 3].pos[k];
    }
}

static void Curve_EvaluateAt(const Curve *curve, float t, vec3_t out)
{
    // Too few nodes for one segment yield the first node, or the origin for an empty curve.
    const int needed = curve->mType == CURVE_TYPE_BEZIER ? 4 : 2;
    if (curve->mNumNodes < needed) {
        if (curve->mNumNodes > 0)
            Vec3Copy(curve->mNodes[0].pos, out);
        else
            Vec3Clear(out);
        return;
    }
    if (curve->mType == CURVE_TYPE_BEZIER)
        Curve_EvaluateBezier(curve, t, out);
    else
        Curve_EvaluateHermite(curve, t, out);
}

// The range is asserted here and not in Curve_EvaluateAt, which Curve_IntegrateLength calls
// directly with quotients that may round slightly above 1.
void Curve_Evaluate(const Curve *curve, float t, vec3_t out)
{
    ASSERT(((t >= 0.0f) && (t <= 1.0f)));
    Curve_EvaluateAt(curve, t, out);
}

// The length along the evaluated curve, 32 straight steps per segment.
static float Curve_IntegrateLength(const Curve *curve)
{
    // Both calls below divide by mLength.
    if (curve->mLength == 0.0f)
        return 0.0f;
    float length = 0.0f;
    for (int i = 0; i < curve->mNumNodes - 1; ++i) {
        const CurveNode *node = &curve->mNodes[i];
        vec3_t prev;
        Curve_EvaluateAt(curve, node->distance / curve->mLength, prev);
        for (int step = 1; step <= CURVE_LENGTH_STEPS; ++step) {
            const float distance = node->distance + node->length * static_cast<float>(step) / static_cast<float>(CURVE_LENGTH_STEPS);
            vec3_t point;
            Curve_EvaluateAt(curve, distance / curve->mLength, point);
            length += Vec3Distance(prev, point);
            Vec3Copy(point, prev);
        }
    }
    return length;
}

// With given lengths, mLength is their sum and need not match the path drawn, so the path is
// measured, which needs finalized tangents. Other types return the sum of straight distances
// between nodes.
float Curve_GetLength(const Curve *curve)
{
    if (curve->mType == CURVE_TYPE_HERMITE_GIVEN_LENGTHS)
        return Curve_IntegrateLength(curve);
    return curve->mLength;
}

void Curve_SetParam(Curve *curve, const float *param)
{
    curve->mParamSet = 1;
    if (param) {
        memcpy(curve->mParam, param, sizeof(curve->mParam));
        curve->mHasParam = 1;
    } else {
        curve->mHasParam = 0;
    }
}
