/*
 * Builds a model's collision shapes from the text of a collision map: one list for the model as a
 * whole and further lists for bones named by its brushes. The text is read several times because
 * shape arrays are allocated at their final size: one pass gathers the map names, then for each
 * name one pass counts shapes and another fills them. CollMapParseSession holds the text, the
 * names and the mark from which passes restart. Brush side lines become planes, then corners, then
 * a collision brush. Counting and filling must sort blocks alike, so both go through
 * CollMap_ReadBlockKind and CollMap_BrushBelongsToMap.
 */
#include "xanim/xmodel_load_phys_collmap.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "clientscript/scr_stringlist.h"
#include "common/brush_edges.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

enum : int {
    COLLMAP_VERSION = 4,
    COLLMAP_PATH_CHARS = 1024,
    // Must stay below 255: a map's index is stored in a bone's uint8_t collmapIndex, where 255
    // means that the bone has no map.
    COLLMAP_MAX_MAPS = 160,
    MAX_BUILD_SIDES = 32,
    // Triples of planes can outnumber this: 32 sides give 4960 of them, though a convex brush
    // keeps just those that meet on its surface.
    COLLMAP_MAX_CORNERS = 1024,
    COLLMAP_FACE_SIDE_LIMIT = 12,
    COLLMAP_BRACE_MAX_DEPTH = 1 << 20,
    COLLMAP_MATERIAL_CACHE_SIZE = 512,
    COLLMAP_MATERIAL_NAME_CHARS = 64,
    COLLMAP_BOX_CONTENTS = 0x400,
};

// ---- collision materials -----------------------------------------------------------------

// Contents and surface flags of the materials named by brush sides, read once per name and kept
// for the process.
struct CollmapMaterial {
    char name[COLLMAP_MATERIAL_NAME_CHARS]; // the first 64 characters, not always terminated
    int32_t contents;
    int32_t surfaceFlags;
};

static CollmapMaterial s_collmapMaterials[COLLMAP_MATERIAL_CACHE_SIZE];
static int s_collmapMaterialCount;
// Stands in when the cache is full, so that callers get zero flags instead of a null pointer to
// test for.
static const CollmapMaterial s_noCollmapMaterial = {};

// The words of a material file: surface flags at byte 36, contents at byte 40. A file too short
// for a word leaves it 0; a name too long for the path is not looked for.
static void CollMap_ReadMaterialFile(const char *name, CollmapMaterial *material)
{
    char path[COLLMAP_PATH_CHARS];
    if (I_snprintf(path, sizeof(path), "materials/%s", name) < 0)
        return;
    void *buffer;
    const int len = FS_ReadFile(path, &buffer);
    // The buffer is tested rather than the length, so an empty file that still gave a buffer goes
    // on to FS_FreeFile below.
    if (!buffer)
        return;
    if (len > 0) {
        strncpy(material->name, name, sizeof(material->name));
        const uint8_t *data = static_cast<const uint8_t *>(buffer);
        // Each word needs its last byte inside the file: surface flags end at byte 40 and contents
        // at byte 44. A file of 42 bytes therefore sets the surface flags and leaves the contents
        // 0.
        if (len >= 40)
            memcpy(&material->surfaceFlags, data + 36, sizeof(material->surfaceFlags));
        if (len >= 44)
            memcpy(&material->contents, data + 40, sizeof(material->contents));
    }
    FS_FreeFile(buffer);
}

// Looks the name up by its first 64 characters, so two longer names that agree that far share one
// entry. The result points into a static array that is not moved or emptied, which lets
// CollmapBuildBrush keep the pointers while further sides are read.
static const CollmapMaterial *CollMap_GetMaterial(const char *name)
{
    for (int i = 0; i < s_collmapMaterialCount; ++i) {
        if (!strncmp(s_collmapMaterials[i].name, name, COLLMAP_MATERIAL_NAME_CHARS))
            return &s_collmapMaterials[i];
    }
    if (s_collmapMaterialCount == COLLMAP_MATERIAL_CACHE_SIZE) {
        Com_PrintError(CON_CHANNEL_ANIM, "Max number of collision materials exceeded %d\n", COLLMAP_MATERIAL_CACHE_SIZE);
        return &s_noCollmapMaterial;
    }
    CollmapMaterial *material = &s_collmapMaterials[s_collmapMaterialCount++];
    CollMap_ReadMaterialFile(name, material);
    return material;
}

// ---- tokens --------------------------------------------------------------------------------

// The next token; false at the end of the text. A token is only ever put back after a read that
// returned true, so the reader never steps back to an older place.
static bool CollMap_Token(const char **cursor, const char **token)
{
    *token = Com_Parse(cursor);
    // The end is told by the cursor turning null, not by an empty token, so an empty quoted string
    // does not pass for the end of the text.
    return *cursor != nullptr;
}

// Consumes the next token when it is word, else leaves it.
static bool CollMap_TakeWord(const char **cursor, const char *word)
{
    const char *token;
    // A text that has already ended is refused before a read, so UngetToken below follows a read
    // that really gave a token.
    if (!*cursor || !CollMap_Token(cursor, &token))
        return false;
    if (!strcmp(token, word))
        return true;
    UngetToken();
    return false;
}

// Skips to the end of a block whose opening brace has already been read, which is why the depth
// starts at 1. A nested pair raises it to 2 and back, and the block's own closing brace ends the
// skip. Called before the opening brace, it would run on to the end of the enclosing block.
static void CollMap_SkipBlock(const char **cursor)
{
    Com_SkipBracedSection(cursor, 1, COLLMAP_BRACE_MAX_DEPTH);
}

