// The stream layout of the render world (gfx_map). Counts that live in the world record itself
// are read from the record being loaded, which is complete before its members are processed.
#include "database/db_load.h"

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"

// Loads the one large render world record and the many arrays hanging off it. Load_GfxWorldFields
// sets the order: names, spans, cells, drawing data, light grid, shadows, visibility, dynamic
// entities, then the remaining tables. The helpers take counts from the world or its sub-records,
// pass them with a record size to the loaders, and then visit records that have pointers of their
// own. Moving a call would make it read the bytes of another array. Vertex and index buffers are
// made as soon as their source data is in memory.
GfxWorld **varGfxWorldPtr;

// Record sizes the world's arrays have in the stream.
enum : int {
    // These sizes stand in for a sizeof where the array is passed on without a record type. A
    // wrong one would shift everything read after that array.
    GFX_UNUSED_FIRST_BYTES = 48,
    GFX_SCENE_ENT_CELL_BYTES = 2048,
    GFX_PROBE_VOLUME_BYTES = 96,
    GFX_LIGHT_GRID_COLOR_BYTES = 168,
    GFX_LIGHT_GRID_COEFF_BYTES = 54,
    GFX_SKY_GRID_VOLUME_BYTES = 40,
    GFX_SHADOW_VIS_BYTES_PER_LIGHT = 32768,
    GFX_OCCLUDER_BYTES = 68,
    GFX_OUTDOOR_BOUNDS_BYTES = 24,
    GFX_HERO_LIGHT_BYTES = 56,
    GFX_HERO_LIGHT_TREE_BYTES = 32,
    GFX_SURFACE_MATERIAL_BYTES = 8,
    GFX_DYNENT_VIS_BYTES = 32,
    GFX_AUX_VERTEX_BYTES = 16,
};

// Bytes of one record of each counted span, in the world's order.
static const int s_spanRecordBytes[GFX_WORLD_SPANS] = {32, 16, 16, 24, 16, 100, 16, 48, 16, 36, 16};

// ---- cells and portals ------------------------------------------------------------------------

static void Load_GfxCell(GfxCell *cell);

static void Load_GfxPortals(GfxCell *cell)
{
    if (!Load_Array(&cell->portals, 3, cell->portalCount, sizeof(GfxPortal)))
        return;
    for (int i = 0; i < cell->portalCount; ++i) {
        GfxPortal *portal = &cell->portals[i];
        // A true result means the portal's target cell has to be filled in now. That cell has
        // portals of its own, so this and Load_GfxCell call each other.
        if (Load_FullRecordPtr(DB_Field(&portal->cell), 3, 1, sizeof(GfxCell), DB_KIND_GFX_CELL)) {
            // Lives exactly as long as the nested call, so it marks one level of the recursion.
            DB_RecordDepth depth;
            Load_GfxCell(portal->cell);
        }
        // A vertex takes 12 bytes, so a portal with 4 vertices reads 48. They come after
        // everything the target cell loaded.
        Load_Array(&portal->vertices, 3, portal->vertexCount, 12);
    }
}

static void Load_GfxCell(GfxCell *cell)
{
    if (Load_Array(&cell->aabbTree, 3, cell->aabbTreeCount, sizeof(GfxAabbTree))) {
        for (int i = 0; i < cell->aabbTreeCount; ++i) {
            GfxAabbTree *tree = &cell->aabbTree[i];
            // Model indexes are 2 bytes each, so 10 of them take 20 bytes.
            Load_FullDataPtr(DB_Field(&tree->smodelIndexes), 1, tree->smodelIndexCount * 2);
        }
    }
    Load_GfxPortals(cell);
    Load_Array(&cell->reflectionProbes, 0, cell->reflectionProbeCount, 1);
}

