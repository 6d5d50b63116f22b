/*
 * Turns loose model, skeleton and pieces files into the records the game uses. Each kind takes the
 * same path: the file is read whole, its version checked, counts tested against limits or the
 * bytes left, and then the records are allocated and filled. A model is read in file order, except
 * that the skeleton named by its first level of detail is loaded before the bone boxes, whose
 * number is the bone count. Bounds, distances, physics and radius are derived last. A refusal
 * prints its reason and returns null, leaving earlier allocations to the owner of the allocator.
 */
#include "xanim/xmodel_load_obj.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_xsurface.h"
#include "physics/phys_info_files.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_filenames.h"
#include "universal/q_shared.h"
#include "xanim/xfile_reader.h"
#include "xanim/xmodel_load_phys_collmap.h"
#include "xanim/xmodel_utils.h"

enum : int {
    XMODEL_VERSION = 64,
    XMODEL_PARTS_VERSION = 64,
    XMODEL_PIECES_VERSION = 1,
    // Has to hold the kind, the slash and the name, so a longer kind leaves less room for the
    // name: "xmodelparts/" alone takes 12.
    XMODEL_PATH_CHARS = 64,
    XMODEL_PIECE_NAME_CHARS = 64,
    XMODEL_COLLMAP_NAME_CHARS = 512,
    // Triangle count, box, bone index and an empty material name.
    XMODEL_MIN_COLL_SURFACE_BYTES = 4 + 24 + 4 + 1,
    // One parent byte, three floats of offset and three 16-bit rotation components: 1 + 12 + 6 =
    // 19.
    XMODEL_PARTS_BONE_BYTES = 19,
    // Two corners of three floats each: 6 * 4 = 24.
    XMODEL_BONE_BOX_BYTES = 24,
    // An empty name and an offset.
    XMODEL_MIN_PIECE_BYTES = 1 + 12,
};

// ---- reading a file ----------------------------------------------------------------------

// Reads kind/name whole; false after the refusal when the path does not fit or the file is
// missing or empty.
static bool XModelReadLooseFile(const char *kind, const char *name, XFileBuffer *file)
{
    char path[XMODEL_PATH_CHARS];
    // The result is handed on instead of tested here, so that Read prints the refusal for a long
    // path as it does for a missing or empty file.
    const bool fits = I_snprintf(path, sizeof(path), "%s/%s", kind, name) >= 0;
    return file->Read(kind, name, path, fits);
}

static bool XModelCheckVersion(XFileReader *r, const char *kind, const char *name, int expected)
{
    const int version = XFileReader_Get<int16_t>(r);
    // Tested before the comparison, because a failed read yields 0 and would be reported as
    // version 0.
    if (r->truncated) {
        XFile_Refused(kind, name, "is truncated");
        return false;
    }
    if (version != expected) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' out of date (version %d, expecting %d).\n", kind, name,
                       version, expected);
        return false;
    }
    return true;
}

// Runs no constructor and clears nothing. The model loader counts numLods up and ORs into contents
// without setting them first, so it needs zeroed memory from alloc. The size is computed in int,
// so count has to be bounded beforehand.
template <class T> static T *XModelAlloc(XModelAllocFn alloc, int count)
{
    return static_cast<T *>(alloc(static_cast<int>(sizeof(T)) * count));
}

// ---- skeletons ----------------------------------------------------------------------------

// Where the sections of a parts file lie, once every count and parent has been checked.
struct XModelPartsLayout {
    int numRootBones;
    int numBones;
    const uint8_t *bones; // 19 bytes per non-root bone
    const char *names;    // numBones strings
    const uint8_t *partClass;
    // Whether the local translations outlive the base-pose calculation.
    bool keepTrans;
};