// "xqmap" and the version, then the lines up to the one that opens the first entity.
static bool CollMap_ReadHeader(const char **cursor, const char *path)
{
    const char *token = Com_Parse(cursor);
    if (strcmp(token, "xqmap")) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s' is missing 'xqmap' version specification\n", path);
        return false;
    }
    token = Com_Parse(cursor);
    if (atoi(token) != COLLMAP_VERSION) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s' is version '%s'; should be version '%i'\n", path, token,
                       COLLMAP_VERSION);
        return false;
    }
    // The rest of the version line is dropped, so that CollMap_SkipToEntity starts on a fresh line
    // and judges lines by their first token.
    Com_SkipRestOfLine(cursor);
    return true;
}

// Consumes the opening brace of the entity. Lines that start with anything else are dropped whole,
// so a brace further along such a line does not count. False means that the text ended first.
static bool CollMap_SkipToEntity(const char **cursor)
{
    const char *token;
    while (CollMap_Token(cursor, &token)) {
        if (!strcmp(token, "{"))
            return true;
        Com_SkipRestOfLine(cursor);
    }
    return false;
}

static bool CollMap_StartMap(const char **cursor, const char *path)
{
    // The order matters: the entity search runs only on a text whose header was accepted, and it
    // relies on the cursor that the header check leaves behind.
    return CollMap_ReadHeader(cursor, path) && CollMap_SkipToEntity(cursor);
}

// ---- key/value pairs ---------------------------------------------------------------------

static bool CollMap_CheckEpairText(const char *kind, const char *text, const char *newlineHint)
{
    const size_t len = strlen(text);
    // The length is tested first because an empty text has no last character to look at.
    if (len && text[len - 1] == '\\') {
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: %s '%s' ends with a '\\'\n", kind, text);
        return false;
    }
    if (strpbrk(text, "\n\r")) {
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: %s '%s' contains a newline character%s\n", kind, text,
                       newlineHint);
        return false;
    }
    if (strchr(text, '"')) {
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: %s '%s' contains a \" character, will cause parsing errors\n",
                       kind, text);
        return false;
    }
    return true;
}

// Checks a key that the caller has already read, then reads and checks its value from the same
// line. A bad key returns before the value is read, leaving the cursor just after the key.
// ParsePhysicsCollMap gives up the whole map when either text fails.
bool SkipEpair(const char *key, const char **cursor)
{
    char keyText[MAX_TOKEN_CHARS];
    I_strlcpy(keyText, key, sizeof(keyText));
    if (!CollMap_CheckEpairText("key", keyText, ""))
        return false;
    const char *value = Com_ParseOnLine(cursor);
    return CollMap_CheckEpairText("value", value, " (use of '\\' at end of value?)");
}

// ---- brushes -----------------------------------------------------------------------------

// The lines before a brush's sides: "layer", "contents", "toolFlags" and "collmap_bone".
struct CollmapBrushHeader {
    const char *missingKey; // a "contents" or "toolFlags" line without its closing ';'
    bool hasBone;
    unsigned int bone; // lowercase script string of the bone; 0 for none or an empty name
    bool boneKnown;    // the bone's name is a script string at all
};

// Tokens on the key's line up to the first that starts or ends with ';'.
static bool CollMap_SkipKeyLine(const char **cursor)
{
    for (;;) {
        const char *token = Com_ParseOnLine(cursor);
        // An empty token means that the line ended before a ';' was seen. In "contents detail;"
        // the first token ends the search, in "contents detail ;" the second does, and "contents
        // detail" alone fails here. The test also guards the index strlen(token) - 1 below.
        if (!token[0])
            return false;
        if (token[0] == ';' || token[strlen(token) - 1] == ';')
            return true;
    }
}

// Reads the optional lines in a fixed order: layer, contents, toolFlags, collmap_bone. A word that
// is absent is put back and the next one is tried, so a line out of this order is left for
// CollMap_ReadBrushSides, which expects a "(" there. Both the counting and the filling pass call
// this, so they see the same bone for a brush.
static void CollMap_ReadBrushHeader(const char **cursor, CollmapBrushHeader *header)
{
    header->missingKey = nullptr;
    header->hasBone = false;
    header->bone = 0;
    // Stays true for a brush that names no bone; it turns false only when a name was given that
    // the string table does not hold.
    header->boneKnown = true;
    if (CollMap_TakeWord(cursor, "layer"))
        Com_ParseOnLine(cursor);
    for (const char *key : {"contents", "toolFlags"}) {
        if (CollMap_TakeWord(cursor, key) && !CollMap_SkipKeyLine(cursor)) {
            // Returning here leaves the bone unread, so hasBone is still false, and the cursor is
            // still inside the brush's block for the caller to skip.
            header->missingKey = key;
            return;
        }
    }
    if (CollMap_TakeWord(cursor, "collmap_bone")) {
        const char *value = Com_ParseOnLine(cursor);
        header->hasBone = value[0] != 0;
        if (header->hasBone) {
            // This looks the name up without adding it. Names gathered by CountPhysicsCollMaps are
            // held by the session for the whole load, so they are found here and give the same
            // number as in its list.
            header->bone = SL_FindLowercaseString(value);
            header->boneKnown = header->bone != 0;
        }
    }
}

// A brush whose header failed counts as one without a bone.
static bool CollMap_BrushBelongsToMap(const CollmapBrushHeader &header, unsigned int mapName)
{
    if (!header.hasBone || header.missingKey)
        return mapName == 0;
    // An unknown name has bone 0, which is also the name of the model-wide map. Without the
    // boneKnown test such a brush would be taken for a model-wide one; with it, the brush belongs
    // to no map.
    return header.boneKnown && header.bone == mapName;
}

