// Loose model files as the model system reads them: the first input byte picks the kind, the
// rest is the file. A model ("xmodel/", version 64) loads its parts and collision map by name
// from the folder, where the fixture's two-bone model lies, and is then used: an object over it,
// its whole skeleton, a hit-box and a triangle trace through it; parts ("xmodelparts/"), pieces
// ("xmodelpieces/", which name that model) and collision maps ("collmaps/", text) load alone.
#include "fuzz_harness.h"

#include <cstring>
#include <string>
#include <vector>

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

// An object over the model, freed however the input ends.
struct FuzzModelObject {
    DObj obj;
    explicit FuzzModelObject(XModel *model)
    {
        std::memset(&obj, 0, sizeof(obj));
        DObjModel entry = {};
        entry.model = model;
        DObjCreate(&entry, 1, nullptr, &obj, 0, true, false, -1);
    }
    ~FuzzModelObject() { DObjFree(&obj); }
    FuzzModelObject(const FuzzModelObject &) = delete;
    FuzzModelObject &operator=(const FuzzModelObject &) = delete;
};

static void Fuzz_UseModel(XModel *model)
{
    FuzzModelObject object(model);
    DObj *obj = &object.obj;
    std::vector<DObjAnimMat> skeleton(obj->numBones ? obj->numBones : 1);
    DObjCreateSkel(obj, skeleton.data(), 1);
    uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
    for (int bone = 0; bone < obj->numBones; ++bone)
        DObjPartBitsSet(bits, bone);
    DObjCalcSkel(obj, bits);
    DObjGetRadius(obj);
    uint8_t priorities[256];
    std::memset(priorities, DOBJ_PRIORITY_BLOCK, sizeof(priorities));
    const float starts[2][3] = {{-200.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 300.0f}};
    const float ends[2][3] = {{200.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -300.0f}};
    for (int i = 0; i < 2; ++i) {
        DObjTrace trace = {};
        trace.fraction = 1.0f;
        DObjTraceline(obj, starts[i], ends[i], priorities, &trace);
        trace.fraction = 1.0f;
        DObjGeomTraceline(obj, starts[i], ends[i], -1, &trace);
        TraceResults results = {};
        results.fraction = 1.0f;
        XModelTraceLine(model, &results, starts[i], ends[i], -1);
    }
    DObjSkelClearAll(obj);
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
        if (XModelSkeleton *skeleton = XModelSkeletonLoadFile("fuzz", file, length, &owner, Fuzz_ModelAlloc))
            XModelPartsFree(skeleton);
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
