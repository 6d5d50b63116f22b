/*
 * Queues single sprites and capsule-shaped post-lights, writes both as code mesh geometry, and
 * puts effects and their sprite elements in drawing order. Each queue is one file-level array that
 * a Begin call empties, Add calls fill up to the limit and a Generate call turns into triangles.
 * Effects are sorted in place in the shared handle ring under exclusive access, while the elements
 * of one effect are sorted by relinking its sprite list. For elements sortOrder ranks above
 * distance; for effects it only settles near-equal distances.
 */
#include "EffectsCore/fx_sprite.h"

#include <cmath>
#include <cstring>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_placement.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

FxSpriteInfo s_spriteInfo;
FxPostLightInfo s_postLightInfo;

// Eight side quads of 6 indices make 48, and two end caps of 6 triangles make 36, 84 in all.
constexpr int kPostLightIndexCount = 84;
constexpr int kPostLightVertexCount = 16;
// The effect's sort byte before its average has been taken.
constexpr uint32_t kSortOrderUnset = 255;

// The world half size of a sprite, or a negative value when it sits in the view plane.
float SpriteWorldRadius(const FxSprite &sprite, const FxGenerateView *view)
{
    const bool screenSized = sprite.flags & FX_SPRITE_SCREEN_SIZE;
    if (!screenSized && !(sprite.minScreenRadius > 0.0f))
        return sprite.radius;
    float toSprite[3];
    Vec3Sub(sprite.pos, view->origin, toSprite);
    const float depth = Vec3Dot(toSprite, view->axis[0]);
    // Written as a negated test so that a NaN depth is refused along with sprites at or behind the
    // eye; the -1 makes FX_SpriteGenerateVerts skip them.
    if (!(depth >= 0.000001f))
        return -1.0f;
    const float t = view->tanHalfFovY;
    // The radius is a share of the view height here: at depth 100 with t 0.5, a radius of 0.1
    // becomes 10 world units.
    if (screenSized)
        return depth * sprite.radius * 2.0f * t;
    // The inverse of the formula above. Radius 2 at depth 100 with t 0.5 gives 0.02; with a
    // minimum of 0.05 the radius grows to 0.05 / 0.02 * 2 = 5.
    const float screenRadius = sprite.radius / t / (2.0f * depth);
    if (screenRadius < sprite.minScreenRadius)
        return sprite.minScreenRadius / screenRadius * sprite.radius;
    return sprite.radius;
}

// Builds one quad facing the view and submits it as its own draw surface. If either reservation
// fails the sprite is left out, and the caller goes on to the next one.
void WriteSprite(const FxSprite &sprite, const FxGenerateView *view, float radius)
{
    uint16_t base;
    uint16_t *indices;
    if (!R_ReserveCodeMeshVerts(4, &base) || !R_ReserveCodeMeshIndices(6, &indices))
        return;
    float centre[3];
    Vec3Copy(sprite.pos, centre);
    if (sprite.flags & FX_SPRITE_RAISE_BY_RADIUS)
        centre[2] += radius;
    float L[3];
    float U[3];
    Vec3Scale(view->axis[1], radius, L);
    Vec3Scale(view->axis[2], radius, U);
    float back[3];
    float right[3];
    Vec3Negate(view->axis[0], back);
    Vec3Negate(view->axis[1], right);
    const float sideSign[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float upSign[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    GfxPackedVertex *verts = static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(base));
    for (int i = 0; i < 4; ++i) {
        FxPackedVertexFields fields;
        for (int k = 0; k < 3; ++k)
            fields.xyz[k] = centre[k] + sideSign[i] * L[k] + upSign[i] * U[k];
        fields.binormalSign = 1.0f;
        std::memcpy(fields.color, sprite.rgbaColor, 4);
        fields.texCoord = FX_PackTexCoords(u[i], v[i]);
        fields.normal = FX_PackUnitVec(back);
        fields.tangent = FX_PackUnitVec(right);
        FX_WritePackedVertex(&verts[i], fields);
    }
    const uint16_t b = base;
    // Corners run upper left, upper right, lower right, lower left; the triangles 0-1-3 and 3-1-2
    // wind the same way.
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 3), uint16_t(b + 1), uint16_t(b + 2)};
    std::memcpy(indices, quad, sizeof(quad));
    R_AddEffectCodeMeshDrawSurf(sprite.material, indices, 6, 0, 0, "", DRAW_SURF_FX_CAMERA_EMISSIVE, false);
}

