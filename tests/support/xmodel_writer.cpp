/*
 * Builds model test files in memory through chained calls and hands each one back as a single
 * string. Setters store values or append text and return the writer itself; the final Bytes() or
 * Text() call lays the fields out in file order, so for binary files the order of different
 * setters does not matter, while the order within one list does. Binary writers go through
 * XModelBytes, whose little-endian output comes from one template. An optional count replaces only
 * the number in the file and leaves the entries as they are. The collision map writers build text
 * from nested blocks, and the fixture at the end combines all but the pieces writer into matching
 * files on disk.
 */
#include "support/xmodel_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/files_test_support.h"

// ---- bytes ---------------------------------------------------------------------------------

template <class T> static void AppendLittleEndian(std::string *bytes, T value)
{
    // Copies the value's bytes as they lie in memory, so the result is little-endian because the
    // host is. The size comes from T, which is why the callers cast to int16_t or uint16_t first:
    // a plain int would append four bytes instead of two.
    char raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    bytes->append(raw, sizeof(T));
}

XModelBytes &XModelBytes::U8(int value)
{
    // Keeps only the low 8 bits, so -1 and 255 give the same byte.
    m_bytes.push_back(static_cast<char>(value));
    return *this;
}

XModelBytes &XModelBytes::I16(int value)
{
    // Values beyond 16 bits are cut to their low half: -1 is written as FF FF, the same bytes
    // U16(65535) gives.
    AppendLittleEndian(&m_bytes, static_cast<int16_t>(value));
    return *this;
}

XModelBytes &XModelBytes::U16(int value)
{
    AppendLittleEndian(&m_bytes, static_cast<uint16_t>(value));
    return *this;
}

XModelBytes &XModelBytes::I32(int32_t value)
{
    AppendLittleEndian(&m_bytes, value);
    return *this;
}

XModelBytes &XModelBytes::U32(uint32_t value)
{
    AppendLittleEndian(&m_bytes, value);
    return *this;
}

XModelBytes &XModelBytes::F32(float value)
{
    AppendLittleEndian(&m_bytes, value);
    return *this;
}

XModelBytes &XModelBytes::Vec(const XModelVec3 &v)
{
    return F32(v.x).F32(v.y).F32(v.z);
}

XModelBytes &XModelBytes::Str(const std::string &text)
{
    m_bytes.append(text);
    m_bytes.push_back('\0');
    return *this;
}

XModelBytes &XModelBytes::Raw(const std::string &bytes)
{
    // Adds neither a length nor a terminating zero. The string's own length counts, so zero bytes
    // inside it are kept.
    m_bytes.append(bytes);
    return *this;
}

// ---- vector helpers ---------------------------------------------------------------------------