static void Load_GfxWorldCells(GfxWorld *world)
{
    GfxWorldDpvsPlanes *planes = &world->dpvsPlanes;
    Load_FullDataArray(DB_Field(&planes->planes), 3, world->planeCount, sizeof(CollisionPlane));
    Load_Array(&planes->nodes, 1, world->nodeCount, 2);
    Load_Runtime(&planes->sceneEntCellBits, 3, planes->cellCount, GFX_SCENE_ENT_CELL_BYTES);
    const int cellCount = planes->cellCount;
    if (!Load_Array(&world->cells, 3, cellCount, sizeof(GfxCell)))
        return;
    // The cells are noted under the same kind that portals use for their cell pointers. This has
    // to happen before the loop, because the first cell's portals may already refer to later
    // cells.
    DB_NoteRecords(DB_KIND_GFX_CELL, world->cells, cellCount, sizeof(GfxCell));
    for (int i = 0; i < cellCount; ++i)
        Load_GfxCell(&world->cells[i]);
}

// ---- drawing data and light grid --------------------------------------------------------------

static void Load_GfxWorldVertexData(uint8_t **data, void **vertexBuffer, uint32_t size)
{
    Load_Array(data, 127, size, 1);
    // Must follow the load above, which sets *data to the bytes the buffer is made from. The size
    // is in bytes, with one-byte records.
    Load_VertexBuffer(vertexBuffer, *data, static_cast<int>(size));
}

static void Load_GfxWorldDraw(GfxWorldDraw *draw)
{
    if (Load_Array(&draw->reflectionProbes, 3, draw->reflectionProbeCount, sizeof(GfxReflectionProbe))) {
        // Each probe's volumes are read right after its image, before the next probe.
        for (uint32_t i = 0; i < draw->reflectionProbeCount; ++i) {
            GfxReflectionProbe *probe = &draw->reflectionProbes[i];
            Load_AssetRef(ASSET_TYPE_IMAGE, &probe->reflectionImage);
            Load_Array(&probe->probeVolumes, 3, probe->probeVolumeCount, GFX_PROBE_VOLUME_BYTES);
        }
    }
    // One 4-byte texture slot per probe; the two lightmap texture arrays are sized in the same way
    // from lightmapCount.
    Load_Runtime(&draw->reflectionProbeTextures, 3, draw->reflectionProbeCount, 4);
    if (Load_Array(&draw->lightmaps, 3, draw->lightmapCount, sizeof(GfxLightmapArray))) {
        for (int i = 0; i < draw->lightmapCount; ++i) {
            Load_AssetRef(ASSET_TYPE_IMAGE, &draw->lightmaps[i].primary);
            Load_AssetRef(ASSET_TYPE_IMAGE, &draw->lightmaps[i].secondary);
        }
    }
    Load_Runtime(&draw->lightmapPrimaryTextures, 3, draw->lightmapCount, 4);
    Load_Runtime(&draw->lightmapSecondaryTextures, 3, draw->lightmapCount, 4);
    Load_GfxWorldVertexData(&draw->vertexData0, &draw->vertexBuffer0, draw->vertexDataSize0);
    Load_GfxWorldVertexData(&draw->vertexData1, &draw->vertexBuffer1, draw->vertexDataSize1);
    Load_Array(&draw->indices, 1, draw->indexCount, 2);
    // Takes the number of indices, not of bytes, unlike the vertex buffers above.
    Load_IndexBuffer(&draw->indexBuffer, draw->indices, static_cast<int>(draw->indexCount));
}

static void Load_GfxLightGrid(GfxLightGrid *grid)
{
    // One row start per row of the grid along its row axis; the axis names one of the three.
    const uint16_t *bounds = grid->mins;
    // The axis is used as an index on the next line, so it has to be checked first.
    DB_CheckCount(grid->rowAxis, 2);
    // Both ends count: bounds of 4 and 10 on the row axis give 10 - 4 + 1 = 7 rows, so 14 bytes of
    // row starts. The upper bound is found three entries after the lower one.
    const int64_t rows = static_cast<int64_t>(bounds[grid->rowAxis + 3]) - bounds[grid->rowAxis] + 1;
    Load_Array(&grid->rowDataStart, 1, rows, 2);
    Load_Array(&grid->rawRowData, 3, grid->rawRowDataSize, 1);
    Load_Array(&grid->entries, 3, grid->entryCount, sizeof(GfxLightGridEntry));
    Load_Array(&grid->colors, 3, grid->colorCount, GFX_LIGHT_GRID_COLOR_BYTES);
    Load_Array(&grid->coeffColors, 3, grid->coeffColorCount, GFX_LIGHT_GRID_COEFF_BYTES);
    Load_Array(&grid->skyGridVolumes, 3, grid->skyGridVolumeCount, GFX_SKY_GRID_VOLUME_BYTES);
}