// The side planes as read, each with the material of its line.
struct CollmapBuildBrush {
    vec4_t planes[MAX_BUILD_SIDES];
    const CollmapMaterial *materials[MAX_BUILD_SIDES];
    int planeCount;
    int contents;
};

// Shapes and planes are built only of finite numbers.
static bool CollMap_CheckFinite(const float *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: collmap number '%g' is not finite\n", values[i]);
            return false;
        }
    }
    return true;
}

static bool CollMap_ParsePoint(const char **cursor, float *point)
{
    // The braces of a point are tokens of their own, so "( 0 0 64 )" needs its spaces only as far
    // as the parser splits tokens by them.
    if (!MatchToken(cursor, "(", 1))
        return false;
    for (int i = 0; i < 3; ++i)
        point[i] = Com_ParseFloat(cursor);
    return MatchToken(cursor, ")", 1) && CollMap_CheckFinite(point, 3);
}

// p' = R^T (p - trans): a point of the model carried into the bone's base-pose frame.
static void CollMap_ToBoneFrame(const DObjAnimMat *transform, float *point)
{
    float rotation[3][3];
    DObjAnimMatRotation(transform, rotation);
    vec3_t offset;
    // The offset is kept apart from the point because the loop below overwrites point while it
    // still needs all three differences.
    Vec3Sub(point, transform->trans, offset);
    // Component j is the offset dotted with column j, which undoes a rotation by its transpose.
    // With rows (0,1,0), (-1,0,0), (0,0,1) and offset (2,3,0) the result is (-3,2,0).
    for (int j = 0; j < 3; ++j)
        point[j] = rotation[0][j] * offset[0] + rotation[1][j] * offset[1] + rotation[2][j] * offset[2];
}

// A normal within 1e-7 of an axis becomes that axis; a distance within 0.001 of a whole number
// becomes it.
static void CollMap_SnapPlane(float *plane)
{
    bool snapped = false;
    for (int axis = 0; axis < 3 && !snapped; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            // Floats just below 1 are about 6e-8 apart, so in practice this takes 1 itself and its
            // nearest neighbour below. The other two components can still be a few ten-thousandths
            // at that point, so the normal is cleared before the exact axis is set.
            if (std::fabs(plane[axis] - sign) < 1e-7f) {
                Vec3Clear(plane);
                plane[axis] = sign;
                snapped = true;
                break;
            }
        }
    }
    // Adding one half before floor rounds to the nearest whole number for either sign: 63.9995
    // becomes 64 and -16.0004 becomes -16, while 63.99 is too far off and stays.
    const float rounded = std::floor(plane[3] + 0.5f);
    if (std::fabs(plane[3] - rounded) < 0.001f)
        plane[3] = rounded;
}

// Side lines up to the brush's closing brace.
static bool CollMap_ReadBrushSides(const char **cursor, const DObjAnimMat *transform, CollmapBuildBrush *build)
{
    build->planeCount = 0;
    build->contents = 0;
    for (;;) {
        const char *token;
        if (!CollMap_Token(cursor, &token))
            return false;
        if (!strcmp(token, "}"))
            return true;
        UngetToken();
        // Tested after another side is known to follow, so a brush of exactly 32 sides is accepted
        // and the 33rd is refused before anything is written past the arrays.
        if (build->planeCount == MAX_BUILD_SIDES) {
            Com_PrintError(CON_CHANNEL_ANIM,
                           "ERROR: MAX_BUILD_SIDES (%i) -- brush too many sides.  Simplify the collision geometry.\n",
                           MAX_BUILD_SIDES);
            return false;
        }
        vec3_t points[3];
        for (float *point : points) {
            if (!CollMap_ParsePoint(cursor, point))
                return false;
            // The points are moved before the plane is made, so that normal, distance and snapping
            // all belong to the bone's frame. The model-wide map passes no transform and stays in
            // model space.
            if (transform)
                CollMap_ToBoneFrame(transform, point);
        }
        float *plane = build->planes[build->planeCount];
        // Points that span no plane leave a zero normal. Its length fails the test in
        // CollMap_CleanPlanes, which drops it unless it is the first plane.
        if (!PlaneFromPoints(plane, points[0], points[1], points[2]))
            memset(plane, 0, sizeof(vec4_t));
        CollMap_SnapPlane(plane);
        const CollmapMaterial *material = CollMap_GetMaterial(Com_ParseOnLine(cursor));
        build->materials[build->planeCount++] = material;
        build->contents |= material->contents;
        Com_SkipRestOfLine(cursor);
    }
}

// Closes the gap in both arrays, keeping the order of the sides that remain. The order counts,
// since CollMap_MakeBrush picks the axial materials by position. For the last plane the moves
// cover zero elements.
static void CollMap_RemovePlane(CollmapBuildBrush *build, int index)
{
    const int later = build->planeCount - index - 1;
    memmove(&build->planes[index], &build->planes[index + 1], sizeof(build->planes[0]) * later);
    memmove(&build->materials[index], &build->materials[index + 1], sizeof(build->materials[0]) * later);
    --build->planeCount;
}

