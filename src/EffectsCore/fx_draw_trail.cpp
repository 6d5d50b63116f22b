/*
 * Draws trails as ribbons of triangles: each live element becomes a ring of vertices, and
 * neighbouring rings are joined by indices. The work takes two passes over the same element chain,
 * one that works out how many vertices and indices a trail needs and one that writes them. Both
 * pass the same definition check and skip elements whose begin time has not come. Vertices are
 * counted from the born elements, an upper limit, while indices are counted from the rings that
 * will exist. The trails of an effect share one pair of running counters in the draw state, so
 * each trail starts where the previous one ended.
 */
#include "EffectsCore/fx_draw_trail.h"

#include <cmath>
#include <cstring>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_placement.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr uint32_t kTrailTangent = 0x3F7F7FFE;

// One cross-section of a trail, worked out but not yet written as vertices. It is held by value so
// that the last one can still be blended with its successor.
struct FxTrailRing {
    float origin[3];
    float basis[2][3];
    float rotation;
    float size[2];
    float texCoord;
    uint8_t color[4];
};

bool IsBorn(const FxTrailElem *elem, int msecNow) { return elem->msecBegin <= msecNow; }

// The trail element seen as an element of its trail's definition, for the draw state.
FxElem TrailElemAsElem(const FxTrail *trail, const FxTrailElem *trailElem)
{
    // Fields with no counterpart in the trail element stay zero.
    FxElem elem{};
    elem.defIndex = trail->defIndex;
    elem.sequence = trailElem->sequence;
    elem.msecBegin = trailElem->msecBegin;
    Vec3Copy(trailElem->origin, elem.origin);
    return elem;
}

// Age over life, not clamped: begun at 1000 with a life of 500, time 1600 gives 1.2. A life of
// zero or less gives 1, which the callers treat as expired.
float TrailElemT(const FxEffect *effect, const FxElemDef *elemDef, const FxTrailElem *elem, int msecNow, int *outSeed)
{
    const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence));
    *outSeed = seed;
    const int life = FX_GetElemLifeSpan(seed, 0.0f, elemDef);
    return life > 0 ? static_cast<float>(msecNow - elem->msecBegin) / static_cast<float>(life) : 1.0f;
}

// Walks the whole chain and includes expired elements. The result limits the rings: a blended ring
// comes only after an expired element that wrote none, so it takes that element's place.
int BornCount(FxSystem *system, const FxTrail *trail, int msecNow)
{
    int count = 0;
    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;) {
        const FxTrailElem *elem = FX_TrailElemFromHandle(system, h);
        if (IsBorn(elem, msecNow))
            ++count;
        h = elem->nextTrailElemHandle;
    }
    return count;
}

float TextureBase(const FxTrailDef *trailDef, float firstSpawnDist, int msecNow)
{
    // Removes whole repeats so coordinates stay small near the first element: with distance 250
    // and repeat 100 the base is -2, and the first ring gets 2.5 - 2 = 0.5.
    float b = -std::floor(firstSpawnDist / static_cast<float>(trailDef->repeatDist));
    // The sign sets the scroll direction. The remainder takes the sign of msecNow, so at time 250
    // a scroll time of 1000 subtracts 0.25 and one of -1000 adds 1.25. Each restart shifts the
    // base by one whole repeat.
    const int s = trailDef->scrollTimeMsec;
    if (s > 0)
        b -= static_cast<float>(msecNow % s) / static_cast<float>(s);
    else if (s < 0)
        b += 1.0f - static_cast<float>(msecNow % s) / static_cast<float>(s);
    return b;
}

void BlendRings(const FxTrailRing &prev, const FxTrailRing &cur, float f, FxTrailRing *out)
{
    const auto lerp = [f](float a, float b) { return a + (b - a) * f; };
    for (int k = 0; k < 3; ++k) {
        out->origin[k] = lerp(prev.origin[k], cur.origin[k]);
        out->basis[0][k] = lerp(prev.basis[0][k], cur.basis[0][k]);
        out->basis[1][k] = lerp(prev.basis[1][k], cur.basis[1][k]);
    }
    out->rotation = lerp(prev.rotation, cur.rotation);
    out->size[0] = lerp(prev.size[0], cur.size[0]);
    out->size[1] = lerp(prev.size[1], cur.size[1]);
    out->texCoord = lerp(prev.texCoord, cur.texCoord);
    // The colour is not blended; the ring takes that of the expired element.
    std::memcpy(out->color, prev.color, 4);
}

