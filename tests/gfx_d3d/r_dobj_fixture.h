#pragma once
// An animated model instance for the pose and skinning tests: one model of three bones in a
// chain (tag_origin, j_arm 10 units along x, j_hand 5 more along y), with LOD 0 surfaces: a rigid
// surface of two vertex lists (bones 0 and 1), a blended surface with tension data (one vertex on
// bone 1, one blended between bones 0 and 2) and a rigid surface on bone 2 alone. The instance is
// posed at (100, 20, 0) turned 90 degrees about z. Loose files (useFastFile off) unless a test
// turns fast files on; the scene-surface buffer and a skinned cache of 256 vertices are ready,
// and the frame data is the fixture's.
#include <optional>
#include <vector>

#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "support/lod_parms_guard.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"

enum : int {
    SKIN_FIXTURE_RIGID = 0,
    SKIN_FIXTURE_BLENDED = 1,
    SKIN_FIXTURE_HAND = 2,
    SKIN_FIXTURE_SURFS = 3,
    SKIN_FIXTURE_HAND_BONE = 2,
};

// The instance and what it needs, for fixtures of any base: BeginSkinFixture starts the
// animation and model systems (the loose-file system with them) and builds the instance;
// EndSkinFixture undoes it. Fixtures that run their own job queue pass ownJobs false.
class SkinDObjFixture : protected XAnimTestEnv {
protected:
    void BeginSkinFixture(bool ownJobs);
    void EndSkinFixture();

    void SetFastFile(bool on);
    // The job queue on that processor mask (1: commands run inline in the waits).
    void StartJobs(uint32_t processors);
    void StopJobs();
    // A scene entity of the instance at its pose, state 0.
    void FillSceneEntity(GfxSceneEntity *ent);

    InMemoryModel model{3, "skin_fixture"};
    XSurface surfs[SKIN_FIXTURE_SURFS] = {};
    alignas(16) GfxPackedVertex verts[SKIN_FIXTURE_SURFS][4] = {};
    XSurfaceVertList lists[3] = {};
    uint16_t tris[2][3] = {{0, 1, 2}, {0, 1, 0}};
    uint16_t blend[4] = {};
    float tension[2] = {0.5f, 2.0f};
    DObj *obj = nullptr;
    cpose_t pose = {};
    GfxSceneEntity sceneEnt;
    std::optional<SkelMemoryScope> skelMemory;

private:
    // Poses choose levels of detail from the frame's view, as after a refdef set-up.
    IdentityLodParms m_lodView;
    bool m_savedFastFile = false;
    bool m_jobsRunning = false;
};

class SkinDObjTest : public testing::Test, protected SkinDObjFixture {
protected:
    void SetUp() override { BeginSkinFixture(true); }
    void TearDown() override { EndSkinFixture(); }
};
