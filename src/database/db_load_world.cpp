// The stream layouts of the assets that make up a loaded level: the collision map, the common
// world, the game world with its path network, the map entity text, add-on map entities, the
// breakable glass set and the render world.
#include "database/db_load.h"


// Reads the data behind the level's world records: collision geometry, lights, path nodes, entity
// text and glass. Each public loader passes its global field pointer, a field callback and an
// asset type to Load_Asset, and the single-player and multiplayer game worlds share one callback.
// Counts are taken from the record already in memory, and nested data is read in stream order,
// parents before what they point to. Collision info is reached in three ways: embedded in the map,
// through a shared temporary record, or through an ordinary reference from add-on entities.
ClipMap **varClipMapPtr;
ComWorld **varComWorldPtr;
GameWorld **varGameWorldSpPtr;
GameWorld **varGameWorldMpPtr;
MapEnts **varMapEntsPtr;
AddonMapEnts **varAddonMapEntsPtr;
Glasses **varGlassesPtr;

// ---- collision info ---------------------------------------------------------------------------

static void Load_PlaneRef(CollisionPlane **plane)
{
    Load_FullDataPtr(DB_Field(plane), 3, sizeof(CollisionPlane));
}

// A brush of the collision map: one side (with its plane) and one vertex lead from it.
static void Load_ClipBrush(CollisionBrush *brush)
{
    // The plane is read only along with a new side. A side that was already loaded has had its
    // plane handled, and reading it again would consume data that belongs to something else.
    if (Load_FullRecordPtr(DB_Field(&brush->sides), 3, 1, sizeof(CollisionBrushSide), DB_KIND_BRUSH_SIDE))
        Load_PlaneRef(&brush->sides->plane);
    // One vertex of 12 bytes is read, whatever the size of the brush.
    Load_FullDataPtr(DB_Field(&brush->verts), 3, 12);
}

static void Load_LeafBrushNodes(ClipMapInfo *info)
{
    const uint32_t count = info->leafbrushNodesCount;
    void **field = DB_Field(&info->leafbrushNodes);
    if (!Load_FullRecordPtr(field, 3, count, sizeof(LeafBrushNode), DB_KIND_LEAF_BRUSH_NODE))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        LeafBrushNode *node = &info->leafbrushNodes[i];
        // Only nodes with a positive brush count hold a list. Each entry takes 2 bytes, so a count
        // of 5 reads 10 bytes; for other nodes the leaf member of data is not touched.
        if (node->leafBrushCount > 0)
            Load_FullDataPtr(DB_Field(&node->data.leaf.brushes), 1, node->leafBrushCount * 2);
    }
}

static void Load_ClipMapInfoFields(ClipMapInfo *info)
{
    // Planes come first, ahead of the sides and nodes whose plane pointers are resolved later.
    Load_FullDataArray(DB_Field(&info->planes), 3, info->planeCount, sizeof(CollisionPlane));
    const uint32_t materials = info->numMaterials;
    void **field = DB_Field(&info->materials);
    if (Load_FullRecordPtr(field, 3, materials, sizeof(CollisionMaterial), DB_KIND_CLIP_MATERIAL)) {
        for (uint32_t i = 0; i < materials; ++i)
            Load_XStringField(&info->materials[i].name);
    }
    const uint32_t sides = info->numBrushSides;
    // These sides are recorded under the same kind that Load_ClipBrush uses for its side pointer,
    // and they are read before any brush.
    if (Load_FullRecordPtr(DB_Field(&info->brushsides), 3, sides, sizeof(CollisionBrushSide), DB_KIND_BRUSH_SIDE)) {
        for (uint32_t i = 0; i < sides; ++i)
            Load_PlaneRef(&info->brushsides[i].plane);
    }
    Load_LeafBrushNodes(info);
    Load_FullDataArray(DB_Field(&info->leafbrushes), 1, info->numLeafBrushes, 2);
    Load_Array(&info->brushVerts, 3, info->numBrushVerts, 12);
    Load_Array(&info->uinds, 1, info->nuinds, 2);
    const int brushes = info->numBrushes;
    // Mask 127 asks for 128-byte alignment for the brushes, and their bounds below ask for the
    // same.
    if (Load_FullRecordPtr(DB_Field(&info->brushes), 127, brushes, sizeof(CollisionBrush), DB_KIND_BRUSH)) {
        for (int i = 0; i < brushes; ++i)
            Load_ClipBrush(&info->brushes[i]);
    }
    // Bounds and contents are separate arrays with one entry per brush. For 10 brushes they take
    // 240 and 40 bytes.
    Load_FullDataPtr(DB_Field(&info->brushBounds), 127, brushes * 24);
    Load_FullDataPtr(DB_Field(&info->brushContents), 3, brushes * 4);
}

