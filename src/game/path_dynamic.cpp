/*
 * Keeps the links of the path graph up to date while the game runs. A node's link array is split
 * at wLinkCount, with connected links before it and disconnected ones from it on, and connecting
 * or disconnecting a link swaps it across that border. Cuts made by an entity are kept in ring
 * lists taken from a shared pool, so that Path_EntityConnectPaths can undo them. Bad places add to
 * per-team counts on links without moving them, and script links live in replacement arrays. The
 * restore functions read saved state back and raise a drop error on values they refuse.
 */
#include "game/path_dynamic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "clientscript/scr_vm_errors.h"
#include "game/actor_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_find.h"
#include "game/path_query.h"
#include "game/path_trace.h"
#include "game/pathnode_parented.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Entry 0 is the head of the free list and is not handed out, which lets index 0 stand for "no
// entry" in an entity's disconnectedLinks.
constexpr int kLastPoolEntry = PATH_MAX_DISCONNECTED - 1;

path_disconnect_entry_t *Pool()
{
    return g_path.disconnects;
}

bool DebugDynamicNodes()
{
    return ai_debug_dynamic_nodes && Dvar_GetBool(ai_debug_dynamic_nodes);
}

// Keeps the low 32 bits of the pointer, which is enough to tell nodes apart in debug prints but
// not to get the node back.
unsigned NodeAddress(const path_node_t *node)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(node));
}

// "<who><gap>links 0x...": most callers name themselves and a colon, one reads on into the text.
void PrintLinkCounts(const char *who, const path_node_t *node, const char *gap = ": ")
{
    if (DebugDynamicNodes())
        Com_Printf(CON_CHANNEL_PHYS, "%s%slinks 0x%X: %d %d\n", who, gap, NodeAddress(node), node->dynamic.wLinkCount,
                   node->constant.totalLinkCount);
}

// The link must point into the node's current array. A pointer taken before SetRecordLinks
// replaced the array gives a meaningless index.
int LinkIndex(const path_node_t *node, const pathlink_t *link)
{
    return static_cast<int>(link - node->constant.Links);
}

// The first link of the node to the target among [begin, end), or null.
pathlink_t *FindLink(path_node_t *node, int target, int begin, int end)
{
    // The range picks the kind of link: 0 to totalLinkCount finds any link, wLinkCount to
    // totalLinkCount finds disconnected ones alone.
    for (int l = begin; l < end; ++l) {
        if (node->constant.Links[l].nodeNum == target)
            return &node->constant.Links[l];
    }
    return nullptr;
}

// Pool lists.

void UnlinkEntry(int index)
{
    // Needs no special case for the ends because the list is a ring through entry 0. The entry's
    // own prev and next stay stale until the caller overwrites them.
    path_disconnect_entry_t *pool = Pool();
    pool[pool[index].prev].next = pool[index].next;
    pool[pool[index].next].prev = pool[index].prev;
}

// Inserts entry index after entry at.
void InsertAfter(int at, int index)
{
    path_disconnect_entry_t *pool = Pool();
    pool[index].prev = static_cast<uint16_t>(at);
    // The old successor must be read from pool[at] before the last line replaces it.
    pool[index].next = pool[at].next;
    pool[pool[at].next].prev = static_cast<uint16_t>(index);
    pool[at].next = static_cast<uint16_t>(index);
}

int TakeFreeEntry()
{
    // A head that points to itself means that no entry is left. Index 0 must not be returned,
    // since an entity holding it would look as if it had cut nothing.
    const int index = Pool()[0].next;
    if (!index)
        Com_Error(ERR_DROP, "\x15Max number of disconnected paths exceeded");
    UnlinkEntry(index);
    return index;
}

// Records that the entity cut the link from node to target.
void RecordDisconnect(game_entity_t *ent, int nodeIndex, int targetIndex)
{
    const int index = TakeFreeEntry();
    path_disconnect_entry_t &entry = Pool()[index];
    entry.nodeIndex = static_cast<uint16_t>(nodeIndex);
    entry.targetIndex = static_cast<uint16_t>(targetIndex);
    // An entity's list is a ring without a head entry: a lone entry points to itself both ways,
    // and later ones go in straight after the first. Taking entries 5, 6 and 7 in turn gives 5, 7,
    // 6 and back to 5, with disconnectedLinks staying at 5.
    if (!ent->disconnectedLinks) {
        entry.prev = entry.next = static_cast<uint16_t>(index);
        ent->disconnectedLinks = static_cast<uint16_t>(index);
    } else {
        InsertAfter(ent->disconnectedLinks, index);
    }
}

bool NodeInBox(const path_node_t *node, const vec3_t mins, const vec3_t maxs)
{
    const float *o = node->constant.origin;
    for (int i = 0; i < 3; ++i) {
        if (o[i] < mins[i] || o[i] > maxs[i])
            return false;
    }
    return true;
}

// A walking body's box moved from one node to the other runs into the entity.
bool EntityBlocksLink(const game_entity_t *ent, const vec3_t start, const vec3_t end)
{
    // The box is 30 units wide and spans 18 to 48 units above the node origins, so an obstacle
    // lower than 18 units does not cut a link on level ground.
    const vec3_t mins = {-15.0f, -15.0f, 18.0f};
    const vec3_t maxs = {15.0f, 15.0f, 48.0f};
    moveclip_t clip;
    Path_InitBoxClip(&clip, start, end, mins, maxs);
    // All mask bits are set and no entity is excluded, so the entity's contents do not exempt it
    // from the clip.
    clip.contentmask = -1;
    clip.passEntityNum = ENTITYNUM_NONE;
    clip.passOwnerNum = -1;
    clip.ignoreEntityNum[0] = ENTITYNUM_NONE;
    clip.ignoreEntityNum[1] = ENTITYNUM_NONE;
    return SV_EntityClipsBox(&clip, ent->s.number) != 0;
}

void DisconnectBlockedLinks(game_entity_t *ent, path_node_t *node)
{
    const int nodeIndex = Path_ConvertNodeToIndex(node);
    // Runs from the last link down because Path_DisconnectPath swaps a newly cut link with the
    // last connected one. With four connected links, cutting index 1 brings the link from index 3
    // there, which was already tested; counting up would skip it.
    for (int l = node->constant.totalLinkCount - 1; l >= 0; --l) {
        pathlink_t *link = &node->constant.Links[l];
        const path_node_t *target = &g_pathData.nodes[link->nodeNum];
        if (!EntityBlocksLink(ent, node->constant.origin, target->constant.origin))
            continue;
        // Path_DisconnectPath asserts that the node lacks this flag.
        if (node->constant.spawnflags & PNF_CAN_PARENT)
            continue;
        // The record must be made before the cut: the swap puts another link where the pointer
        // points, and nodeNum would then name the wrong target.
        RecordDisconnect(ent, nodeIndex, link->nodeNum);
        Path_DisconnectPath(link, node);
    }
}

