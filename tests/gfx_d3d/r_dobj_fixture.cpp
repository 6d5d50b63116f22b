/*
 * Builds one posed, skinnable model instance in memory, together with the renderer state that
 * skinning reads, and takes it all down again. BeginSkinFixture fills the geometry arrays, hangs
 * them on the model, creates the DObj from it, then points the global frame data at a private copy
 * and starts the job queue last. EndSkinFixture stops the jobs before it releases anything they
 * could be using. The frame data and its saved pointer are file-level statics, so only one fixture
 * can be set up at a time.
 */
#include "gfx_d3d/r_dobj_fixture.h"

#include <cstring>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "xanim/dobj.h"

namespace {

// Creation and release must name the same handle, or the instance outlives its test.
constexpr int kHandle = 301;
GfxBackEndData s_frameData;
GfxBackEndData *s_savedFrameData;

// Colour, texture coordinate, normal (+z) and tangent (+x) are the same for every vertex, so
// vertices differ only in position and binormal sign.
GfxPackedVertex Vertex(float x, float y, float z, float sign)
{
    GfxPackedVertex v = {};
    v.xyz[0] = x;
    v.xyz[1] = y;
    v.xyz[2] = z;
    v.binormalSign = sign;
    v.color = 0xFF336699u;
    v.texCoord = 0x12345678u;
    const float up[3] = {0.0f, 0.0f, 1.0f}, forward[3] = {1.0f, 0.0f, 0.0f};
    v.normal = R_PackSkinnedUnitVec(up);
    v.tangent = R_PackSkinnedUnitVec(forward);
    return v;
}

} // namespace

void SkinDObjFixture::BeginSkinFixture(bool ownJobs)
{
    // Set up once per process before the animation fixture counts the live strings, so a test
    // run alone does not count what the first set-up makes.
    Sys_InitMainThread();
    RendererTest_EnsureDvars();
    Com_InitDObj();
    XAnimTestEnv::Begin();
    model.NameBones({"tag_origin", "j_arm", "j_hand"});
    DObjAnimMat *base = model.Pose();
    // Base poses are in model space while the Local offsets below are relative to the parent: the
    // hand's (0, 5, 0) added to the arm's (10, 0, 0) gives (10, 5, 0). Change both together.
    base[1].trans[0] = 10.0f;
    base[2].trans[0] = 10.0f;
    base[2].trans[1] = 5.0f;
    model.Local(1, {0, 0, 0, 32767}, {10.0f, 0.0f, 0.0f});
    model.Local(2, {0, 0, 0, 32767}, {0.0f, 5.0f, 0.0f});
    for (int bone = 0; bone < 3; ++bone)
        model.Box(bone, {-1, -1, -1}, {1, 1, 1});
    // Rigid: two vertices on the root, one on the arm.
    verts[SKIN_FIXTURE_RIGID][0] = Vertex(1, 0, 0, 1);
    verts[SKIN_FIXTURE_RIGID][1] = Vertex(0, 1, 0, -1);
    // Positions are in model space, so this vertex lies 1 along x and 2 up from the arm at (10, 0,
    // 0).
    verts[SKIN_FIXTURE_RIGID][2] = Vertex(11, 0, 2, 1);
    lists[0] = {0, 2, 0, 1, nullptr};
    // The first value is a byte offset of 64 per bone, not a bone index: 64 is the arm, and 128
    // further down is the hand.
    lists[1] = {64, 1, 0, 0, nullptr};
    XSurface &rigid = surfs[SKIN_FIXTURE_RIGID];
    rigid.vertListCount = 2;
    rigid.vertCount = 3;
    rigid.triCount = 1;
    rigid.triIndices = &tris[0];
    rigid.verts0 = verts[SKIN_FIXTURE_RIGID];
    rigid.vertList = lists;
    DObjPartBitsSet(rigid.partBits, 0);
    DObjPartBitsSet(rigid.partBits, 1);
    // Blended: one vertex on the arm, one halfway between the root and the hand.
    verts[SKIN_FIXTURE_BLENDED][0] = Vertex(10, 0, 1, 1);
    verts[SKIN_FIXTURE_BLENDED][1] = Vertex(5, 2.5f, 0, -1);
    // The blend stream is read in vertex order. The one-bone vertex takes one entry (64, the arm);
    // the two-bone vertex takes three: root offset 0, hand offset 128, and the hand's weight,
    // 32768 of 65536, which is one half.
    blend[0] = 64;
    blend[1] = 0;
    blend[2] = 128;
    blend[3] = 32768;
    XSurface &blended = surfs[SKIN_FIXTURE_BLENDED];
    blended.flags = XSURFACE_FLAG_SKINNED;
    blended.vertCount = 2;
    blended.triCount = 1;
    blended.triIndices = &tris[1];
    blended.verts0 = verts[SKIN_FIXTURE_BLENDED];
    // Vertices are grouped by bone count, one-bone first, and the groups must add up to vertCount:
    // 1 + 1 = 2.
    blended.vertInfo.vertCount[0] = 1;
    blended.vertInfo.vertCount[1] = 1;
    blended.vertInfo.vertsBlend = blend;
    blended.vertInfo.tensionData = tension;
    for (int bone = 0; bone < 3; ++bone)
        DObjPartBitsSet(blended.partBits, bone);
    // The hand alone.
    verts[SKIN_FIXTURE_HAND][0] = Vertex(10, 5, 0, 1);
    lists[2] = {128, 1, 0, 0, nullptr};
    XSurface &hand = surfs[SKIN_FIXTURE_HAND];
    hand.vertListCount = 1;
    hand.vertCount = 1;
    hand.verts0 = verts[SKIN_FIXTURE_HAND];
    hand.vertList = &lists[2];
    DObjPartBitsSet(hand.partBits, SKIN_FIXTURE_HAND_BONE);
    XModel *m = model.Get();
    // The model only points at the fixture's arrays, so they must stay alive and in place while
    // the instance is in use.
    m->surfs = surfs;
    m->numsurfs = SKIN_FIXTURE_SURFS;
    m->lodInfo[0].numsurfs = SKIN_FIXTURE_SURFS;
    m->lodInfo[0].surfIndex = 0;
    for (int bone = 0; bone < 3; ++bone)
        DObjPartBitsSet(m->lodInfo[0].partBits, bone);
    m->radius = 20.0f;
    DObjModel dobjModel = {};
    dobjModel.model = m;
    obj = Com_ClientDObjCreate(&dobjModel, 1, nullptr, kHandle, 0);
    ASSERT_NE(obj, nullptr);
    skelMemory.emplace();
    Vec3Set(pose.origin, 100.0f, 20.0f, 0.0f);
    Vec3Set(pose.angles, 0.0f, 90.0f, 0.0f);
    R_InitSceneBuffers();
    R_ResetSceneSurfs();
    // The default size of one byte has no room for any surface; EndSkinFixture puts it back.
    R_SetMaxSceneSurfsSize(4096);
    R_InitSkinnedCacheVbPool(256);
    s_savedFrameData = frontEndDataOut;
    frontEndDataOut = &s_frameData;
    s_frameData.frameCount = 7;
    // Valid only once the pool above exists; the used count restarts at 0 because the frame data
    // persists between tests.
    s_frameData.skinnedCacheVb = &gfxBuf.skinnedCacheVbPool[0];
    s_frameData.skinnedCacheVb->used = 0;
    m_savedFastFile = Dvar_GetBool(Dvar_FindByName("useFastFile"));
    // Copies the pose origin and the DObj pointer, so both must be set by now.
    FillSceneEntity(&sceneEnt);
    if (ownJobs)
        StartJobs(1);
}

