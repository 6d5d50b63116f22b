// An animation tree's raw file with any header, as Scr_ReadFile hands it to the tree precache:
// the first part of the input chooses where the file is read (its first byte: 0 the raw file of
// the fast files, 1 a loose file under a mod folder, 2 a mod folder without the loose file, so
// that the raw file is read again) and, in its next 4 bytes, the raw file's length field (at
// most the bytes it holds); the second part is the file's bytes as stored (an inflated length
// and the deflated text); the rest are names of animations a script using the tree references.
// A load session of the server game loads the script and builds the tree.
#include "fuzz_harness.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "script_load.h"
#include "support/files_test_support.h"

namespace {

constexpr char kModFolder[] = "mods/fuzz";
constexpr char kLoosePath[] = "mods/fuzz/animtrees/fuzztree.atr";

enum : uint8_t { FROM_FASTFILE, FROM_MOD_FOLDER, MOD_FOLDER_WITHOUT_FILE, WHERE_COUNT };

// The mod folder is set for one input only.
struct ModFolder {
    explicit ModFolder(bool set) { FilesTest_SetDvarText("fs_game", set ? kModFolder : ""); }
    ~ModFolder() { FilesTest_SetDvarText("fs_game", ""); }
};

} // namespace

void Fuzz_Init()
{
    Fuzz_StartFileSystem(false, kModFolder);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    const uint8_t where = parts[0].empty() ? FROM_FASTFILE : parts[0][0] % WHERE_COUNT;
    const FuzzBytes &bytes = parts[1];
    int len = static_cast<int>(bytes.size());
    if (parts[0].size() >= 5) {
        uint32_t field;
        std::memcpy(&field, parts[0].data() + 1, 4);
        len = static_cast<int>(field % (bytes.size() + 1));
    }
    std::error_code ignored;
    std::filesystem::remove(Fuzz_FilePath(kLoosePath), ignored);
    if (where == FROM_MOD_FOLDER)
        Fuzz_WriteFile(kLoosePath, bytes.data(), bytes.size());
    const ModFolder mod(where != FROM_FASTFILE);
    FuzzScriptLoad load;
    // As zones store it: the bytes and a NUL.
    std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    stored.push_back(0);
    load.AddRawFile("animtrees/fuzztree.atr", stored, len);
    load.LoadTreeUser("fuzztree", std::vector<FuzzBytes>(parts.begin() + 2, parts.end()));
}

// A tree from the raw file, from a loose file and from the raw file past a mod folder; an
// inflated length of 0xFFFFFFFF, one that wants more than the deflated text gives, a length
// field shorter than the header and a loose tree in plain text.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::vector<uint8_t> tree = AtrRawFile_Build("root_blend { walk run : loopsync }\nidle\n");
    const FuzzBytes walk = Fuzz_Bytes("walk");
    FuzzBytes allOnes = tree;
    std::memset(allOnes.data(), 0xFF, 4);
    FuzzBytes longer = tree;
    longer[1] = 0x10;
    return {Fuzz_Join({{FROM_FASTFILE}, tree, walk}),
            Fuzz_Join({{FROM_MOD_FOLDER}, tree, walk}),
            Fuzz_Join({{MOD_FOLDER_WITHOUT_FILE}, tree, Fuzz_Bytes("idle")}),
            Fuzz_Join({{FROM_FASTFILE}, allOnes, walk}),
            Fuzz_Join({{FROM_FASTFILE}, longer, walk}),
            Fuzz_Join({{FROM_FASTFILE, 3, 0, 0, 0}, tree, walk}),
            Fuzz_Join({{FROM_MOD_FOLDER}, Fuzz_Bytes("plain { text }\n"), Fuzz_Bytes("text")})};
}