// Bad places.

struct ArcShape {
    // The arc as the caller gave it, with angles in degrees.
    path_badplace_arc_t arc;
    // Below 180 degrees the sector is the overlap of its two half-planes; from 180 on it is their
    // union. WithinArcAngle chooses its test by this.
    bool narrow;
    // Set for exactly 0 to 360, where the angle tests are skipped.
    bool full;
    // The middle of the sector's area in x and y, used to tell links that lead in from links that
    // lead out.
    vec2_t centroid;
};

ArcShape MakeArcShape(const path_badplace_arc_t *arc)
{
    ArcShape shape = {*arc, false, false, {0.0f, 0.0f}};
    // An arc may run through 0 degrees: from 300 to 60 the difference is -240, which becomes a
    // width of 120, and the middle angle is 300 + 60 = 360.
    float width = arc->angle1 - arc->angle0;
    if (width < 0.0f)
        width += 360.0f;
    shape.narrow = width < 180.0f;
    shape.full = arc->angle0 == 0.0f && arc->angle1 == 360.0f;
    const float mid = (arc->angle0 + width * 0.5f) * (static_cast<float>(M_PI) / 180.0f);
    // Distance of a sector's centroid from its tip, 4r sin(w/2) / 3w with the width w in radians.
    // A width of 90 and a radius of 100 give about 60; a full circle gives about 0. The test on
    // width avoids a division by zero.
    const float dist = width > 0.0f ? arc->radius * std::sin(width * 0.008726646f) / width * 76.39437f : 0.0f;
    shape.centroid[0] = arc->origin[0] + std::cos(mid) * dist;
    shape.centroid[1] = arc->origin[1] + std::sin(mid) * dist;
    return shape;
}

float FlatDistSq(const float *a, const float *b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// A wide first filter on the node's origin, before the exact link tests. With radius 100 and half
// height 64 a node must lie less than 356 units away when measured flat and less than 192 units
// above or below.
bool InArcRegion(const ArcShape &s, const path_node_t *node)
{
    const float *p = node->constant.origin;
    const float dz = p[2] - s.arc.origin[2];
    const float r = s.arc.radius + 256.0f;
    const float h = s.arc.halfHeight + 128.0f;
    return FlatDistSq(p, s.arc.origin) < r * r && dz * dz < h * h;
}

// Solves the segment against the circle in x and y, then compares heights where it enters and
// leaves. From (-200, 0) to (200, 0) with radius 100 at the origin, b is 80000, root is 40000 and
// dd is 160000, so it enters at t1 = 0.25 and leaves at t2 = 0.75.
bool SegmentEntersCircle(const ArcShape &s, const float *p, const float *e)
{
    const float rSq = s.arc.radius * s.arc.radius;
    // An end inside the circle is enough here without a height test; LinkInArc has already refused
    // links with both ends above or both below the arc.
    if (FlatDistSq(p, s.arc.origin) <= rSq || FlatDistSq(e, s.arc.origin) <= rSq)
        return true;
    const float d[2] = {e[0] - p[0], e[1] - p[1]};
    const float q[2] = {p[0] - s.arc.origin[0], p[1] - s.arc.origin[1]};
    const float dd = d[0] * d[0] + d[1] * d[1];
    const float b = -(d[0] * q[0] + d[1] * q[1]);
    // The start is outside the circle, so a segment that does not head towards the centre cannot
    // enter it. This also catches a segment of zero length before the divisions by dd.
    if (b <= 0.0f || dd <= 0.0f)
        return false;
    const float disc = b * b - dd * (q[0] * q[0] + q[1] * q[1] - rSq);
    if (disc <= 0.0f)
        return false;
    const float root = std::sqrt(disc);
    const float t1 = (b - root) / dd;
    if (t1 >= 1.0f)
        return false;
    const float h = s.arc.halfHeight;
    const float z1 = p[2] - s.arc.origin[2] + t1 * (e[2] - p[2]);
    if (z1 * z1 <= h * h)
        return true;
    const float t2 = (b + root) / dd;
    if (t2 >= 1.0f)
        return false;
    const float z2 = p[2] - s.arc.origin[2] + t2 * (e[2] - p[2]);
    // Heights on opposite sides at entry and exit mean that the link passes through the arc's
    // height range in between.
    return z2 * z2 <= h * h || z1 * z2 < 0.0f;
}

// True when the point lies behind the boundary line at angle0. For angle0 = 0 that means y below
// the origin's y; a point on the line is not outside.
bool OutsideStart(const ArcShape &s, const float *x)
{
    const float a = s.arc.angle0 * (static_cast<float>(M_PI) / 180.0f);
    return (x[0] - s.arc.origin[0]) * -std::sin(a) + (x[1] - s.arc.origin[1]) * std::cos(a) < 0.0f;
}

// The mirror of OutsideStart for angle1: at 90 degrees the points with x below the origin's x are
// outside, so an arc from 0 to 90 keeps the quarter where both are positive.
bool OutsideEnd(const ArcShape &s, const float *x)
{
    const float a = s.arc.angle1 * (static_cast<float>(M_PI) / 180.0f);
    return (x[0] - s.arc.origin[0]) * std::sin(a) + (x[1] - s.arc.origin[1]) * -std::cos(a) < 0.0f;
}

bool WithinArcAngle(const ArcShape &s, const float *p, const float *e)
{
    if (s.full)
        return true;
    const bool ps = OutsideStart(s, p);
    const bool es = OutsideStart(s, e);
    const bool pe = OutsideEnd(s, p);
    const bool ee = OutsideEnd(s, e);
    // A narrow sector needs both half-planes, so a link is refused when its two ends are outside
    // the same one; ends outside different boundaries still pass.
    if (s.narrow)
        return !(ps && es) && !(pe && ee);
    // A wide sector is left out only where both half-planes fail. That region is convex, so two
    // ends in it mean that the whole link is in it.
    return !(ps && es && pe && ee);
}

// Rules 2 to 5 of a link belonging to the arc (the region test of the from node is the caller's).
bool LinkInArc(const ArcShape &s, const path_node_t *from, const path_node_t *to)
{
    const float *p = from->constant.origin;
    const float *e = to->constant.origin;
    // The link must come nearer to the centroid than its own start is. A link leading straight out
    // does not, so it gets no count and a way out of the bad place stays open. The small margin
    // keeps rounding from turning an equal distance into a nearer one.
    if (Path_SegmentDistSq2D(p, e, s.centroid) + 0.01f > FlatDistSq(p, s.centroid))
        return false;
    const float h = s.arc.halfHeight;
    const float zp = p[2] - s.arc.origin[2];
    const float ze = e[2] - s.arc.origin[2];
    // Both ends above or both below the height range means that the link passes over or under the
    // arc. Ends on opposite sides go on to the circle test.
    if ((zp >= h && ze >= h) || (zp <= -h && ze <= -h))
        return false;
    return SegmentEntersCircle(s, p, e) && WithinArcAngle(s, p, e);
}

// Every arc link of the node gets the count change; false when none did.
bool ApplyArcToNode(const ArcShape &s, path_node_t *node, int teamMask, int delta)
{
    bool changed = false;
    // Runs over disconnected links too, so that a link connected again later already carries the
    // right count.
    for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
        pathlink_t *link = &node->constant.Links[l];
        if (!LinkInArc(s, node, &g_pathData.nodes[link->nodeNum]))
            continue;
        Path_UpdateBadPlaceCount(link, teamMask, delta);
        changed = true;
    }
    if (changed)
        Path_UpdateHasBadPlaceLink(node);
    return changed;
}