// Drops degenerate and duplicate planes after the first; a plane facing an earlier one with no
// room between them rejects the brush.
static bool CollMap_CleanPlanes(const char *fileName, int brushNumber, CollmapBuildBrush *build)
{
    int i = 1;
    while (i < build->planeCount) {
        const float *plane = build->planes[i];
        // Written as a negated "less than" so that a length that is not a number also fails and is
        // dropped; a plain "greater or equal" would let it through.
        if (!(std::fabs(Vec3Length(plane) - 1.0f) < 0.002f)) {
            Com_PrintWarning(CON_CHANNEL_ANIM, "Collmap for %s, Brush %i: degenerate plane\n", fileName, brushNumber);
            CollMap_RemovePlane(build, i);
            // The index is not advanced, because the following plane has just moved into this
            // place and has yet to be tested.
            continue;
        }
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j) {
            const float *earlier = build->planes[j];
            if (VecNCompareEpsilon(plane, earlier, 0.001f, 3) && std::fabs(plane[3] - earlier[3]) < 0.001f) {
                duplicate = true;
                continue;
            }
            const vec3_t opposite = {-earlier[0], -earlier[1], -earlier[2]};
            // The earlier plane (1,0,0) at 8 keeps x up to 8. A facing plane (-1,0,0) at -4 keeps
            // x from 4, leaving a slab 4 thick, and passes. At -8 the slab has no thickness, and
            // at -10 it is empty, so both reject the brush.
            if (VecNCompareEpsilon(plane, opposite, 0.001f, 3) && plane[3] <= -earlier[3]) {
                Com_PrintWarning(CON_CHANNEL_ANIM, "Map %s, Brush %i: mirrored plane\n", fileName, brushNumber);
                return false;
            }
        }
        if (duplicate)
            CollMap_RemovePlane(build, i);
        else
            ++i;
    }
    // The first plane is kept untested, but points far out of range make no plane at all.
    return !build->planeCount || CollMap_CheckFinite(build->planes[0], 4);
}

// The corners where three planes meet inside all the others, each with its three planes.
static int CollMap_FindCorners(const CollmapBuildBrush *build, BrushCorner *corners)
{
    int count = 0;
    bool overflowed = false;
    const int planeCount = build->planeCount;
    for (int i = 0; i < planeCount; ++i) {
        for (int j = i + 1; j < planeCount; ++j) {
            for (int k = j + 1; k < planeCount; ++k) {
                vec4_t three[3];
                memcpy(three[0], build->planes[i], sizeof(vec4_t));
                memcpy(three[1], build->planes[j], sizeof(vec4_t));
                memcpy(three[2], build->planes[k], sizeof(vec4_t));
                vec3_t point;
                if (!IntersectPlanes(three, point))
                    continue;
                SnapPointToIntersectingPlanes(three, point, 0.25f, 0.01f);
                // Nearly parallel planes of far-off points can meet beyond the float range.
                if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
                    continue;
                bool inside = true;
                for (int m = 0; m < planeCount && inside; ++m) {
                    // The three planes that made the point are left out, as the point lies on them
                    // up to rounding. For the others 0.01 outside is still accepted, so a corner
                    // that a fourth plane also touches is not lost to rounding.
                    if (m != i && m != j && m != k && Vec3Dot(build->planes[m], point) - build->planes[m][3] > 0.01f)
                        inside = false;
                }
                if (!inside)
                    continue;
                // Past the limit later corners are dropped and the error printed once; starting the
                // list again would throw away the corners already found and leave a partial outline.
                if (count == COLLMAP_MAX_CORNERS) {
                    if (!overflowed)
                        Com_PrintError(CON_CHANNEL_ANIM,
                                       "More than %i points from plane intersections on %i-sided brush.  Simplify "
                                       "the collision geometry.\n",
                                       COLLMAP_MAX_CORNERS, planeCount);
                    overflowed = true;
                    continue;
                }
                Vec3Copy(point, corners[count].xyz);
                corners[count].planeIndex[0] = i;
                corners[count].planeIndex[1] = j;
                corners[count].planeIndex[2] = k;
                ++count;
            }
        }
    }
    return count;
}

// Tells whether the corners give at least one side an outline. The windings themselves are
// discarded; the brush keeps just the corner points. A brush whose sides were all dropped has
// nothing to loop over and fails here, although CollMap_CleanPlanes lets it pass.
static bool CollMap_AnyFaceWinds(const char *fileName, const CollmapBuildBrush *build, const BrushCorner *corners,
                                 int cornerCount)
{
    bool any = false;
    for (int side = 0; side < build->planeCount; ++side) {
        BrushWinding winding;
        if (BrushFaceWindings(fileName, build->planes[side], side, corners, cornerCount, &winding,
                              COLLMAP_FACE_SIDE_LIMIT)) {
            ASSERT(winding.numsides > 0);
            any = true;
        }
    }
    return any;
}

static bool CollMap_IsAxialPlane(const float *plane)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            vec3_t normal = {0.0f, 0.0f, 0.0f};
            normal[axis] = sign;
            // This is looser than the snap in CollMap_SnapPlane: the normal (0.9999998, 0.0006, 0)
            // is not snapped to the axis, yet it counts as axial here.
            if (VecNCompareEpsilon(plane, normal, 0.001f, 3))
                return true;
        }
    }
    return false;
}

static void CollMap_SetPlaneRecord(const float *source, CollisionPlane *plane)
{
    Vec3Copy(source, plane->normal);
    plane->dist = source[3];
    plane->type = 3;
    for (int axis = 0; axis < 3 && plane->type == 3; ++axis) {
        // Needs exactly 1, which snapped normals have. The normal (0,0,1) gives type 2, whereas
        // (0,0,-1) keeps 3, the type for planes that do not point along a positive axis.
        if (plane->normal[axis] == 1.0f)
            plane->type = static_cast<uint8_t>(axis);
    }
    // Works on the record's normal, so it has to come after the copy above.
    SetPlaneSignbits(plane);
}

