#pragma once
// A small render world for visibility tests, built in memory: cells in a row along +x (each 100
// units long, y and z within +-50), joined by square portals at x = 100, 200, ... in both
// directions, a cell tree that finds them (above z = 50 is solid), occluders on request, and
// camera view parameters looking along an axis.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "universal/com_vector.h"

struct DpvsTestWorld {
    GfxWorld world{};
    std::vector<GfxCell> cells;
    std::vector<GfxPortal> portals;
    std::vector<std::vector<float>> vertices; // per portal, 3 floats a point
    std::vector<CollisionPlane> planes;
    std::vector<uint16_t> nodes;
    std::vector<uint8_t> occluders;

    // portalHalfSize: half the side of every portal; extraPoints: corners of the first portal
    // (0 keeps its four; more gives a regular polygon of that many points).
    void Build(int cellCount, float portalHalfSize = 20.0f, int firstPortalPoints = 4)
    {
        cells.assign(cellCount, GfxCell{});
        const int portalCount = 2 * (cellCount - 1);
        portals.assign(portalCount, GfxPortal{});
        vertices.assign(portalCount, {});
        for (int c = 0; c < cellCount; ++c) {
            cells[c].mins[0] = 100.0f * c;
            cells[c].maxs[0] = 100.0f * (c + 1);
            cells[c].mins[1] = cells[c].mins[2] = -50.0f;
            cells[c].maxs[1] = cells[c].maxs[2] = 50.0f;
        }
        // Portal 2k leads from cell k to k + 1, portal 2k + 1 back.
        for (int k = 0; k + 1 < cellCount; ++k) {
            const int points = k == 0 ? firstPortalPoints : 4;
            MakePortal(2 * k, 100.0f * (k + 1), 1.0f, &cells[k + 1], portalHalfSize, points);
            MakePortal(2 * k + 1, 100.0f * (k + 1), -1.0f, &cells[k], portalHalfSize, points);
        }
        for (int c = 0; c < cellCount; ++c) {
            cells[c].portalCount = (c + 1 < cellCount ? 1 : 0) + (c > 0 ? 1 : 0);
        }
        LayOutCellPortals(cellCount);
        BuildTree(cellCount);
        world.name = "dpvs_test";
        world.dpvsPlanes.cellCount = cellCount;
        world.dpvsPlanes.planes = planes.data();
        world.dpvsPlanes.nodes = nodes.data();
        world.cells = cells.data();
        world.planeCount = static_cast<int>(planes.size());
        rgp.world = &world;
    }

    // A square occluder of that half size in the plane x = at, centred on the axis at (y, z).
    void AddOccluder(const char *name, float at, float y, float z, float half, bool enabled)
    {
        uint8_t record[68] = {};
        const uint32_t flags = enabled ? 1u : 0u;
        std::memcpy(record, &flags, 4);
        std::strncpy(reinterpret_cast<char *>(record + 4), name, 15);
        const float points[4][3] = {{at, y - half, z - half}, {at, y + half, z - half}, {at, y + half, z + half},
                                    {at, y - half, z + half}};
        std::memcpy(record + 20, points, sizeof(points));
        occluders.insert(occluders.end(), record, record + 68);
        world.occluderCount = static_cast<uint32_t>(occluders.size() / 68);
        world.occluders = occluders.data();
    }

    uint32_t OccluderFlags(int index) const
    {
        uint32_t flags;
        std::memcpy(&flags, occluders.data() + 68 * index, 4);
        return flags;
    }

    // Cell 0 looks into cell 1 through two windows of that half size centred at y = +-offset
    // instead of one portal; the way back stays one portal.
    void SplitFirstPortal(float offset, float half)
    {
        m_split.assign(2, GfxPortal{});
        m_splitVertices.assign(2, {});
        MakePortalAt(m_split[0], m_splitVertices[0], 100.0f, 1.0f, &cells[1], half, 4, -offset);
        MakePortalAt(m_split[1], m_splitVertices[1], 100.0f, 1.0f, &cells[1], half, 4, offset);
        cells[0].portals = m_split.data();
        cells[0].portalCount = 2;
    }

    ~DpvsTestWorld()
    {
        if (rgp.world == &world)
            rgp.world = nullptr;
    }

private:
    std::vector<GfxPortal> m_laidOut;
    std::vector<GfxPortal> m_split;
    std::vector<std::vector<float>> m_splitVertices;

