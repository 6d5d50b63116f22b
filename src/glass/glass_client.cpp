/*
 * Runs the client's side of breakable glass, from a pane's state change to the shards that replace
 * it. GlassCl_Init builds one GlassesClient for the map with a record per pane, and
 * GlassCl_Shutdown undoes it. GlassCl_SetState swaps brush materials or queues a shatter in the
 * renderer; GlassCl_CreateShardsAndDrop turns a pane into shards, from outlines that
 * GlassCl_PreShatterNext cut ahead of time or from a fresh cut. Glass_GenerateVerts steps the
 * renderer, and GlassCl_AddToScene submits the panes that still stand. Shatters share one static
 * work list, so they must not overlap.
 */
#include "glass/glass_client.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_attacker.h"
#include "cgame/cg_scripts.h"
#include "client/client.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_world.h"
#include "glass/glass_assets.h"
#include "glass/glass_renderer.h"
#include "glass/glass_server.h"
#include "glass/glass_shard.h"
#include "glass/glass_shard_physics.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

// Null while no map with glass is set up; the scene, vertex and event calls then do nothing.
GlassesClient *clGlasses;
GlassClientSettings g_glassClientSettings;

// Settings

namespace {

enum : uint32_t {
    GLASS_DVAR_FLAGS = 0x84000,
    GLASS_RENDERER_DVAR_FLAGS = 0x1000,
    GLASS_DEBUG_DVAR_FLAGS = 0x80,
};

enum : int {
    // Size of the edge table on the stack of GlassCl_ShatterEffects.
    MAX_EDGES = 32,
    // Tested between edges, so an edge that has been started still gets its full set of effects.
    GLASS_MAX_EDGE_EFFECTS = 10,
};

struct GlassClientDvars {
    const dvar_t *shardEdgeSize, *shardSplitDir, *shardSplitDir2, *narrowShardRatio, *shardShatterSizeLimitScale;
    const dvar_t *maxShardSplit, *maxSplitSizeRatio, *debugSplit;
    const dvar_t *glassMaxShardLife, *timeUntilDropRange, *glassLinVelMultiplier, *glassForceOriginMult;
    const dvar_t *glassForceAttenuation, *glassForceMultiplier, *glassExtraLinVelocity, *glassExtraAngVelocity;
    const dvar_t *freezeShards;
    const dvar_t *shatterFxMaxDist, *shatterFxMinEdgeLength, *maxGlassShatters;
    const dvar_t *physGravity, *physGravityDir, *physDragLinear, *physDragAngular;
    const dvar_t *meleeWidth, *meleeHeight;
};
// Empty until GlassCl_RegisterDvars fills it and again after GlassCl_Shutdown;
// GlassCl_ReadSettings tells the two states apart by the first pointer.
GlassClientDvars s_dvars;


// Leaves the output as it was when the dvar is missing, so the setting keeps its earlier value.
void ReadVec2(const dvar_t *dvar, float out[2])
{
    if (dvar)
        Dvar_GetVec2(dvar, out);
}

} // namespace