// Tries the arc's origin with the full radius first, then the centroid with half of it. In each
// pass the node chosen by Path_NearestNode wins, and failing that the first candidate listed. The
// candidate buffer is static, but the result points into the node array and outlives the next
// call.
path_node_t *FloodStartNode(const ArcShape &s)
{
    static path_query_result_t candidates[PATH_NEAREST_NODES];
    const float radii[2] = {s.arc.radius, s.arc.radius * 0.5f};
    const float *points[2] = {s.arc.origin, nullptr};
    vec3_t centroid = {s.centroid[0], s.centroid[1], s.arc.origin[2]};
    points[1] = centroid;
    for (int pass = 0; pass < 2; ++pass) {
        const path_nearest_params_t params = {-2, radii[pass], false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
        int count = 0;
        if (path_node_t *node = Path_NearestNode(points[pass], candidates, PATH_NEAREST_NODES, params, &count))
            return node;
        if (count > 0)
            return candidates[0].node;
    }
    return nullptr;
}

// The normals of the arc's two boundary half-planes, pointing into the sector.
void DrawArcBoundaries(const ArcShape &s)
{
    const vec4_t colour = {1.0f, 0.0f, 0.0f, 1.0f};
    const float a0 = s.arc.angle0 * (static_cast<float>(M_PI) / 180.0f);
    const float a1 = s.arc.angle1 * (static_cast<float>(M_PI) / 180.0f);
    const float normals[2][2] = {{-std::sin(a0), std::cos(a0)}, {std::sin(a1), -std::cos(a1)}};
    for (const auto &n : normals) {
        // The lines show the normals, not the edges: an arc from 0 to 180 draws the same line
        // twice, along positive y.
        const vec3_t end = {s.arc.origin[0] + n[0] * s.arc.radius, s.arc.origin[1] + n[1] * s.arc.radius,
                            s.arc.origin[2]};
        G_DebugLine(s.arc.origin, end, colour, false);
    }
}

bool PointInEntity(const game_entity_t *ent, const float *p)
{
    // The cheap bounds test comes first and includes the faces of the box. For anything but a
    // brush model it is also the final answer.
    for (int i = 0; i < 3; ++i) {
        if (p[i] < ent->r.absmin[i] || p[i] > ent->r.absmax[i])
            return false;
    }
    // A brush model is tested against its brushes: turned, it does not fill its bounds.
    if (!ent->r.isBrushModel)
        return true;
    return CM_TransformedPointContents(p, SV_ClipHandleForEntity(ent), ent->r.currentOrigin, ent->r.currentAngles) != 0;
}

// Replacement link arrays.

struct ResizedRecord {
    // m_new_links inside the record points at the data of the vector below, so the two must change
    // together through SetRecordLinks.
    pathnode_resized_links record;
    std::vector<pathlink_t> links;
};

// Keyed by the node's address. Elements of an unordered_map keep their place when it grows, so
// record pointers handed out stay valid until their own entry is erased.
std::unordered_map<const path_node_t *, ResizedRecord> g_resized_pathnode_links;

void SetRecordLinks(ResizedRecord *r, std::vector<pathlink_t> links)
{
    // Moves the new array in, then points both the record and the node at it. Link pointers into
    // the old array are stale afterwards. wLinkCount is left alone, so the caller must adjust it
    // before the ranges are checked.
    r->links = std::move(links);
    r->record.m_new_links = r->links.empty() ? nullptr : r->links.data();
    r->record.m_new_count = static_cast<uint16_t>(r->links.size());
    r->record.m_node->constant.Links = r->record.m_new_links;
    r->record.m_node->constant.totalLinkCount = r->record.m_new_count;
}

ResizedRecord *ResizedFor(path_node_t *node)
{
    // Makes the record if there is none yet, so the lookup below cannot miss.
    Path_GetResizedLinks(node);
    return &g_resized_pathnode_links.find(node)->second;
}

pathlink_t MakeScriptLink(const path_node_t *from, const path_node_t *to)
{
    // Zeroed, so the link starts with no disconnects and no bad place counts and belongs in the
    // connected range. It is double-wide only if both nodes are.
    pathlink_t link = {};
    link.flags = PLF_SCRIPT_LINK;
    if ((from->constant.spawnflags & PNF_DOUBLE_WIDE) && (to->constant.spawnflags & PNF_DOUBLE_WIDE))
        link.flags |= PLF_DOUBLE_WIDE;
    link.nodeNum = static_cast<uint16_t>(Path_ConvertNodeToIndex(to));
    link.fDist = Vec3Distance(from->constant.origin, to->constant.origin);
    return link;
}

// Save-game reading.

void RestoreFault(const char *what, int value)
{
    // Callers go on to use the value without another check, so they rely on this call not
    // returning.
    Com_Error(ERR_DROP, "\x15%s (%i)", what, value);
}

// A node index from the file: it must name a node in use.
path_node_t *ReadNodeIndex(MemoryFile *memFile, const char *what)
{
    // Read as signed so that a negative index is caught before the cast, which would turn it into
    // a huge unsigned number.
    const int32_t index = MemFile_ReadInt(memFile);
    if (index < 0 || static_cast<uint32_t>(index) >= g_path.actualNodeCount)
        RestoreFault(what, index);
    return &g_pathData.nodes[index];
}

int ReadCount(MemoryFile *memFile, const char *what, uint32_t limit)
{
    // The limit itself is allowed: a count may equal the number of nodes in use.
    const int32_t count = MemFile_ReadInt(memFile);
    if (count < 0 || static_cast<uint32_t>(count) > limit)
        RestoreFault(what, count);
    return count;
}

void RestoreParentedNodes(MemoryFile *memFile)
{
    const int count = ReadCount(memFile, "Path_RestoreDynamicLinkState: bad parented node count", g_path.actualNodeCount);
    for (int i = 0; i < count; ++i) {
        // The reads must stay in this order, which is the order in the file: entity, node, three
        // offset floats, yaw.
        const int32_t parent = MemFile_ReadInt(memFile);
        path_node_t *node = ReadNodeIndex(memFile, "Path_RestoreDynamicLinkState: parented node out of range");
        vec3_t offset;
        for (float &c : offset)
            c = MemFile_ReadFloat(memFile);
        const float yaw = MemFile_ReadFloat(memFile);
        if (parent < 0 || parent >= ENTITYNUM_WORLD)
            RestoreFault("Path_RestoreDynamicLinkState: parent entity out of range", parent);
        if (!(node->constant.spawnflags & PNF_CAN_PARENT) || !std::isfinite(yaw))
            RestoreFault("Path_RestoreDynamicLinkState: node cannot ride an entity", Path_ConvertNodeToIndex(node));
        // The yaw is set before the node is attached to its entity.
        Path_SetNodeYaw(node, yaw);
        Path_AddParentedNode(node, parent, offset);
    }
}

void RestoreRuntimeLinks(MemoryFile *memFile)
{
    const int count = ReadCount(memFile, "Path_RestoreDynamicLinkState: bad run-time link node count", g_path.actualNodeCount);
    for (int i = 0; i < count; ++i) {
        path_node_t *from = ReadNodeIndex(memFile, "Path_RestoreDynamicLinkState: linked node out of range");
        const int links = ReadCount(memFile, "Path_RestoreDynamicLinkState: bad run-time link count", g_path.actualNodeCount);
        for (int l = 0; l < links; ++l) {
            path_node_t *to = ReadNodeIndex(memFile, "Path_RestoreDynamicLinkState: link target out of range");
            // A link that the node already has is skipped, not treated as an error. New links go
            // to the front of the array, so targets read as A, B end up as B, A.
            pathnode_resized_links_add(from, to, false);
        }
    }
}


std::vector<bool> FreeEntries()
{
    std::vector<bool> isFree(PATH_MAX_DISCONNECTED, false);
    int count = 0;
    // The count bounds the walk, so a broken ring cannot make it run for ever.
    for (int i = Pool()[0].next; i && count < PATH_MAX_DISCONNECTED; i = Pool()[i].next, ++count)
        isFree[i] = true;
    return isFree;
}

// An entry of an entity's saved list: nodes in use, neighbours inside the pool (the previous one
// being the entry read before it).
void CheckSavedEntry(const path_disconnect_entry_t &entry, int previous)
{
    if (entry.nodeIndex >= g_path.actualNodeCount || entry.targetIndex >= g_path.actualNodeCount)
        RestoreFault("Path_RestoreEntityDisconnects: node out of range", entry.nodeIndex);
    // Index 0 is refused as a neighbour because it is the free list's head. For the first entry
    // previous is -1, as its predecessor is not known until the ring closes.
    if (!entry.next || entry.next >= PATH_MAX_DISCONNECTED || !entry.prev || entry.prev >= PATH_MAX_DISCONNECTED ||
        (previous >= 0 && entry.prev != previous))
        RestoreFault("Path_RestoreEntityDisconnects: entry out of range", entry.next);
}

// The saved disconnection counts again on the node's disconnected link to the target.
void RestoreDisconnectCount(const path_disconnect_entry_t &entry)
{
    path_node_t *node = &g_pathData.nodes[entry.nodeIndex];
    // Searches the disconnected range alone: the node's own link order and wLinkCount must already
    // be in place, or the saved cut finds no link to count on. A full count of 255 is passed over,
    // since adding to it would wrap to 0.
    for (int l = node->constant.totalLinkCount - 1; l >= node->dynamic.wLinkCount && l >= 0; --l) {
        pathlink_t &link = node->constant.Links[l];
        if (link.nodeNum == entry.targetIndex && link.disconnectCount < 255) {
            ++link.disconnectCount;
            return;
        }
    }
    RestoreFault("Path_RestoreEntityDisconnects: no disconnected link to node", entry.targetIndex);
}
} // namespace