// Walks the sections once and only records where they start, so a refusal here costs no allocation
// and XModelReadSkeletonBones can read them again without testing for truncation.
static bool XModelReadPartsLayout(XFileReader *r, const char *name, XModelPartsLayout *layout)
{
    const int numNonRootBones = XFileReader_Get<int16_t>(r);
    const int numRootBones = XFileReader_Get<int16_t>(r);
    if (r->truncated) {
        XFile_Refused("xmodelparts", name, "is truncated");
        return false;
    }
    // At least one root is needed, since the first bone has no earlier bone to be its parent. Both
    // counts come from 16 bits, so their sum cannot overflow.
    if (numNonRootBones < 0 || numRootBones < 1) {
        XFile_Refused("xmodelparts", name, "has a bad bone count");
        return false;
    }
    layout->numRootBones = numRootBones;
    layout->numBones = numRootBones + numNonRootBones;
    if (layout->numBones >= DOBJ_MAX_PARTS) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xmodel '%s' has more than %d bones\n", name, XMODEL_MAX_LOOSE_BONES);
        return false;
    }

    // Each pointer is taken before the cursor moves past its section, and none is used until the
    // truncation test below. With one root and two other bones the sections are 2 * 19 = 38 bytes,
    // three strings and three class bytes.
    layout->bones = r->pos;
    XFileReader_Skip(r, XMODEL_PARTS_BONE_BYTES * numNonRootBones);
    layout->names = reinterpret_cast<const char *>(r->pos);
    for (int i = 0; i < layout->numBones; ++i)
        XFileReader_String(r);
    layout->partClass = r->pos;
    XFileReader_Skip(r, layout->numBones);
    if (r->truncated) {
        XFile_Refused("xmodelparts", name, "is truncated");
        return false;
    }
    // The last byte is optional: a file that ends after the part classes counts as holding 0
    // there.
    layout->keepTrans = XFileReader_Remaining(r) > 0 && *r->pos != 0;

    for (int i = numRootBones; i < layout->numBones; ++i) {
        const uint8_t *bone = layout->bones + XMODEL_PARTS_BONE_BYTES * (i - numRootBones);
        // The first byte is the parent's index. It must be below i, so that XModelCalcBasePose has
        // the parent's matrix ready and the stored distance i - parent is at least 1. Bone 3 may
        // hang from 0, 1 or 2, but not from itself.
        if (bone[0] >= i) {
            XFile_Refused("xmodelparts", name, "has a bone whose parent does not come before it");
            return false;
        }
        float trans[3];
        // Copied out because the floats start one byte into the record and need not be aligned.
        memcpy(trans, bone + 1, sizeof(trans));
        if (!XFile_CoordsInRange(trans, 3)) {
            XFile_Refused("xmodelparts", name, "has a bone offset out of range");
            return false;
        }
    }
    return true;
}

static void *XModelSkeletonAlloc(XModel *model, XModelAllocFn alloc, int size)
{
    model->memoryBytes += size;
    return alloc(size);
}

// Parent distances, local rotations and local translations exist only for non-root bones, so their
// entry k belongs to bone numRootBones + k. Names, part classes and base pose have an entry for
// every bone. Code that indexes both kinds must keep the two numbers apart.
static XModelSkeleton *XModelAllocSkeleton(const XModelPartsLayout &layout, XModel *model, XModelAllocFn alloc)
{
    const int numBones = layout.numBones;
    const int numNonRootBones = numBones - layout.numRootBones;
    uint16_t *boneNames = static_cast<uint16_t *>(XModelSkeletonAlloc(model, alloc, 2 * numBones));
    uint8_t *parentList =
        numNonRootBones ? static_cast<uint8_t *>(XModelSkeletonAlloc(model, alloc, numNonRootBones)) : nullptr;
    XModelSkeleton *skeleton =
        static_cast<XModelSkeleton *>(XModelSkeletonAlloc(model, alloc, sizeof(XModelSkeleton)));
    skeleton->numBones = static_cast<uint8_t>(numBones);
    skeleton->numRootBones = static_cast<uint8_t>(layout.numRootBones);
    skeleton->boneNames = boneNames;
    skeleton->parentList = parentList;
    skeleton->basePose =
        static_cast<DObjAnimMat *>(XModelSkeletonAlloc(model, alloc, sizeof(DObjAnimMat) * numBones));
    if (numNonRootBones) {
        skeleton->localQuats = static_cast<int16_t(*)[4]>(
            XModelSkeletonAlloc(model, alloc, sizeof(*skeleton->localQuats) * numNonRootBones));
        skeleton->localTrans = static_cast<float(*)[4]>(
            XModelSkeletonAlloc(model, alloc, sizeof(*skeleton->localTrans) * numNonRootBones));
    }
    skeleton->partClass = static_cast<uint8_t *>(XModelSkeletonAlloc(model, alloc, numBones));
    return skeleton;
}

// A rotation stored without w: w = floor(sqrt(32767^2 - x^2 - y^2 - z^2) + 0.5), 0 when the
// radicand is not positive.
static int16_t XModelImpliedQuatW(int x, int y, int z)
{
    // Needs 64 bits: three squares of up to 32768 * 32768 add up to more than an int holds. For x
    // = y = 0 and z = 23170 the radicand is 536827389, its root about 23169.54, and w becomes
    // 23170. The result is never negative, which loses nothing, as a quaternion and its negative
    // are the same rotation.
    const int64_t radicand = 32767LL * 32767LL - (int64_t)x * x - (int64_t)y * y - (int64_t)z * z;
    if (radicand <= 0)
        return 0;
    return static_cast<int16_t>(std::floor(std::sqrt(static_cast<double>(radicand)) + 0.5));
}