void GlassCl_RegisterDvars()
{
    GlassClientDvars &d = s_dvars;
    const uint32_t f = GLASS_DVAR_FLAGS;
    d.shardEdgeSize = Dvar_RegisterVec2("shardEdgeSize", 0.02f, 0.15f, 0.0f, 0.3f, f,
                                        "Range of the new shard edge length as a fraction of the total shard edges "
                                        "lengths");
    d.shardSplitDir = Dvar_RegisterVec2("shardSplitDir", 30.0f, 60.0f, 0.0f, 180.0f, f,
                                        "Angle range of the first edge of the shard");
    d.shardSplitDir2 = Dvar_RegisterVec2("shardSplitDir2", 10.0f, 30.0f, 0.0f, 180.0f, f,
                                         "Angle range of the next edges of the shard");
    d.narrowShardRatio = Dvar_RegisterFloat("narrowShardRatio", 3.0f, 1.0f, 1000.0f, f,
                                            "minimum ratio between a shard's local bbox edges or between the shard's "
                                            "bbox area vs the shard's area to cause the shard to be rejected");
    d.shardShatterSizeLimitScale = Dvar_RegisterFloat("shardShatterSizeLimitScale", 0.2f, 0.01f, 1.0f, f,
                                                      "Scale of maxShardSize & minShardSize when shattering a shard.");
    d.maxShardSplit = Dvar_RegisterInt("maxShardSplit", 125, 0, 400, GLASS_RENDERER_DVAR_FLAGS,
                                       "Max number of shards that a glass can be split into");
    d.maxSplitSizeRatio = Dvar_RegisterFloat("maxSplitSizeRatio", 20.0f, 1.0f, 100.0f, GLASS_RENDERER_DVAR_FLAGS,
                                             "Minimum size of the smallest accepted shard relative to the current "
                                             "largest shard");
    d.debugSplit = Dvar_RegisterBool("debugSplit", false, GLASS_DEBUG_DVAR_FLAGS, "print shard split debug info");
    d.glassMaxShardLife = Dvar_RegisterFloat("glassMaxShardLife", 3.0f, 0.0f, 1000.0f, f,
                                             "Maximum life time of a shard that is contolled by the glass physics");
    d.timeUntilDropRange = Dvar_RegisterVec2("timeUntilDropRange", 0.25f, 1.0f, 0.0f, 10.0f, f,
                                             "Range of how much time a glass shard will stay on the frame before "
                                             "falling");
    d.glassLinVelMultiplier = Dvar_RegisterFloat("glassLinVelMultiplier", 250.0f, 0.0f, 10000.0f, f,
                                                 "Multiplier of the linear velocity to apply to shards when breaking.");
    d.glassForceOriginMult = Dvar_RegisterFloat(
        "glassForceOriginMult", 0.5f, 0.0f, 10.0f, f,
        "Multiplier of the distance of the origin of the shards spread point - the smaller it is, closer to the glass "
        "then the shards will spread to the sides. The farther it is the shards will fly in the same direction.");
    d.glassForceAttenuation = Dvar_RegisterFloat("glassForceAttenuation", 1.0f, 0.0f, 10.0f, f,
                                                 "Attenuation of the force as the shard is farther from the hit "
                                                 "position.");
    d.glassForceMultiplier = Dvar_RegisterFloat("glassForceMultiplier", 0.5f, 0.1f, 100.0f, f,
                                                "Multiplier of the force to apply to shards.");
    d.glassExtraLinVelocity = Dvar_RegisterFloat("glassExtraLinVelocity", 4.0f, 0.0f, 100.0f, f,
                                                 "Additional random extra linear velocity when cracked glass times "
                                                 "out.");
    d.glassExtraAngVelocity = Dvar_RegisterFloat("glassExtraAngVelocity", 4.0f, 0.0f, 100.0f, f,
                                                 "Additional random extra angular velocity to the shards when "
                                                 "shattering.");
    d.freezeShards = Dvar_RegisterBool("freezeShards", false, GLASS_DEBUG_DVAR_FLAGS,
                                       "Freeze the shards after the shatter");
    d.shatterFxMaxDist = Dvar_RegisterFloat("shatterFxMaxDist", 55.0f, 1.0f, 1000.0f, f,
                                            "Distance between FX spawning points along the window edges");
    d.shatterFxMinEdgeLength = Dvar_RegisterFloat("shatterFxMinEdgeLength", 20.0f, 1.0f, 1000.0f, f,
                                                  "Minimum length that the window edge has to be to have a shatter "
                                                  "fx spawned on it.");
    d.maxGlassShatters = Dvar_RegisterInt("maxGlassShatters", 2, 1, 999, f,
                                          "Max number of glass shatters that can happen in a single frame");
    // The physics library registers these; the built-in shard body only reads them.
    d.physGravity = Dvar_FindVar("phys_gravity");
    // Dvars that are looked up, not registered, may be null; GlassCl_ReadSettings has a fallback
    // for each of them.
    d.physGravityDir = Dvar_FindVar("phys_gravity_dir");
    d.physDragLinear = Dvar_FindVar("phys_dragLinear");
    d.physDragAngular = Dvar_FindVar("phys_dragAngular");
    d.meleeWidth = Dvar_FindVar("player_meleeWidth");
    d.meleeHeight = Dvar_FindVar("player_meleeHeight");
}