bool Path_IsDynamicBlockingEntity(const game_entity_t *ent)
{
    return (ent->flags & FL_DYNAMIC_PATH_BLOCKER) != 0;
}

// Asserts the rule that the rest relies on: with wLinkCount 3 of 5 links, indices 0 to 2 have a
// disconnectCount of 0 and indices 3 and 4 have one above 0.
void Path_CheckLinkRanges(const path_node_t *node)
{
    const int index = static_cast<int>(node - g_pathData.nodes);
    for (int j = 0; j < node->constant.totalLinkCount; ++j) {
        const pathlink_t *link = &node->constant.Links[j];
        if (j < node->dynamic.wLinkCount)
            ASSERT_MSG(!link->disconnectCount, "(!link->disconnectCount)\n\t%d, %d, %d", index, j, link->nodeNum);
        else
            ASSERT_MSG(link->disconnectCount > 0, "(link->disconnectCount > 0)\n\t%d, %d, %d", index, j,
                       link->nodeNum);
    }
}

void Path_CheckAllLinkRanges()
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i)
        Path_CheckLinkRanges(&g_pathData.nodes[i]);
}

// Takes one more cut on the link. With connected links A, B, C, the first cut of A lowers
// wLinkCount to 2 and swaps A with C, giving C, B and then A beyond the border. A further cut of A
// just raises its count. After a first cut the caller's pointer may name another link.
void Path_DisconnectPath(pathlink_t *link, path_node_t *node)
{
    ASSERT(!(node->constant.spawnflags & PNF_CAN_PARENT));
    Path_CheckLinkRanges(node);
    // The count saturates: a wrap to 0 would leave a connected count in the disconnected range.
    if (link->disconnectCount == 255) {
        Scr_Error(kInst, "too many disconnects on a single path link (overflow on disconnect count)", false);
        return;
    }
    if (++link->disconnectCount == 1) {
        const int index = LinkIndex(node, link);
        // Lowered before the swap, so that it is the index of the last connected link.
        --node->dynamic.wLinkCount;
        ASSERT(node->dynamic.wLinkCount >= 0);
        ASSERT(index <= node->dynamic.wLinkCount);
        std::swap(*link, node->constant.Links[node->dynamic.wLinkCount]);
        if (DebugDynamicNodes())
            Com_Printf(CON_CHANNEL_PHYS, "Path_DisconnectPath: links 0x%X: %d %d\n", NodeAddress(node),
                       node->dynamic.wLinkCount, node->constant.totalLinkCount);
    } else {
        ASSERT(LinkIndex(node, link) >= node->dynamic.wLinkCount);
    }
    Path_CheckLinkRanges(node);
}