// Turns the two basis vectors by the ring's rotation and places the section's points in that
// plane. At rotation 0, A is the first basis vector and D the negated second. Size scales
// positions but not normals.
void WriteRing(const FxTrailDef *trailDef, const FxTrailRing &ring, GfxPackedVertex *verts)
{
    const float c = std::cos(ring.rotation);
    const float s = std::sin(ring.rotation);
    float A[3];
    float D[3];
    for (int k = 0; k < 3; ++k) {
        A[k] = ring.basis[0][k] * c + ring.basis[1][k] * s;
        D[k] = ring.basis[0][k] * s - ring.basis[1][k] * c;
    }
    for (int i = 0; i < trailDef->vertCount; ++i) {
        const FxTrailVertex &tv = trailDef->verts[i];
        float xyz[3];
        float normal[3];
        for (int k = 0; k < 3; ++k) {
            xyz[k] = ring.origin[k] + A[k] * (tv.pos[0] * ring.size[0]) + D[k] * (tv.pos[1] * ring.size[1]);
            normal[k] = A[k] * tv.normal[0] + D[k] * tv.normal[1];
        }
        FX_WritePackedVertexPosColorTex(&verts[i], xyz, ring.color, FX_PackTexCoords(ring.texCoord, tv.texCoord));
        // The position writer leaves these two words untouched. They are adjacent in the vertex,
        // so one copy starting at the normal fills both.
        const uint32_t words[2] = {FX_PackUnitVec(normal), kTrailTangent};
        std::memcpy(reinterpret_cast<uint8_t *>(&verts[i]) + offsetof(FxPackedVertexFields, normal), words,
                    sizeof(words));
    }
}

// The indices joining rings k and k + 1 (first vertices a and a + n).
bool JoinRings(FxDrawState *draw, const FxTrailDef *trailDef, int a)
{
    FxTrailResource &res = draw->elemResource_u.trail;
    // Each pair of section indices makes two triangles, six indices, hence three per entry. When
    // they do not fit, the counter stays unchanged and nothing is written.
    const int count = trailDef->indCount * 3;
    if (res.numUsedIndices + count > res.indicesCapacity)
        return false;
    uint16_t *out = draw->indices + res.numUsedIndices;
    res.numUsedIndices += count;
    const int n = trailDef->vertCount;
    for (int p = 0; p + 1 < trailDef->indCount; p += 2) {
        const int d = trailDef->inds[p];
        const int e = trailDef->inds[p + 1];
        // With n = 4, a = 0 and the pair 0, 1 this gives triangles 0 1 4 and 5 4 1, which share
        // the edge from 1 to 4.
        const int values[6] = {a + d, a + e, a + n + d, a + n + e, a + n + d, a + e};
        for (int v : values)
            *out++ = static_cast<uint16_t>(v);
    }
    return true;
}

// Write position within one trail; upperBound and written count rings, not vertices.
struct FxTrailWriter {
    FxSystem *system;
    FxDrawState *draw;
    const FxTrailDef *trailDef;
    GfxPackedVertex *verts; // the trail's first vertex
    int firstVertex;
    int upperBound;
    int written;
};

// Refuses a ring beyond the vertices claimed for this trail, which would otherwise run into the
// next trail's.
bool EmitRing(FxTrailWriter *writer, const FxTrailRing &ring)
{
    if (writer->written >= writer->upperBound)
        return false;
    WriteRing(writer->trailDef, ring, writer->verts + writer->written * writer->trailDef->vertCount);
    ++writer->written;
    return true;
}

