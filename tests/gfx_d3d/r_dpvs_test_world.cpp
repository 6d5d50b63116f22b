/*
 * Builds camera view parameters for the visibility tests from an eye, a forward axis, two
 * half-angle tangents and a near distance. It completes the axes, writes the matrices for row
 * vectors, with the translation in row 3, and inverts the combined matrix by elimination. The
 * tangents and the near distance must not be 0, or the matrix cannot be built or inverted.
 */
#include "gfx_d3d/r_dpvs_test_world.h"

#include <cmath>
#include <utility>

namespace {

// Gauss-Jordan with partial pivoting; the matrices here are well conditioned.
void Invert44(const float in[4][4], float out[4][4])
{
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        }
        // In the combined matrix only row 3 has a value in column 2, so without the swap the
        // division below could be by 0.
        for (int c = 0; c < 8; ++c)
            std::swap(a[col][c], a[pivot][c]);
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            // Saved first, because the loop overwrites this element with 0 on its way.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[r][c] = static_cast<float>(a[r][c + 4]);
    }
}

} // namespace

void DpvsTest_MakeViewParms(GfxViewParms *vp, const float eye[3], const float forward[3], float tanX, float tanY,
                            float nearDist)
{
    *vp = GfxViewParms{};
    Vec3Copy(eye, vp->origin);
    Vec3Copy(forward, vp->axis[0]);
    // Left and up from the forward axis: up is +z unless forward is vertical.
    float up[3] = {0.0f, 0.0f, 1.0f};
    // The cross product of +z with a vertical forward would be zero and give no left axis.
    if (std::fabs(forward[2]) > 0.9f)
        Vec3Set(up, 1.0f, 0.0f, 0.0f);
    float left[3];
    Vec3Cross(up, forward, left);
    Vec3Normalize(left);
    Vec3Cross(forward, left, up);
    Vec3Copy(left, vp->axis[1]);
    Vec3Copy(up, vp->axis[2]);
    float right[3];
    Vec3Scale(left, -1.0f, right);
    // View x right, y up, depth along forward; clip z is the near distance, w the depth.
    for (int k = 0; k < 3; ++k) {
        // A point at the edge of the view gets clip x equal to w: with tanX 1, 10 to the right at
        // depth 10 gives 10 / 10.
        vp->viewProjectionMatrix[k][0] = right[k] / tanX;
        vp->viewProjectionMatrix[k][1] = up[k] / tanY;
        vp->viewProjectionMatrix[k][2] = 0.0f;
        vp->viewProjectionMatrix[k][3] = forward[k];
    }
    vp->viewProjectionMatrix[3][0] = -Vec3Dot(right, eye) / tanX;
    vp->viewProjectionMatrix[3][1] = -Vec3Dot(up, eye) / tanY;
    vp->viewProjectionMatrix[3][2] = nearDist;
    vp->viewProjectionMatrix[3][3] = -Vec3Dot(forward, eye);
    vp->projectionMatrix[0][0] = 1.0f / tanX;
    vp->projectionMatrix[1][1] = 1.0f / tanY;
    vp->projectionMatrix[2][3] = 1.0f;
    vp->projectionMatrix[3][2] = nearDist;
    Invert44(vp->viewProjectionMatrix, vp->inverseViewProjectionMatrix);
}