// ---- lighting and shadow tables ---------------------------------------------------------------

static void Load_GfxWorldAux(GfxWorldAux *aux)
{
    if (Load_FullRecordPtr(DB_Field(&aux->buffers), 3, 1, sizeof(GfxWorldAuxBuffers), DB_KIND_GFX_AUX_BUFFERS)) {
        GfxWorldAuxBuffers *buffers = aux->buffers;
        // The first two buffers share one size, while the third has its own.
        Load_Array(&buffers->first, 127, buffers->size, 1);
        Load_Array(&buffers->second, 3, buffers->size, 1);
        Load_Array(&buffers->third, 3, buffers->thirdSize, 1);
    }
    if (Load_FullRecordPtr(DB_Field(&aux->mesh), 3, 1, sizeof(GfxWorldAuxMesh), DB_KIND_GFX_AUX_MESH)) {
        Load_Array(&aux->mesh->vertices, 3, aux->mesh->vertexCount, GFX_AUX_VERTEX_BYTES);
        // A triangle takes 6 bytes, which is three 2-byte indices.
        Load_Array(&aux->mesh->tris, 1, aux->mesh->triCount, 6);
    }
    // The grid is loaded as rows of columns * 16 bytes: 4 rows of 8 columns are 4 records of 128
    // bytes. The row size is widened first so that a large column count cannot overflow it.
    if (Load_FullRecordPtr(DB_Field(&aux->grid), 3, 1, sizeof(GfxWorldAuxGrid), DB_KIND_GFX_AUX_GRID))
        Load_PlainArray(DB_Field(&aux->grid->cells), 127, aux->grid->rows, static_cast<int64_t>(aux->grid->columns) * 16);
    // The vertex data is sized by the mesh: without one there is nothing it could hold.
    if (aux->vertexData && !aux->mesh)
        DB_ZoneCorrupt();
    // The mesh was loaded further up, so its vertexCount can be read here. This load cannot move
    // above that one.
    if (aux->vertexData)
        Load_Array(&aux->vertexData, 3, aux->mesh->vertexCount, GFX_AUX_VERTEX_BYTES);
}

static void Load_GfxWorldShadows(GfxWorld *world)
{
    const int64_t cells = world->dpvsPlanes.cellCount;
    // One row of bits per cell with one bit per cell, rounded up to whole 32-bit words: 33 cells
    // give (33 + 31) >> 5 = 2 words, so 33 rows of 8 bytes.
    Load_Runtime(&world->cellCasterBits, 3, cells, ((cells + 31) >> 5) * 4);
    // The two kinds differ in record size, 8 bytes against 4, so they are not loaded in a loop.
    Load_Runtime(&world->dynEntShadowBits[0], 3, world->dynEntClientCount[0], 8);
    Load_Runtime(&world->dynEntShadowBits[1], 3, world->dynEntClientCount[1], 4);
    // The primary lights other than the sun; a valid world has at least the sun's slot and one more.
    const int64_t lights = static_cast<int64_t>(world->primaryLightCount) - world->sunPrimaryLightIndex - 1;
    // With 5 primary lights and the sun at index 1, lights is 5 - 1 - 1 = 3. The sum is done in 64
    // bits, so a bad record gives a negative count instead of a huge one.
    Load_Runtime(&world->primaryLightEntityShadowVis, 3, lights, GFX_SHADOW_VIS_BYTES_PER_LIGHT);
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
        Load_Runtime(&world->primaryLightDynEntShadowVis[kind], 3, lights,
                          static_cast<int64_t>(world->dynEntClientCount[kind]) * 4);
    if (Load_Array(&world->aux, 15, world->auxCount, sizeof(GfxWorldAux))) {
        for (uint32_t i = 0; i < world->auxCount; ++i)
            Load_GfxWorldAux(&world->aux[i]);
    }
    // Shadow geometry and light regions have one record for every primary light, so they use the
    // full count and not lights.
    if (Load_Array(&world->shadowGeom, 3, world->primaryLightCount, sizeof(GfxShadowGeometry))) {
        for (uint32_t i = 0; i < world->primaryLightCount; ++i) {
            GfxShadowGeometry *geom = &world->shadowGeom[i];
            Load_Array(&geom->sortedSurfIndex, 1, geom->surfaceCount, 2);
            Load_Array(&geom->smodelIndex, 1, geom->smodelCount, 2);
        }
    }
    if (Load_Array(&world->lightRegion, 3, world->primaryLightCount, sizeof(GfxLightRegion))) {
        for (uint32_t i = 0; i < world->primaryLightCount; ++i) {
            GfxLightRegion *region = &world->lightRegion[i];
            // A region without hulls to visit is skipped, and the loop goes on with the next
            // light.
            if (!Load_Array(&region->hulls, 3, region->hullCount, sizeof(GfxLightRegionHull)))
                continue;
            for (uint32_t h = 0; h < region->hullCount; ++h)
                Load_Array(&region->hulls[h].axes, 3, region->hulls[h].axisCount, sizeof(GfxLightRegionAxis));
        }
    }
}