// The axial planes among the first six give the brush's axial materials; every other plane is
// a side of its own.
static CollisionBrush *CollMap_MakeBrush(const CollmapBuildBrush *build, const BrushCorner *corners, int cornerCount,
                                         XModelAllocFn alloc)
{
    CollisionBrush *brush = static_cast<CollisionBrush *>(alloc(sizeof(CollisionBrush)));
    // Starting from empty bounds makes the first corner set both mins and maxs.
    ClearBounds(brush->mins, brush->maxs);
    for (int i = 0; i < cornerCount; ++i)
        AddPointToBounds(corners[i].xyz, brush->mins, brush->maxs);

    bool axial[MAX_BUILD_SIDES] = {};
    int axialCount = 0;
    // Axial planes from the seventh on are not marked, so they are stored as ordinary sides with a
    // plane record of their own.
    for (int i = 0; i < build->planeCount && i < 6; ++i) {
        axial[i] = CollMap_IsAxialPlane(build->planes[i]);
        axialCount += axial[i];
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // The slot is found by position, not by the way the plane faces: plane 3 serves axis
            // 1, side 1. Where that plane is absent or not axial, the material of plane 0 is used.
            // Plane 0 exists because the caller has already found a side that winds.
            const int index = 2 * axis + side;
            const CollmapMaterial *material = build->materials[index < build->planeCount && axial[index] ? index : 0];
            brush->axialContents[side][axis] = material->contents;
            brush->axialSurfaceFlags[side][axis] = material->surfaceFlags;
        }
    }

    // Eight planes of which six are axial leave two sides. A plain box leaves none, and then sides
    // is not assigned here, so numsides must be looked at before it.
    brush->numsides = static_cast<uint32_t>(build->planeCount - axialCount);
    if (brush->numsides) {
        brush->sides = static_cast<CollisionBrushSide *>(alloc(sizeof(CollisionBrushSide) * brush->numsides));
        CollisionPlane *planes = static_cast<CollisionPlane *>(alloc(sizeof(CollisionPlane) * brush->numsides));
        // Counts stored sides apart from the plane index i, since axial planes are passed over; it
        // ends equal to numsides.
        int side = 0;
        for (int i = 0; i < build->planeCount; ++i) {
            if (axial[i])
                continue;
            CollMap_SetPlaneRecord(build->planes[i], &planes[side]);
            brush->sides[side].plane = &planes[side];
            brush->sides[side].contents = build->materials[i]->contents;
            brush->sides[side].surfaceFlags = build->materials[i]->surfaceFlags;
            ++side;
        }
    }
    brush->numverts = static_cast<uint32_t>(cornerCount);
    brush->verts = static_cast<vec3_t *>(alloc(sizeof(vec3_t) * cornerCount));
    for (int i = 0; i < cornerCount; ++i)
        Vec3Copy(corners[i].xyz, brush->verts[i]);
    brush->contents = build->contents;
    return brush;
}

enum CollmapBrushResult {
    COLLMAP_BRUSH_OTHER_MAP, // belongs to another map; the rest of its block is still to skip
    COLLMAP_BRUSH_REJECTED,  // takes its shape, left empty
    COLLMAP_BRUSH_BUILT,
};

// Builds one brush, starting just after its block's opening brace and any guid line. When the
// brush belongs to another map, the cursor is left inside the block and the caller skips the rest.
// With the other two results this function has dealt with the block itself. The shape is written
// only on success.
static CollmapBrushResult ParseCollMapBrush(const char **cursor, const char *fileName, int brushNumber,
                                            CollmapGeom *geom, unsigned int mapName, const DObjAnimMat *transform,
                                            XModelAllocFn alloc)
{
    CollmapBrushHeader header;
    CollMap_ReadBrushHeader(cursor, &header);
    // Comes before the missing-key test, so a faulty header is reported for the map it is counted
    // under, the model-wide one, and not again for each bone's map.
    if (!CollMap_BrushBelongsToMap(header, mapName))
        return COLLMAP_BRUSH_OTHER_MAP;
    if (header.missingKey) {
        Com_PrintError(CON_CHANNEL_ANIM, "missing token for '%s' on collmap\n", header.missingKey);
        CollMap_SkipBlock(cursor);
        return COLLMAP_BRUSH_REJECTED;
    }

    CollmapBuildBrush build;
    if (!CollMap_ReadBrushSides(cursor, transform, &build)) {
        CollMap_SkipBlock(cursor);
        return COLLMAP_BRUSH_REJECTED;
    }
    if (!CollMap_CleanPlanes(fileName, brushNumber, &build))
        return COLLMAP_BRUSH_REJECTED;
    BrushCorner corners[COLLMAP_MAX_CORNERS];
    const int cornerCount = CollMap_FindCorners(&build, corners);
    if (!CollMap_AnyFaceWinds(fileName, &build, corners, cornerCount))
        return COLLMAP_BRUSH_REJECTED;
    geom->brush = CollMap_MakeBrush(&build, corners, cornerCount, alloc);
    geom->type = PHYS_GEOM_BRUSH;
    return COLLMAP_BRUSH_BUILT;
}

// ---- boxes and cylinders -------------------------------------------------------------------

static bool CollMap_OpenShapeBlock(const char **cursor, const char *shape)
{
    const char *token;
    if (CollMap_Token(cursor, &token) && !strcmp(token, "{"))
        return true;
    Com_PrintError(CON_CHANNEL_ANIM, "Expecting '{' while parsing physics %s", shape);
    return false;
}

// Three axis rows, origin and half extents; each row may begin a line, the rest follows on it.
static bool CollMap_ParseBox(const char **cursor, CollmapGeom *geom)
{
    if (!CollMap_OpenShapeBlock(cursor, "box"))
        return false;
    for (float *row : geom->axis) {
        row[0] = Com_ParseFloat(cursor);
        row[1] = Com_ParseFloatOnLine(cursor);
        row[2] = Com_ParseFloatOnLine(cursor);
    }
    for (int i = 0; i < 3; ++i)
        geom->origin[i] = Com_ParseFloatOnLine(cursor);
    for (int i = 0; i < 3; ++i)
        geom->halfLengths[i] = Com_ParseFloatOnLine(cursor);
    geom->type = PHYS_GEOM_BOX;
    // This closes the inner block of the box; the brace of the primitive around it is matched by
    // CollMap_ParsePrimitive.
    return MatchToken(cursor, "}", 1) && CollMap_CheckFinite(&geom->axis[0][0], 9) &&
           CollMap_CheckFinite(geom->origin, 3) && CollMap_CheckFinite(geom->halfLengths, 3);
}

