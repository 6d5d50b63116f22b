// Writes the sample map of the game folder and the info tables beside it (bullet penetration,
// hit-location damage): make_sample_map <output .d3dbsp path> (the tables go to info/ of the same
// game folder).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/sample_map.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.d3dbsp>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::vector<uint8_t> bytes = SampleMap_Build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    // <game>/main_shared/maps/mp/<map> -> <game>/main_shared/info/<table>
    const std::filesystem::path info = path.parent_path().parent_path().parent_path() / "info";
    std::filesystem::create_directories(info, error);
    const std::pair<const char *, std::string> tables[] = {
        {"bullet_penetration_mp", SampleMap_PenetrationTable()},
        {"mp_lochit_dmgtable", SampleMap_HitLocTable()},
    };
    for (const auto &[name, text] : tables) {
        std::ofstream tableFile(info / name, std::ios::binary | std::ios::trunc);
        tableFile.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!tableFile) {
            std::fprintf(stderr, "could not write %s\n", (info / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