// ---- static visibility data -------------------------------------------------------------------

static void Load_GfxStaticModelDrawInsts(GfxWorldDpvs *dpvs)
{
    if (!Load_Array(&dpvs->smodelDrawInsts, 3, dpvs->smodelCount, sizeof(GfxStaticModelDrawInst)))
        return;
    for (uint32_t i = 0; i < dpvs->smodelCount; ++i) {
        GfxStaticModelDrawInst *inst = &dpvs->smodelDrawInsts[i];
        Load_AssetRef(ASSET_TYPE_XMODEL, &inst->model);
        // Taken by reference, so the loaded colours and the new buffer are stored in the instance
        // and not in a copy.
        for (GfxStaticModelVertexLighting &lighting : inst->vertexLighting) {
            // Four bytes per colour: a count of 24 loads 96 bytes and makes a buffer of the same
            // size.
            const int bytes = lighting.count * 4;
            Load_PlainPtr(DB_Field(&lighting.colors), 3, bytes);
            Load_VertexBuffer(&lighting.vertexBuffer, lighting.colors, bytes);
        }
    }
}

static void Load_GfxWorldDpvs(GfxWorld *world)
{
    GfxWorldDpvs *dpvs = &world->dpvs;
    const uint32_t smodels = dpvs->smodelVisDataCount, surfaces = dpvs->surfaceVisDataCount;
    // The reference to the pointer lets Load_Runtime set the array's own entry. A plain copy would
    // leave the world's pointers unchanged.
    for (uint8_t *&data : dpvs->smodelVisData)
        Load_Runtime(&data, 127, smodels, 1);
    for (uint8_t *&data : dpvs->surfaceVisData)
        Load_Runtime(&data, 127, surfaces, 1);
    Load_Runtime(&dpvs->smodelVisDataCameraSaved, 127, smodels, 1);
    Load_Runtime(&dpvs->surfaceVisDataCameraSaved, 127, surfaces, 1);
    Load_Runtime(&dpvs->surfaceCastsSunShadow, 127, surfaces, 1);
    Load_Runtime(&dpvs->surfaceCastsShadow, 127, surfaces, 1);
    // From here on the arrays use Load_Array again. The order of the two kinds of load is part of
    // the layout.
    Load_Array(&dpvs->smodelCastsShadow, 127, smodels, 1);
    Load_Array(&dpvs->sortedSurfIndex, 1, dpvs->staticSurfaceCount, 2);
    Load_Array(&dpvs->smodelInsts, 3, dpvs->smodelCount, sizeof(GfxStaticModelInst));
    // Surfaces are counted by the world's surfaceCount, while the sorted indices and the surface
    // materials use staticSurfaceCount. The counts are separate fields and must not be swapped.
    if (Load_Array(&dpvs->surfaces, 15, world->surfaceCount, sizeof(GfxSurface))) {
        for (int i = 0; i < world->surfaceCount; ++i)
            Load_AssetRef(ASSET_TYPE_MATERIAL, &dpvs->surfaces[i].material);
    }
    Load_GfxStaticModelDrawInsts(dpvs);
    Load_Runtime(&dpvs->surfaceMaterials, 3, dpvs->staticSurfaceCount, GFX_SURFACE_MATERIAL_BYTES);
}