void SetupRing(FxTrailWriter *writer, const FxTrail *trail, const FxTrailElem *trailElem, FxTrailRing *ring,
               float *outT, float textureBase)
{
    FxDrawState *draw = writer->draw;
    const FxElem elem = TrailElemAsElem(trail, trailElem);
    FxElemDrawState state;
    FX_SetupElemDrawState(draw, &elem, &state, outT);
    const FxElemDef *elemDef = draw->elemDef;
    FX_AddElemVisBlocker(draw, &state);
    Vec3Copy(state.origin, ring->origin);
    for (int a = 0; a < 2; ++a) {
        // Stored as integers where 127 stands for 1.0.
        for (int k = 0; k < 3; ++k)
            ring->basis[a][k] = static_cast<float>(trailElem->basis[a][k]) / 127.0f;
    }
    ring->rotation = FX_ElemRotation(elemDef, &state);
    ring->size[0] = state.size[0];
    ring->size[1] = state.size[1];
    ring->texCoord = trailElem->spawnDist / static_cast<float>(writer->trailDef->repeatDist) + textureBase;
    FX_ElemLitColor(draw->effect, elemDef, state.color, ring->color);
}

void DrawTrail(FxSystem *system, FxDrawState *draw, FxTrail *trail)
{
    const FxElemDef *elemDef = FX_DrawableTrailDef(draw->effect, trail);
    if (!elemDef)
        return;
    const FxTrailDef *trailDef = elemDef->extended.trailDef;
    const int now = draw->msecDrawTime;
    FxTrailResource &res = draw->elemResource_u.trail;
    const int upperBound = BornCount(system, trail, now);
    const int vertexCount = upperBound * trailDef->vertCount;
    // Never past what was reserved: a trail that no longer fits is left out this frame.
    if (res.numUsedVertex + vertexCount > res.vertexCapacity)
        return;
    FxTrailWriter writer{system, draw, trailDef, static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(uint16_t(draw->baseVertex + res.numUsedVertex))),
                         draw->baseVertex + res.numUsedVertex, upperBound, 0};
    // Claims the full upper limit, even if fewer rings get written. This must follow the writer's
    // setup, which takes its first vertex from the old counter.
    res.numUsedVertex += vertexCount;
    draw->elem = nullptr;
    // SetupRing reads the definition back from the draw state, so it has to be set before the
    // loop.
    FX_SetDrawStateElemDef(draw, elemDef);

    const FxTrailElem *first = FX_TrailElemFromHandle(system, trail->firstElemHandle);
    const float textureBase = TextureBase(trailDef, first->spawnDist, now);
    FxTrailRing prev{};
    float prevT = 0.0f;
    bool havePrev = false;
    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;) {
        const FxTrailElem *trailElem = FX_TrailElemFromHandle(system, h);
        h = trailElem->nextTrailElemHandle;
        if (!IsBorn(trailElem, now))
            continue;
        FxTrailRing ring;
        float t = 0.0f;
        SetupRing(&writer, trail, trailElem, &ring, &t, textureBase);
        if (t < 1.0f) {
            if (havePrev && prevT >= 1.0f) {
                FxTrailRing dying;
                // Places a ring where the age fraction crosses 1, so the end slides along instead
                // of jumping between elements. With prevT 1.2 and t 0.8 the factor is 0.5. The
                // divisor cannot be zero, since prevT is at least 1 and t is below it.
                BlendRings(prev, ring, (1.0f - prevT) / (t - prevT), &dying);
                if (!EmitRing(&writer, dying))
                    break;
            }
            const bool isFirst = trailElem == first;
            // Zero alpha fades the ribbon out at its ends: at the element with sequence 0 while it
            // still heads the chain, and at the chain's last element.
            if ((isFirst && trailElem->sequence == 0) || h == FX_HANDLE_NONE)
                ring.color[3] = 0;
            if (!EmitRing(&writer, ring))
                break;
        }
        // Expired elements are remembered too, because the next live one needs them for the blend.
        prev = ring;
        prevT = t;
        havePrev = true;
    }
    // Joins only rings actually written; a single ring yields no triangles.
    for (int k = 0; k + 1 < writer.written; ++k) {
        if (!JoinRings(draw, trailDef, writer.firstVertex + k * trailDef->vertCount))
            break;
    }
}

} // namespace

// Gives -1 for a handle beyond the trail slots; callers must check before indexing.
int FX_TrailIndex(uint16_t handle)
{
    const int index = handle / FX_TRAIL_HANDLE_STRIDE;
    return index < FX_TRAIL_LIMIT ? index : -1;
}

