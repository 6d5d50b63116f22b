/*
 * Finds models, pieces and skeletons by name and loads each on first use. With fast files a model
 * comes from the asset database; otherwise the hunk's file-data table is searched, then the loose
 * file is read and the result is entered under the requested name. A model that fails to load is
 * replaced by a default one built on shared static data, while missing pieces or skeletons give
 * null. The release functions at the end give back render buffers and bone-name references.
 */
#include "xanim/xmodel.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_xsurface.h"
#include "physics/phys_info_files.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/memtrack.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_load_obj.h"

// What every default model shares: one root bone named by script string 0 with class byte 0 and
// a box of +-16.
struct XModelDefaultData {
    uint16_t boneName;
    uint8_t parentList;
    XModelSkeleton skeleton;
    XBoneBounds boneBounds;
    uint8_t partClass;
};

// The skeleton points back into this same object, and each default model copies those pointers, so
// a write through one of them shows in the others. Its single bone is a root, so there are no
// local rotations or translations, and basePose is null too.
static XModelDefaultData g_default = {
    0, 0, {1, 1, &g_default.boneName, &g_default.parentList, nullptr, nullptr, &g_default.partClass, nullptr},
    {{{-16.0f, -16.0f, -16.0f}, {16.0f, 16.0f, 16.0f}}, {0.0f, 0.0f, 0.0f}, 0.0f, 0, {0, 0, 0}}, 0,
};

void TRACK_xmodel()
{
    track_static_alloc(&g_default, sizeof(g_default), "g_default", TRACK_ANIMATION);
}

// Keeps the map-load profiler's scope balanced when a load raises.
class XModelProfileScope {
public:
    explicit XModelProfileScope(const char *name) { Com_ProfileMapLoad_BeginScope(name); }
    ~XModelProfileScope() { Com_ProfileMapLoad_EndScope(); }
    XModelProfileScope(const XModelProfileScope &) = delete;
    XModelProfileScope &operator=(const XModelProfileScope &) = delete;
};

// Marks the model bad, which is what XModelBad reports for loose files. One level of detail with a
// cleared distance means no limit, so it serves at every range although it has no surfaces.
static void XModelMakeDefault(XModel *model, XModelAllocFn alloc)
{
    model->bad = 1;
    model->name = "DEFAULT";
    XModelCopySkeleton(model, &g_default.skeleton);
    model->numLods = 1;
    model->collLod = 0;
    memset(model->lodInfo, 0, sizeof(model->lodInfo));
    model->numsurfs = 0;
    model->surfs = nullptr;
    model->surfMaterials = static_cast<Material **>(alloc(sizeof(Material *)));
    model->surfMaterials[0] = Material_Register("mc/$default", 8, true, -1);
    model->boneBounds = &g_default.boneBounds;
}

static XModel *XModelLooseLookup(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    if (XModel *model = static_cast<XModel *>(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, name)))
        return model;

    XModel *model;
    {
        XModelProfileScope scope("Load xmodel");
        model = XModelLoad(name, alloc, allocColl);
    }
    if (model) {
        // The loader leaves name unset; it is filled in here from the string the table returns.
        model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, name, model, alloc);
        return model;
    }

    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find xmodel '%s'.\n", name);
    model = static_cast<XModel *>(alloc(sizeof(XModel)));
    XModelMakeDefault(model, alloc);
    // Entering the default under the requested name makes later requests find it at once, without
    // another file read or error line. Its own name stays "DEFAULT".
    Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, name, model, alloc);
    return model;
}

XModel *XModelPrecache(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    ASSERT(name);
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, true, -1).model;
    return XModelLooseLookup(name, alloc, allocColl);
}

bool XModelBad(const XModel *model)
{
    ASSERT(model);
    if (IsFastFileLoad())
        return DB_IsXAssetDefault(ASSET_TYPE_XMODEL, model->name);
    return model->bad != 0;
}

XModelPieces *XModelPiecesPrecache(const char *name, XModelAllocFn alloc)
{
    ASSERT(name);
    if (XModelPieces *pieces =
            static_cast<XModelPieces *>(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL_PIECES, name)))
        return pieces;
    XModelPieces *pieces = XModelPiecesLoad(name, alloc);
    // A failure is not entered in the table, so the next request tries the file again.
    if (!pieces) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: Cannot find xmodel pieces '%s'.\n", name);
        return nullptr;
    }
    pieces->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL_PIECES, name, pieces, alloc);
    return pieces;
}

XModelSkeleton *XModelSkeletonPrecache(const char *name, XModel *model, XModelAllocFn alloc)
{
    ASSERT(name);
    // Only the load that creates a skeleton adds to its model's memoryBytes; a model that finds it
    // here is charged nothing.
    if (XModelSkeleton *skeleton =
            static_cast<XModelSkeleton *>(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL_SKELETON, name)))
        return skeleton;
    XModelSkeleton *skeleton = XModelSkeletonLoad(name, model, alloc);
    if (!skeleton) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find xmodelparts '%s'.\n", name);
        return nullptr;
    }
    Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL_SKELETON, name, skeleton, alloc);
    return skeleton;
}

PhysConstraints *XModelLoadPhysConstraints(const char *name, XModelAllocFn alloc)
{
    ASSERT(name);
    return PhysConstraints_Load(name, alloc);
}

void XModel_Unload(XModel *model)
{
    ASSERT(model);
    for (int i = 0; i < model->numsurfs; ++i)
        R_ReleaseModelSurfaceBuffers(&model->surfs[i]);
}

void XModelPartsFree(void *modelParts)
{
    ASSERT(modelParts);
    const XModelSkeleton *skeleton = static_cast<const XModelSkeleton *>(modelParts);
    // Gives back the reference XModelReadSkeletonBones took for each bone, one per bone even where
    // names repeat.
    for (int i = 0; i < skeleton->numBones; ++i)
        SL_RemoveRefToString(skeleton->boneNames[i]);
}
