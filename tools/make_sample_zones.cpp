// Writes the sample game's fast files: make_sample_zones <zone folder> writes
// <folder>/<name>.ff there for every zone of SampleZones_Build (the run command's server reads
// zone/ beside the executable).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/engine_env.h"
#include "support/sample_zones.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <zone folder>\n", argv[0]);
        return 2;
    }
    // The loose BSP road's development helpers print straight to the standard output; the tool
    // reports its own failures only, on the standard error.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    EngineEnv_InitHunk();
    const std::filesystem::path root(argv[1]);
    std::vector<SampleZone> zones;
    {
        // The engine's messages are shown only when the content cannot be made.
        EnginePrintCapture prints;
        try {
            zones = SampleZones_Build();
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "%s%s\n", prints.Stop().c_str(), failure.what());
            return 1;
        }
    }
    for (const SampleZone &zone : zones) {
        std::error_code error;
        std::filesystem::create_directories(root / zone.folder, error);
        const std::filesystem::path path = root / zone.folder / (zone.name + ".ff");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(zone.fastFile.data()), static_cast<std::streamsize>(zone.fastFile.size()));
        if (!file) {
            std::fprintf(stderr, "could not write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