static void XModelReadSkeletonBones(XModelSkeleton *skeleton, const XModelPartsLayout &layout)
{
    // A second cursor over the bone section alone. XModelReadPartsLayout has already shown these
    // bytes to be present, so truncated is not looked at again. The reads below must add up to
    // XMODEL_PARTS_BONE_BYTES per bone or the following bones shift.
    XFileReader r = {layout.bones, layout.bones + XMODEL_PARTS_BONE_BYTES * (layout.numBones - layout.numRootBones),
                          false};
    for (int i = layout.numRootBones; i < layout.numBones; ++i) {
        const int k = i - layout.numRootBones;
        const int parent = XFileReader_Get<uint8_t>(&r);
        // Stored as a distance back, not an index: bone 5 with parent 2 gets 3.
        skeleton->parentList[k] = static_cast<uint8_t>(i - parent);
        XFileReader_Read(&r, skeleton->localTrans[k], 3 * sizeof(float));
        skeleton->localTrans[k][3] = 0.0f;
        const int x = XFileReader_Get<int16_t>(&r);
        const int y = XFileReader_Get<int16_t>(&r);
        const int z = XFileReader_Get<int16_t>(&r);
        skeleton->localQuats[k][0] = static_cast<int16_t>(x);
        skeleton->localQuats[k][1] = static_cast<int16_t>(y);
        skeleton->localQuats[k][2] = static_cast<int16_t>(z);
        skeleton->localQuats[k][3] = XModelImpliedQuatW(x, y, z);
    }

    const char *boneName = layout.names;
    for (int i = 0; i < layout.numBones; ++i) {
        // Takes one string reference per bone, which XModelPartsFree gives back.
        skeleton->boneNames[i] = static_cast<uint16_t>(SL_GetStringWithType(boneName, 0, 10));
        // The names lie back to back, and the layout walk has found a terminator for each of the
        // numBones strings.
        boneName += strlen(boneName) + 1;
    }
    memcpy(skeleton->partClass, layout.partClass, static_cast<size_t>(layout.numBones));
}

// Model-space base pose: each non-root bone is its parent's matrix carried onto its local
// rotation and translation.
static void XModelCalcBasePose(XModelSkeleton *skeleton)
{
    // Roots sit at the origin with no rotation. transWeight is 2 divided by the squared length of
    // the quaternion, so a unit one gets 2.
    for (int i = 0; i < skeleton->numRootBones; ++i) {
        DObjAnimMat *mat = &skeleton->basePose[i];
        memset(mat, 0, sizeof(*mat));
        mat->quat[3] = 1.0f;
        mat->transWeight = 2.0f;
    }
    for (int i = skeleton->numRootBones; i < skeleton->numBones; ++i) {
        const int k = i - skeleton->numRootBones;
        // Ready already, as roots are done first and every parent comes before its children.
        const DObjAnimMat *parent = &skeleton->basePose[i - skeleton->parentList[k]];
        DObjAnimMat *mat = &skeleton->basePose[i];
        const float scale = 1.0f / 32767.0f;
        const float qx = skeleton->localQuats[k][0] * scale;
        const float qy = skeleton->localQuats[k][1] * scale;
        const float qz = skeleton->localQuats[k][2] * scale;
        const float qw = skeleton->localQuats[k][3] * scale;
        const float px = parent->quat[0];
        const float py = parent->quat[1];
        const float pz = parent->quat[2];
        const float pw = parent->quat[3];
        // The product parent * local, which turns by the local rotation first and then by the
        // parent's.
        mat->quat[0] = qx * pw + px * qw + qz * py - pz * qy;
        mat->quat[1] = qy * pw - qz * px + qw * py + qx * pz;
        mat->quat[2] = qy * px + qz * pw - qx * py + qw * pz;
        mat->quat[3] = qw * pw - qx * px - qy * py - qz * pz;
        const float lengthSq = mat->quat[0] * mat->quat[0] + mat->quat[1] * mat->quat[1] +
                               mat->quat[2] * mat->quat[2] + mat->quat[3] * mat->quat[3];
        if (lengthSq > 0.001f) {
            // The product is not normalised; transWeight carries the correction instead. Under a
            // root, a stored rotation of x = y = z = 32767 has an implied w of 0 and a squared
            // length of 3, which gives 2/3. The other branch keeps a length near zero out of the
            // division.
            mat->transWeight = 2.0f / lengthSq;
        } else {
            mat->quat[3] = 1.0f;
            mat->transWeight = 2.0f;
        }

        float rotation[3][3];
        // The local translation is in the parent's frame, so it is turned by the parent's rotation
        // before the parent's position is added.
        DObjAnimMatRotation(parent, rotation);
        const float *local = skeleton->localTrans[k];
        for (int row = 0; row < 3; ++row)
            mat->trans[row] = parent->trans[row] + rotation[row][0] * local[0] + rotation[row][1] * local[1] +
                              rotation[row][2] * local[2];
    }
}