// Takes one cut off the link; the link moves back when the last one goes. With C, B connected and
// A, D disconnected, freeing D swaps it with A and raises wLinkCount to 3, giving C, B, D and then
// A.
void Path_ConnectPath(path_node_t *node, pathlink_t *link)
{
    ASSERT(!(node->constant.spawnflags & PNF_CAN_PARENT));
    ASSERT(link->disconnectCount > 0 && LinkIndex(node, link) >= node->dynamic.wLinkCount);
    Path_CheckLinkRanges(node);
    if (--link->disconnectCount == 0) {
        // Swapped before wLinkCount rises: at this moment it is the index of the first
        // disconnected link.
        std::swap(*link, node->constant.Links[node->dynamic.wLinkCount]);
        ++node->dynamic.wLinkCount;
        if (DebugDynamicNodes())
            Com_Printf(CON_CHANNEL_PHYS, "Path_ConnectPath: links 0x%X: %d %d\n", NodeAddress(node),
                       node->dynamic.wLinkCount, node->constant.totalLinkCount);
    }
    Path_CheckLinkRanges(node);
}

void Path_InitDisconnectPool()
{
    path_disconnect_entry_t *pool = Pool();
    // Chains the whole pool into one ring through entry 0, which makes all other entries free.
    // Entities' lists are not touched here, so none may still hold entries.
    for (int i = 0; i < PATH_MAX_DISCONNECTED; ++i) {
        pool[i] = {};
        pool[i].prev = static_cast<uint16_t>(i ? i - 1 : kLastPoolEntry);
        pool[i].next = static_cast<uint16_t>(i < kLastPoolEntry ? i + 1 : 0);
    }
    g_path.disconnectPoolInitialised = true;
}

// Follows next from the head and leaves the head itself out of the count. It stops after
// PATH_MAX_DISCONNECTED steps even if the chain is damaged.
int Path_FreeDisconnectEntries()
{
    int count = 0;
    for (int i = Pool()[0].next; i && count < PATH_MAX_DISCONNECTED; i = Pool()[i].next)
        ++count;
    return count;
}

// Counts the free ring backwards through prev and then forwards through next, so damage to either
// direction shows. It expects all entries to be free, so it fails while an entity still holds a
// cut.
void Path_CheckDisconnectPool()
{
    if (!g_path.disconnectPoolInitialised)
        return;
    int count = 0;
    for (int i = Pool()[0].prev; i && count < PATH_MAX_DISCONNECTED; i = Pool()[i].prev)
        ++count;
    ASSERT_MSG(count == kLastPoolEntry, "(count == 2560 - 1)");
    count = Path_FreeDisconnectEntries();
    ASSERT_MSG(count == kLastPoolEntry, "(count == 2560 - 1)");
}

void Path_EntityDisconnectPaths(game_entity_t *ent)
{
    ASSERT(Path_IsDynamicBlockingEntity(ent));
    // The entity's earlier cuts are undone first; otherwise a second call would count the same
    // cuts twice and record them twice. The call also sets FL_PATHS_CONNECTED, so the flag has to
    // be cleared after it.
    Path_EntityConnectPaths(ent);
    ent->flags &= ~FL_PATHS_CONNECTED;
    ent->lastDisconnectTime = level.time;
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        // Links are found through their start node, so the box is grown to take in nodes whose
        // links reach the entity from outside its bounds.
        mins[i] = ent->r.absmin[i] - static_cast<float>(PATH_BLOCKER_SEARCH_GROW);
        maxs[i] = ent->r.absmax[i] + static_cast<float>(PATH_BLOCKER_SEARCH_GROW);
    }
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        const int type = node->constant.type;
        // Negotiation nodes are tested however far away they are; other nodes only inside the
        // grown box.
        if (type != NODE_NEGOTIATION_BEGIN && type != NODE_NEGOTIATION_END && !NodeInBox(node, mins, maxs))
            continue;
        if (node->constant.spawnflags & PNF_LINKED_TO_RUNTIME_NODE) {
            const float *o = node->constant.origin;
            Com_Printf(CON_CHANNEL_DONT_FILTER,
                       "Disconnect paths failed on node @ (%0.2f, %0.2f, %0.2f) as that node has linked to a "
                       "dynamically spawned node.\n",
                       o[0], o[1], o[2]);
            continue;
        }
        DisconnectBlockedLinks(ent, node);
    }
}

// Gives the entity's whole ring back to the free list with a few pointer changes, then reconnects
// each recorded link.
void Path_EntityConnectPaths(game_entity_t *ent)
{
    ASSERT(Path_IsDynamicBlockingEntity(ent));
    ent->flags |= FL_PATHS_CONNECTED;
    const int first = ent->disconnectedLinks;
    if (!first)
        return;
    path_disconnect_entry_t *pool = Pool();
    // The ring 5, 7, 6 has first 5 and last 6. It goes in at the tail of the free list, which then
    // ends 5, 7, 6, 0. If the free list was empty, freeLast is 0 and the same lines still link the
    // head correctly.
    const int last = pool[first].prev;
    const int freeLast = pool[0].prev;
    pool[freeLast].next = static_cast<uint16_t>(first);
    pool[first].prev = static_cast<uint16_t>(freeLast);
    pool[last].next = 0;
    pool[0].prev = static_cast<uint16_t>(last);
    ent->disconnectedLinks = 0;
    // The walk ends at 0 because the last entry now leads to the head. The entries are free
    // already but still hold their nodes, so no entry may be taken from the pool before the loop
    // is done.
    for (int i = first; i; i = pool[i].next)
        Path_ReconnectPath(&g_pathData.nodes[pool[i].nodeIndex], pool[i].targetIndex);
}