// A direction, the centre, a length and a radius on one line.
static bool CollMap_ParseCylinder(const char **cursor, CollmapGeom *geom)
{
    if (!CollMap_OpenShapeBlock(cursor, "cylinder"))
        return false;
    vec3_t direction;
    direction[0] = Com_ParseFloat(cursor);
    direction[1] = Com_ParseFloatOnLine(cursor);
    direction[2] = Com_ParseFloatOnLine(cursor);
    for (int i = 0; i < 3; ++i)
        geom->origin[i] = Com_ParseFloatOnLine(cursor);
    const float length = Com_ParseFloatOnLine(cursor);
    const float radius = Com_ParseFloatOnLine(cursor);
    const float sizes[2] = {length, radius};
    // Checked before the direction is turned into angles, so the axes are computed from finite
    // numbers.
    if (!CollMap_CheckFinite(direction, 3) || !CollMap_CheckFinite(geom->origin, 3) || !CollMap_CheckFinite(sizes, 2))
        return false;
    vec3_t angles;
    // Going through angles keeps only the direction, so the vector in the file need not have
    // length 1.
    Vec3ToAngles(direction, angles);
    AnglesToAxis(angles, geom->axis);
    // The file gives a full length but the shape stores half of it: length 20 and radius 4 become
    // (10, 4, 0).
    geom->halfLengths[0] = length * 0.5f;
    geom->halfLengths[1] = radius;
    geom->halfLengths[2] = 0.0f;
    geom->type = PHYS_GEOM_CYLINDER;
    return MatchToken(cursor, "}", 1);
}

// ---- maps --------------------------------------------------------------------------------

enum CollmapBlockKind {
    COLLMAP_BLOCK_END_OF_TEXT,
    COLLMAP_BLOCK_PATCH, // a curve or a mesh: never allowed
    COLLMAP_BLOCK_BOX,
    COLLMAP_BLOCK_CYLINDER,
    COLLMAP_BLOCK_BRUSH, // its first token is put back
};

// What a primitive block holds, read after its "{" and an optional "guid" line.
static CollmapBlockKind CollMap_ReadBlockKind(const char **cursor)
{
    const char *token;
    if (!CollMap_Token(cursor, &token))
        return COLLMAP_BLOCK_END_OF_TEXT;
    if (!strcmp(token, "guid")) {
        Com_SkipRestOfLine(cursor);
        if (!CollMap_Token(cursor, &token))
            return COLLMAP_BLOCK_END_OF_TEXT;
    }
    if (!strcmp(token, "curve")) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: cannot have curves in collision maps");
        return COLLMAP_BLOCK_PATCH;
    }
    if (!strcmp(token, "mesh")) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: cannot have patch terrain in collision maps");
        return COLLMAP_BLOCK_PATCH;
    }
    if (!strcmp(token, "physics_box"))
        return COLLMAP_BLOCK_BOX;
    if (!strcmp(token, "physics_cylinder"))
        return COLLMAP_BLOCK_CYLINDER;
    // The token already belongs to the brush, being a header word or the "(" of its first side,
    // and CollMap_ReadBrushHeader has to see it again.
    UngetToken();
    return COLLMAP_BLOCK_BRUSH;
}

enum CollmapPrimitiveResult {
    COLLMAP_PRIMITIVE_SKIPPED,
    COLLMAP_PRIMITIVE_USED, // took the next shape, filled or left empty
    COLLMAP_PRIMITIVE_FAILED,
};

static CollmapPrimitiveResult CollMap_ParsePrimitive(const char **cursor, const char *fileName, int shapeIndex,
                                                     CollmapGeom *geom, unsigned int mapName,
                                                     const DObjAnimMat *transform, XModelAllocFn alloc)
{
    const CollmapBlockKind kind = CollMap_ReadBlockKind(cursor);
    switch (kind) {
    case COLLMAP_BLOCK_END_OF_TEXT:
        // Not reported here: the caller's next token read meets the same end of the text and
        // prints the error.
        return COLLMAP_PRIMITIVE_SKIPPED;
    case COLLMAP_BLOCK_PATCH:
        return COLLMAP_PRIMITIVE_FAILED;
    case COLLMAP_BLOCK_BOX:
    case COLLMAP_BLOCK_CYLINDER:
        // Boxes and cylinders belong to the model-wide map.
        if (mapName) {
            // The cursor stands before the inner brace but inside the primitive's block, so the
            // skip goes down into the shape and out again, and stops after the outer brace.
            CollMap_SkipBlock(cursor);
            return COLLMAP_PRIMITIVE_SKIPPED;
        }
        // Two braces end such a primitive: the shape parser takes the inner one, and the match
        // here takes the outer one. A failure of either gives up the whole map.
        if (!(kind == COLLMAP_BLOCK_BOX ? CollMap_ParseBox(cursor, geom) : CollMap_ParseCylinder(cursor, geom)) ||
            !MatchToken(cursor, "}", 1))
            return COLLMAP_PRIMITIVE_FAILED;
        return COLLMAP_PRIMITIVE_USED;
    case COLLMAP_BLOCK_BRUSH:
        break;
    }
    switch (ParseCollMapBrush(cursor, fileName, shapeIndex, geom, mapName, transform, alloc)) {
    case COLLMAP_BRUSH_OTHER_MAP:
        CollMap_SkipBlock(cursor);
        return COLLMAP_PRIMITIVE_SKIPPED;
    case COLLMAP_BRUSH_REJECTED:
        // The counting pass included this brush on the strength of its header alone, so it still
        // takes a place in the list. Clearing it leaves no half-written values behind.
        memset(geom, 0, sizeof(*geom));
        return COLLMAP_PRIMITIVE_USED;
    case COLLMAP_BRUSH_BUILT:
        ASSERT(geom->brush);
        return COLLMAP_PRIMITIVE_USED;
    }
    return COLLMAP_PRIMITIVE_FAILED;
}