XModelSkeleton *XModelSkeletonLoadFile(const char *name, const uint8_t *data, int len, XModel *model,
                                       XModelAllocFn alloc)
{
    XFileReader r = XFileReader_Begin(data, len);
    XModelPartsLayout layout;
    // The order matters: the layout is read from where the version check left the cursor, and it
    // is filled in only if both calls succeed.
    if (!XModelCheckVersion(&r, "xmodelparts", name, XMODEL_PARTS_VERSION) ||
        !XModelReadPartsLayout(&r, name, &layout))
        return nullptr;

    XModelSkeleton *skeleton = XModelAllocSkeleton(layout, model, alloc);
    XModelReadSkeletonBones(skeleton, layout);
    XModelCalcBasePose(skeleton);
    // Has to follow the base pose, which keeps the file's offsets. Clearing them earlier would put
    // all bones at the origin in the base pose as well.
    if (!layout.keepTrans && skeleton->localTrans)
        memset(skeleton->localTrans, 0, sizeof(*skeleton->localTrans) * (layout.numBones - layout.numRootBones));
    return skeleton;
}

XModelSkeleton *XModelSkeletonLoad(const char *name, XModel *model, XModelAllocFn alloc)
{
    // The bytes go when this returns, so the skeleton may not point into them; names become string
    // ids and the other sections are copied.
    XFileBuffer file;
    if (!XModelReadLooseFile("xmodelparts", name, &file))
        return nullptr;
    return XModelSkeletonLoadFile(name, file.Data(), file.Length(), model, alloc);
}

// Copies the pointers and not the arrays, so models that use the same skeleton share its bone
// data.
void XModelCopySkeleton(XModel *model, const XModelSkeleton *skeleton)
{
    model->numBones = skeleton->numBones;
    model->numRootBones = skeleton->numRootBones;
    model->boneNames = skeleton->boneNames;
    model->parentList = skeleton->parentList;
    model->localQuats = skeleton->localQuats;
    model->localTrans = skeleton->localTrans;
    model->partClass = skeleton->partClass;
    model->basePose = skeleton->basePose;
}

// ---- models -------------------------------------------------------------------------------

struct XModelFileHeader {
    uint32_t flags;
    float mins[3];
    float maxs[3];
    // This and the other names point into the file's bytes, or are "" when absent, and are never
    // null. They must not be kept beyond the load.
    const char *collMapName;
    const char *physPresetName;
    const char *physConstraintsName;
    float headerParams[4];
    // 0 asks XModelCalcLodDists for a distance.
    float lodDist[MAX_LODS];
    // "" marks a level of detail the model does not have.
    const char *lodName[MAX_LODS];
    int32_t collLod;
};

// Reads the fields in file order without testing each one; XModelReadModel looks at truncated once
// afterwards. The two skips pass over values the loader does not use, and removing one would shift
// everything behind it.
static void XModelReadHeader(XFileReader *r, XModelFileHeader *header)
{
    header->flags = XFileReader_Get<uint32_t>(r);
    XFileReader_Read(r, header->mins, sizeof(header->mins));
    XFileReader_Read(r, header->maxs, sizeof(header->maxs));
    header->collMapName = XFileReader_String(r);
    header->physPresetName = XFileReader_String(r);
    header->physConstraintsName = XFileReader_String(r);
    XFileReader_Skip(r, 4);
    XFileReader_Read(r, header->headerParams, sizeof(header->headerParams));
    for (int i = 0; i < MAX_LODS; ++i) {
        header->lodDist[i] = XFileReader_Get<float>(r);
        XFileReader_Skip(r, 4);
        header->lodName[i] = XFileReader_String(r);
    }
    header->collLod = XFileReader_Get<int32_t>(r);
}

