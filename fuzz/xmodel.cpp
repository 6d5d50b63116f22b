// Loose model files as the model system reads them: the first input byte picks the kind, the
// rest is the file. A model ("xmodel/", version 64) loads its parts and collision map by name
// from the folder, where the fixture's two-bone model lies; parts ("xmodelparts/"), pieces
// ("xmodelpieces/", which name that model) and collision maps ("collmaps/", text) load alone.
#include "fuzz_harness.h"

#include <string>

#include "support/files_test_support.h"
#include "support/xmodel_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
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
    case FUZZ_MODEL: XModelLoadFile("fuzz", file, length, Fuzz_ModelAlloc, Fuzz_CollisionAlloc); break;
    case FUZZ_PARTS: XModelSkeletonLoadFile("fuzz", file, length, &owner, Fuzz_ModelAlloc); break;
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