// Copies the dvars into the plain settings structures that the shard, life and client code reads.
// A changed dvar therefore has no effect until this runs again.
void GlassCl_ReadSettings()
{
    const GlassClientDvars &d = s_dvars;
    // The dvars are registered as one set, so the first pointer stands for all of them. Before
    // registration the settings keep their defaults.
    if (!d.shardEdgeSize)
        return;
    GlassShardSettings &shard = g_glassShardSettings;
    ReadVec2(d.shardEdgeSize, shard.edgeSize);
    ReadVec2(d.shardSplitDir, shard.splitDir);
    ReadVec2(d.shardSplitDir2, shard.splitDir2);
    shard.narrowRatio = Dvar_GetFloat(d.narrowShardRatio);
    shard.shatterSizeLimitScale = Dvar_GetFloat(d.shardShatterSizeLimitScale);
    shard.maxShardSplit = Dvar_GetInt(d.maxShardSplit);
    shard.maxSplitSizeRatio = Dvar_GetFloat(d.maxSplitSizeRatio);
    shard.debugSplit = Dvar_GetBool(d.debugSplit);
    GlassLifeSettings &life = g_glassLifeSettings;
    life.maxShardLife = Dvar_GetFloat(d.glassMaxShardLife);
    ReadVec2(d.timeUntilDropRange, life.timeUntilDropRange);
    life.linVelMultiplier = Dvar_GetFloat(d.glassLinVelMultiplier);
    life.forceOriginMult = Dvar_GetFloat(d.glassForceOriginMult);
    life.forceAttenuation = Dvar_GetFloat(d.glassForceAttenuation);
    life.forceMultiplier = Dvar_GetFloat(d.glassForceMultiplier);
    life.extraLinVelocity = Dvar_GetFloat(d.glassExtraLinVelocity);
    life.extraAngVelocity = Dvar_GetFloat(d.glassExtraAngVelocity);
    life.freezeShards = Dvar_GetBool(d.freezeShards);
    // The fallbacks here and below apply when the lookup found no such dvar.
    life.gravity = Dvar_GetFloatOr(d.physGravity, -800.0f);
    // Without the dvar the direction already held in the settings stays in force.
    if (d.physGravityDir)
        Dvar_GetVec3(d.physGravityDir, life.gravityDir);
    life.dragLinear = Dvar_GetFloatOr(d.physDragLinear, 0.03f);
    life.dragAngular = Dvar_GetFloatOr(d.physDragAngular, 0.5f);
    GlassClientSettings &client = g_glassClientSettings;
    client.maxGlassShatters = Dvar_GetInt(d.maxGlassShatters);
    client.shatterFxMaxDist = Dvar_GetFloat(d.shatterFxMaxDist);
    client.shatterFxMinEdgeLength = Dvar_GetFloat(d.shatterFxMinEdgeLength);
    client.meleeWidth = Dvar_GetFloatOr(d.meleeWidth, 10.0f);
    client.meleeHeight = Dvar_GetFloatOr(d.meleeHeight, 10.0f);
}

// Lifecycle

GlassesClient *GlassCl_Create(const GlassPane *panes, uint32_t numPanes, GlassRenderer *renderer)
{
    // The zone gives raw memory, so the record is built in place; GlassCl_Destroy hands it back
    // without running a destructor.
    GlassesClient *glasses =
        new (GlassWork_Alloc(int(sizeof(GlassesClient)), __FILE__, __LINE__)) GlassesClient{};
    glasses->glasses = static_cast<GlassClient *>(
        GlassWork_Alloc(int(numPanes * sizeof(GlassClient)), __FILE__, __LINE__));
    glasses->numGlasses = numPanes;
    glasses->renderer = renderer;
    for (uint32_t i = 0; i < numPanes; ++i) {
        GlassClient &glass = glasses->glasses[i];
        // The record points into the map's glass set and does not copy the pane, so the set must
        // outlive it.
        glass.pane = &panes[i];
        // Differs from the real states, so the first GlassCl_SetState is carried out even when it
        // names the pristine state. Until then GlassCl_AddToScene skips the pane.
        glass.stateWord = GLASS_INVALID;
        // The pane names a brush model of the map's render world; a map whose pane names none
        // is reported and its pane drawn as nothing.
        if (R_GetBrushModelCount() > 0 && !R_GetBrushModel(panes[i].brushModel))
            Com_PrintWarning(CON_CHANNEL_GFX, "Glass: pane %d names brush model %d, which the world does not have\n",
                             int(i), int(panes[i].brushModel));
        for (int a = 0; a < 3; ++a) {
            // The pane's world bounds, kept here for the visibility test in GlassCl_AddToScene.
            glass.mins[a] = panes[i].absmin[a];
            glass.maxs[a] = panes[i].absmax[a];
        }
    }
    return glasses;
}

void GlassCl_Destroy(GlassesClient *glasses)
{
    if (!glasses)
        return;
    if (glasses->renderer) {
        for (uint32_t i = 0; i < glasses->numGlasses; ++i) {
            GlassClient &glass = glasses->glasses[i];
            // Saved outlines live in the shard heap, not in the zone, so they go back there while
            // the renderer still exists.
            if (glass.outlines && GlassShard_Heap())
                GlassShard_Heap()->Free(glass.outlines);
        }
    }
    GlassRenderer_Destroy(glasses->renderer);
    // The pane array is freed before the record that holds the pointer to it.
    GlassWork_Free(glasses->glasses);
    static_assert(std::is_trivially_destructible_v<GlassesClient>, "the record goes back to the zone unbuilt");
    GlassWork_Free(glasses);
}