// The surface's contents and flags come from its "mc/" material; a missing one collides with
// everything solid.
static void XModelSetCollSurfaceMaterial(XCollSurface *surf, const char *materialName)
{
    char name[256];
    I_snprintf(name, sizeof(name), "mc/%s", materialName);
    if (const Material *material = Material_Load(name, 8)) {
        // Two bits are dropped from the material's contents: 0x5 becomes 0x1, and a material with
        // nothing but 0x4 leaves the surface without contents.
        surf->contents = Material_GetContents(material) & ~(0x20000000 | 0x4);
        surf->surfFlags = Material_GetSurfaceFlags(material);
    } else {
        surf->contents = 1;
        surf->surfFlags = 0;
    }
}

static bool XModelReadCollSurface(XFileReader *r, const char *name, XCollSurface *surf, XModelAllocFn allocColl)
{
    surf->numCollTris = XFileReader_Get<int32_t>(r);
    // Dividing the bytes left, not multiplying the count, keeps a huge count from overflowing.
    // With 100 bytes left, at most 100 / 48 = 2 triangles are accepted.
    if (r->truncated || surf->numCollTris < 1 ||
        surf->numCollTris > XFileReader_Remaining(r) / static_cast<int>(sizeof(XCollTriangle))) {
        XFile_Refused("xmodel", name, "has a bad collision triangle count");
        return false;
    }
    surf->collTris = XModelAlloc<XCollTriangle>(allocColl, surf->numCollTris);
    for (int i = 0; i < surf->numCollTris; ++i) {
        XCollTriangle *tri = &surf->collTris[i];
        // The twelve floats are read straight into the record, so XCollTriangle must keep the
        // file's layout.
        XFileReader_Read(r, tri, sizeof(*tri));
        // Written as a negated comparison so that NaN is refused too. A normal of length 1.005
        // passes, one of 1.02 does not.
        if (!(std::fabs(Vec3Length(tri->plane) - 1.0f) < 0.01f)) {
            XFile_Refused("xmodel", name, "has a collision triangle whose plane is not of unit length");
            return false;
        }
    }
    XFileReader_Read(r, surf->mins, sizeof(surf->mins));
    XFileReader_Read(r, surf->maxs, sizeof(surf->maxs));
    // Gives a flat surface some thickness: a box from 8 to 8 on one axis becomes 7.999 to 8.001.
    for (int axis = 0; axis < 3; ++axis) {
        surf->mins[axis] -= 0.001f;
        surf->maxs[axis] += 0.001f;
    }
    // Cannot be checked yet, because the skeleton is loaded only after the surfaces;
    // XModelCheckCollSurfaceBones does it then.
    surf->boneIdx = XFileReader_Get<int32_t>(r);
    const char *materialName = XFileReader_String(r);
    if (r->truncated) {
        XFile_Refused("xmodel", name, "is truncated");
        return false;
    }
    // Traces test the box before the triangles; it must be a box.
    if (!XFile_CoordsInRange(surf->mins, 3) || !XFile_CoordsInRange(surf->maxs, 3)) {
        XFile_Refused("xmodel", name, "has a collision surface with a bad box");
        return false;
    }
    XModelSetCollSurfaceMaterial(surf, materialName);
    return true;
}

static bool XModelReadCollSurfaces(XFileReader *r, const char *name, XModel *model, XModelAllocFn allocColl)
{
    // Contents are gathered by OR below, so they have to start at 0.
    ASSERT(!model->contents);
    const int count = XFileReader_Get<int32_t>(r);
    // Each surface takes at least 33 bytes, so 100 bytes left allow a count of 3 at most. This
    // bounds the allocation before anything is read.
    if (r->truncated || count < 0 || count > XFileReader_Remaining(r) / XMODEL_MIN_COLL_SURFACE_BYTES) {
        XFile_Refused("xmodel", name, "has a bad collision surface count");
        return false;
    }
    model->collSurfCount = count;
    if (!count)
        return true;
    model->collSurfs = XModelAlloc<XCollSurface>(allocColl, count);
    for (int i = 0; i < count; ++i) {
        if (!XModelReadCollSurface(r, name, &model->collSurfs[i], allocColl))
            return false;
        // The model's contents are the union of its surfaces': 0x1 and 0x10 give 0x11.
        model->contents |= model->collSurfs[i].contents;
    }
    return true;
}