void Path_ReconnectPath(path_node_t *node, int targetIndex)
{
    if (node->constant.spawnflags & (PNF_CAN_PARENT | PNF_LINKED_TO_RUNTIME_NODE))
        return;
    // G_DeleteRunTimePathnode gives a deleted node this type, so links to it stay disconnected.
    if (g_pathData.nodes[targetIndex].constant.type == NODE_BADNODE)
        return;
    if (pathlink_t *link = FindLink(node, targetIndex, node->dynamic.wLinkCount, node->constant.totalLinkCount)) {
        Path_ConnectPath(node, link);
        return;
    }
    // A recorded cut may be missing from the disconnected range only if the node's array was
    // replaced since, because scripts may have removed the link from it.
    ASSERT_MSG(Path_HasResizedLinks(node), "Path_ConnectPath: should be unreachable");
    Com_Printf(CON_CHANNEL_AI, "Dynamic Linking/Unlinking may not be restored properly by ConnectPaths()\n");
}

void Path_DisconnectLinksAtLevelStart()
{
    // Checks the ranges once before the first cut, so a bad starting state shows here and not in
    // the middle of a swap.
    Path_CheckAllLinkRanges();
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && (ent->flags & FL_DYNAMIC_PATH_BLOCKER) && (ent->flags & FL_DISCONNECT_AT_LEVEL_START))
            Path_EntityDisconnectPaths(ent);
    }
}

// Bit n of teamMask selects slot n, so a mask of 2 changes slot 1 alone. Callers must refresh the
// node's hasBadPlaceLink afterwards.
void Path_UpdateBadPlaceCount(pathlink_t *link, int teamMask, int delta)
{
    for (int slot = 0; slot < PATH_TEAM_COUNT; ++slot) {
        if (!(teamMask & (1 << slot)))
            continue;
        // Computed as int so that a result outside the byte can be seen: 250 + 10 gives 260,
        // prints the warning and is stored as 255.
        const int v = link->ubBadPlaceCount[slot] + delta;
        if (v < 0)
            Com_PrintWarning(CON_CHANNEL_AI, "Bad place underflow -- negative count in slot (%i) val (%i)\n", slot, v);
        else if (v >= 256)
            Com_PrintWarning(CON_CHANNEL_AI, "Bad place overflow -- count exceeds 255\n");
        link->ubBadPlaceCount[slot] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
}

void Path_UpdateHasBadPlaceLink(path_node_t *node)
{
    // Rebuilt from all links because a negative delta may have cleared one link's count while
    // another still has one.
    node->dynamic.hasBadPlaceLink = 0;
    for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
        for (const uint8_t count : node->constant.Links[l].ubBadPlaceCount) {
            if (count)
                node->dynamic.hasBadPlaceLink = 1;
        }
    }
}

bool Path_IsLinkBadForTeam(int fromIndex, int toIndex, int teamSlot)
{
    ASSERT(fromIndex >= 0 && static_cast<uint32_t>(fromIndex) < g_path.actualNodeCount);
    ASSERT(toIndex >= 0 && static_cast<uint32_t>(toIndex) < g_path.actualNodeCount);
    ASSERT(teamSlot >= 0 && teamSlot < PATH_TEAM_COUNT);
    path_node_t *from = &g_pathData.nodes[fromIndex];
    if (from->constant.type == NODE_BADNODE || !from->constant.totalLinkCount)
        return false;
    // Looks at disconnected links too. A pair without a link is reported as not bad.
    const pathlink_t *link = FindLink(from, toIndex, 0, from->constant.totalLinkCount);
    return link && link->ubBadPlaceCount[teamSlot] != 0;
}

float Path_SegmentDistSq2D(const float *p, const float *e, const float *c)
{
    const float dx = e[0] - p[0];
    const float dy = e[1] - p[1];
    const float lenSq = dx * dx + dy * dy;
    // The nearest point is clamped to the segment: from (0, 0) to (10, 0) with c at (15, 5), t is
    // 1.5 and becomes 1, so the result is 25 + 25 = 50. A segment of zero length gives the
    // distance to p.
    float t = lenSq > 0.0f ? ((c[0] - p[0]) * dx + (c[1] - p[1]) * dy) / lenSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float q[2] = {p[0] + dx * t, p[1] + dy * t};
    return FlatDistSq(q, c);
}

bool Path_NodeInArc(const path_node_t *node, const vec3_t origin, float radius, float angle0, float angle1,
                    float halfHeight)
{
    return Vec3InArc(node->constant.origin, 15.0f, origin, radius, angle0, angle1, halfHeight);
}

// Tests all nodes rather than following links. The result depends on the arc and the node origins,
// so the same arc with the opposite delta reaches the same links as long as nodes and links have
// not changed.
void Path_BadPlaceArcSweep(const path_badplace_arc_t *arc, int teamMask, int delta)
{
    const ArcShape shape = MakeArcShape(arc);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        if (node->constant.type != NODE_BADNODE && InArcRegion(shape, node))
            ApplyArcToNode(shape, node, teamMask, delta);
    }
}