// The shared collision info: loaded in temporary memory like an asset record. The map's own
// pointer then names the global map's info (whatever was loaded); a submodel keeps the pointer.
static void Load_SharedClipMapInfo(ClipMapInfo **field, bool mapsOwn)
{
    void **at = DB_Field(field);
    void **slot;
    // A null result means there is no record to read at this point. The pointer step below still
    // runs in that case.
    ClipMapInfo *info = static_cast<ClipMapInfo *>(DB_BeginAssetPtr(false, at, 3, &slot, DB_KIND_SHARED_CLIP_INFO));
    if (info) {
        Load_Stream(true, info, sizeof(ClipMapInfo));
        // The info record itself has just been streamed, so its counts are valid for the arrays
        // read here.
        Load_ClipMapInfoFields(info);
        DB_EndSharedPtr(at, slot);
    }
    // A null field stays null; any other value is replaced by the address of the global map's
    // info, so the pointer does not go on naming the temporary record.
    if (mapsOwn && *field)
        *field = &cm.info;
}

static void Load_CollisionModel(CollisionModel *model)
{
    Load_SharedClipMapInfo(&model->info, false);
}

// ---- collision map ----------------------------------------------------------------------------

static void Load_XModelPiecesRef(XModelPieces **field)
{
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(XModelPieces), DB_KIND_MODEL_PIECES))
        return;
    XModelPieces *pieces = *field;
    Load_XStringField(&pieces->name);
    // When no pieces are read in, there are no model references to resolve.
    if (!Load_Array(&pieces->pieces, 3, pieces->numPieces, sizeof(XModelPiece)))
        return;
    for (int i = 0; i < pieces->numPieces; ++i)
        Load_AssetRef(ASSET_TYPE_XMODEL, &pieces->pieces[i].model);
}

static void Load_DynEntityDefs(DynEntityDef **field, int count)
{
    // The field is a pointer to the list pointer, so the list has to be fetched through it again
    // after loading.
    if (!Load_Array(field, 3, count, sizeof(DynEntityDef)))
        return;
    for (int i = 0; i < count; ++i) {
        DynEntityDef *def = &(*field)[i];
        Load_AssetRef(ASSET_TYPE_XMODEL, &def->xModel);
        Load_AssetRef(ASSET_TYPE_XMODEL, &def->destroyedModel);
        Load_AssetRef(ASSET_TYPE_FX, &def->destroyFx);
        // Several entities can lead to the same pieces record, which is then read for the first of
        // them only.
        Load_XModelPiecesRef(&def->destroyPieces);
        Load_AssetRef(ASSET_TYPE_PHYSPRESET, &def->physPreset);
        Load_ScriptStringRemap(&def->targetname);
        Load_ScriptStringRemap(&def->target);
    }
}

// Bytes of the dynamic entities' client and server state, per entity.
enum : int {
    DYNENT_POSE_BYTES = 32,
    DYNENT_CLIENT_BYTES = 20,
    DYNENT_SERVER_BYTES = 8,
    DYNENT_COLL_BYTES = 32,
    ROPE_BYTES = 3188,
};