    void MakePortal(int index, float x, float sign, GfxCell *to, float half, int points)
    {
        MakePortalAt(portals[index], vertices[index], x, sign, to, half, points, 0.0f);
    }

    static void MakePortalAt(GfxPortal &p, std::vector<float> &v, float x, float sign, GfxCell *to, float half,
                             int points, float centreY)
    {
        p = GfxPortal{};
        p.plane.coeffs[0] = sign;
        p.plane.coeffs[3] = -sign * x;
        p.plane.side[0] = sign > 0.0f ? 12 : 0;
        p.plane.side[1] = 4;
        p.plane.side[2] = 8;
        p.cell = to;
        v.clear();
        for (int i = 0; i < points; ++i) {
            // Clockwise in (y, z) for the forward portal, counter-clockwise for the back one: the
            // order in which the eye-in-portal test reads the two axes left by the normal.
            const float a = (sign > 0.0f ? -1.0f : 1.0f) * (6.2831853f * i / points + 0.7853982f);
            const float r = points == 4 ? half * 1.4142135f : half;
            v.push_back(x);
            v.push_back(centreY + r * std::cos(a));
            v.push_back(r * std::sin(a));
        }
        p.vertices = reinterpret_cast<float(*)[3]>(v.data());
        p.vertexCount = static_cast<uint8_t>(points);
        float n[3] = {sign, 0.0f, 0.0f};
        Vec3Perpendicular(n, p.hullAxis[0]);
        Vec3Cross(n, p.hullAxis[0], p.hullAxis[1]);
        Vec3Set(p.mins, x, 1e9f, 1e9f);
        Vec3Set(p.maxs, x, -1e9f, -1e9f);
        for (int i = 0; i < points; ++i) {
            for (int k = 1; k < 3; ++k) {
                p.mins[k] = std::min(p.mins[k], v[3 * i + k]);
                p.maxs[k] = std::max(p.maxs[k], v[3 * i + k]);
            }
        }
    }

    // Each cell's portals consecutive: the forward one, then the back one.
    void LayOutCellPortals(int cellCount)
    {
        m_laidOut.clear();
        std::vector<int> firstOf(cellCount);
        for (int c = 0; c < cellCount; ++c) {
            firstOf[c] = static_cast<int>(m_laidOut.size());
            if (c + 1 < cellCount)
                m_laidOut.push_back(portals[2 * c]);
            if (c > 0)
                m_laidOut.push_back(portals[2 * (c - 1) + 1]);
        }
        portals = m_laidOut;
        for (int c = 0; c < cellCount; ++c)
            cells[c].portals = cells[c].portalCount ? &portals[firstOf[c]] : nullptr;
    }

    // Above z = 50 is solid; below it the cell is the one of x, split at 100, 200, ...
    void BuildTree(int cellCount)
    {
        planes.clear();
        nodes.clear();
        CollisionPlane top{};
        top.normal[2] = 1.0f;
        top.dist = 50.0f;
        planes.push_back(top);
        for (int k = 1; k < cellCount; ++k) {
            CollisionPlane split{};
            split.normal[0] = 1.0f;
            split.dist = 100.0f * k;
            planes.push_back(split);
        }
        const uint16_t firstSplit = static_cast<uint16_t>(cellCount + 1);
        nodes = {firstSplit, 3, 0};
        // Splits in a chain: x <= split jumps to the leaf of the cell below it.
        for (int k = 1; k < cellCount; ++k) {
            nodes.push_back(static_cast<uint16_t>(firstSplit + k));
            nodes.push_back(0);
        }
        nodes.push_back(static_cast<uint16_t>(cellCount)); // the last cell, past every split
        for (int k = cellCount - 1; k >= 1; --k) {
            const size_t node = 3 + 2 * (k - 1);
            nodes[node + 1] = static_cast<uint16_t>(nodes.size() - node);
            nodes.push_back(static_cast<uint16_t>(k)); // cell k - 1
        }
    }
};

// Camera view parameters at the eye looking along forward (a unit axis), with the given
// half-angle tangents and near distance; planes and matrices as the view set-up makes them.
void DpvsTest_MakeViewParms(GfxViewParms *vp, const float eye[3], const float forward[3], float tanX = 1.0f,
                            float tanY = 1.0f, float nearDist = 4.0f);