static XModelVec3 Sub(const XModelVec3 &a, const XModelVec3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static XModelVec3 Add(const XModelVec3 &a, const XModelVec3 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

static XModelVec3 Scale(const XModelVec3 &v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

static XModelVec3 Cross(const XModelVec3 &a, const XModelVec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static float Dot(const XModelVec3 &a, const XModelVec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// ---- parts ---------------------------------------------------------------------------------

XModelPartsWriter &XModelPartsWriter::Root(const std::string &name, uint8_t partClass)
{
    // The parent of -1 and the zero pose only fill the struct. Bytes() writes a root's name and
    // class but never these.
    m_roots.push_back({name, -1, {0, 0, 0}, {0, 0, 0}, partClass});
    return *this;
}

XModelPartsWriter &XModelPartsWriter::Bone(const std::string &name, int parent, const XModelVec3 &trans,
                                           const int16_t (&quat)[3], uint8_t partClass)
{
    // The parent is an index over all bones with the roots first, then the other bones in call
    // order. With one root, the first Bone() has index 1 and names the root as parent 0.
    m_bones.push_back({name, parent, trans, {quat[0], quat[1], quat[2]}, partClass});
    return *this;
}

XModelPartsWriter &XModelPartsWriter::Version(int version)
{
    m_version = version;
    return *this;
}

XModelPartsWriter &XModelPartsWriter::TranslationsFlag(int flag)
{
    m_translationsFlag = flag;
    return *this;
}

XModelPartsWriter &XModelPartsWriter::Counts(int nonRootBones, int rootBones)
{
    // Both counts are replaced together. The bone records, names and class bytes still follow from
    // the real lists, so a differing count makes the header disagree with the data behind it.
    m_nonRootCount = nonRootBones;
    m_rootCount = rootBones;
    return *this;
}

std::string XModelPartsWriter::Bytes() const
{
    XModelBytes out;
    out.I16(m_version);
    out.I16(m_nonRootCount.value_or(static_cast<int>(m_bones.size())));
    out.I16(m_rootCount.value_or(static_cast<int>(m_roots.size())));
    // Only non-root bones have a record: one parent byte, three floats and three 16-bit values, 19
    // bytes in all. The parent is cut to a byte, so it must lie in 0..255.
    for (const BoneDesc &bone : m_bones) {
        out.Raw(std::string(1, static_cast<char>(bone.parent)));
        out.Vec(bone.trans);
        out.I16(bone.quat[0]).I16(bone.quat[1]).I16(bone.quat[2]);
    }
    // Names, and the classes below, run roots first, though the header gives the non-root count
    // first. This order is what makes parent indices line up with names. For the two-bone fixture
    // the file has 6 header bytes, 19 for the one record, 21 for names, 2 classes and 1 flag: 49
    // bytes.
    for (const BoneDesc &bone : m_roots)
        out.Str(bone.name);
    for (const BoneDesc &bone : m_bones)
        out.Str(bone.name);
    std::string classes;
    for (const BoneDesc &bone : m_roots)
        classes.push_back(static_cast<char>(bone.partClass));
    for (const BoneDesc &bone : m_bones)
        classes.push_back(static_cast<char>(bone.partClass));
    out.Raw(classes);
    // Any negative flag drops the byte altogether, so the file ends right after the classes.
    if (m_translationsFlag >= 0)
        out.Raw(std::string(1, static_cast<char>(m_translationsFlag)));
    return out.Bytes();
}

// ---- models --------------------------------------------------------------------------------

XModelTriangleDesc XModelTriangle(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c)
{
    // The corners must not lie on one line. Otherwise n is zero, and the divisions by length and
    // areaSq give infinities or NaNs.
    const XModelVec3 e1 = Sub(b, a);
    const XModelVec3 e2 = Sub(c, a);
    const XModelVec3 n = Cross(e1, e2);
    // n is as long as twice the triangle's area, so this is the square of that length. The unit
    // normal divides by the length, while the s and t axes need the square.
    const float areaSq = Dot(n, n);
    const float length = std::sqrt(areaSq);
    XModelTriangleDesc tri;
    const XModelVec3 normal = Scale(n, 1.0f / length);
    // The dual basis of the two edges within the plane.
    const XModelVec3 s = Scale(Cross(e2, n), 1.0f / areaSq);
    // Dotting t with e2 gives n . n / areaSq = 1 and with e1 gives 0; s does the reverse. That is
    // why a step along one edge changes only one coordinate.
    const XModelVec3 t = Scale(Cross(n, e1), 1.0f / areaSq);
    // The fourth number is each axis dotted with a, to be subtracted so that a maps to 0. For a =
    // (-8, 8, 0), b = (-8, -8, 0), c = (-8, -8, 16): n = (-256, 0, 0), the plane is (-1, 0, 0, 8),
    // s is (0, -0.0625, -0.0625, -0.5) and t is (0, 0, 0.0625, 0). At b, s is 0.5 + 0.5 = 1 and t
    // is 0.
    const float values[3][4] = {{normal.x, normal.y, normal.z, Dot(normal, a)},
                                {s.x, s.y, s.z, Dot(s, a)},
                                {t.x, t.y, t.z, Dot(t, a)}};
    memcpy(tri.plane, values[0], sizeof(tri.plane));
    memcpy(tri.sAxis, values[1], sizeof(tri.sAxis));
    memcpy(tri.tAxis, values[2], sizeof(tri.tAxis));
    return tri;
}

XModelSurfaceDesc XModelQuadSurface(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c,
                                    const XModelVec3 &d, int bone, const std::string &material)
{
    XModelSurfaceDesc surface;
    // Both triangles share the diagonal a-c and the same winding, so their normals agree. Swapping
    // two corners of one would turn it to face the other way.
    surface.triangles = {XModelTriangle(a, b, c), XModelTriangle(a, c, d)};
    // The box is exact, without padding: a quad lying in x = -8 gets mins.x = maxs.x = -8.
    surface.mins = {std::fmin(std::fmin(a.x, b.x), std::fmin(c.x, d.x)),
                    std::fmin(std::fmin(a.y, b.y), std::fmin(c.y, d.y)),
                    std::fmin(std::fmin(a.z, b.z), std::fmin(c.z, d.z))};
    surface.maxs = {std::fmax(std::fmax(a.x, b.x), std::fmax(c.x, d.x)),
                    std::fmax(std::fmax(a.y, b.y), std::fmax(c.y, d.y)),
                    std::fmax(std::fmax(a.z, b.z), std::fmax(c.z, d.z))};
    surface.bone = bone;
    surface.material = material;
    return surface;
}

XModelFileWriter::XModelFileWriter() = default;

XModelFileWriter &XModelFileWriter::Version(int version)
{
    m_version = version;
    return *this;
}

XModelFileWriter &XModelFileWriter::Flags(uint32_t flags)
{
    m_flags = flags;
    return *this;
}

XModelFileWriter &XModelFileWriter::Bounds(const XModelVec3 &mins, const XModelVec3 &maxs)
{
    m_mins = mins;
    m_maxs = maxs;
    return *this;
}

XModelFileWriter &XModelFileWriter::CollMap(const std::string &name)
{
    m_collMap = name;
    return *this;
}

XModelFileWriter &XModelFileWriter::PhysPreset(const std::string &name)
{
    m_physPreset = name;
    return *this;
}

XModelFileWriter &XModelFileWriter::PhysConstraints(const std::string &name)
{
    m_physConstraints = name;
    return *this;
}

XModelFileWriter &XModelFileWriter::Lod(int lod, float dist, const std::string &partsName,
                                        const std::vector<std::string> &surfaceNames)
{
    // The index goes straight into a four-element array, so lod must be 0..3. A second call for
    // the same LOD replaces the first, surface names included.
    m_lods[lod] = {dist, partsName, surfaceNames};
    return *this;
}

XModelFileWriter &XModelFileWriter::CollLod(int lod)
{
    m_collLod = lod;
    return *this;
}

XModelFileWriter &XModelFileWriter::Surface(const XModelSurfaceDesc &surface)
{
    m_surfaces.push_back(surface);
    return *this;
}

XModelFileWriter &XModelFileWriter::SurfaceCount(int count)
{
    m_surfaceCount = count;
    return *this;
}

XModelFileWriter &XModelFileWriter::BoneBox(const XModelVec3 &mins, const XModelVec3 &maxs)
{
    // The boxes are matched to bones by position alone, so call this once per bone, in the
    // skeleton's order.
    m_boneBoxes.push_back({mins, maxs});
    return *this;
}

std::string XModelFileWriter::Bytes() const
{
    XModelBytes out;
    out.I16(m_version).U32(m_flags).Vec(m_mins).Vec(m_maxs);
    out.Str(m_collMap).Str(m_physPreset).Str(m_physConstraints);
    // Five fixed floats, 0 to 4, which no setter changes. They must stay, since the fields after
    // them are found by position.
    for (int i = 0; i < 5; ++i)
        out.F32(static_cast<float>(i));
    // All four LODs are written even when unset; an unset one takes 9 bytes: a zero distance, a
    // zero word and an empty name.
    for (const LodDesc &lod : m_lods)
        out.F32(lod.dist).U32(0).Str(lod.name);
    out.I32(m_collLod);
    out.I32(m_surfaceCount.value_or(static_cast<int>(m_surfaces.size())));
    for (const XModelSurfaceDesc &surface : m_surfaces) {
        // The triangle count is always the real one; SurfaceCount() changes only the number of
        // surfaces. Each triangle takes twelve floats, 48 bytes.
        out.I32(static_cast<int>(surface.triangles.size()));
        for (const XModelTriangleDesc &tri : surface.triangles) {
            for (float v : tri.plane)
                out.F32(v);
            for (float v : tri.sAxis)
                out.F32(v);
            for (float v : tri.tAxis)
                out.F32(v);
        }
        out.Vec(surface.mins).Vec(surface.maxs).I32(surface.bone).Str(surface.material);
    }
    // The surface name lists come after the hit-trace surfaces, not beside their LODs. An unnamed
    // LOD has no list at all, while a named one without surfaces still writes a count of 0.
    for (const LodDesc &lod : m_lods) {
        if (lod.name.empty())
            continue;
        out.U16(static_cast<int>(lod.surfaceNames.size()));
        for (const std::string &name : lod.surfaceNames)
            out.Str(name);
    }
    // No count precedes the boxes, so their number has to agree with the bones of the parts file.
    for (const auto &box : m_boneBoxes)
        out.Vec(box.first).Vec(box.second);
    return out.Bytes();
}

// ---- pieces ----------------------------------------------------------------------------------

XModelPiecesWriter &XModelPiecesWriter::Version(int version)
{
    m_version = version;
    return *this;
}

XModelPiecesWriter &XModelPiecesWriter::Piece(const std::string &modelName, const XModelVec3 &offset)
{
    m_pieces.push_back({modelName, offset});
    return *this;
}

XModelPiecesWriter &XModelPiecesWriter::Count(int count)
{
    m_count = count;
    return *this;
}

std::string XModelPiecesWriter::Bytes() const
{
    XModelBytes out;
    out.I16(m_version).I16(m_count.value_or(static_cast<int>(m_pieces.size())));
    for (const auto &piece : m_pieces)
        out.Str(piece.first).Vec(piece.second);
    return out.Bytes();
}

// ---- collision maps -------------------------------------------------------------------------

static std::string FormatPoint(const XModelVec3 &p)
{
    char text[128];
    // Nine significant digits are enough to read the same float back. The spaces inside the
    // parentheses keep each parenthesis a separate word.
    snprintf(text, sizeof(text), "( %.9g %.9g %.9g )", p.x, p.y, p.z);
    return text;
}

CollmapBrushWriter &CollmapBrushWriter::Layer(const std::string &name)
{
    // Header lines and sides are collected apart, so a header setter called after Plane() still
    // lands ahead of the sides.
    m_header += "layer \"" + name + "\"\n";
    return *this;
}

CollmapBrushWriter &CollmapBrushWriter::Contents(const std::string &line)
{
    m_header += "contents " + line + "\n";
    return *this;
}

CollmapBrushWriter &CollmapBrushWriter::ToolFlags(const std::string &line)
{
    m_header += "toolFlags " + line + "\n";
    return *this;
}

CollmapBrushWriter &CollmapBrushWriter::Bone(const std::string &name)
{
    m_header += "collmap_bone " + name + "\n";
    return *this;
}

CollmapBrushWriter &CollmapBrushWriter::Plane(const XModelVec3 &normal, float dist, const std::string &material)
{
    // u: the axis least along the normal, made perpendicular to it; exact for axial normals.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Taking the axis with the smallest component keeps u well away from zero length: that
    // component is at most 1/sqrt(3), so the squared length left after the projection is at least
    // 2/3. On a tie x wins over y, and y over z.
    XModelVec3 helper = ax <= ay && ax <= az ? XModelVec3{1, 0, 0} : ay <= az ? XModelVec3{0, 1, 0} : XModelVec3{0, 0, 1};
    XModelVec3 u = Sub(helper, Scale(normal, Dot(helper, normal)));
    u = Scale(u, 1.0f / std::sqrt(Dot(u, u)));
    const XModelVec3 v = Cross(normal, u);
    // The point of the plane nearest the world origin, which holds only for a unit normal. For
    // normal (-1, 0, 0) and dist 8 it is (-8, 0, 0), with u = (0, 1, 0) and v = (0, 0, -1), so the
    // three points are (-8, 0, 0), (-8, 0, -16) and (-8, 16, 0).
    const XModelVec3 origin = Scale(normal, dist);
    // The loader's plane through (a, b, c) has the normal (c - a) x (b - a) = u x v = normal.
    return Points(origin, Add(origin, Scale(v, 16.0f)), Add(origin, Scale(u, 16.0f)), material);
}

CollmapBrushWriter &CollmapBrushWriter::Points(const XModelVec3 &a, const XModelVec3 &b, const XModelVec3 &c,
                                               const std::string &material)
{
    // The order of the points decides which way the side faces, so exchanging b and c flips the
    // normal. The numbers after the material are the same for each side.
    m_sides += FormatPoint(a) + " " + FormatPoint(b) + " " + FormatPoint(c) + " " + material + " 64 64 0 0 0 0 0\n";
    return *this;
}

CollmapBrushWriter &CollmapBrushWriter::RawLine(const std::string &line)
{
    m_sides += line + "\n";
    return *this;
}

std::string CollmapBrushWriter::Text() const
{
    return "{\n" + m_header + m_sides + "}\n";
}

CollmapBrushWriter CollmapBoxBrush(const XModelVec3 &mins, const XModelVec3 &maxs, const std::string &material)
{
    CollmapBrushWriter brush;
    // Normals point out of the box, so the lower sides negate the bound: mins.x = -8 becomes
    // normal (-1, 0, 0) with dist 8, which is the plane x = -8.
    brush.Plane({-1, 0, 0}, -mins.x, material).Plane({1, 0, 0}, maxs.x, material);
    brush.Plane({0, -1, 0}, -mins.y, material).Plane({0, 1, 0}, maxs.y, material);
    brush.Plane({0, 0, -1}, -mins.z, material).Plane({0, 0, 1}, maxs.z, material);
    return brush;
}

CollmapWriter &CollmapWriter::Version(const std::string &version)
{
    m_version = version;
    return *this;
}

CollmapWriter &CollmapWriter::Magic(const std::string &magic)
{
    m_magic = magic;
    return *this;
}

CollmapWriter &CollmapWriter::Pair(const std::string &key, const std::string &value)
{
    // Pairs, brushes and primitive blocks all append to one string and appear in call order.
    m_entity += "\"" + key + "\" \"" + value + "\"\n";
    return *this;
}

CollmapWriter &CollmapWriter::Brush(const CollmapBrushWriter &brush)
{
    m_entity += brush.Text();
    return *this;
}

static std::string FormatNumbers(const float *values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[32];
        snprintf(number, sizeof(number), "%s%.9g", i ? " " : "", values[i]);
        text += number;
    }
    return text;
}

CollmapWriter &CollmapWriter::Box(const float (&axis)[3][3], const XModelVec3 &origin, const XModelVec3 &halfLengths)
{
    // The origin and half lengths continue the line of the third axis, so the block holds rows of
    // 3, 3 and 9 numbers.
    const float tail[6] = {origin.x, origin.y, origin.z, halfLengths.x, halfLengths.y, halfLengths.z};
    return Block("physics_box\n{\n" + FormatNumbers(axis[0], 3) + "\n" + FormatNumbers(axis[1], 3) + "\n" +
                 FormatNumbers(axis[2], 3) + " " + FormatNumbers(tail, 6) + "\n}\n");
}

CollmapWriter &CollmapWriter::Cylinder(const XModelVec3 &direction, const XModelVec3 &origin, float length,
                                       float radius)
{
    const float values[8] = {direction.x, direction.y, direction.z, origin.x, origin.y, origin.z, length, radius};
    return Block("physics_cylinder\n{\n" + FormatNumbers(values, 8) + "\n}\n");
}

CollmapWriter &CollmapWriter::Block(const std::string &text)
{
    // Adds the outer braces only; the text must end in a newline, or the closing brace joins its
    // last line.
    m_entity += "{\n" + text + "}\n";
    return *this;
}

CollmapWriter &CollmapWriter::Trailer(const std::string &text)
{
    // Adds to earlier trailer text, unlike the version and magic setters, which replace theirs.
    m_trailer += text;
    return *this;
}

std::string CollmapWriter::Text() const
{
    return m_magic + "\n" + m_version + "\n// entity 0\n{\n" + m_entity + "}\n" + m_trailer;
}

std::string CollmapMaterialFile(int32_t surfaceFlags, int32_t contents, int size)
{
    // Starts as all zeros, so whatever is not set below reads as 0. The size must not be negative,
    // as the cast would turn it into a huge length.
    std::string bytes(static_cast<size_t>(size), '\0');
    // Each limit is the word's offset plus its four bytes, which keeps the copy inside the string.
    // A size of 42 gets the surface flags but not the contents.
    if (size >= 40)
        memcpy(&bytes[36], &surfaceFlags, sizeof(surfaceFlags));
    if (size >= 44)
        memcpy(&bytes[40], &contents, sizeof(contents));
    return bytes;
}

// ---- the base case ---------------------------------------------------------------------------

XModelPartsWriter XModelFixture::TwoBoneParts()
{
    XModelPartsWriter parts;
    parts.Root("tag_origin").Bone("tag_upper", 0, {0, 0, 32});
    return parts;
}

XModelFileWriter XModelFixture::TwoBoneModel()
{
    XModelFileWriter model;
    // The LOD must name the parts file that WriteTwoBoneModel() writes, hence the shared constant.
    // LODs 1 to 3 stay unnamed.
    model.Lod(0, 1000.0f, kParts).CollLod(0);
    // The corners are wound so that the normal is (-1, 0, 0). The last number is the bone index: 0
    // is the root, 1 is tag_upper.
    model.Surface(XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0, "flesh"));
    model.Surface(XModelQuadSurface({-8, 8, 32}, {-8, -8, 32}, {-8, -8, 48}, {-8, 8, 48}, 1, "flesh"));
    model.BoneBox({-8, -8, -8}, {8, 8, 8}).BoneBox({-8, -8, -8}, {8, 8, 8});
    return model;
}

CollmapWriter XModelFixture::TwoBoneCollmap()
{
    CollmapWriter collmap;
    collmap.Pair("classname", "worldspawn").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}, "collmap_metal"));
    return collmap;
}

void XModelFixture::WriteTwoBoneModel(const FilesTempDir &dir, const std::string &folder)
{
    // The folder is joined without a separator, so it must be empty or end in a slash. The file
    // names have to match the references between files: the parts name in LOD 0, and the material
    // name on the brush's sides.
    dir.Write(folder + "xmodelparts/" + kParts, TwoBoneParts().Bytes());
    dir.Write(folder + "xmodel/" + kModel, TwoBoneModel().Bytes());
    dir.Write(folder + "collmaps/" + kModel + ".map", TwoBoneCollmap().Text());
    dir.Write(folder + "materials/collmap_metal", CollmapMaterialFile(kMaterialSurfaceFlags, kMaterialContents));
}