static void Load_ClipMapDynEnts(ClipMap *map)
{
    const uint16_t *counts = map->dynEntCount;
    // Definitions exist for the first two counts only. Both lists, with everything their entities
    // refer to, come before the runtime state.
    Load_DynEntityDefs(&map->dynEntDefList[0], counts[0]);
    Load_DynEntityDefs(&map->dynEntDefList[1], counts[1]);
    // The state arrays go through Load_Runtime with the byte sizes above. For 10 entities the
    // poses take 320 bytes and the client state 200.
    for (int i = 0; i < DYNENT_DRAW_COUNT; ++i)
        Load_Runtime(&map->dynEntPoseList[i], 3, counts[i], DYNENT_POSE_BYTES);
    for (int i = 0; i < DYNENT_DRAW_COUNT; ++i)
        Load_Runtime(&map->dynEntClientList[i], 3, counts[i], DYNENT_CLIENT_BYTES);
    // Server entities have counts of their own, which start at DYNENT_COLL_SERVER_MODEL in the
    // same array.
    for (int i = 0; i < DYNENT_DRAW_COUNT; ++i)
        Load_Runtime(&map->dynEntServerList[i], 3, counts[DYNENT_COLL_SERVER_MODEL + i], DYNENT_SERVER_BYTES);
    // The collision lists cover client and server alike, so here the index runs over all collision
    // counts without an offset.
    for (int i = 0; i < DYNENT_COLL_COUNT; ++i)
        Load_Runtime(&map->dynEntCollList[i], 3, counts[i], DYNENT_COLL_BYTES);
}

static void Load_ClipMapGeometry(ClipMap *map)
{
    if (Load_Array(&map->staticModelList, 3, map->numStaticModels, sizeof(ClipStaticModel))) {
        for (uint32_t i = 0; i < map->numStaticModels; ++i)
            Load_AssetRef(ASSET_TYPE_XMODEL, &map->staticModelList[i].xmodel);
    }
    // Nodes are read as one array before any of their planes is followed.
    if (Load_Array(&map->nodes, 3, map->numNodes, sizeof(CollisionNode))) {
        for (uint32_t i = 0; i < map->numNodes; ++i)
            Load_PlaneRef(&map->nodes[i].plane);
    }
    Load_Array(&map->leafs, 3, map->numLeafs, sizeof(CollisionLeaf));
    Load_Array(&map->verts, 3, map->vertCount, 12);
    // A triangle takes 6 bytes at 2-byte alignment.
    Load_Array(&map->triIndices, 1, map->triCount, 6);
    // One bit per triangle edge, in whole words.
    const int64_t edgeBytes = ((3 * static_cast<int64_t>(map->triCount) + 31) >> 3) & ~static_cast<int64_t>(3);
    // With 11 triangles there are 33 edge bits: (33 + 31) >> 3 is 8, already a multiple of 4, so 8
    // bytes are read. With 10 triangles, 61 >> 3 is 7, which is cut to 4 bytes, enough for 30
    // bits. The 64-bit arithmetic keeps a large triangle count from overflowing.
    Load_Array(&map->triEdgeIsWalkable, 0, edgeBytes, 1);
    Load_Array(&map->partitions, 3, map->partitionCount, sizeof(CollisionPartition));
    Load_Array(&map->aabbTrees, 15, map->aabbTreeCount, sizeof(CollisionAabbTree));
    if (Load_Array(&map->cmodels, 3, map->numSubModels, sizeof(CollisionModel))) {
        for (uint32_t i = 0; i < map->numSubModels; ++i)
            Load_CollisionModel(&map->cmodels[i]);
    }
    // The visibility data has one row of clusterBytes bytes for each cluster.
    Load_PlainArray(DB_Field(&map->visibility), 0, map->numClusters, map->clusterBytes);
}

static void Load_ClipMapFields(ClipMap *map)
{
    Load_XStringField(&map->name);
    // The embedded info is read in full before the shared pointer, which is a separate record in
    // the stream even though it ends up naming the global map's info.
    Load_ClipMapInfoFields(&map->info);
    Load_SharedClipMapInfo(&map->pInfo, true);
    Load_ClipMapGeometry(map);
    Load_AssetRef(ASSET_TYPE_MAP_ENTS, &map->mapEnts);
    // The box brush asks for 16-byte alignment, unlike the 128 bytes of the brush array, but is
    // then followed like any other brush.
    if (Load_FullRecordPtr(DB_Field(&map->box_brush), 15, 1, sizeof(CollisionBrush), DB_KIND_BRUSH))
        Load_ClipBrush(map->box_brush);
    Load_CollisionModel(&map->box_model);
    Load_ClipMapDynEnts(map);
    if (Load_Array(&map->constraints, 3, map->numConstraints, sizeof(PhysConstraint))) {
        for (uint32_t i = 0; i < map->numConstraints; ++i)
            Load_PhysConstraintFields(&map->constraints[i]);
    }
    // Rope state goes through the same runtime call as the entity state, with ROPE_BYTES for each
    // rope.
    Load_Runtime(&map->ropes, 3, map->ropeCount, ROPE_BYTES);
}

