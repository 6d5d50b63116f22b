// Loose model files as the model system reads them: the first input byte picks the kind, the
// rest is the file. A model ("xmodel/", version 64) loads its parts and collision map by name
// from the folder, where the fixture's two-bone model lies, and is then used: an object over it,
// its whole skeleton, a hit-box and a triangle trace through it; parts ("xmodelparts/"), pieces
// ("xmodelpieces/", which name that model) and collision maps ("collmaps/", text) load alone,
// and parts are then used as the skeleton of a model: an object over it, used the same way.
#include "fuzz_harness.h"

#include <cstring>
#include <string>
#include <vector>

#include "dobj_use.h"
#include "qcommon/cm_trace.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_utils.h"
#include "xanim/xmodel_load_obj.h"
#include "xanim/xmodel_load_phys_collmap.h"

static void *Fuzz_ModelAlloc(int size)
{
    return Hunk_Alloc(size, "Fuzz_ModelAlloc", TRACK_RENDERER_MODELS);
}

static void *Fuzz_CollisionAlloc(int size)
{
    return Hunk_Alloc(size, "Fuzz_CollisionAlloc", TRACK_COLLISION_MODEL_TRI);
}

void Fuzz_Init()
{
    XModelFixture::WriteTwoBoneModel(Fuzz_StartFileSystem(true), "main_shared/");
    // Objects take the animation system's strings.
    XAnim_Init();
    XAnim_InitStrings();
}

// An object over the model, used.
static void Fuzz_UseModel(XModel *model)
{
    FuzzObject object(model, nullptr);
    object.Use();
}

// Parts loaded outside the cache are freed here, however the input ends.
struct FuzzPartsGuard {
    XModelSkeleton *skeleton;
    ~FuzzPartsGuard() { XModelPartsFree(skeleton); }
};

// Parts alone are used as the skeleton of a model with empty hit boxes and nothing else.
static void Fuzz_UseSkeleton(const XModelSkeleton *skeleton)
{
    XModel model = {};
    model.name = "fuzz";
    XModelCopySkeleton(&model, skeleton);
    std::vector<XBoneBounds> bounds(skeleton->numBones);
    model.boneBounds = bounds.data();
    model.numLods = 1;
    Fuzz_UseModel(&model);
}

enum FuzzModelFile : uint8_t { FUZZ_MODEL, FUZZ_PARTS, FUZZ_PIECES, FUZZ_COLLMAP, FUZZ_MODEL_FILES };

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    FuzzHunk hunk;
    const uint8_t *file = input + 1;
    const int length = static_cast<int>(size - 1);
    XModel owner = {};
    switch (input[0] % FUZZ_MODEL_FILES) {
    case FUZZ_MODEL:
        if (XModel *model = XModelLoadFile("fuzz", file, length, Fuzz_ModelAlloc, Fuzz_CollisionAlloc))
            Fuzz_UseModel(model);
        break;
    case FUZZ_PARTS:
        // Loaded outside the cache, whose clear would release the bone names.
        if (XModelSkeleton *skeleton = XModelSkeletonLoadFile("fuzz", file, length, &owner, Fuzz_ModelAlloc)) {
            FuzzPartsGuard guard{skeleton};
            Fuzz_UseSkeleton(skeleton);
        }
        break;
    case FUZZ_PIECES: XModelPiecesLoadFile("fuzz", file, length, Fuzz_ModelAlloc); break;
    default: {
        const std::string text(reinterpret_cast<const char *>(file), static_cast<size_t>(length));
        XModelLoadPhysCollmapText("collmaps/fuzz.map", text.c_str(), Fuzz_CollisionAlloc, &owner, "fuzz");
        break;
    }
    }
}

static FuzzBytes Fuzz_ModelSeed(FuzzModelFile kind, const std::string &bytes)
{
    FuzzBytes seed = {kind};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

// The fixture's files, and pieces and a collision map with a cylinder and a box.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return {
        Fuzz_ModelSeed(FUZZ_MODEL, XModelFixture::TwoBoneModel().Bytes()),
        Fuzz_ModelSeed(FUZZ_PARTS, XModelFixture::TwoBoneParts().Bytes()),
        Fuzz_ModelSeed(FUZZ_PIECES, XModelPiecesWriter().Piece(XModelFixture::kModel, {1, 2, 3}).Bytes()),
        Fuzz_ModelSeed(FUZZ_COLLMAP, XModelFixture::TwoBoneCollmap().Text()),
        Fuzz_ModelSeed(FUZZ_COLLMAP, CollmapWriter()
                                         .Cylinder({0, 0, 1}, {0, 0, 8}, 16.0f, 4.0f)
                                         .Box(axis, {0, 0, 0}, {2, 3, 4})
                                         .Text()),
    };
}