CollmapGeomList *ParsePhysicsCollMap(const char **cursor, const char *fileName, int geomCount, unsigned int boneName,
                                     const DObjAnimMat *boneTransform, XModelAllocFn alloc)
{
    // The count must come from CountCollMapBoneGeoms for the same text and the same bone name, and
    // the cursor must be back at the start, since the header is read again here.
    ASSERT(geomCount > 0);
    if (!CollMap_StartMap(cursor, fileName))
        return nullptr;
    CollmapGeomList *list = static_cast<CollmapGeomList *>(alloc(sizeof(CollmapGeomList)));
    list->count = static_cast<uint32_t>(geomCount);
    list->geoms = static_cast<CollmapGeom *>(alloc(static_cast<int>(sizeof(CollmapGeom)) * geomCount));
    // Places that are not filled below stay zero, because the list keeps the full count even when
    // the entity closes early.
    memset(list->geoms, 0, sizeof(CollmapGeom) * geomCount);

    int built = 0;
    // Ends as soon as the counted shapes are in place, without reading on to the entity's closing
    // brace.
    while (built < geomCount) {
        const char *token;
        if (!CollMap_Token(cursor, &token)) {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: ParsePhysicsCollMap: EOF without closing brace");
            return nullptr;
        }
        if (!strcmp(token, "}"))
            break;
        if (strcmp(token, "{")) {
            // A line in the entity that opens no primitive is taken as a key, already read, with
            // its value still to come.
            if (!SkipEpair(token, cursor))
                return nullptr;
            continue;
        }
        // The shape goes into the next unused place. A skipped block does not advance built, so
        // the same place is offered to the following block.
        switch (CollMap_ParsePrimitive(cursor, fileName, built, &list->geoms[built], boneName, boneTransform, alloc)) {
        case COLLMAP_PRIMITIVE_SKIPPED:
            break;
        case COLLMAP_PRIMITIVE_USED:
            ++built;
            break;
        case COLLMAP_PRIMITIVE_FAILED:
            return nullptr;
        }
    }

    // Sums up the flags of the list by joining them. Brushes bring the flags of their materials,
    // while boxes and cylinders name no material and bring one fixed flag.
    list->contents = 0;
    for (int i = 0; i < geomCount; ++i) {
        const CollmapGeom *geom = &list->geoms[i];
        if (geom->type == PHYS_GEOM_BRUSH)
            list->contents |= geom->brush->contents;
        else if (geom->type == PHYS_GEOM_BOX || geom->type == PHYS_GEOM_CYLINDER)
            list->contents |= COLLMAP_BOX_CONTENTS;
    }
    return list;
}

// ---- the passes over the file -------------------------------------------------------------

// The model-wide map (name 0) first, then every bone named by "collmap_bone", in order of
// appearance; each name holds a reference the caller drops.
static void CountPhysicsCollMaps(const char **cursor, const char *path, unsigned int *names, int *count)
{
    *count = 0;
    // A refused header leaves the count at 0, which tells XModelLoadPhysCollmapText to build
    // nothing. Once the header is accepted the count is at least 1, even if no entity follows.
    if (!CollMap_ReadHeader(cursor, path))
        return;
    names[(*count)++] = 0;
    if (!CollMap_SkipToEntity(cursor))
        return;
    const char *token;
    while (CollMap_Token(cursor, &token)) {
        if (strcmp(token, "collmap_bone")) {
            Com_SkipRestOfLine(cursor);
            continue;
        }
        const char *value = Com_ParseOnLine(cursor);
        if (value[0]) {
            // Takes a reference to the string. It is kept for a new name and given back at once
            // for a repeated one or when the list is full, so a listed name holds exactly one
            // reference from here. Beside the model-wide entry there is room for 159 bone names.
            const unsigned int name = SL_GetLowercaseString(value, 0);
            bool known = false;
            // Starts at 1 because entry 0 is the model-wide map and not a string.
            for (int i = 1; i < *count && !known; ++i)
                known = names[i] == name;
            if (!known && *count < COLLMAP_MAX_MAPS)
                names[(*count)++] = name;
            else
                SL_RemoveRefToString(name);
        }
        // The line lies directly inside a brush block, so this goes to the end of that brush, past
        // its side lines.
        CollMap_SkipBlock(cursor);
    }
}

// The shapes of one map in the first entity: its brushes, and for the model-wide map also every
// box and cylinder.
static int CountCollMapBoneGeoms(const char **cursor, const char *path, unsigned int mapName)
{
    // Takes a text with two plain brushes, one brush naming a bone and one box: the count is 3 for
    // name 0 and 1 for that bone.
    if (!CollMap_StartMap(cursor, path))
        return 0;
    int count = 0;
    const char *token;
    while (CollMap_Token(cursor, &token) && strcmp(token, "}")) {
        if (strcmp(token, "{")) {
            Com_SkipRestOfLine(cursor);
            continue;
        }
        const CollmapBlockKind kind = CollMap_ReadBlockKind(cursor);
        if (kind == COLLMAP_BLOCK_END_OF_TEXT)
            break;
        if (kind == COLLMAP_BLOCK_BOX || kind == COLLMAP_BLOCK_CYLINDER) {
            count += mapName == 0;
        } else if (kind == COLLMAP_BLOCK_BRUSH) {
            CollmapBrushHeader header;
            CollMap_ReadBrushHeader(cursor, &header);
            // Uses the same test as the filling pass. If the two disagreed, the list would have
            // empty places at its end or the filling would stop too early.
            count += CollMap_BrushBelongsToMap(header, mapName);
        }
        // Whatever the kind, the cursor is still inside the primitive's block here, so one skip
        // brings it to the next primitive.
        CollMap_SkipBlock(cursor);
    }
    return count;
}