// LODs present must come first and in order; each lists its render surface names, read past.
static bool XModelReadLods(XFileReader *r, const char *name, const XModelFileHeader &header, XModel *model)
{
    for (int i = 0; i < MAX_LODS; ++i) {
        model->lodInfo[i].dist = header.lodDist[i];
        if (!header.lodName[i][0])
            continue;
        // numLods is the number found so far, so it differs from i as soon as a slot was skipped.
        // With names in slots 0 and 2 only, i is 2 while numLods is 1, and the model is refused.
        if (i != model->numLods) {
            XFile_Refused("xmodel", name, "has a level of detail after a missing one");
            return false;
        }
        ++model->numLods;
        const int surfaceCount = XFileReader_Get<uint16_t>(r);
        model->lodInfo[i].numsurfs = static_cast<uint16_t>(surfaceCount);
        // The names are not used, but the cursor has to pass them to reach the next level's count.
        for (int j = 0; j < surfaceCount; ++j)
            XFileReader_String(r);
    }
    if (r->truncated) {
        XFile_Refused("xmodel", name, "is truncated");
        return false;
    }
    if (!model->numLods) {
        XFile_Refused("xmodel", name, "has no level of detail");
        return false;
    }
    // With two levels, 0, 1 and negative values are accepted. The lower limit is there because
    // XModelLoadFile narrows the value to 16 bits.
    if (header.collLod >= model->numLods || header.collLod < SHRT_MIN) {
        XFile_Refused("xmodel", name, "has a collision level of detail it does not have");
        return false;
    }
    return true;
}

// Every surface that collides belongs to a bone of the skeleton.
static bool XModelCheckCollSurfaceBones(const char *name, const XModel *model)
{
    if (XModelCollSurfacesOnBones(model))
        return true;
    XFile_Refused("xmodel", name, "has a collision surface with contents on no bone");
    return false;
}

static bool XModelReadBoneBounds(XFileReader *r, const char *name, XModel *model, XModelAllocFn alloc)
{
    // Checked once for all boxes, so the loop need not test for truncation. Ten bones need 240
    // bytes.
    if (XFileReader_Remaining(r) < XMODEL_BONE_BOX_BYTES * model->numBones) {
        XFile_Refused("xmodel", name, "is truncated");
        return false;
    }
    model->boneBounds = XModelAlloc<XBoneBounds>(alloc, model->numBones);
    model->memoryBytes += static_cast<int>(sizeof(XBoneBounds)) * model->numBones;
    for (int i = 0; i < model->numBones; ++i) {
        XBoneBounds *bounds = &model->boneBounds[i];
        XFileReader_Read(r, bounds->bounds, sizeof(bounds->bounds));
        // Hit traces square these.
        if (!XFile_CoordsInRange(&bounds->bounds[0][0], 6)) {
            XFile_Refused("xmodel", name, "has a bone box out of range");
            return false;
        }
        vec3_t half;
        // The centre and half extents of the box: -2 to 6 gives a centre of 2 and a half extent of
        // 4. If all three axes are like that, radiusSquared is 3 * 16 = 48, the squared distance
        // from the centre to a corner.
        for (int axis = 0; axis < 3; ++axis) {
            bounds->offset[axis] = (bounds->bounds[0][axis] + bounds->bounds[1][axis]) * 0.5f;
            half[axis] = bounds->bounds[1][axis] - bounds->offset[axis];
        }
        bounds->radiusSquared = Vec3LengthSq(half);
        bounds->collmapIndex = 0;
    }
    model->lodScaleClass = 0;
    return true;
}

static void XModelCalcCollSurfaceBounds(XModel *model)
{
    // The model's bounds come from the boxes of its hit-trace surfaces; the header's own box is
    // range-checked but not copied. Without surfaces they stay as allocated.
    if (!model->collSurfCount)
        return;
    // Starting from the first box, not from zero, keeps the origin out of the union: 10 to 20 and
    // 15 to 30 give 10 to 30.
    Vec3Copy(model->collSurfs[0].mins, model->mins);
    Vec3Copy(model->collSurfs[0].maxs, model->maxs);
    for (int i = 1; i < model->collSurfCount; ++i)
        ExpandBounds(model->collSurfs[i].mins, model->collSurfs[i].maxs, model->mins, model->maxs);
}

