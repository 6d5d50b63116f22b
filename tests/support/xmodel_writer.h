#pragma once
// Writers of the loose model files the model system reads: "xmodel/%s" and "xmodelparts/%s"
// (version 64), "xmodelpieces/%s" (version 1), physics collision maps ("xqmap" version 4 text
// under "collmaps/") and the two words of a material file that collision maps read. Each writer
// builds a well-formed file from a few calls; the setters for versions and counts make the bad
// ones. XModelFixture writes the base case: a two-bone model with a hit-trace surface per bone
// and a box collision map.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FilesTempDir;

struct XModelVec3 {
    float x, y, z;
};

// Little-endian values appended to a byte string.
class XModelBytes {
public:
    XModelBytes &U8(int value);
    XModelBytes &I16(int value);
    XModelBytes &U16(int value);
    XModelBytes &I32(int32_t value);
    XModelBytes &U32(uint32_t value);
    XModelBytes &F32(float value);
    XModelBytes &Vec(const XModelVec3 &v);
    // The text and its terminating zero.
    XModelBytes &Str(const std::string &text);
    XModelBytes &Raw(const std::string &bytes);
    const std::string &Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// "xmodelparts/%s": root bones first, then bones whose parent comes before them.
class XModelPartsWriter {
public:
    XModelPartsWriter &Root(const std::string &name, uint8_t partClass = 0);
    // quat holds x, y, z of the local rotation (unit 32767); its w is implied.
    XModelPartsWriter &Bone(const std::string &name, int parent, const XModelVec3 &trans,
                            const int16_t (&quat)[3] = {0, 0, 0}, uint8_t partClass = 0);
    XModelPartsWriter &Version(int version);
    // The byte after the class bytes: 1 keeps the local translations; -1 leaves it out.
    XModelPartsWriter &TranslationsFlag(int flag);
    // Counts written in place of the real ones.
    XModelPartsWriter &Counts(int nonRootBones, int rootBones);
    std::string Bytes() const;

private:
    struct BoneDesc {
        std::string name;
        int parent;
        XModelVec3 trans;
        int16_t quat[3];
        uint8_t partClass;
    };
    std::vector<BoneDesc> m_roots;
    std::vector<BoneDesc> m_bones;
    int m_version = 64;
    int m_translationsFlag = 1;
    std::optional<int> m_nonRootCount;
    std::optional<int> m_rootCount;
};

// One hit-trace triangle: the plane and the two axes that give (s, t) = (0, 0), (1, 0), (0, 1)
// at a, b and c.
struct XModelTriangleDesc {
    float plane[4];
    float sAxis[4];
    float tAxis[4];
};
XModelTriangleDesc XModelTriangle(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c);

struct XModelSurfaceDesc {
    std::vector<XModelTriangleDesc> triangles;
    XModelVec3 mins;
    XModelVec3 maxs;
    int bone;
    std::string material;
};
// Two triangles covering the rectangle a, b, c, d (in order around it), facing by the right
// hand rule; the surface's box is the rectangle's.
XModelSurfaceDesc XModelQuadSurface(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c,
                                    const XModelVec3 &d, int bone, const std::string &material = "");

// "xmodel/%s": the header, LODs 0..3 (a LOD names the parts file of the skeleton), hit-trace
// surfaces and the per-bone boxes.
class XModelFileWriter {
public:
    XModelFileWriter();
    XModelFileWriter &Version(int version);
    XModelFileWriter &Flags(uint32_t flags);
    XModelFileWriter &Bounds(const XModelVec3 &mins, const XModelVec3 &maxs);
    XModelFileWriter &CollMap(const std::string &name);
    XModelFileWriter &PhysPreset(const std::string &name);
    XModelFileWriter &PhysConstraints(const std::string &name);
    XModelFileWriter &Lod(int lod, float dist, const std::string &partsName,
                          const std::vector<std::string> &surfaceNames = {});
    XModelFileWriter &CollLod(int lod);
    XModelFileWriter &Surface(const XModelSurfaceDesc &surface);
    // A surface count written in place of the real one.
    XModelFileWriter &SurfaceCount(int count);
    XModelFileWriter &BoneBox(const XModelVec3 &mins, const XModelVec3 &maxs);
    std::string Bytes() const;

private:
    struct LodDesc {
        float dist = 0.0f;
        std::string name;
        std::vector<std::string> surfaceNames;
    };
    int m_version = 64;
    uint32_t m_flags = 0;
    XModelVec3 m_mins = {0, 0, 0};
    XModelVec3 m_maxs = {0, 0, 0};
    std::string m_collMap;
    std::string m_physPreset;
    std::string m_physConstraints;
    LodDesc m_lods[4];
    int m_collLod = 0;
    std::vector<XModelSurfaceDesc> m_surfaces;
    std::optional<int> m_surfaceCount;
    std::vector<std::pair<XModelVec3, XModelVec3>> m_boneBoxes;
};

// "xmodelpieces/%s": models by name, each with an offset.
class XModelPiecesWriter {
public:
    XModelPiecesWriter &Version(int version);
    XModelPiecesWriter &Piece(const std::string &modelName, const XModelVec3 &offset);
    XModelPiecesWriter &Count(int count);
    std::string Bytes() const;

private:
    int m_version = 1;
    std::optional<int> m_count;
    std::vector<std::pair<std::string, XModelVec3>> m_pieces;
};

// One brush of a collision map: its header lines and side lines.
class CollmapBrushWriter {
public:
    CollmapBrushWriter &Layer(const std::string &name);
    // The text after the key, up to the end of its line.
    CollmapBrushWriter &Contents(const std::string &line);
    CollmapBrushWriter &ToolFlags(const std::string &line);
    CollmapBrushWriter &Bone(const std::string &name);
    // The side whose plane is normal . p = dist (normal of unit length), through three points
    // the loader turns back into that plane.
    CollmapBrushWriter &Plane(const XModelVec3 &normal, float dist, const std::string &material = "common");
    CollmapBrushWriter &Points(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c,
                               const std::string &material = "common");
    CollmapBrushWriter &RawLine(const std::string &line);
    std::string Text() const;

private:
    std::string m_header;
    std::string m_sides;
};
// The axial box brush, sides in the order -x, +x, -y, +y, -z, +z.
CollmapBrushWriter CollmapBoxBrush(const XModelVec3 &mins, const XModelVec3 &maxs,
                                   const std::string &material = "common");

// "collmaps/%s": the header and the first entity holding the primitives.
class CollmapWriter {
public:
    CollmapWriter &Version(const std::string &version);
    CollmapWriter &Magic(const std::string &magic);
    CollmapWriter &Pair(const std::string &key, const std::string &value);
    CollmapWriter &Brush(const CollmapBrushWriter &brush);
    CollmapWriter &Box(const float (&axis)[3][3], const XModelVec3 &origin, const XModelVec3 &halfLengths);
    CollmapWriter &Cylinder(const XModelVec3 &direction, const XModelVec3 &origin, float length, float radius);
    // A primitive block with this text inside its braces.
    CollmapWriter &Block(const std::string &text);
    // Text after the entity's closing brace (further entities).
    CollmapWriter &Trailer(const std::string &text);
    std::string Text() const;

private:
    std::string m_magic = "xqmap";
    std::string m_version = "4";
    std::string m_entity;
    std::string m_trailer;
};

// A material file of the given size whose surface flags (byte 36) and contents (byte 40) are
// set where they fit.
std::string CollmapMaterialFile(int32_t surfaceFlags, int32_t contents, int size = 72);

// The base case, written below folder of dir:
// - "xmodelparts/twobone_parts": root "tag_origin", and "tag_upper" 32 units above it;
// - "xmodel/twobone": LOD 0 at 1000 naming those parts, collision LOD 0, a hit-trace quad per
//   bone facing -x at x = -8 (bone 0 over z 0..16, bone 1 over z 32..48, both y -8..8), and a
//   box of -8..8 per bone;
// - "collmaps/twobone.map": one box brush of -8..8 of material "collmap_metal";
// - "materials/collmap_metal": surface flags 0x00500000, contents 1.
struct XModelFixture {
    static constexpr const char *kModel = "twobone";
    static constexpr const char *kParts = "twobone_parts";
    static constexpr int32_t kMaterialSurfaceFlags = 0x00500000;
    static constexpr int32_t kMaterialContents = 1;

    static XModelPartsWriter TwoBoneParts();
    static XModelFileWriter TwoBoneModel();
    static CollmapWriter TwoBoneCollmap();
    static void WriteTwoBoneModel(const FilesTempDir &dir, const std::string &folder);
};