void SkinDObjFixture::EndSkinFixture()
{
    StopJobs();
    SetFastFile(m_savedFastFile);
    frontEndDataOut = s_savedFrameData;
    R_ShutdownSkinnedCacheVbPool();
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    R_ResetSceneSurfs();
    skelMemory.reset();
    Com_SafeClientDObjFree(kHandle, 0);
    Com_ShutdownDObj();
    model.ReleaseNames();
    XAnimTestEnv::End();
}

void SkinDObjFixture::StartJobs(uint32_t processors)
{
    // Stopping first lets a test call this again with another mask.
    StopJobs();
    jqInit();
    jqSetProcessorMask(processors);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
    m_jobsRunning = true;
}

void SkinDObjFixture::StopJobs()
{
    // With ownJobs false and no StartJobs call the flag stays false, so a queue run by the derived
    // fixture is left alone.
    if (!m_jobsRunning)
        return;
    // Queued commands are drained while the queue still runs; after jqStop nothing would carry
    // them out.
    Com_WaitAllWorkerCmds();
    jqStop();
    m_jobsRunning = false;
}

void SkinDObjFixture::SetFastFile(bool on)
{
    Dvar_SetBool(Dvar_FindByName("useFastFile"), on);
}

void SkinDObjFixture::FillSceneEntity(GfxSceneEntity *ent)
{
    std::memset(static_cast<void *>(ent), 0, sizeof(*ent));
    Vec3Copy(pose.origin, ent->placement.origin);
    // An identity rotation, since the zeroed quaternion is no rotation at all. The 90 degree turn
    // is held only in pose.angles.
    ent->placement.quat[3] = 1.0f;
    ent->scale = 1.0f;
    ent->obj = obj;
    ent->pose = &pose;
    ent->drawFlagsIndex = 3;
    ent->entnum = 5;
    ent->cull.state.store(0);
}