// A LOD without a distance is used up to a distance that grows with the model's largest face of
// its bounds, and never below the previous LOD's.
static void XModelCalcLodDists(XModel *model)
{
    const float lodDistScale = std::bit_cast<float>(0x3FC8F5C3u); // 1.57
    for (int i = 0; i < model->numLods; ++i) {
        if (model->lodInfo[i].dist != 0.0f)
            continue;
        // Records that at least one distance was worked out here and not given by the file.
        model->flags |= XMODEL_FLAG_COMPUTED_LOD_DIST;
        vec3_t size;
        Vec3Sub(model->maxs, model->mins, size);
        float area = size[0] * size[1];
        if (size[1] * size[2] > area)
            area = size[1] * size[2];
        if (size[2] * size[0] > area)
            area = size[2] * size[0];
        // The factors come to about 201 per unit of the face's mean side. A model of 100 by 25 by
        // 100 has a largest face of 10000, a root of 100 and so a distance of about 20096.
        float dist = std::sqrt(area) * 128.0f * lodDistScale;
        // If the level before was given 30000, this one takes 30000 as well and not 20096, so
        // computed distances never decrease from one level to the next.
        if (i > 0 && model->lodInfo[i - 1].dist > dist)
            dist = model->lodInfo[i - 1].dist;
        model->lodInfo[i].dist = dist;
    }
}

// An empty name means the model has none, and the pointer is left as allocated.
static void XModelLoadPhysics(const XModelFileHeader &header, XModel *model, XModelAllocFn alloc)
{
    if (header.physPresetName[0])
        model->physPreset = PhysPreset_Load(header.physPresetName, alloc);
    if (header.physConstraintsName[0])
        model->physConstraints = XModelLoadPhysConstraints(header.physConstraintsName, alloc);
}

static void XModelLoadCollmaps(const char *name, const XModelFileHeader &header, XModel *model, XModelAllocFn alloc)
{
    char defaultName[XMODEL_COLLMAP_NAME_CHARS];
    const char *collmapName = header.collMapName;
    if (!collmapName[0]) {
        // A model without a named collision map tries its own name, "crate" giving "crate.map". If
        // that does not fit, the model goes without one and nothing is printed.
        if (I_snprintf(defaultName, sizeof(defaultName), "%s.map", name) < 0)
            return;
        collmapName = defaultName;
    }
    XModelLoadPhysCollmap(collmapName, alloc, model, name);
    // Only the first collision map can widen the model's bounds, and only through its brushes;
    // boxes and cylinders are passed over.
    if (!model->collmapCount || !model->collmaps[0])
        return;
    const CollmapGeomList *list = model->collmaps[0];
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->geoms[i].type == PHYS_GEOM_BRUSH && list->geoms[i].brush)
            ExpandBounds(list->geoms[i].brush->mins, list->geoms[i].brush->maxs, model->mins, model->maxs);
    }
}

// The header, hit-trace surfaces and LODs, then the skeleton the first LOD names.
static XModel *XModelReadModel(XFileReader *r, const char *name, XModelFileHeader *header, XModelAllocFn alloc,
                               XModelAllocFn allocColl)
{
    XModelReadHeader(r, header);
    if (r->truncated) {
        XFile_Refused("xmodel", name, "is truncated");
        return nullptr;
    }
    // Negated so that NaN is refused as well; 0 passes.
    if (!(header->maxs[0] >= 0.0f)) {
        XFile_Refused("xmodel", name, "has negative bounds");
        return nullptr;
    }
    // The bounds give the radius and the distances of the levels of detail.
    bool lodDistsFinite = true;
    for (float dist : header->lodDist)
        lodDistsFinite = lodDistsFinite && std::isfinite(dist);
    if (!XFile_CoordsInRange(header->mins, 3) || !XFile_CoordsInRange(header->maxs, 3) || !lodDistsFinite) {
        XFile_Refused("xmodel", name, "has bounds or a level of detail distance out of range");
        return nullptr;
    }

    // Allocated only after the header has passed, so a refused header takes no memory.
    XModel *model = XModelAlloc<XModel>(alloc, 1);
    model->memoryBytes = sizeof(XModel);
    model->flags = header->flags;
    memcpy(model->headerParams, header->headerParams, sizeof(model->headerParams));
    // Surfaces come before levels of detail in the file, and the cursor moves on from one to the
    // other, so the calls cannot be swapped.
    if (!XModelReadCollSurfaces(r, name, model, allocColl) || !XModelReadLods(r, name, *header, model))
        return nullptr;
    model->numsurfs = 0;
    // These two bits describe what this loader computes, so values from the file are dropped
    // before the loader sets its own.
    model->flags &= ~(XMODEL_FLAG_COMPUTED_LOD_DIST | XMODEL_FLAG_COMPUTED_BOUNDS);

    // The first name is not empty here: XModelReadLods refuses a model without levels of detail or
    // with a gap before one.
    const XModelSkeleton *skeleton = XModelSkeletonPrecache(header->lodName[0], model, alloc);
    if (!skeleton)
        return nullptr;
    XModelCopySkeleton(model, skeleton);
    // Both follow the copy because they depend on the model's bones: the surfaces refer to them,
    // and the boxes are read numBones times.
    if (!XModelCheckCollSurfaceBones(name, model) || !XModelReadBoneBounds(r, name, model, alloc))
        return nullptr;
    return model;
}

