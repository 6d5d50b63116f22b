/*
 * Serves the effects' code-mesh calls from fixed arrays and keeps a record of what they submit.
 * The constructor installs a table of free functions that reach the instance through one static
 * pointer, so a single instance can be live at a time and the calls are valid only during its
 * life. Reservations advance counters through the arrays, while surfaces, lights and models are
 * appended to lists under the instance's lock. BeginFrame rewinds the counters and empties the
 * lists between frames.
 */
#include "support/fx_fake_meshes.h"

#include <cstring>

FxFakeCodeMesh *FxFakeCodeMesh::s_current;

namespace {

FxFakeCodeMesh &Mesh() { return *FxFakeCodeMesh::s_current; }

bool ReserveVerts(int count, uint16_t *outFirst)
{
    FxFakeCodeMesh &m = Mesh();
    // Counted before the checks, so a refused reservation uses up a number too. With
    // failVertexReservation at 0 the first request of a frame fails; at -1 no number matches, as
    // counting starts from 0.
    const int nth = m.vertexReservations++;
    if (nth == m.failVertexReservation || m.vertexLimit < 0 || count > m.vertexLimit - m.usedVerts)
        return false;
    *outFirst = static_cast<uint16_t>(m.usedVerts);
    // Only granted ranges get here; a refusal leaves both the list and usedVerts as they were.
    m.vertexRanges.emplace_back(m.usedVerts, count);
    m.usedVerts += count;
    return true;
}

bool ReserveIndices(int count, uint16_t **outIndices)
{
    FxFakeCodeMesh &m = Mesh();
    ++m.indexReservations;
    // Exactly filling the limit is allowed: with 12 indices used and a limit of 15, a request for
    // 3 succeeds and one for 4 fails.
    if (m.indexLimit < 0 || count > m.indexLimit - m.usedIndices)
        return false;
    *outIndices = m.indices + m.usedIndices;
    m.usedIndices += count;
    return true;
}

bool ReserveArgs(int count, uint32_t *outOffset)
{
    // The negative limit is tested before the cast, since -1 as an unsigned value would let nearly
    // every request through. Counts and offsets are in entries of four floats.
    FxFakeCodeMesh &m = Mesh();
    if (m.argLimit < 0 || m.usedArgs + uint32_t(count) > uint32_t(m.argLimit))
        return false;
    *outOffset = m.usedArgs;
    m.usedArgs += uint32_t(count);
    return true;
}

GfxPackedVertex *Verts(uint16_t first) { return Mesh().verts + first; }

// Gives the first of the entry's four floats; the entries lie back to back, so a caller can write
// on into the following ones it reserved.
float *Args(uint32_t offset) { return Mesh().args[offset]; }

void AddSurf(FxFakeDrawSurf surf)
{
    FxFakeCodeMesh &m = Mesh();
    std::lock_guard<std::mutex> guard(m.lock);
    m.surfs.push_back(std::move(surf));
}

void AddDrawSurfArgs(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                     uint32_t argCount, const char *name, int region, uint8_t flags)
{
    // The index pointer is stored as an offset from the start of the index array, so it has to be
    // one that ReserveIndices handed out. A null name is recorded as an empty string.
    AddSurf({material, int(indices - Mesh().indices), indexCount, argOffset, argCount, name ? name : "", region, flags,
             false, false, false});
}

void AddEffectDrawSurf(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                       uint32_t argCount, const char *name, int region, bool viewModel, bool superflare)
{
    // This path has no flags argument and records 0; the final true tells these surfaces from
    // those of AddDrawSurfArgs.
    AddSurf({material, int(indices - Mesh().indices), indexCount, argOffset, argCount, name ? name : "", region, 0,
             viewModel, superflare, true});
}

int AllocCloud()
{
    FxFakeCodeMesh &m = Mesh();
    // A full pool answers -1 and leaves the count alone. A limit of -1 needs no test of its own,
    // as no count is below it.
    return m.cloudCount < m.cloudLimit ? m.cloudCount++ : -1;
}

GfxParticleCloud *Cloud(int index) { return &Mesh().clouds[index]; }

void AddCloudSurf(int index, const Material *material)
{
    FxFakeCodeMesh &m = Mesh();
    std::lock_guard<std::mutex> guard(m.lock);
    m.cloudSurfs.emplace_back(index, material);
}

void AddLight(const float origin[3], float radius, float r, float g, float b, float a, bool spot)
{
    FxFakeCodeMesh &m = Mesh();
    std::lock_guard<std::mutex> guard(m.lock);
    m.lights.push_back({{origin[0], origin[1], origin[2]}, radius, {r, g, b, a}, spot});
}

void AddOmniLight(const float origin[3], float radius, float r, float g, float b, float a)
{
    AddLight(origin, radius, r, g, b, a, false);
}

void AddSpotLight(const float origin[3], const float *, float radius, float, float, float, float r, float g, float b,
                  float a, const GfxLightDef *)
{
    // The unnamed parameters are dropped, so a spot light's record differs from an omni light's
    // only in its spot mark.
    AddLight(origin, radius, r, g, b, a, true);
}

void AddModel(const XModel *model, const float *, const float origin[3], float scale, int renderFlags, uint16_t *)
{
    FxFakeCodeMesh &m = Mesh();
    std::lock_guard<std::mutex> guard(m.lock);
    m.models.push_back({model, {origin[0], origin[1], origin[2]}, scale, renderFlags});
}

// The entries are matched by position, so their order must follow the members of
// FxCodeMeshBackend.
const FxCodeMeshBackend s_fakeBackend = {
    ReserveVerts, ReserveIndices, ReserveArgs,  Verts,        Args,         AddDrawSurfArgs, AddEffectDrawSurf,
    AllocCloud,   Cloud,          AddCloudSurf, AddOmniLight, AddSpotLight, AddModel,
};

} // namespace