void GlassCl_Init()
{
    // A second call is a no-op until GlassCl_Shutdown has cleared the pointer.
    if (clGlasses)
        return;
    const Glasses *set = Glass_GetMapAsset();
    if (!set || !set->numGlasses || !set->glasses)
        return;
    // The order matters: the settings are read from the registered dvars, and both steps come
    // before the renderer is created.
    GlassCl_RegisterDvars();
    GlassCl_ReadSettings();
    vec3_t mins, maxs;
    CM_ModelBounds(0, mins, maxs);
    clGlasses = GlassCl_Create(set->glasses, set->numGlasses, GlassRenderer_Create(set, mins, maxs));
}

void GlassCl_Shutdown()
{
    GlassCl_Destroy(clGlasses);
    clGlasses = nullptr;
    // Forgetting the dvars makes GlassCl_ReadSettings do nothing until the next registration, so
    // the defaults restored below stay in place.
    s_dvars = GlassClientDvars{};
    g_glassClientSettings = GlassClientSettings{};
    g_glassLifeSettings = GlassLifeSettings{};
    g_glassShardSettings = GlassShardSettings{};
}

// Drops the outlines cut ahead of time and resets the renderer, but keeps the records and their
// state words. GlassCl_PreShatterNext can then cut the panes anew.
void GlassCl_Reset()
{
    if (!clGlasses)
        return;
    for (uint32_t i = 0; i < clGlasses->numGlasses; ++i) {
        GlassClient &glass = clGlasses->glasses[i];
        if (glass.outlines)
            GlassShard_Heap()->Free(glass.outlines);
        // All three fields change together: hasOutlines decides whether a pane is cut again, and a
        // stale pointer would be freed twice.
        glass.outlines = nullptr;
        glass.numOutlines = 0;
        glass.hasOutlines = 0;
    }
    if (clGlasses->renderer)
        GlassRenderer_Reset(clGlasses->renderer);
}

// State changes

namespace {

bool IsZero(const float v[3]) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

void PlayTypeSound(int localClientNum, const char *alias, const GlassPane &pane)
{
    // A type may lack a sound, either as a null or as an empty alias. The sound belongs to the
    // world entity and plays at the pane's origin.
    if (alias && alias[0])
        CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, pane.origin, false, 0, 1.0f, alias);
}

// Only queues the break; the shards are made later by GlassCl_CreateShardsAndDrop. A pane that
// arrives already broken with the game state still gets its shatter queued and its script
// callback, but no sound, effects or mark removal.
void Shattered(GlassesClient *glasses, GlassClient *glass, int localClientNum, uint32_t index, const float pos[3],
               const float dir[3], bool fromGamestate)
{
    const GlassPane &pane = *glass->pane;
    if (glasses->renderer)
        GlassRenderer_QueueShatter(glasses->renderer, int(index), pos, dir, fromGamestate);
    // Keeps the intact brush in the scene until the shards exist, so the pane does not vanish in
    // between. GlassCl_CreateShardsAndDrop clears it.
    glass->shatteredFrame = 1;
    CScr_GlassSmashCallback(pane.origin, dir);
    if (fromGamestate)
        return;
    // A zero direction means a break without a hit direction and picks the third sound; otherwise
    // the second plays.
    PlayTypeSound(localClientNum, pane.type->sounds[IsZero(dir) ? 2 : 1], pane);
    if (pane.type->effects[0])
        GlassCl_ShatterEffects(glass, localClientNum, dir, glasses->time);
    // Marks on the pane's brush would otherwise hang in the air once the brush is no longer drawn.
    if (CL_AnyLocalClientActive())
        FX_FreeWorldMarksOfModel(localClientNum, pane.brushModel);
}

} // namespace

namespace {

// The world surfaces of the pane's brush: the type's first material while intact, its second
// once cracked.
void SetBrushMaterial(const GlassPane &pane, uint32_t state)
{
    GfxSurface *surfaces = nullptr;
    // Writes into the world's own surfaces, so the change shows wherever the brush is drawn and
    // lasts until the next state change.
    const int count = R_GetBrushModelSurfaces(R_GetBrushModel(pane.brushModel), &surfaces);
    Material *material = pane.type->materials[state == GLASS_PRISTINE ? 0 : 1];
    for (int i = 0; i < count; ++i)
        surfaces[i].material = material;
}

} // namespace