// Encloses the light in an eight-sided prism along the unit axis s, with corners 0 to 7 at the
// begin end and 8 to 15 at the far end. WritePostLightIndices depends on that layout.
void WritePostLightVerts(const FxPostLight &light, const float s[3], GfxPackedVertex *verts)
{
    float p[3];
    float q[3];
    Vec3Perpendicular(s, p);
    Vec3Cross(s, p, q);
    float capBegin[3];
    float capEnd[3];
    Vec3Mad(light.begin, -light.radius, s, capBegin);
    Vec3Mad(light.end, light.radius, s, capEnd);
    const uint32_t noTexCoord = 0;
    for (int j = 0; j < 8; ++j) {
        const float a = static_cast<float>(j) * static_cast<float>(M_PI) / 4.0f;
        const float sinA = std::sin(a);
        const float cosA = std::cos(a);
        float offset[3];
        // The corners stand 1.414 radii out, which puts the flat sides at about 1.31 radii (1.414
        // * cos 22.5 degrees), clear of the round body.
        for (int k = 0; k < 3; ++k)
            offset[k] = (p[k] * sinA + q[k] * cosA) * light.radius * 1.4142135f;
        float xyz[3];
        Vec3Add(capBegin, offset, xyz);
        FX_WritePackedVertexPosColorTex(&verts[j], xyz, light.color, noTexCoord);
        Vec3Add(capEnd, offset, xyz);
        FX_WritePackedVertexPosColorTex(&verts[j + 8], xyz, light.color, noTexCoord);
    }
}

void WritePostLightIndices(uint16_t b, uint16_t *out)
{
    int n = 0;
    const auto put = [&](int index) { out[n++] = static_cast<uint16_t>(b + index); };
    for (int i = 0; i < 8; ++i) {
        const int i1 = (i + 1) & 7;
        put(i), put(i1), put(8 + i), put(8 + i), put(i1), put(8 + i1);
    }
    for (int j = 0; j <= 4; j += 2)
        put(j + 2), put(j + 1), put(0), put(j + 3), put(j + 2), put(0);
    // The far cap fans around corner 8 with the opposite winding to the cap at corner 0, since it
    // faces the other way.
    for (int j = 0; j <= 4; j += 2)
        put(8), put(j + 9), put(j + 10), put(8), put(j + 10), put(j + 11);
    ASSERT(n == kPostLightIndexCount);
}

// Returns false when the pass is to end (a reservation failed).
bool WritePostLight(const FxPostLight &light, const FxSystem *system)
{
    float d[3];
    Vec3Sub(light.end, light.begin, d);
    const float lengthSq = Vec3LengthSq(d);
    // Ends closer than 0.01 units give no usable axis, and the divisions by lengthSq below need a
    // value above zero. Returning true skips just this light.
    if (lengthSq < 0.0001f)
        return true;
    // A radius too small to divide by draws nothing rather than a volume of no size.
    if (!(light.radius >= 0.001f))
        return true;
    uint16_t *indices;
    uint16_t base;
    int argOffset;
    if (!R_ReserveCodeMeshIndices(kPostLightIndexCount, &indices) ||
        !R_ReserveCodeMeshVerts(kPostLightVertexCount, &base) || !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;
    // Both four-float rows are written through one pointer: the camera-relative begin with 1 /
    // radius, then the begin-to-end vector with 1 / lengthSq.
    float *args = R_GetCodeMeshArgs(argOffset)[0];
    Vec3Sub(light.begin, system->camera.origin, args);
    args[3] = 1.0f / light.radius;
    Vec3Copy(d, args + 4);
    args[7] = 1.0f / lengthSq;
    float s[3];
    Vec3Scale(d, 1.0f / std::sqrt(lengthSq), s);
    WritePostLightVerts(light, s, static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(base)));
    WritePostLightIndices(base, indices);
    R_AddEffectCodeMeshDrawSurf(light.material, indices, kPostLightIndexCount, argOffset, 2, "PostLight",
                                DRAW_SURF_FX_CAMERA_EMISSIVE, false);
    return true;
}

// ---- Sorting ----

float EffectDistSq(const FxSystem *system, const FxEffect *effect)
{
    return Vec3DistanceSq(system->camera.origin, effect->frameNow.origin);
}

// True when the current effect (key) is to move in front of the earlier one.
bool SortsBefore(FxEffect *current, float key, FxEffect *earlier, float earlierKey)
{
    // Keys are squared distances and the farther effect goes first. Within about 0.01 percent they
    // count as equal: for a key of 10000, an earlier key below 9999 is passed, one of 10001 or
    // more stops the move, and those between go on to the sort order.
    if (earlierKey < 0.9999f * key)
        return true;
    if (earlierKey >= 1.0001f * key)
        return false;
    if (earlier->owner != current->owner)
        return false;
    const bool currentSet = (current->boltAndSortOrder & FX_BOLT_SORT_ORDER_MASK) != kSortOrderUnset;
    const bool earlierSet = (earlier->boltAndSortOrder & FX_BOLT_SORT_ORDER_MASK) != kSortOrderUnset;
    // When neither average is cached the pair is left as it is; when just one is, the comparison
    // below computes and stores the other.
    if (!currentSet && !earlierSet)
        return false;
    return FX_GetEffectAverageSortOrder(current) < FX_GetEffectAverageSortOrder(earlier);
}

