#pragma once
// Tiny effect files under "fx/": one per element type, one per refusal of the reader and the
// conversion, version 1 and 2 files, a legacy header, a runner that names itself and the default
// effect "misc/missing_fx"; with the materials, light definition and folder they need.
#include <string>
#include <vector>

#include "support/efx_writer.h"

class FilesTempDir;

struct EfxFixture {
    std::string name; // below "fx/", without the extension
    std::string text;
    bool loads;           // converts into its own definition
    std::string message;  // printed when it does not load ("" for a silent refusal)
    bool parseError;      // the message comes from the reader, with the file and line
};

extern const char kEfxDefaultEffect[];
// Materials the fixtures name: a 1 x 1 atlas, a superflare, atlases of 4 x 2, 2 x 2, 3 x 2 and
// 32 x 16 frames, and the "mc/" and "wc/" pair of a decal.
extern const char kEfxPlainMaterial[];
extern const char kEfxSuperflareMaterial[];
extern const char kEfxAtlas4x2Material[];
extern const char kEfxAtlas2x2Material[];
extern const char kEfxMark[];
extern const char kEfxLightDef[];

const std::vector<EfxFixture> &EfxFixtures();
const EfxFixture &EfxFixture_Named(const std::string &name);

// A segment that draws a sprite-like element of the given visual keyword for a second, with
// flat size, colour and alpha graphs.
EfxSegment EfxDrawnSegment(const std::string &name, const std::string &visualKeyword, const std::string &visuals);
// A file of one segment.
std::string EfxOneSegment(const EfxSegment &segment, int version = 3);

// Links the fixtures' materials and light definition into the asset database (the registry
// test reset forgets them).
void EfxFixtures_LinkAssets();
// Writes a fixture below "main_shared/fx/" of a game folder.
void EfxFixtures_Write(const FilesTempDir &folder, const std::string &name, const std::string &text);
// Writes every fixture, and the fixtures' material files.
void EfxFixtures_WriteAll(const FilesTempDir &folder);
// The fixtures' materials as files below "main_shared/materials/" (with their atlas sizes), as
// the renderer builds them without fast files.
void EfxFixtures_WriteMaterials(const FilesTempDir &folder);
