// The vehicle route pools of a saved game: records of a slot index and the slot's bytes, the AI
// routes' up to a negative index, then the custom routes', read as VP_LoadPathsState reads them
// from one uncompressed memory-file segment; then the height-lock patches' disabled models.
#include "fuzz_harness.h"

#include <cstring>

#include "game/g_vehicle_path_links.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    MemoryFile *memFile = Fuzz_SegmentFile(input, size);
    if (!memFile)
        return;
    if (VP_LoadPathsState(memFile))
        VP_LoadHeightPatchState(memFile);
    VP_ResetLinksAndRoutes();
}

namespace {

void PutWord(FuzzBytes &bytes, int32_t word)
{
    uint8_t b[4];
    std::memcpy(b, &word, sizeof(b));
    bytes.insert(bytes.end(), b, b + 4);
}

} // namespace

// An empty state, and one custom route in slot 2 with a disabled patch model.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    FuzzBytes empty;
    PutWord(empty, -1);
    PutWord(empty, -1);
    PutWord(empty, -1);
    FuzzBytes route;
    PutWord(route, -1);
    PutWord(route, 2);
    vehicle_custom_path_t path = {};
    path.nodes[0] = 0;
    path.nodes[1] = -1;
    path.inUse = 1;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&path);
    route.insert(route.end(), p, p + sizeof(path));
    PutWord(route, -1);
    PutWord(route, 3);
    PutWord(route, -1);
    return {empty, route};
}
