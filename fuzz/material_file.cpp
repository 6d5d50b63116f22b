// A material file ("materials/<name>") as Material_Load reads it without fast files, built as
// the dedicated server does (flags and contents) or, with the null device, as a client would
// (images, technique set, states, argument check). The first byte picks the road (bit 0); the
// rest is the file.
#include "fuzz_harness.h"
#include "material_build.h"

void Fuzz_Init()
{
    MaterialFuzz_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    if (!size)
        return;
    Fuzz_WriteFile("main_shared/materials/fuzz", data + 1, size - 1);
    MaterialFuzz_Build(data[0] & 1);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string file = MaterialFuzz_MaterialFile();
    const std::string companion = MaterialFileWriter().Name("fuzz").Companion("fuzz").Texture("a", 1, 28, "").Bytes();
    return {Fuzz_Bytes(std::string(1, '\0') + file), Fuzz_Bytes(std::string(1, '\1') + file),
            Fuzz_Bytes(std::string(1, '\1') + companion)};
}
