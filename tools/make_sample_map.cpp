// Writes the sample maps of the game folder (mp_room and, beside it, mp_yard and zm_room) and, beside them, the bullet penetration and hit-location
// damage tables, the default weapon file, the player animation files a map start loads and the
// video browser's folder text:
// make_sample_map <output mp_room.d3dbsp path> (the others go to info/, weapons/mp/, mp/, zm/,
// animtrees/, xanim/ and online/ of the same game folder).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/player_anim_files.h"
#include "support/sample_map.h"

// Writes one file, making its folder; false after saying which file failed.
static bool WriteFile(const std::filesystem::path &path, const std::string &data)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!file) {
        std::fprintf(stderr, "could not write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.d3dbsp>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path(argv[1]);
    // <game>/main_shared/maps/mp/<map> -> <game>/main_shared
    const std::filesystem::path shared = path.parent_path().parent_path().parent_path();
    bool written = true;
    for (const char *map : kSampleAllMapNames) {
        const std::vector<uint8_t> bytes = SampleMap_Build("", nullptr, map);
        written = written && WriteFile(path.parent_path() / (std::string(map) + ".d3dbsp"),
                                       std::string(bytes.begin(), bytes.end()));
    }
    written = written && WriteFile(shared / "info" / "bullet_penetration_mp", SampleMap_PenetrationTable()) &&
                   WriteFile(shared / "info" / "mp_lochit_dmgtable", SampleMap_HitLocTable()) &&
                   WriteFile(shared / "weapons" / "mp" / "defaultweapon_mp", SampleMap_DefaultWeaponFile()) &&
                   WriteFile(shared / "online" / "vrntv.json", SampleMap_VrntvText());
    // The fixture's paths are below the game folder, "main_shared/..." included.
    for (const auto &[file, text] : PlayerAnimFiles())
        written = written && WriteFile(shared.parent_path() / file, text);
    for (const auto &[file, text] : WeaponMergeTableFiles())
        written = written && WriteFile(shared.parent_path() / file, text);
    return written ? 0 : 1;
}