float ElemDistSq(FxSystem *system, const FxEffect *effect, const FxElem *elem, const FxElemDef *elemDef)
{
    const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence));
    FxOrientation orient;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, seed, &orient);
    float origin[3];
    FX_OrientationPosToWorld(&orient, elem->origin, origin);
    // Measured from cameraPrev, whereas EffectDistSq uses camera, so the two kinds of distance are
    // not interchangeable.
    return Vec3DistanceSq(origin, system->cameraPrev.origin);
}

const FxElemDef *ElemDefOf(const FxEffect *effect, const FxElem *elem)
{
    if (elem->defIndex >= FX_EffectElemDefCount(effect->def))
        return nullptr;
    return effect->def->elemDefs + elem->defIndex;
}

// Links one detached element into the sprite list, which runs by rising sortOrder and, within one
// sortOrder, from far to near. With squared distances 900 and 400 in the list, an element at 500
// passes the first and stops before the second.
void InsertSortedElem(FxSystem *system, FxEffect *effect, uint16_t handle)
{
    FxElem *elem = FX_ElemFromHandle(system, handle);
    const FxElemDef *elemDef = ElemDefOf(effect, elem);
    const int sortOrder = elemDef ? elemDef->sortOrder : 0;
    const float dist = elemDef ? ElemDistSq(system, effect, elem, elemDef) : 0.0f;
    uint16_t prev = FX_HANDLE_NONE;
    uint16_t at = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE];
    while (at != FX_HANDLE_NONE) {
        ASSERT(at != handle);
        const FxElem *other = FX_ElemFromHandle(system, at);
        const FxElemDef *otherDef = ElemDefOf(effect, other);
        bool pass = !otherDef || !otherDef->visualCount || FX_ElemClass(otherDef->elemType) != FX_ELEM_CLASS_SPRITE ||
                    otherDef->sortOrder < sortOrder;
        if (!pass && otherDef->sortOrder == sortOrder) {
            ASSERT_MSG(otherDef->elemType != FX_ELEM_TYPE_TRAIL, "(elemDef.Def()->elemType != FX_ELEM_TYPE_TRAIL)");
            // At an equal distance the test is false, so the new element lands in front of the one
            // already there.
            pass = dist < ElemDistSq(system, effect, other, otherDef);
        }
        if (!pass)
            break;
        prev = at;
        at = other->nextElemHandleInEffect;
    }
    elem->prevElemHandleInEffect = prev;
    elem->nextElemHandleInEffect = at;
    if (at != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, at)->prevElemHandleInEffect = handle;
    if (prev != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, prev)->nextElemHandleInEffect = handle;
    else
        effect->firstElemHandle[FX_ELEM_CLASS_SPRITE] = handle;
}

} // namespace

// ---- Sprite queue ----

void FX_SpriteBegin() { s_spriteInfo.count = 0; }

void FX_SpriteAdd(const FxSprite *sprite)
{
    if (s_spriteInfo.count >= FX_SPRITE_LIMIT)
        return;
    s_spriteInfo.sprites[s_spriteInfo.count++] = *sprite;
}

const FxSpriteInfo *FX_SpriteGetInfo() { return &s_spriteInfo; }

bool FX_QueueSprite(const Material *material, const float *pos, float radius, uint32_t color, float minScreenRadius,
                    int flags)
{
    // Checked here as well, because FX_SpriteAdd drops a sprite without telling its caller.
    if (s_spriteInfo.count >= FX_SPRITE_LIMIT)
        return false;
    FxSprite sprite{};
    sprite.material = const_cast<Material *>(material);
    Vec3Copy(pos, sprite.pos);
    std::memcpy(sprite.rgbaColor, &color, sizeof(sprite.rgbaColor));
    sprite.radius = radius;
    sprite.minScreenRadius = minScreenRadius;
    sprite.flags = flags;
    FX_SpriteAdd(&sprite);
    return true;
}

void FX_SpriteGenerateVerts(const FxSpriteInfo *info, const FxGenerateView *view)
{
    for (int i = 0; i < info->count; ++i) {
        const FxSprite &sprite = info->sprites[i];
        const float radius = SpriteWorldRadius(sprite, view);
        if (radius < 0.0f)
            continue;
        WriteSprite(sprite, view, radius);
    }
}

// ---- Post-lights ----

