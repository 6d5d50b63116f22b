#pragma once
// Model records built in memory, without any file: bones with names, base poses, local poses,
// hit boxes and part classes, LODs and hit-trace surfaces. Free of GoogleTest, so the
// benchmarks use it too.
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "support/xmodel_writer.h"
#include "xanim/xmodel.h"

// A model record built in memory: bones with base poses, LODs and hit-trace surfaces. Bones named
// with NameBones hold interned names, released with the model.
class InMemoryModel {
public:
    explicit InMemoryModel(int numBones = 2, const char *name = "memory")
    {
        memset(&m_model, 0, sizeof(m_model));
        m_model.name = name;
        m_model.numBones = static_cast<uint8_t>(numBones);
        m_model.numRootBones = 1;
        m_names.resize(numBones);
        m_parents.resize(numBones, 1);
        m_pose.resize(numBones);
        m_bounds.resize(numBones);
        m_localQuats.resize(numBones, {0, 0, 0, 32767});
        m_localTrans.resize(numBones, {0.0f, 0.0f, 0.0f, 0.0f});
        m_partClass.resize(numBones, 0);
        for (DObjAnimMat &mat : m_pose) {
            memset(&mat, 0, sizeof(mat));
            mat.quat[3] = 1.0f;
            mat.transWeight = 2.0f;
        }
        m_model.boneNames = m_names.data();
        m_model.parentList = m_parents.data();
        m_model.basePose = m_pose.data();
        m_model.boneBounds = m_bounds.data();
        m_model.localQuats = reinterpret_cast<int16_t(*)[4]>(m_localQuats.data());
        m_model.localTrans = reinterpret_cast<float(*)[4]>(m_localTrans.data());
        m_model.partClass = m_partClass.data();
        m_model.numLods = 1;
    }
    ~InMemoryModel() { ReleaseNames(); }
    // Drops the bone names' references (a fixture's model, before the fixture counts them).
    void ReleaseNames()
    {
        for (uint16_t name : m_interned)
            SL_RemoveRefToString(name);
        m_interned.clear();
    }
    InMemoryModel(const InMemoryModel &) = delete;
    InMemoryModel &operator=(const InMemoryModel &) = delete;

    // One name per bone; parents[i] is the parent of non-root bone numRootBones + i (before it),
    // the previous bone when not given.
    void NameBones(const std::vector<std::string> &names, int numRootBones = 1, const std::vector<int> &parents = {})
    {
        for (size_t i = 0; i < names.size() && i < m_names.size(); ++i) {
            m_names[i] = static_cast<uint16_t>(SL_GetString(names[i].c_str(), 0));
            m_interned.push_back(m_names[i]);
        }
        m_model.numRootBones = static_cast<uint8_t>(numRootBones);
        for (size_t i = 0; i < parents.size(); ++i)
            m_parents[i] = static_cast<uint8_t>(numRootBones + static_cast<int>(i) - parents[i]);
    }
    // Bones named prefix0, prefix1, ... in a chain.
    void NameBonesInChain(const std::string &prefix)
    {
        std::vector<std::string> names;
        for (int i = 0; i < m_model.numBones; ++i)
            names.push_back(prefix + std::to_string(i));
        NameBones(names);
    }
    void Lods(std::initializer_list<float> dists)
    {
        m_model.numLods = static_cast<int16_t>(dists.size());
        int i = 0;
        for (float dist : dists)
            m_model.lodInfo[i++].dist = dist;
    }
    // A surface made of the given triangles; its box grown as the loader does.
    void Surface(const XModelSurfaceDesc &desc, int contents = 1, int surfFlags = 0)
    {
        m_triangles.emplace_back();
        std::vector<XCollTriangle> &tris = m_triangles.back();
        for (const XModelTriangleDesc &tri : desc.triangles) {
            XCollTriangle out;
            memcpy(out.plane, tri.plane, sizeof(out.plane));
            memcpy(out.sAxis, tri.sAxis, sizeof(out.sAxis));
            memcpy(out.tAxis, tri.tAxis, sizeof(out.tAxis));
            tris.push_back(out);
        }
        XCollSurface surf = {};
        surf.numCollTris = static_cast<int>(tris.size());
        const float mins[3] = {desc.mins.x, desc.mins.y, desc.mins.z};
        const float maxs[3] = {desc.maxs.x, desc.maxs.y, desc.maxs.z};
        for (int axis = 0; axis < 3; ++axis) {
            surf.mins[axis] = mins[axis] - 0.001f;
            surf.maxs[axis] = maxs[axis] + 0.001f;
        }
        surf.boneIdx = desc.bone;
        surf.contents = contents;
        surf.surfFlags = surfFlags;
        m_surfaces.push_back(surf);
        for (size_t i = 0; i < m_surfaces.size(); ++i)
            m_surfaces[i].collTris = m_triangles[i].data();
        m_model.collSurfs = m_surfaces.data();
        m_model.collSurfCount = static_cast<int>(m_surfaces.size());
        m_model.contents |= contents;
    }
    // The local rotation (x, y, z, w in units of 32767) and translation of a non-root bone.
    void Local(int bone, const std::array<int16_t, 4> &quat, const XModelVec3 &trans)
    {
        const int k = bone - m_model.numRootBones;
        m_localQuats[k] = quat;
        m_localTrans[k] = {trans.x, trans.y, trans.z, 0.0f};
    }
    // The bone's hit box, its centre and radius as the loader derives them.
    void Box(int bone, const XModelVec3 &mins, const XModelVec3 &maxs, uint8_t partClass = 0)
    {
        XBoneBounds *b = &m_bounds[bone];
        const float lo[3] = {mins.x, mins.y, mins.z};
        const float hi[3] = {maxs.x, maxs.y, maxs.z};
        float radiusSquared = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            b->bounds[0][axis] = lo[axis];
            b->bounds[1][axis] = hi[axis];
            b->offset[axis] = (lo[axis] + hi[axis]) * 0.5f;
            const float half = hi[axis] - b->offset[axis];
            radiusSquared += half * half;
        }
        b->radiusSquared = radiusSquared;
        m_partClass[bone] = partClass;
    }
    XBoneBounds *Bounds(int bone) { return &m_bounds[bone]; }
    XModel *Get() { return &m_model; }
    DObjAnimMat *Pose() { return m_pose.data(); }
    uint16_t *Names() { return m_names.data(); }

private:
    XModel m_model;
    std::vector<uint16_t> m_names;
    std::vector<uint16_t> m_interned;
    std::vector<uint8_t> m_parents;
    std::vector<DObjAnimMat> m_pose;
    std::vector<XBoneBounds> m_bounds;
    std::vector<std::array<int16_t, 4>> m_localQuats;
    std::vector<std::array<float, 4>> m_localTrans;
    std::vector<uint8_t> m_partClass;
    std::vector<std::vector<XCollTriangle>> m_triangles;
    std::vector<XCollSurface> m_surfaces;
};