void Load_ClipMapPtr(bool atStreamStart)
{
    // Both collision map types are the one multiplayer collision map.
    Load_Asset(atStreamStart, varClipMapPtr, Load_ClipMapFields, ASSET_TYPE_CLIPMAP_PVS);
}

// ---- common world, map entities -------------------------------------------------------------

static void Load_ComWorldFields(ComWorld *world)
{
    Load_XStringField(&world->name);
    if (!Load_Array(&world->primaryLights, 3, world->primaryLightCount, sizeof(ComPrimaryLight)))
        return;
    for (uint32_t i = 0; i < world->primaryLightCount; ++i)
        Load_XStringField(&world->primaryLights[i].defName);
}

void Load_ComWorldPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varComWorldPtr, Load_ComWorldFields, ASSET_TYPE_COMWORLD);
}

// The entity text is read as text: it must end with its NUL.
static void Load_EntityString(char **field, int32_t chars)
{
    // The check applies only when the array was read in. A length of zero is then corrupt too, as
    // there is no room for the NUL, and testing it first keeps the index from becoming -1.
    if (Load_PlainArray(DB_Field(field), 0, chars, 1) && (!chars || (*field)[chars - 1]))
        DB_ZoneCorrupt();
}

static void Load_MapTriggers(MapTriggers *trigger)
{
    // Models, hulls and slabs each have their own count and entry size. Two models, three hulls
    // and four slabs take 16, 96 and 80 bytes.
    Load_FullDataArray(DB_Field(&trigger->models), 3, trigger->count, 8);
    Load_FullDataArray(DB_Field(&trigger->hulls), 3, trigger->hullCount, 32);
    Load_FullDataArray(DB_Field(&trigger->slabs), 3, trigger->slabCount, 20);
}

static void Load_MapEntsFields(MapEnts *ents)
{
    Load_XStringField(&ents->name);
    Load_EntityString(&ents->entityString, ents->numEntityChars);
    Load_MapTriggers(&ents->trigger);
}

void Load_MapEntsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMapEntsPtr, Load_MapEntsFields, ASSET_TYPE_MAP_ENTS);
}

static void Load_ClipMapInfoRef(ClipMapInfo **field)
{
    if (Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(ClipMapInfo), DB_KIND_CLIP_INFO))
        Load_ClipMapInfoFields(*field);
}

enum : int {
    ADDON_MODEL_DATA_BYTES = 64,
};

static void Load_AddonMapEntsFields(AddonMapEnts *ents)
{
    Load_XStringField(&ents->name);
    Load_EntityString(&ents->entityString, ents->numEntityChars);
    Load_MapTriggers(&ents->trigger);
    Load_ClipMapInfoRef(&ents->info);
    // Submodels here refer to collision info as ordinary records, not through the shared temporary
    // form that the collision map's submodels use.
    if (Load_Array(&ents->cmodels, 3, ents->numSubModels, sizeof(CollisionModel))) {
        for (uint32_t i = 0; i < ents->numSubModels; ++i)
            Load_ClipMapInfoRef(&ents->cmodels[i].info);
    }
    // The model data has no count of its own; it holds one 64-byte block per submodel, so 3
    // submodels take 192 bytes.
    Load_Array(&ents->modelData, 15, ents->numSubModels, ADDON_MODEL_DATA_BYTES);
}

void Load_AddonMapEntsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varAddonMapEntsPtr, Load_AddonMapEntsFields, ASSET_TYPE_ADDON_MAP_ENTS);
}

// ---- game world -------------------------------------------------------------------------------

static void Load_PathNodeTree(path_tree_node_t **field);

static void Load_PathNodeTreeNode(path_tree_node_t *node)
{
    // A negative axis marks a leaf, which holds a list of 2-byte node numbers. Any other value
    // marks an inner node with two children, so the axis must be tested before either member of u
    // is used.
    if (node->axis < 0) {
        Load_Array(&node->u.s.nodes, 1, node->u.s.nodeCount, 2);
        return;
    }
    // This object lives until both children have been read, so one exists for each inner node on
    // the current path down the tree.
    DB_RecordDepth depth;
    Load_PathNodeTree(&node->u.child[0]);
    Load_PathNodeTree(&node->u.child[1]);
}