XModel *XModelLoadFile(const char *name, const uint8_t *data, int len, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    XFileReader r = XFileReader_Begin(data, len);
    if (!XModelCheckVersion(&r, "xmodel", name, XMODEL_VERSION))
        return nullptr;
    XModelFileHeader header;
    XModel *model = XModelReadModel(&r, name, &header, alloc, allocColl);
    if (!model)
        return nullptr;

    // The order of these steps matters. Distances need the surface bounds; collision maps then
    // widen the bounds with their brushes; the radius is taken last. So brushes count toward the
    // radius but not toward the computed distances.
    XModelCalcCollSurfaceBounds(model);
    model->flags |= XMODEL_FLAG_COMPUTED_BOUNDS;
    XModelCalcLodDists(model);
    // Fits 16 bits, as XModelReadLods has checked the range.
    model->collLod = static_cast<int16_t>(header.collLod);
    XModelLoadPhysics(header, model, alloc);
    XModelLoadCollmaps(name, header, model, alloc);
    model->radius = RadiusFromBounds(model->mins, model->maxs);
    return model;
}

XModel *XModelLoad(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    // The directory is added when the file is read, so a name that already carries it would be
    // looked up as "xmodel/xmodel/...".
    if (Com_IsXModelPath(name)) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Remove xmodel prefix from model name '%s'\n", name);
        return nullptr;
    }
    // Must outlive the call below, since the header's names point into it.
    XFileBuffer file;
    if (!XModelReadLooseFile("xmodel", name, &file))
        return nullptr;
    return XModelLoadFile(name, file.Data(), file.Length(), alloc, allocColl);
}

// ---- pieces -------------------------------------------------------------------------------

static bool XModelReadPiece(XFileReader *r, const char *name, XModelPiece *piece)
{
    const char *pieceName = XFileReader_String(r);
    XFileReader_Read(r, piece->offset, sizeof(piece->offset));
    if (r->truncated) {
        XFile_Refused("xmodelpieces", name, "is truncated");
        return false;
    }
    // The terminator counts, so a name may have 63 characters at most. Tested after truncation, as
    // a string cut off by the end of the file comes back as "".
    if (strlen(pieceName) >= XMODEL_PIECE_NAME_CHARS) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: piecename '%s' too long\n", pieceName);
        return false;
    }
    piece->model = R_RegisterModel(pieceName);
    if (!piece->model) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: xmodel piece '%s' missing from pieces model 'xmodelpieces/%s'\n",
                       pieceName, name);
        return false;
    }
    return true;
}

XModelPieces *XModelPiecesLoadFile(const char *name, const uint8_t *data, int len, XModelAllocFn alloc)
{
    XFileReader r = XFileReader_Begin(data, len);
    if (!XModelCheckVersion(&r, "xmodelpieces", name, XMODEL_PIECES_VERSION))
        return nullptr;
    const int count = XFileReader_Get<int16_t>(&r);
    // A piece takes at least 13 bytes, so 100 bytes left allow 7 pieces. An empty set is refused
    // as well.
    if (r.truncated || count < 1 || count > XFileReader_Remaining(&r) / XMODEL_MIN_PIECE_BYTES) {
        XFile_Refused("xmodelpieces", name, "has a bad piece count");
        return nullptr;
    }
    XModelPieces *pieces = XModelAlloc<XModelPieces>(alloc, 1);
    pieces->numPieces = count;
    pieces->pieces = XModelAlloc<XModelPiece>(alloc, count);
    for (int i = 0; i < count; ++i) {
        // One bad piece refuses the whole set; models registered for the pieces before it are not
        // taken back here.
        if (!XModelReadPiece(&r, name, &pieces->pieces[i]))
            return nullptr;
    }
    return pieces;
}

// The name field of the result is left unset; XModelPiecesPrecache fills it in when it enters the
// pieces in the table.
XModelPieces *XModelPiecesLoad(const char *name, XModelAllocFn alloc)
{
    XFileBuffer file;
    if (!XModelReadLooseFile("xmodelpieces", name, &file))
        return nullptr;
    return XModelPiecesLoadFile(name, file.Data(), file.Length(), alloc);
}