// Both passes rely on this check: a non-null result means a non-empty chain, a positive repeat
// distance and vertex count, and valid section indices.
const FxElemDef *FX_DrawableTrailDef(const FxEffect *effect, const FxTrail *trail)
{
    if (trail->firstElemHandle == FX_HANDLE_NONE || trail->defIndex >= FX_EffectElemDefCount(effect->def))
        return nullptr;
    const FxElemDef *elemDef = effect->def->elemDefs + trail->defIndex;
    const FxTrailDef *trailDef = elemDef->extended.trailDef;
    if (!elemDef->visualCount || elemDef->elemType != FX_ELEM_TYPE_TRAIL || !trailDef || !elemDef->visSamples ||
        !elemDef->visStateIntervalCount)
        return nullptr;
    // Definitions come from files: a cross-section must index its own vertices in whole pairs.
    if (trailDef->vertCount <= 0 || !trailDef->verts || trailDef->repeatDist <= 0 || trailDef->indCount < 0 ||
        (trailDef->indCount & 1) || (trailDef->indCount && !trailDef->inds))
        return nullptr;
    // An index equal to vertCount or more would reach into the following ring's vertices.
    for (int i = 0; i < trailDef->indCount; ++i) {
        if (trailDef->inds[i] >= trailDef->vertCount)
            return nullptr;
    }
    return elemDef;
}

// The record is cleared first, so a trail that cannot be drawn reports zero rings. Its seed ends
// as that of the last born element, live or expired.
FxTrailNeeds FX_TrailGeometryNeeds(FxSystem *system, const FxEffect *effect, const FxTrail *trail, int msecNow,
                                   FxTrailDrawRecord *record)
{
    record->ringCount = 0;
    record->lastSeed = 0;
    const FxElemDef *elemDef = FX_DrawableTrailDef(effect, trail);
    if (!elemDef)
        return {0, 0};
    const FxTrailDef *trailDef = elemDef->extended.trailDef;
    const int upperBound = BornCount(system, trail, msecNow);
    int rings = 0;
    bool havePrev = false;
    float prevT = 0.0f;
    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;) {
        const FxTrailElem *elem = FX_TrailElemFromHandle(system, h);
        h = elem->nextTrailElemHandle;
        if (!IsBorn(elem, msecNow))
            continue;
        int seed;
        const float t = TrailElemT(effect, elemDef, elem, msecNow, &seed);
        // Mirrors the drawing loop: ages 1.2, 0.8, 0.5 give 0 + 2 + 1 = 3 rings for three born
        // elements.
        if (t < 1.0f)
            rings += (havePrev && prevT >= 1.0f) ? 2 : 1;
        record->lastSeed = seed;
        prevT = t;
        havePrev = true;
    }
    ASSERT_MSG(rings <= upperBound, "Too optimistic: exactSegmentCount = %i, upperBoundSegmentCount = %i", rings,
               upperBound);
    rings = rings <= upperBound ? rings : upperBound;
    record->ringCount = rings;
    FxTrailNeeds needs{upperBound * trailDef->vertCount, 0};
    // Three rings have two gaps, so a section with 4 indices needs 4 * 2 * 3 = 24.
    if (rings > 1)
        needs.indexCount = trailDef->indCount * (rings - 1) * 3;
    return needs;
}

// The records array must have room for each trail index visited; other entries are left as they
// were.
FxTrailNeeds FX_EffectTrailNeeds(FxSystem *system, const FxEffect *effect, int msecNow, FxTrailDrawRecord *records)
{
    FxTrailNeeds total{0, 0};
    FX_ForEachEffectTrail(system, effect, [&](const FxTrail *trail, int index) {
        const FxTrailNeeds needs = FX_TrailGeometryNeeds(system, effect, trail, msecNow, &records[index]);
        total.vertexCount += needs.vertexCount;
        total.indexCount += needs.indexCount;
    });
    return total;
}

// The caller sets the effect, draw time, index pointer, base vertex and trail capacities first.
// The used counters carry over from trail to trail.
void FX_DrawEffectTrails(FxSystem *system, FxDrawState *draw)
{
    FX_ForEachEffectTrail(system, draw->effect, [&](FxTrail *trail, int) { DrawTrail(system, draw, trail); });
}