static void Load_PathNodeTree(path_tree_node_t **field)
{
    if (Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(path_tree_node_t), DB_KIND_PATH_TREE))
        Load_PathNodeTreeNode(*field);
}

static void Load_PathData(path_data_t *path)
{
    // The array also has room for nodes added at run time, and that room is part of the stream.
    // The sum is made in 64 bits so that it cannot overflow.
    const int64_t nodeCount = static_cast<int64_t>(path->nodeCount) + PATH_MAX_RUNTIME_NODES;
    if (Load_Array(&path->nodes, 3, nodeCount, sizeof(path_node_t))) {
        // The loop includes the extra runtime nodes: their strings and links are handled like
        // those of the others.
        for (int64_t i = 0; i < nodeCount; ++i) {
            path_node_t *node = &path->nodes[i];
            Load_ScriptStringFields(&node->constant.targetname, PATH_NODE_SCRIPT_STRINGS);
            // The traverse script is the game scripts' to find: a stored one is no handle here.
            node->constant.animscriptHandle = nullptr;
            Load_Array(&node->constant.Links, 3, node->constant.totalLinkCount, sizeof(pathlink_t));
        }
    }
    // The base nodes use the same enlarged count, which keeps them parallel to the path nodes.
    Load_Runtime(&path->basenodes, 15, nodeCount, sizeof(path_base_node_t));
    Load_Array(&path->pathVis, 0, path->visBytes, 1);
    Load_Array(&path->smoothCache, 0, path->smoothBytes, 1);
    if (Load_Array(&path->nodeTree, 3, path->nodeTreeCount, sizeof(path_tree_node_t))) {
        const int count = static_cast<int>(path->nodeTreeCount);
        // The array's nodes are noted under the kind that Load_PathNodeTree asks for, before any
        // child pointer is followed. A child pointer may name a node of this array, and the loop
        // below visits each of those itself.
        DB_NoteRecords(DB_KIND_PATH_TREE, path->nodeTree, count, sizeof(path_tree_node_t));
        for (uint32_t i = 0; i < path->nodeTreeCount; ++i)
            Load_PathNodeTreeNode(&path->nodeTree[i]);
    }
}

static void Load_GameWorldFields(GameWorld *world)
{
    Load_XStringField(&world->name);
    Load_PathData(&world->path);
}

void Load_GameWorldSpPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGameWorldSpPtr, Load_GameWorldFields, ASSET_TYPE_GAMEWORLD_SP);
}

void Load_GameWorldMpPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGameWorldMpPtr, Load_GameWorldFields, ASSET_TYPE_GAMEWORLD_MP);
}

// ---- glass ------------------------------------------------------------------------------------

static void Load_GlassTypeRef(GlassType **field)
{
    // Panes can share a glass type. Its name, materials, sounds and effects are read with the
    // first pane that brings it in.
    if (!Load_FullRecordPtr(DB_Field(field), 3, 1, sizeof(GlassType), DB_KIND_GLASS_TYPE))
        return;
    GlassType *type = *field;
    Load_XStringField(&type->name);
    Load_AssetRefs(ASSET_TYPE_MATERIAL, type->materials, GLASS_TYPE_MATERIALS);
    Load_XStringFields(type->sounds, GLASS_TYPE_SOUNDS);
    Load_AssetRefs(ASSET_TYPE_FX, type->effects, GLASS_TYPE_EFFECTS);
}

static void Load_GlassesFields(Glasses *glasses)
{
    Load_XStringField(&glasses->name);
    if (!Load_Array(&glasses->glasses, 3, glasses->numGlasses, sizeof(GlassPane)))
        return;
    for (uint32_t i = 0; i < glasses->numGlasses; ++i) {
        GlassPane *pane = &glasses->glasses[i];
        Load_GlassTypeRef(&pane->type);
        // Each outline vertex takes 8 bytes, so a pane with four corners reads 32. The outline
        // follows the pane's type, before the next pane begins.
        Load_Array(&pane->outline, 3, pane->numOutlineVerts, 8);
    }
}

void Load_GlassesPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGlassesPtr, Load_GlassesFields, ASSET_TYPE_GLASSES);
}