static void Load_GfxWorldDynEnts(GfxWorld *world)
{
    const int64_t cells = world->dpvsPlanes.cellCount;
    // One row per cell, each with a whole number of 4-byte words: 10 cells with 3 words each take
    // 10 * 12 = 120 bytes.
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
        Load_Runtime(&world->dynEntCellBits[kind], 3, cells, int64_t{world->dynEntClientWordCount[kind]} * 4);
    // The view is the outer loop although it is the second array index: all kinds of view 0 come
    // before those of view 1.
    for (int view = 0; view < GFX_DYNENT_VIEW_SETS; ++view) {
        for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
            Load_Runtime(&world->dynEntVisData[kind][view], 15, world->dynEntClientWordCount[kind],
                              GFX_DYNENT_VIS_BYTES);
    }
}

// ---- the world ---------------------------------------------------------------------------------

static void Load_GfxWorldFields(GfxWorld *world)
{
    Load_XStringField(&world->name);
    Load_XStringField(&world->baseName);
    Load_Array(&world->unused.first, 15, world->unused.firstCount, GFX_UNUSED_FIRST_BYTES);
    Load_Array(&world->unused.second, 3, world->unused.secondCount, 4);
    Load_XStringField(&world->skyBoxModel);
    // The light's definition is resolved only when the sun light record itself was loaded here;
    // otherwise sunLight is not followed.
    if (Load_FullRecordPtr(DB_Field(&world->sunLight), 15, 1, sizeof(GfxLight), DB_KIND_GFX_LIGHT))
        Load_AssetRef(ASSET_TYPE_LIGHT_DEF, &world->sunLight->def);
    for (int i = 0; i < GFX_WORLD_SPANS; ++i)
        Load_Array(&world->spans[i].data, 3, world->spans[i].count, s_spanRecordBytes[i]);
    Load_GfxWorldCells(world);
    Load_GfxWorldDraw(&world->draw);
    Load_GfxLightGrid(&world->lightGrid);
    Load_Array(&world->models, 15, world->modelCount, sizeof(GfxBrushModel));
    if (Load_Array(&world->materialMemory, 3, world->materialMemoryCount, sizeof(GfxMaterialMemory))) {
        for (int i = 0; i < world->materialMemoryCount; ++i)
            Load_AssetRef(ASSET_TYPE_MATERIAL, &world->materialMemory[i].material);
    }
    Load_AssetRef(ASSET_TYPE_MATERIAL, &world->sun.spriteMaterial);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &world->sun.flareMaterial);
    Load_AssetRef(ASSET_TYPE_IMAGE, &world->outdoorImage);
    Load_GfxWorldShadows(world);
    Load_GfxWorldDpvs(world);
    Load_GfxWorldDynEnts(world);
    // The size is rounded down to a multiple of 16: 100 loads 96 bytes, and anything below 16
    // loads none.
    for (GfxWorldSizedBlock &block : world->sizedBlocks)
        Load_Array(&block.data, 3, block.size & ~15u, 1);
    Load_AssetRefs(ASSET_TYPE_MATERIAL, world->extraMaterials, GFX_WORLD_EXTRA_MATERIALS);
    // The last four tables are flat, with no pointers to follow after loading.
    Load_Array(&world->occluders, 3, world->occluderCount, GFX_OCCLUDER_BYTES);
    Load_Array(&world->outdoorBounds, 3, world->outdoorBoundsCount, GFX_OUTDOOR_BOUNDS_BYTES);
    Load_Array(&world->heroLights, 3, world->heroLightCount, GFX_HERO_LIGHT_BYTES);
    Load_Array(&world->heroLightTree, 3, world->heroLightTreeCount, GFX_HERO_LIGHT_TREE_BYTES);
}

void Load_GfxWorldPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGfxWorldPtr, Load_GfxWorldFields, ASSET_TYPE_GFXWORLD);
}