// Spreads outwards from a start node, one ring of neighbours per step, and applies the arc to the
// nodes it reaches. It can miss nodes that Path_BadPlaceArcSweep would find, because it stops at
// the first one outside the region.
void Path_BadPlaceArcFlood(const path_badplace_arc_t *arc, int teamMask, int delta, int depthLimit)
{
    const ArcShape shape = MakeArcShape(arc);
    path_node_t *start = FloodStartNode(shape);
    if (!start)
        return;
    // Nodes are marked as visited with a stamp one above the current search id, so no marks have
    // to be cleared before the flood.
    const int stamp = Path_CurrentSearchId() + 1;
    std::vector<path_node_t *> visited = {start};
    start->search.iSearchFrame = stamp;
    size_t frontierBegin = 0;
    for (int depth = 0;; ++depth) {
        const size_t frontierEnd = visited.size();
        bool stop = false;
        for (size_t i = frontierBegin; i < frontierEnd && !stop; ++i) {
            // One node outside the region ends the whole flood. Nodes earlier in this ring have
            // had the arc applied; later ones in the ring have not.
            if (!InArcRegion(shape, visited[i]))
                stop = true;
            else
                ApplyArcToNode(shape, visited[i], teamMask, delta);
        }
        // A limit of 0 handles the start node alone. A negative limit never matches, so the flood
        // runs until it leaves the region or finds no new node.
        if (stop || depth == depthLimit)
            break;
        // The next frontier holds its nodes in reverse order of discovery.
        std::vector<path_node_t *> next;
        for (size_t i = frontierBegin; i < frontierEnd; ++i) {
            const path_node_t *node = visited[i];
            for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
                path_node_t *target = &g_pathData.nodes[node->constant.Links[l].nodeNum];
                if (target->search.iSearchFrame == stamp)
                    continue;
                target->search.iSearchFrame = stamp;
                next.push_back(target);
            }
        }
        if (next.empty())
            break;
        // The order matters because a ring is abandoned at its first outside node, which decides
        // the nodes that still get the arc.
        visited.insert(visited.end(), next.rbegin(), next.rend());
        frontierBegin = frontierEnd;
    }
    // The search id was not advanced here, so marks left at the stamp could look visited to the
    // next search that uses that number.
    for (path_node_t *node : visited)
        node->search.iSearchFrame = stamp - 1;
    DrawArcBoundaries(shape);
}

// Distance from the entity's origin to the farthest possible corner in x and y, so the circle
// holds the box at any yaw. Mins of (-10, -20) and maxs of (30, 15) give 30 and 20, about 36
// units.
float Path_BadPlaceBrushRadius(const game_entity_t *brush)
{
    const float *mins = brush->r.mins;
    const float *maxs = brush->r.maxs;
    const float x = std::max(std::fabs(mins[0]), std::fabs(maxs[0]));
    const float y = std::max(std::fabs(mins[1]), std::fabs(maxs[1]));
    return std::sqrt(x * x + y * y);
}

void Path_BadPlaceBrush(const game_entity_t *brush, int teamMask, int delta)
{
    // The radius and height are taken from the unturned box, which holds for yaw but not for pitch
    // or roll.
    ASSERT(brush->r.currentAngles[0] == 0.0f && brush->r.currentAngles[2] == 0.0f);
    const float radius = Path_BadPlaceBrushRadius(brush);
    const float height = brush->r.maxs[2] - brush->r.mins[2];
    static path_query_result_t found[PATH_MAX_NODES_IN_BRUSH];
    // The cylinder takes in more than the brush, so PointInEntity sorts the nodes out below. At
    // most PATH_MAX_NODES_IN_BRUSH nodes are considered.
    const int count = Path_NodesInCylinder(brush->r.currentOrigin, nullptr, radius, height, found,
                                           PATH_MAX_NODES_IN_BRUSH, -2, 0);
    std::vector<bool> marked(g_pathData.nodeCount, false);
    for (int i = 0; i < count; ++i) {
        if (PointInEntity(brush, found[i].node->constant.origin))
            marked[Path_ConvertNodeToIndex(found[i].node)] = true;
    }
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        // Links count as bad only where they lead from outside into the brush. Nodes inside are
        // skipped, so links between them and links leading out get no change.
        if (marked[i])
            continue;
        bool changed = false;
        for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
            pathlink_t *link = &node->constant.Links[l];
            if (!marked[link->nodeNum])
                continue;
            Path_UpdateBadPlaceCount(link, teamMask, delta);
            changed = true;
        }
        if (changed)
            Path_UpdateHasBadPlaceLink(node);
    }
}

// Returns the node's replacement record. The first call also moves the node over to an array of
// its own, which starts as a copy of the old one, so even a plain query has this lasting effect.
pathnode_resized_links *Path_GetResizedLinks(path_node_t *node)
{
    auto found = g_resized_pathnode_links.find(node);
    if (found != g_resized_pathnode_links.end())
        return &found->second.record;
    ResizedRecord &r = g_resized_pathnode_links[node];
    r.record.m_node = node;
    r.record.m_old_links = node->constant.Links;
    r.record.m_old_count = node->constant.totalLinkCount;
    // The copy must be taken before the old counts are cleared: the copy keeps the current
    // disconnects, while the old array becomes fully connected. That is what lets
    // destroy_pathnode_resized_links set wLinkCount to the old count.
    std::vector<pathlink_t> copy(node->constant.Links, node->constant.Links + node->constant.totalLinkCount);
    for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l)
        node->constant.Links[l].disconnectCount = 0;
    SetRecordLinks(&r, std::move(copy));
    return &r.record;
}

bool Path_HasResizedLinks(const path_node_t *node)
{
    return g_resized_pathnode_links.count(node) != 0;
}

// Adds a link in one direction only; a two-way link needs a second call with the nodes exchanged.
// The start node gets a replacement array even if the link is already there and nothing is added.
bool pathnode_resized_links_add(path_node_t *from, path_node_t *to, bool errorIfPresent)
{
    ResizedRecord *r = ResizedFor(from);
    const int target = Path_ConvertNodeToIndex(to);
    if (FindLink(from, target, 0, from->constant.totalLinkCount)) {
        const float *a = from->constant.origin;
        const float *b = to->constant.origin;
        ASSERT_MSG(!errorIfPresent,
                   "link already exists for these nodes at (%5.2f,%5.2f,%5.2f) and (%5.2f,%5.2f,%5.2f).", a[0], a[1],
                   a[2], b[0], b[1], b[2]);
        return false;
    }
    std::vector<pathlink_t> links;
    links.reserve(r->links.size() + 1);
    // Put at the front, which is inside the connected range whatever the split. With A, B
    // connected and C disconnected, the array becomes N, A, B, C and wLinkCount goes from 2 to 3.
    links.push_back(MakeScriptLink(from, to));
    links.insert(links.end(), r->links.begin(), r->links.end());
    SetRecordLinks(r, std::move(links));
    ++from->dynamic.wLinkCount;
    if (DebugDynamicNodes()) {
        Com_Printf(CON_CHANNEL_PHYS, "pathnode_resized_links_add: inc links. from 0x%X(%d): %d %d\n",
                   NodeAddress(from), from->constant.type, from->dynamic.wLinkCount, from->constant.totalLinkCount);
        Com_Printf(CON_CHANNEL_PHYS, "pathnode_resized_links_add: inc links: to 0x%X(%d): %d %d\n", NodeAddress(to),
                   to->constant.type, to->dynamic.wLinkCount, to->constant.totalLinkCount);
    }
    Path_CheckLinkRanges(from);
    Path_CheckLinkRanges(to);
    return true;
}