// Applies a new state to one pane and starts what belongs to it: material, sound, shard removal or
// a shatter. The index must be below numGlasses.
void GlassCl_SetState(GlassesClient *glasses, int localClientNum, uint32_t index, uint32_t state, const float hitPos[3],
                      const float hitDir[3], bool fromGamestate)
{
    ASSERT(index < glasses->numGlasses);
    // The hit comes from the server's block: a value that is not a number counts as no hit.
    float pos[3], dir[3];
    for (int i = 0; i < 3; ++i) {
        pos[i] = std::isfinite(hitPos[i]) ? hitPos[i] : 0.0f;
        dir[i] = std::isfinite(hitDir[i]) ? hitDir[i] : 0.0f;
    }
    GlassClient *glass = &glasses->glasses[index];
    // A repeated state ends here, so sounds and shatters are not started twice.
    if ((glass->stateWord & GLASS_STATE_MASK) == state)
        return;
    // The other bits of the word are carried over unchanged.
    glass->stateWord = (glass->stateWord & ~uint32_t(GLASS_STATE_MASK)) | state;
    switch (state) {
    case GLASS_PRISTINE:
    case GLASS_CRACKED:
        SetBrushMaterial(*glass->pane, state);
        // A pane that stands again, cracked or whole, must not share the scene with shards of an
        // earlier break.
        if (glasses->renderer)
            GlassRenderer_RemovePaneShards(glasses->renderer, int(index));
        if (state == GLASS_CRACKED && !fromGamestate)
            PlayTypeSound(localClientNum, glass->pane->type->sounds[0], *glass->pane);
        break;
    case GLASS_SHATTERED:
        Shattered(glasses, glass, localClientNum, index, pos, dir, fromGamestate);
        break;
    default:
        ASSERT_MSG(false, "wrong glass state: %d", int(state));
        break;
    }
}

// Shattering

void GlassCl_ShatterSizes(float paneArea, float typeMinSize, float typeMaxSize, float *minSize, float *maxSize)
{
    *maxSize = std::min(typeMaxSize, 0.1f * paneArea);
    *minSize = std::min(typeMinSize, 0.2f * *maxSize);
}

namespace {

// The work list of the one shatter running at a time, on the client's main thread.
Outlines s_workList;

// Scratch for one GlassCl_CreateShardsAndDrop call: filled by either way of making shards and
// handed straight to the physics setup. Its pointers mean nothing afterwards.
GlassShard *s_newShards[GLASS_SHATTER_SHARDS];

// Two words of header plus one per point, as a point is two 16-bit coordinates: a four-sided
// outline takes 6 words, or 24 bytes.
int SavedOutlineWords(int numVerts) { return 2 + numVerts; }

// Into one heap block: per outline its point count, its onEdge mask and its packed points.
bool SaveOutlines(GlassClient *glass, const Outlines &list)
{
    // The glass must hold no outlines yet, or the old block would lose its only pointer.
    ASSERT_MSG(!glass->hasOutlines, "(!IsInited())");
    int words = 0;
    for (int i = 0; i < list.count; ++i)
        words += SavedOutlineWords(list.entries[i].NumVerts());
    GlassShardHeap *heap = GlassShard_Heap();
    uint32_t *block = heap ? static_cast<uint32_t *>(heap->Alloc(size_t(words) * 4, glass)) : nullptr;
    // With no heap or no hole big enough the glass stays unchanged, and it can be cut again later.
    if (!block)
        return false;
    uint32_t *w = block;
    for (int i = 0; i < list.count; ++i) {
        const GlassPackedOutline &entry = list.entries[i];
        *w++ = entry.NumVerts();
        *w++ = entry.onEdgeMask;
        std::memcpy(w, entry.verts, size_t(entry.NumVerts()) * 4);
        w += entry.NumVerts();
    }
    glass->outlines = block;
    glass->numOutlines = uint32_t(list.count);
    glass->hasOutlines = 1;
    return true;
}

// Reads back the layout SaveOutlines wrote and makes one shard per outline. The saved block is
// used up whatever the result, even when a shard cannot be made and the loop ends early.
int InitShardsFromSaved(GlassClient *glass, GlassRenderer *renderer)
{
    const PixNamedEventScope event("Outlines.InitShards");
    int made = 0;
    const uint32_t *w = static_cast<const uint32_t *>(glass->outlines);
    for (uint32_t i = 0; i < glass->numOutlines && made < GLASS_SHATTER_SHARDS; ++i) {
        GlassPackedOutline packed{};
        packed.numVerts = uint8_t(w[0]);
        packed.onEdgeMask = w[1];
        // Points into the saved block without copying, which is why the block is freed only after
        // the loop.
        packed.verts = reinterpret_cast<int16_t(*)[2]>(const_cast<uint32_t *>(w + 2));
        // Steps to the next outline by the same word count that SaveOutlines used; the two must
        // stay in agreement.
        w += SavedOutlineWords(packed.numVerts);
        GlassShard *shard = GlassShard_Create(&renderer->life, *glass->pane, packed);
        if (!shard)
            break;
        s_newShards[made++] = shard;
    }
    GlassShard_Heap()->Free(glass->outlines);
    glass->outlines = nullptr;
    glass->numOutlines = 0;
    glass->hasOutlines = 0;
    return made;
}

float PaneArea(const GlassPane &pane)
{
    Outline16 outline;
    Outline_FromPane(pane, &outline);
    return outline.area;
}

} // namespace