// Marks the first bone of that name as owner of the map and returns its base pose, which the brush
// points are carried into. The pointer refers to the model's own array. Null means that no bone
// matched, and then no bone is given this map index.
static const DObjAnimMat *CollMap_BindBone(const char *path, unsigned int name, int mapIndex, XModel *model,
                                           const char *modelName)
{
    for (int bone = 0; bone < model->numBones; ++bone) {
        if (model->boneNames[bone] == name) {
            model->boneBounds[bone].collmapIndex = static_cast<uint8_t>(mapIndex);
            return &model->basePose[bone];
        }
    }
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: collmap %s has bone %s that doesn't exist in model %s\n", path,
                   SL_ConvertToString(name), modelName);
    return nullptr;
}

// The parse session of one file, and the references of its map names, end with the load even
// when it raises. Every pass starts over from the session's first place.
class CollMapParseSession {
public:
    CollMapParseSession(const char *path, const char *text) : m_text(text)
    {
        Com_BeginParseSession(path);
        const char *cursor = text;
        // The mark is taken before anything is read, so it stands for the very start of the text.
        Com_ParseSetMark(&cursor, &m_start);
    }
    ~CollMapParseSession()
    {
        // Entry 0 is skipped because it holds no string reference.
        for (int i = 1; i < nameCount; ++i)
            SL_RemoveRefToString(names[i]);
        Com_EndParseSession();
    }
    // A copy would drop the same string references and end the same session a second time.
    CollMapParseSession(const CollMapParseSession &) = delete;
    CollMapParseSession &operator=(const CollMapParseSession &) = delete;

    const char *Restart()
    {
        const char *cursor = m_text;
        // Resetting the cursor alone would not do, because the parser keeps state outside it, such
        // as a token put back by UngetToken.
        Com_ParseReturnToMark(&cursor, &m_start);
        return cursor;
    }

    unsigned int names[COLLMAP_MAX_MAPS] = {};
    int nameCount = 0;

private:
    const char *m_text;
    com_parse_mark_t m_start;
};

static void CollMap_BuildMaps(const char *path, CollMapParseSession *session, XModelAllocFn alloc, XModel *model,
                              const char *modelName)
{
    const int count = session->nameCount;
    ASSERT(count >= 1 && count <= 255);
    model->collmapCount = static_cast<uint8_t>(count);
    model->collmaps = static_cast<CollmapGeomList **>(alloc(static_cast<int>(sizeof(CollmapGeomList *)) * count));
    memset(model->collmaps, 0, sizeof(CollmapGeomList *) * count);
    // Set for the whole skeleton before maps are bound, as CollMap_BindBone then overwrites only
    // the bones that own one.
    for (int bone = 0; bone < model->numBones; ++bone)
        model->boneBounds[bone].collmapIndex = 255;

    for (int i = 0; i < count; ++i) {
        const unsigned int name = session->names[i];
        // The bone is bound before the shapes are counted or parsed, so its index may lead to an
        // entry that stays null when the map has no shapes in the first entity or its parse fails.
        // Readers of collmaps must allow for that.
        const DObjAnimMat *transform = name ? CollMap_BindBone(path, name, i, model, modelName) : nullptr;
        const char *cursor = session->Restart();
        const int geomCount = CountCollMapBoneGeoms(&cursor, path, name);
        if (!geomCount)
            continue;
        cursor = session->Restart();
        model->collmaps[i] = ParsePhysicsCollMap(&cursor, path, geomCount, name, transform, alloc);
    }
}

// The text must end with a zero, as no length is passed. The model's bone count, names, bounds and
// base pose must be set beforehand, since binding a map searches and writes them. If the header is
// refused, the model is left untouched.
void XModelLoadPhysCollmapText(const char *path, const char *text, XModelAllocFn alloc, XModel *model,
                               const char *modelName)
{
    CollMapParseSession session(path, text);
    const char *cursor = session.Restart();
    // The pass writes straight into the session, so names gathered before an error is raised are
    // still released by its destructor.
    CountPhysicsCollMaps(&cursor, path, session.names, &session.nameCount);
    if (session.nameCount)
        CollMap_BuildMaps(path, &session, alloc, model, modelName);
}

void XModelLoadPhysCollmap(const char *collmapName, XModelAllocFn alloc, XModel *model, const char *modelName)
{
    char path[COLLMAP_PATH_CHARS];
    if (I_snprintf(path, sizeof(path), "collmaps/%s", collmapName) < 0) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: filename '%s' too long\n", path);
        return;
    }
    void *buffer;
    const int len = FS_ReadFile(path, &buffer);
    // A file that cannot be read is passed over without a message here, and the model keeps its
    // collision fields as they were.
    if (len < 0)
        return;
    if (len == 0) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: physics collmap '%s' has 0 length\n", collmapName);
        FS_FreeFile(buffer);
        return;
    }
    XModelLoadPhysCollmapText(path, static_cast<const char *>(buffer), alloc, model, modelName);
    // Can be freed at once: the shapes hold numbers parsed from the text, not pointers into it.
    FS_FreeFile(buffer);
}
