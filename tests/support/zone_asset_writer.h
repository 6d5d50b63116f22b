#pragma once
// Writers of the assets a zone stream carries, beyond the text and data types of
// fastfile_writer.h: the smallest record of every type a fast file can carry, and richer records
// of the types whose layouts nest (materials, images, animations, weapons, menus, render worlds).
// Each is a ZoneAsset: its code is the pointer code the enclosing field (or the asset list)
// holds, and its record and owned data follow when that code is -1 or -2.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fastfile_writer.h"

// The asset types a fast file can carry, in type order.
std::vector<int> ZoneAsset_CarriedTypes();
// The type an asset of this type is registered as (collision maps are the multiplayer one).
int ZoneAsset_RegisteredType(int type);
// The name the asset is found by (emblem sets are all "emblemset").
std::string ZoneAsset_RegisteredName(int type, const std::string &name);

// The record of the type with its name and every other pointer null.
ZoneAsset ZoneAsset_Minimal(int type, const std::string &name);

// Writes the asset a field leads to when its code says it follows (-1 or -2).
void ZoneStream_WriteRef(ZoneStreamBuilder &b, const ZoneAsset &asset);

// A material naming a texture image per given image and, optionally, a companion material.
ZoneAsset ZoneAsset_Material(const std::string &name, const std::vector<ZoneAsset> &images = {},
                             const ZoneAsset *companion = nullptr);
// A font of the description (FontFile_Glyphs's glyph table unless glyphs are given, the
// description's kerning pairs) with its material and the material's "_glow" form.
struct FontFileSpec;
struct Glyph;
ZoneAsset ZoneAsset_Font(const FontFileSpec &spec, const std::vector<Glyph> *glyphs = nullptr);

// A font-icon asset: its entries (each with its own material, written inline) sorted by the
// no-case hash of their names and then by size, as the renderer searches them, and its aliases
// (alias name, target name) sorted by alias hash.
struct ZoneFontIconEntry {
    std::string name;
    ZoneAsset material;
    int32_t size;
    float widthScale;
    float heightScale;
};
ZoneAsset ZoneAsset_FontIcon(const std::string &name, std::vector<ZoneFontIconEntry> entries,
                             const std::vector<std::pair<std::string, std::string>> &aliases = {});

// An image with a load definition of the given pixel bytes.
ZoneAsset ZoneAsset_Image(const std::string &name, const std::vector<uint8_t> &pixels = {1, 2, 3, 4});

// An animation of numframes with an index table and a root motion of three parts, each with
// lastKey + 1 keys. Index values count up from 1; key bytes count up from 0x40.
ZoneAsset ZoneAsset_XAnim(const std::string &name, uint16_t numframes, uint32_t indexCount, uint16_t lastKey);

// An animation that moves no bone: numframes frame intervals at framerate and the closing "end"
// note, whose name is the entry endString of the zone's script-string list. Its parts, when given,
// name bones (entries of that list) it does not move.
ZoneAsset ZoneAsset_StillXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                               uint16_t endString, const std::vector<uint16_t> &partNames = {});

// An animation whose root moves by translation over its numframes frame intervals at framerate
// (two byte-packed keys), with the closing "end" note as ZoneAsset_StillXAnim has it.
ZoneAsset ZoneAsset_MovingXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                                uint16_t endString, const std::array<float, 3> &translation);
// The same walking distance units along +x.
ZoneAsset ZoneAsset_WalkXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                              uint16_t endString, float distance);

// A DDL asset with its versions, their structs and members (no enums, no hash tables). The
// definition is read when the zone stream is built: it must live until then.
struct ddlRoot_t;
ZoneAsset ZoneAsset_Ddl(const ddlRoot_t &root);

// A weapon variant. With defCode -1 its weapon definition follows, naming the two materials at
// +1632 and +948 (written in that order); any other code is stored at +8 as it is. defPos, when
// given, receives the definition's position in block virtual.
ZoneAsset ZoneAsset_Weapon(const std::string &name, uint32_t defCode, const ZoneAsset &material1632,
                           const ZoneAsset &material948, uint32_t *defPos = nullptr);

// A menu item: its type, whether its type-data pointer is set, and the text a text item's type
// data carries.
struct ZoneMenuItem {
    int32_t type;
    uint32_t typeDataCode;
    std::string text;
};
// A menu with the given items (text data only for the item types that have it).
ZoneAsset ZoneAsset_Menu(const std::string &name, const std::vector<ZoneMenuItem> &items);

// A render world whose material list (+576) and sun (+580) name the given materials.
ZoneAsset ZoneAsset_GfxWorld(const std::string &name, const std::vector<ZoneAsset> &listedMaterials,
                             const ZoneAsset &sunMaterial);

// A model whose one surface uses the given material.
ZoneAsset ZoneAsset_XModel(const std::string &name, const ZoneAsset &material);
// A model of one nameless root bone and one surface, whose record and what follows it (the surface,
// its data and its material reference) surface writes.
ZoneAsset ZoneAsset_SurfacedXModel(const std::string &name, std::function<void(ZoneStreamBuilder &)> surface);

// A bone of a model without surfaces: its name as the entry of the zone's script-string list, its
// parent (an earlier bone; -1 for the one root, which must come first) and its offset from the
// parent (unrotated); a hit box of half size `half` around it.
struct ZoneModelBone {
    uint16_t nameString;
    int parent;
    float offset[3];
    float half;
    // The hit location a bullet's hit-box trace gives the bone (0: its parent's).
    uint8_t partClass = 0;
};
// A hit-trace surface of a model (without triangles): the bone it moves with and its contents.
struct ZoneCollSurface {
    int32_t boneIdx;
    int32_t contents;
};
// What a boned model carries besides its bones: the per-bone arrays the record may leave out, and
// hit-trace surfaces.
struct ZoneModelShape {
    bool boneNames = true;
    bool partClass = true;
    bool basePose = true;
    bool boneBounds = true;
    std::vector<ZoneCollSurface> collSurfs;
};
// A model of those bones and no surfaces (the server's models need none), its bounds those of the
// boxes.
ZoneAsset ZoneAsset_BonedXModel(const std::string &name, const std::vector<ZoneModelBone> &bones,
                                const ZoneModelShape &shape = {});