// Cuts the pane's outline into pieces and works in two modes. With a null `out` the pieces are
// saved in the glass for later, and `renderer` and `count` are not used. Otherwise each piece
// becomes a shard at once and `count` gets how many were made. False means there was nothing to
// cut or the pieces could not be stored.
bool GlassCl_Shatter(GlassClient *glass, GlassRenderer *renderer, GlassShard **out, int *count)
{
    const PixNamedEventScope event("GlassClient.Shatter");
    const GlassPane &pane = *glass->pane;
    Outline16 outline;
    Outline_FromPane(pane, &outline);
    // A pane whose outline comes out empty has nothing to cut.
    if (!outline.numVerts)
        return false;
    float minSize, maxSize;
    // The limits shrink with the pane. For an area of 500 and a type with sizes 15 to 80, the
    // maximum is min(80, 50) = 50 and the minimum is min(15, 10) = 10.
    GlassCl_ShatterSizes(outline.area, pane.type->minShardSize, pane.type->maxShardSize, &minSize, &maxSize);
    // The type's own limit wins when positive; otherwise the maxShardSplit setting applies. Either
    // one is capped by what the work list is allowed to hold.
    int maxCount = pane.type->maxShards > 0 ? pane.type->maxShards : g_glassShardSettings.maxShardSplit;
    maxCount = std::min(maxCount, int(GLASS_MAX_OUTLINES));
    // The list still holds the pieces of the previous pane.
    s_workList.Reset();
    if (!s_workList.Insert(outline))
        return false;
    Outline_Shatter(&s_workList, maxCount, maxSize, minSize);
    if (!out) {
        const PixNamedEventScope save("SaveOutlines");
        return SaveOutlines(glass, s_workList);
    }
    const PixNamedEventScope create("CreateShards");
    int made = 0;
    for (int i = 0; i < s_workList.count && made < GLASS_SHATTER_SHARDS; ++i) {
        GlassShard *shard = GlassShard_Create(&renderer->life, pane, s_workList.entries[i]);
        // A failed creation ends the loop but keeps the shards made so far, and the call still
        // succeeds, perhaps with a count of 0.
        if (!shard)
            break;
        out[made++] = shard;
    }
    *count = made;
    return true;
}

// Replaces a broken pane by shards and sets them moving from the hit position and direction.
// Outlines saved ahead spare the cutting here.
void GlassCl_CreateShardsAndDrop(GlassClient *glass, GlassRenderer *renderer, const float pos[3], const float dir[3])
{
    const PixNamedEventScope event("GlassClient.Shatter");
    // From here GlassCl_AddToScene no longer draws the brush of the shattered pane, because the
    // shards take its place.
    glass->shatteredFrame = 0;
    int made = 0;
    if (glass->hasOutlines)
        made = InitShardsFromSaved(glass, renderer);
    else if (!GlassCl_Shatter(glass, renderer, s_newShards, &made))
        made = 0;
    // The physics setup gets the area of the whole pane, not the sum of the shards made. It is
    // skipped when there are none.
    if (made)
        GlassShard_InitShatterPhysics(&renderer->life, s_newShards, made, glass->pane->type->physicsShare,
                                      PaneArea(*glass->pane), pos, dir);
}

// Spreads the cutting cost over calls: each call saves the outlines of at most one pane, going
// round all of them from where the last call stopped.
void GlassCl_PreShatterNext(GlassesClient *glasses)
{
    const PixNamedEventScope event("GlassesClient.PreShatterNext");
    for (uint32_t lap = 0; lap < glasses->numGlasses; ++lap) {
        // Steps before looking, so with 3 panes an index of 2 goes on to 0. The lap count ends the
        // search after every pane has been tried once.
        glasses->preShatterIndex = (glasses->preShatterIndex + 1) % glasses->numGlasses;
        GlassClient *glass = &glasses->glasses[glasses->preShatterIndex];
        // Nothing to prepare for a pane that has its outlines already or is broken.
        if (glass->hasOutlines || (glass->stateWord & GLASS_STATE_MASK) == GLASS_SHATTERED)
            continue;
        // When a pane cannot be cut or saved, the search moves on to the next one instead of
        // ending.
        if (GlassCl_Shatter(glass, glasses->renderer, nullptr, nullptr))
            return;
    }
}

