// Writes the sample map of the game folder and the default weapon file beside it:
// make_sample_map <output .d3dbsp path>.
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
    // The folder the map's "maps/mp" lies in holds the default weapon's "weapons/mp" too.
    const std::filesystem::path weapon = path.parent_path().parent_path().parent_path() / "weapons/mp/defaultweapon_mp";
    std::filesystem::create_directories(weapon.parent_path(), error);
    std::ofstream weaponFile(weapon, std::ios::binary | std::ios::trunc);
    weaponFile << SampleMap_DefaultWeaponFile();
    if (!weaponFile) {
        std::fprintf(stderr, "could not write %s\n", weapon.string().c_str());
        return 1;
    }
    return 0;
}