FxFakeCodeMesh::FxFakeCodeMesh()
{
    std::memset(verts, 0, sizeof(verts));
    std::memset(indices, 0, sizeof(indices));
    std::memset(args, 0, sizeof(args));
    std::memset(clouds, 0, sizeof(clouds));
    // Set before the table is installed, because every function in the table dereferences it; the
    // destructor undoes the two in reverse order.
    s_current = this;
    FX_SetCodeMeshBackend(&s_fakeBackend);
}

FxFakeCodeMesh::~FxFakeCodeMesh()
{
    FX_SetCodeMeshBackend(nullptr);
    s_current = nullptr;
}

void FxFakeCodeMesh::BeginFrame()
{
    usedVerts = usedIndices = 0;
    usedArgs = 0;
    // Restarting the reservation count makes failVertexReservation apply anew in each frame. The
    // limits and that setting themselves carry over.
    vertexReservations = indexReservations = cloudCount = 0;
    vertexRanges.clear();
    surfs.clear();
    lights.clear();
    models.clear();
    cloudSurfs.clear();
}

FxPackedVertexFields FxTest_VertexFields(const GfxPackedVertex &vertex)
{
    FxPackedVertexFields fields;
    std::memcpy(&fields, &vertex, sizeof(fields));
    return fields;
}

void FxTest_SteadySamples(FxElemVisStateSample samples[2], uint8_t color, float size, float scale)
{
    // Both samples get the same values, so nothing changes from one to the other. The size and
    // scale amplitudes stay zero from the reset, while the colour amplitude repeats the base
    // colour.
    for (int i = 0; i < 2; ++i) {
        FxElemVisStateSample &sample = samples[i];
        sample = {};
        for (int c = 0; c < 4; ++c)
            sample.base.color[c] = sample.amplitude.color[c] = color;
        sample.base.size[0] = sample.base.size[1] = size;
        sample.base.scale = scale;
    }
}