// Effects along the edges

namespace {

struct PaneEdge {
    float start[2];
    float dir[2];
    float length;
};

void Cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

// Spawns the type's first effect at points along the pane's outline, longest edges first, and
// returns how many were spawned.
int GlassCl_ShatterEffects(const GlassClient *glass, int localClientNum, const float dir[3], int time)
{
    const GlassPane &pane = *glass->pane;
    // The count comes from the map's glass set: a pane past the edge table shows no effects.
    if (pane.numOutlineVerts >= MAX_EDGES || pane.numOutlineVerts < 2 || !pane.outline || !pane.type->effects[0])
        return 0;
    PaneEdge edges[MAX_EDGES];
    const int n = pane.numOutlineVerts;
    for (int i = 0; i < n; ++i) {
        // The remainder joins the last point to the first, which closes the outline.
        const float *a = pane.outline[i], *b = pane.outline[(i + 1) % n];
        PaneEdge &e = edges[i];
        e.start[0] = a[0];
        e.start[1] = a[1];
        e.length = std::hypot(b[0] - a[0], b[1] - a[1]);
        // Two equal points give an edge of length 0, whose direction is set to zero to avoid
        // dividing by it.
        e.dir[0] = e.length > 0.0f ? (b[0] - a[0]) / e.length : 0.0f;
        e.dir[1] = e.length > 0.0f ? (b[1] - a[1]) / e.length : 0.0f;
    }
    // The longest edges come first, so they get their effects before the limit is reached, and the
    // loop below can stop at the first edge that is too short.
    std::stable_sort(edges, edges + n, [](const PaneEdge &x, const PaneEdge &y) { return x.length > y.length; });
    const float *normal = pane.frame[2];
    const float facing = dir[0] * normal[0] + dir[1] * normal[1] + dir[2] * normal[2];
    float axis[3][3];
    for (int i = 0; i < 3; ++i) {
        // The effect's first axis is the pane normal turned to the side the hit travels towards.
        // Without a direction, or with one in the plane of the pane, it is the reversed normal.
        axis[0][i] = (!IsZero(dir) && facing > 0.0f) ? normal[i] : -normal[i];
        axis[1][i] = pane.frame[1][i];
    }
    // Built from the other two, so turning the normal also turns this axis and the set keeps its
    // handedness.
    Cross3(axis[0], axis[1], axis[2]);
    const float maxDist = g_glassClientSettings.shatterFxMaxDist;
    const float minEdge = g_glassClientSettings.shatterFxMinEdgeLength;
    int spawned = 0;
    for (int e = 0; e < n && spawned < GLASS_MAX_EDGE_EFFECTS; ++e) {
        const PaneEdge &edge = edges[e];
        if (edge.length < minEdge)
            break;
        // One effect per maxDist of length, rounded, from 1 to 3. At a distance of 55 an edge of
        // 130 gives 2.36 and so 2 effects, while one of 300 gives 5 and is held to 3.
        const int k = std::clamp(int(std::lround(edge.length / maxDist)), 1, 3);
        for (int i = 0; i < k; ++i) {
            // Effects sit in the middle of equal parts: 2 on an edge of 130 land at 32.5 and 97.5.
            const float along = (float(i) + 0.5f) * edge.length / float(k);
            const float x = edge.start[0] + edge.dir[0] * along, y = edge.start[1] + edge.dir[1] * along;
            // Takes the 2D outline point into the world: frame[3] is the origin, and frame[0] and
            // frame[1] are the directions of x and y.
            float origin[3];
            for (int c = 0; c < 3; ++c)
                origin[c] = pane.frame[3][c] + pane.frame[0][c] * x + pane.frame[1][c] * y;
            FX_SpawnOrientedEffect(localClientNum, pane.type->effects[0], time, origin, axis);
            ++spawned;
        }
    }
    return spawned;
}

// The frame

void Glass_GenerateVerts(int localClientNum, int view)
{
    if (!clGlasses)
        return;
    GlassRenderer *renderer = clGlasses->renderer;
    // With smpGlass on, this function leaves both the update and the vertices alone.
    if (!renderer || (renderer->dvars.smpGlass && Dvar_GetBool(renderer->dvars.smpGlass)))
        return;
    // The simulation moves on only for the first view of the first client. Split screen or extra
    // views would otherwise step the shards several times a frame.
    if (localClientNum == 0 && view == 0) {
        // Without the client's records (no client in this process) the step is a 60th.
        const ClientActive *cl = CL_GetLocalClientGlobals(0);
        // Being active also needs a connection state past CA_LOGO; the result goes to the frame
        // step together with the time.
        const bool active = cl && CL_LocalClient_IsActive(0) && CL_GetLocalClientConnectionState(0) > CA_LOGO;
        const int time = cl ? cl->serverTime : clGlasses->time;
        // Stored before the update, and read by Shattered as the start time of its effects.
        clGlasses->time = time;
        GlassRenderer_Update(renderer, clGlasses, GlassRenderer_FrameDt(renderer, active, time));
    }
    float viewOrigin[3];
    R_GetViewOrigin(localClientNum, viewOrigin);
    // Runs for every client and view with its own origin, after the shared update above.
    GlassRenderer_GenVerts(renderer, clGlasses, localClientNum, view, viewOrigin);
}

// Forwarders

void GlassCl_DebugDraw()
{
    if (clGlasses && clGlasses->renderer)
        GlassRenderer_DebugDraw(clGlasses->renderer, clGlasses);
}

void GlassCl_ExplosionEvent(const float pos[3], float radius, float forceMax, float forceMin, float value)
{
    // The queue takes both forces before the radius, unlike this function's own parameters, so the
    // arguments change places here.
    if (clGlasses && clGlasses->renderer)
        GlassRenderer_QueueExplosion(clGlasses->renderer, pos, forceMax, forceMin, radius, value);
}

// Queues a melee swing from the attacker's eye, with the three view axes and the reach of the
// weapon.
void GlassCl_MeleeEvent(int localClientNum, int attackerEntNum, bool bayonet)
{
    if (!clGlasses || !clGlasses->renderer)
        return;
    float eye[3], axes[3][3];
    CG_GetAttackerEyePosition(localClientNum, attackerEntNum, eye);
    CG_GetAttackerViewAxes(localClientNum, attackerEntNum, axes);
    // Looked up by name on each call, since the reach depends on whether a bayonet is used. A
    // missing dvar gives a reach of 64.
    const dvar_t *reach = Dvar_FindVar(bayonet ? "player_bayonetRange" : "player_meleeRange");
    const float range = reach ? Dvar_GetFloat(reach) : 64.0f;
    GlassRenderer_QueueMelee(clGlasses->renderer, eye, axes[0], axes[1], axes[2], range);
}

// Submits the brush models of the panes that still stand, along with those just shattered whose
// shards have not been made yet. It also needs a loaded world with models.
void GlassCl_AddToScene(int localClientNum)
{
    if (!clGlasses || !rgp.world || !rgp.world->models)
        return;
    const PixNamedEventScope event("GlassesClient.Update");
    const bool cull = Dvar_GetBool(r_enableGlassDpvs);
    for (uint32_t i = 0; i < clGlasses->numGlasses; ++i) {
        const GlassClient &glass = clGlasses->glasses[i];
        const uint32_t state = glass.stateWord & GLASS_STATE_MASK;
        // Panes the game state has not named yet are not drawn.
        if (state == GLASS_INVALID || (state == GLASS_SHATTERED && !glass.shatteredFrame))
            continue;
        // The box test against the camera's cached cells runs only while r_enableGlassDpvs is on;
        // with it off, panes are submitted wherever they are.
        if (cull && !R_DpvsBoxInCachedCells(glass.mins, glass.maxs, localClientNum, SCENE_VIEW_CAMERA))
            continue;
        const GlassPane &pane = *glass.pane;
        // The brush's surfaces carry the material of the pane's state (SetBrushMaterial).
        if (pane.brushModel <= 0 || pane.brushModel >= rgp.world->modelCount)
            continue;
        // Index 0 and indices past the model table were turned away above. The pane belongs to no
        // entity, hence the "none" entity number.
        R_AddGlassBrushModelToScene(&rgp.world->models[pane.brushModel], pane.origin, pane.angles,
                                    gfxCfg.entnumNone);
    }
}

void GlassCl_RendererHook()
{
    // Only the worker-thread mode is read here; this program runs the glass frame on its own.
    if (clGlasses && clGlasses->renderer && clGlasses->renderer->dvars.smpGlass)
        (void)Dvar_GetBool(clGlasses->renderer->dvars.smpGlass);
}