void FX_BeginPostLights() { s_postLightInfo.count = 0; }

void FX_AddPostLight(const FxPostLight *postLight)
{
    if (s_postLightInfo.count >= FX_POST_LIGHT_LIMIT)
        return;
    s_postLightInfo.postLights[s_postLightInfo.count++] = *postLight;
}

const FxPostLightInfo *FX_GetPostLights() { return &s_postLightInfo; }

void FX_PostLight_GenerateVerts(const FxPostLightInfo *info, const FxSystem *system)
{
    for (int i = 0; i < info->count; ++i) {
        // A failed reservation abandons the remaining lights, unlike sprites, where each failure
        // costs one sprite.
        if (!WritePostLight(info->postLights[i], system))
            return;
    }
}

// ---- Sorting ----

int FX_GetEffectAverageSortOrder(FxEffect *effect)
{
    const uint32_t cached = effect->boltAndSortOrder & FX_BOLT_SORT_ORDER_MASK;
    if (cached != kSortOrderUnset)
        return static_cast<int>(cached);
    const FxEffectDef *def = effect->def;
    const int count = FX_EffectElemDefCount(def);
    int sum = 0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (def->elemDefs[i].elemType == FX_ELEM_TYPE_RUNNER)
            continue;
        sum += def->elemDefs[i].sortOrder;
        ++used;
    }
    int average = used ? sum / used : 0;
    // Capped at 254 because 255 marks an average not yet taken. Sort orders 3, 4 and 6 sum to 13
    // and give 4; an effect with only runners gives 0.
    average = average <= 0 ? 0 : (average > 254 ? 254 : average);
    effect->boltAndSortOrder = (effect->boltAndSortOrder & ~FX_BOLT_SORT_ORDER_MASK) | static_cast<uint32_t>(average);
    return average;
}

void FX_SortEffects(FxSystem *system)
{
    // Handles are moved about in the shared ring below, so no iterator may be walking it.
    FX_BeginExclusiveEffectAccess(system);
    FxSystemShared *shared = system->shared;
    const int first = shared->firstActiveEffect.load();
    const int last = shared->firstNewEffect.load();
    float keys[FX_EFFECT_LIMIT];
    uint16_t *handles = shared->allEffectHandles;
    const auto slot = [](int index) { return index & (FX_EFFECT_LIMIT - 1); };
    for (int i = first; i != last; ++i)
        keys[slot(i)] = EffectDistSq(system, FX_EffectFromHandle(system, handles[slot(i)]));
    // An insertion sort, so a ring that is already in order costs one comparison per effect. With
    // no effects, first + 1 is already past last and nothing runs.
    for (int i = first + 1; i - last < 0; ++i) {
        const uint16_t handle = handles[slot(i)];
        FxEffect *current = FX_EffectFromHandle(system, handle);
        const float key = keys[slot(i)];
        int j = i;
        while (j != first) {
            const int before = j - 1;
            FxEffect *earlier = FX_EffectFromHandle(system, handles[slot(before)]);
            if (!SortsBefore(current, key, earlier, keys[slot(before)]))
                break;
            handles[slot(j)] = handles[slot(before)];
            keys[slot(j)] = keys[slot(before)];
            j = before;
        }
        handles[slot(j)] = handle;
        keys[slot(j)] = key;
    }
    // Gives up the exclusive access by returning the count from -1 to 0.
    shared->iteratorCount.store(0);
}

void FX_SortEffectsForDraw(FxSystem *system)
{
    const PixNamedEventScope event("FX_SortEffectsForDraw");
    if (Dvar_GetBool(fx_enable) && Dvar_GetBool(fx_draw))
        FX_SortEffects(system);
}

// New elements stand at the front of the list, before firstSortedElemHandle. They are cut off as a
// group and put back one at a time: with N2, N1, A, B and A as the sorted head, the list first
// becomes A, B, then takes N2 and N1 by rank.
void FX_SortNewElemsInEffect(FxSystem *system, FxEffect *effect)
{
    const uint16_t oldHead = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE];
    const uint16_t sorted = effect->firstSortedElemHandle;
    if (oldHead == sorted)
        return;
    effect->firstElemHandle[FX_ELEM_CLASS_SPRITE] = sorted;
    if (sorted != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, sorted)->prevElemHandleInEffect = FX_HANDLE_NONE;
    for (uint16_t handle = oldHead; handle != sorted && handle != FX_HANDLE_NONE;) {
        // Read first, because InsertSortedElem rewrites the element's links.
        const uint16_t next = FX_ElemFromHandle(system, handle)->nextElemHandleInEffect;
        InsertSortedElem(system, effect, handle);
        handle = next;
    }
    effect->firstSortedElemHandle = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE];
}