// Removes the link from one node to the other and leaves the opposite direction alone. It returns
// false if there is no such link.
bool pathnode_resized_links_remove(path_node_t *from, path_node_t *to)
{
    ResizedRecord *r = ResizedFor(from);
    const int target = Path_ConvertNodeToIndex(to);
    const pathlink_t *link = FindLink(from, target, 0, from->constant.totalLinkCount);
    if (!link)
        return false;
    // Worked out before the array is replaced, since link points into the old one.
    const int index = LinkIndex(from, link);
    std::vector<pathlink_t> links(r->links);
    links.erase(links.begin() + index);
    SetRecordLinks(r, std::move(links));
    // With A, B connected and C disconnected, removing B lowers wLinkCount to 1, while removing C
    // leaves it at 2 because the border does not move.
    if (index < from->dynamic.wLinkCount) {
        --from->dynamic.wLinkCount;
        PrintLinkCounts("pathnode_resized_links_remove", from);
    }
    Path_CheckLinkRanges(from);
    Path_CheckLinkRanges(to);
    return true;
}

// Drops the record and the array it owns. Without restoring, the node is left as it is, so its
// links must not be read again until they have been set anew.
void destroy_pathnode_resized_links(pathnode_resized_links *record, bool restoring)
{
    // Copied out first because record lies inside the map element that the erase destroys.
    path_node_t *node = record->m_node;
    if (restoring) {
        ASSERT(node->constant.Links == record->m_new_links);
        node->constant.Links = record->m_old_links;
        node->constant.totalLinkCount = record->m_old_count;
        node->dynamic.wLinkCount = static_cast<int16_t>(record->m_old_count);
        PrintLinkCounts("destroy_pathnode_resized_links: set", node, " ");
    }
    g_resized_pathnode_links.erase(node);
}

void Path_ClearResizedLinks(bool restoreLinks)
{
    // Takes begin() afresh in each round, since the call erases that element and ends its
    // iterator.
    while (!g_resized_pathnode_links.empty())
        destroy_pathnode_resized_links(&g_resized_pathnode_links.begin()->second.record, restoreLinks);
}

int Path_ResizedLinkRecordCount()
{
    return static_cast<int>(g_resized_pathnode_links.size());
}

bool Path_NodesAreLinked(path_node_t *from, const path_node_t *to)
{
    // Makes a replacement array for the node if it has none, so asking the question changes the
    // node's storage. Disconnected links count as linked.
    Path_GetResizedLinks(from);
    return FindLink(from, Path_ConvertNodeToIndex(to), 0, from->constant.totalLinkCount) != nullptr;
}

// Takes a node out of use without moving others: its slot stays in the array, so the indices
// stored in links and pool entries remain valid.
void G_DeleteRunTimePathnode(path_node_t *node)
{
    const int index = Path_ConvertNodeToIndex(node);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *other = &g_pathData.nodes[i];
        // Path_DisconnectPath asserts that this flag is not set, so links of such nodes are left
        // alone.
        if (other->constant.spawnflags & PNF_CAN_PARENT)
            continue;
        if (pathlink_t *link = FindLink(other, index, 0, other->constant.totalLinkCount)) {
            // This cut is not recorded for an entity, so Path_EntityConnectPaths has no entry that
            // would take it back.
            Path_DisconnectPath(link, other);
            PrintLinkCounts("G_DeleteRunTimePathnode", other);
        }
    }
    node->constant.totalLinkCount = 0;
    node->dynamic.wLinkCount = 0;
    node->constant.type = NODE_BADNODE;
}

// Saved references count from 1, with 0 for no node: 1 gives nodes[0], and a value equal to
// actualNodeCount gives the last node in use.
path_node_t *Path_LoadNode(uint32_t n)
{
    if (n > g_path.actualNodeCount)
        Com_Error(ERR_DROP, "\x15Path_LoadNode: node out of range (%i)", static_cast<int>(n));
    return n ? &g_pathData.nodes[n - 1] : nullptr;
}

void Path_RestoreEntityDisconnects(game_entity_t *ent, MemoryFile *memFile)
{
    // The index comes from the entity as already restored. If it is 0, nothing is read from the
    // file.
    const int first = ent->disconnectedLinks;
    if (!first)
        return;
    if (first >= PATH_MAX_DISCONNECTED)
        RestoreFault("Path_RestoreEntityDisconnects: entry out of range", first);
    const std::vector<bool> isFree = FreeEntries();
    std::vector<int> indices;
    std::vector<path_disconnect_entry_t> saved;
    // The saved list is read whole first: it must be a ring of free entries.
    for (int index = first;;) {
        if (!isFree[index] || indices.size() >= static_cast<size_t>(kLastPoolEntry))
            RestoreFault("Path_RestoreEntityDisconnects: entry out of range", index);
        path_disconnect_entry_t entry;
        MemFile_ReadData(memFile, sizeof(entry), &entry);
        CheckSavedEntry(entry, indices.empty() ? -1 : indices.back());
        indices.push_back(index);
        saved.push_back(entry);
        // The list ends when an entry leads back to one already read. That must be the first one,
        // and the first entry's prev must name the current one, or the ring is refused.
        if (std::find(indices.begin(), indices.end(), entry.next) != indices.end()) {
            if (entry.next != first || saved.front().prev != index)
                RestoreFault("Path_RestoreEntityDisconnects: entry listed twice", entry.next);
            break;
        }
        index = entry.next;
    }
    // Counts first, then unlinking, then writing. UnlinkEntry needs the neighbours that the free
    // list left in the pool, so all entries must be unlinked before the saved ones overwrite them.
    for (size_t i = 0; i < indices.size(); ++i)
        RestoreDisconnectCount(saved[i]);
    for (size_t i = 0; i < indices.size(); ++i)
        UnlinkEntry(indices[i]);
    for (size_t i = 0; i < indices.size(); ++i)
        Pool()[indices[i]] = saved[i];
}

void Path_RestoreDynamicLinkState(MemoryFile *memFile)
{
    // Reads nothing when moving paths are off, so the file must hold nothing for this step in that
    // case.
    if (!Path_MovingPathsEnabled())
        return;
    // Earlier dynamic links are cleared before the saved ones are added; links left over would be
    // taken as already present and skipped.
    Path_ClearDynamicLinkMaps(true);
    RestoreParentedNodes(memFile);
    Path_BuildParentedListMap();
    RestoreRuntimeLinks(memFile);
}
