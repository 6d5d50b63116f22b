/*
 * Turns the unordered corners of one brush face into a closed loop and stores it as the planes
 * that bound the face. BrushFaceWindings gathers the corners lying on the face plane, PruneCorners
 * thins them until a plane holds at most two, FindBestCycle walks them into a loop, CycleSides
 * converts the loop to planes and OrientSides settles its direction. Neighbours are found by
 * shared plane indices, not by distance; positions serve to spot coincident corners and to judge
 * length, convexity and area. The working state is a FaceCorners on the caller's stack, whose
 * index list shrinks during pruning while the corner records are just read.
 */
#include "common/brush_edges.h"

#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"

enum : int {
    BRUSH_FACE_MAX_PLANES = 1024,
    // Bounds the search queue in FindPathCycle; arrays that hold a finished cycle have one slot
    // more, for the closing corner.
    BRUSH_PATH_MAX_STATES = 1024,
};

// The corners of one face still in play, as indices into the caller's corner records.
struct FaceCorners {
    // Borrowed from the caller and not modified, so an index in list stays good while other
    // corners are removed.
    const BrushCorner *corners;
    // The face plane. Each listed corner has it among its three planes, and ThirdPlane depends on
    // that to name the one other edge leaving a corner.
    int f;
    int list[BRUSH_FACE_MAX_CORNERS];
    int count;
};

// A closed loop of corners around the face; the closing edge runs from the last to the first.
struct CornerCycle {
    // Test this before reading the rest: FindPathCycle leaves count and corners unwritten when it
    // finds no path.
    bool valid;
    int count;
    int corners[BRUSH_PATH_MAX_STATES + 1];
};

bool IsPtFormedByThisPlane(int plane, const BrushCorner *corner)
{
    return corner->planeIndex[0] == plane || corner->planeIndex[1] == plane || corner->planeIndex[2] == plane;
}

// Gives the other edge at a corner: entering face f along plane e, the walk leaves along the
// result. With planes {4, 7, 9}, f = 4 and e = 7 the answer is 9. A corner naming no plane besides
// f and e trips the assert and falls back to its first index.
int ThirdPlane(const BrushCorner *corner, int f, int e)
{
    for (int plane : corner->planeIndex) {
        if (plane != f && plane != e)
            return plane;
    }
    ASSERT_MSG(false, "no third plane");
    return corner->planeIndex[0];
}

static const float *CornerPos(const FaceCorners *fc, int corner)
{
    return fc->corners[corner].xyz;
}

// ---- corner lists ------------------------------------------------------------------------

static int CountCornersOfPlane(const FaceCorners *fc, int plane)
{
    int count = 0;
    for (int i = 0; i < fc->count; ++i) {
        if (IsPtFormedByThisPlane(plane, &fc->corners[fc->list[i]]))
            ++count;
    }
    return count;
}

// Closes the gap with memmove because the ranges overlap, and keeps the order of the rest, which
// decides which match later searches meet first. Removing position 4 of 5 moves nothing and just
// lowers the count.
static void RemoveCornerAt(FaceCorners *fc, int position)
{
    memmove(&fc->list[position], &fc->list[position + 1], sizeof(fc->list[0]) * (fc->count - position - 1));
    --fc->count;
}

// A corner with no neighbour along one of its planes cannot lie on the face's outline.
static void RemoveUnsupportedCorners(FaceCorners *fc)
{
    int position = 0;
    while (fc->count > 2 && position < fc->count) {
        const BrushCorner *corner = &fc->corners[fc->list[position]];
        bool supported = true;
        for (int plane : corner->planeIndex) {
            // The count includes the corner itself, so two means one real neighbour on that plane.
            // The face plane passes by itself, since all listed corners lie on it.
            if (CountCornersOfPlane(fc, plane) < 2)
                supported = false;
        }
        if (supported) {
            ++position;
        } else {
            RemoveCornerAt(fc, position);
            // Start over, because the removed corner may have been the sole neighbour of one
            // already accepted.
            position = 0;
        }
    }
}

// Takes a corner index, not a list position, and does nothing to the list if the corner is already
// gone. The cleanup afterwards may remove further corners, so callers must read count again.
static void RemoveCorner(FaceCorners *fc, int corner)
{
    for (int i = 0; i < fc->count; ++i) {
        if (fc->list[i] == corner) {
            RemoveCornerAt(fc, i);
            break;
        }
    }
    if (fc->count >= 3)
        RemoveUnsupportedCorners(fc);
}

// Corners at one spot come from different plane triples and may differ by rounding, hence a
// tolerance instead of equality.
static bool SamePosition(const float *a, const float *b)
{
    return VecNCompareEpsilon(a, b, 0.01f, 3);
}

static bool HasThreeDistinctPositions(const FaceCorners *fc)
{
    // Two slots are enough, since a third distinct position ends the scan with true.
    int distinct[2];
    int distinctCount = 0;
    for (int i = 0; i < fc->count; ++i) {
        const float *pos = CornerPos(fc, fc->list[i]);
        bool seen = false;
        for (int j = 0; j < distinctCount; ++j)
            seen = seen || SamePosition(pos, CornerPos(fc, distinct[j]));
        if (seen)
            continue;
        if (distinctCount == 2)
            return true;
        distinct[distinctCount++] = fc->list[i];
    }
    return false;
}

// ---- paths and cycles --------------------------------------------------------------------

struct PathState {
    int corner;
    // The plane along which the walk leaves corner; together they form one search state.
    int plane;
    // Queue index of the state this one was reached from, -1 for the start. A parent lies earlier
    // in the queue than its child, so following parents ends.
    int parent;
};

// Marks planes as visited. Queuing a plane once keeps the search finite and leaves the route with
// the fewest steps as the one recorded.
static bool PlaneIsQueued(const PathState *queue, int count, int plane)
{
    for (int i = 0; i < count; ++i) {
        if (queue[i].plane == plane)
            return true;
    }
    return false;
}

// The corners from start to end walking along the face's outline without crossing plane c,
// which joins both; closed by end. Breadth first over (corner, plane) states.
static void FindPathCycle(const FaceCorners *fc, int start, int end, int c, CornerCycle *cycle)
{
    ASSERT(IsPtFormedByThisPlane(c, &fc->corners[start]));
    ASSERT(IsPtFormedByThisPlane(c, &fc->corners[end]));
    cycle->valid = false;
    PathState queue[BRUSH_PATH_MAX_STATES];
    // The end is reached when the walk is about to leave along the end corner's other plane. With
    // start {f, c, a}, end {f, c, b} and a corner {f, a, b} between them, the start leaves along
    // a, the middle corner leaves along b, which is the goal, and the cycle holds three corners.
    const int goal = ThirdPlane(&fc->corners[end], fc->f, c);
    queue[0] = {start, ThirdPlane(&fc->corners[start], fc->f, c), -1};
    int tail = 1;
    for (int head = 0; head < tail; ++head) {
        const int plane = queue[head].plane;
        for (int i = 0; i < fc->count; ++i) {
            const int corner = fc->list[i];
            if (!IsPtFormedByThisPlane(plane, &fc->corners[corner]))
                continue;
            const int next = ThirdPlane(&fc->corners[corner], fc->f, plane);
            // Skipping c forces the path around the far side of the face. It also keeps the start
            // from being entered again, as its plane after its own exit is c.
            if (next == c || PlaneIsQueued(queue, tail, next))
                continue;
            // Checked before the write; a full queue counts as no path, and valid is still false
            // here.
            if (tail == BRUSH_PATH_MAX_STATES)
                return;
            queue[tail++] = {corner, next, head};
            if (next != goal)
                continue;
            // Parents run from the goal back to the start, so the length is counted first and the
            // cycle then filled from its end: three states go to slots 2, 1 and 0.
            int length = 0;
            for (int state = tail - 1; state >= 0; state = queue[state].parent)
                ++length;
            for (int state = tail - 1, at = length - 1; state >= 0; state = queue[state].parent, --at)
                cycle->corners[at] = queue[state].corner;
            ASSERT(cycle->corners[0] == start);
            // The end corner was never a state of its own, so it is appended here. With 1024
            // states it lands in the extra slot.
            cycle->corners[length] = end;
            cycle->count = length + 1;
            cycle->valid = true;
            return;
        }
    }
}

static float CyclePerimeter(const FaceCorners *fc, const CornerCycle *cycle)
{
    float perimeter = 0.0f;
    for (int i = 0; i < cycle->count; ++i) {
        vec3_t edge;
        // The modulo adds the closing edge: with 4 corners, i = 3 is paired with corner 0.
        Vec3Sub(CornerPos(fc, cycle->corners[(i + 1) % cycle->count]), CornerPos(fc, cycle->corners[i]), edge);
        perimeter += Vec3Length(edge);
    }
    return perimeter;
}

static float DistanceSq(const float *a, const float *b)
{
    vec3_t delta;
    Vec3Sub(a, b, delta);
    return Vec3LengthSq(delta);
}

// Convex: after merging corners closer than 1 unit, every turn goes the same way as the first
// real turn, and no straight corner folds back.
static bool CycleIsConvex(const FaceCorners *fc, const CornerCycle *cycle)
{
    vec3_t pts[BRUSH_PATH_MAX_STATES + 1];
    int count = 0;
    for (int i = 0; i < cycle->count; ++i) {
        const float *pos = CornerPos(fc, cycle->corners[i]);
        // Measured from the last point kept, not the last one seen, so a run of tiny steps still
        // yields a point once it has moved a whole unit. The squared limit equals the plain one
        // because 1 squared is 1.
        if (count && DistanceSq(pos, pts[count - 1]) < 1.0f)
            continue;
        Vec3Copy(pos, pts[count++]);
    }
    // The loop is closed, so the last point can coincide with the first; leaving both would give a
    // near-zero edge across the wrap.
    if (count > 1 && DistanceSq(pts[count - 1], pts[0]) < 1.0f)
        --count;
    // Fewer than three separate points enclose no area.
    if (count <= 2)
        return false;

    bool haveReference = false;
    vec3_t reference = {};
    for (int i = 0; i < count; ++i) {
        vec3_t edge1;
        vec3_t edge2;
        // Adding count before the modulo keeps the index from going negative: i = 0 with count 4
        // gives 3.
        Vec3Sub(pts[i], pts[(i + count - 1) % count], edge1);
        Vec3Sub(pts[(i + 1) % count], pts[i], edge2);
        ASSERT(Vec3LengthSq(edge1) > 0.0f);
        ASSERT(Vec3LengthSq(edge2) > 0.0f);
        vec3_t turn;
        Vec3Cross(edge1, edge2, turn);
        const float length = Vec3Length(turn);
        // A cross product this short means the two edges are nearly parallel. A positive dot is a
        // straight run and is passed over; a negative one means the outline doubles back.
        if (length < 0.01f) {
            if (Vec3Dot(edge1, edge2) < 0.0f)
                return false;
            continue;
        }
        // Both vectors have unit length, so the dot below is the cosine of the angle between turn
        // axes, and 0.5 allows up to 60 degrees. The short-length case above has already kept zero
        // out of this division.
        Vec3Scale(turn, 1.0f / length, turn);
        if (!haveReference) {
            Vec3Copy(turn, reference);
            haveReference = true;
        } else if (Vec3Dot(turn, reference) < 0.5f) {
            return false;
        }
    }
    return true;
}

// Whether candidate is the better outline than current: convex first, then clearly longer,
// then with fewer corners. A cycle that was not found never wins.
static bool CycleIsBetter(const FaceCorners *fc, const CornerCycle *candidate, const CornerCycle *current)
{
    if (!candidate->valid)
        return false;
    if (!current->valid)
        return true;
    const bool candidateConvex = CycleIsConvex(fc, candidate);
    if (candidateConvex != CycleIsConvex(fc, current))
        return candidateConvex;
    const float candidatePerimeter = CyclePerimeter(fc, candidate);
    const float currentPerimeter = CyclePerimeter(fc, current);
    // Lengths within one unit count as equal. Candidate 400.5 against current 400 goes on to the
    // corner count, where 4 beats 5 and a tie leaves the current cycle in place.
    if (candidatePerimeter > currentPerimeter + 1.0f)
        return true;
    if (std::fabs(candidatePerimeter - currentPerimeter) <= 1.0f)
        return candidate->count < current->count;
    return false;
}

// ---- pruning -----------------------------------------------------------------------------

// The corners of plane c split into groups whose members follow each other along the outline;
// members stay contiguous in order, each group ending at groupEnd.
struct CornerGroups {
    int order[BRUSH_FACE_MAX_CORNERS];
    // One past each group's last member, so a group starts where the one before it ended. order
    // {3, 8, 5} with ends {2, 3} means the groups {3, 8} and {5}.
    int groupEnd[BRUSH_FACE_MAX_CORNERS];
    int groupCount;
};

static void PartitionCorners(const FaceCorners *fc, int c, const int *cornersOfPlane, int count, CornerGroups *groups)
{
    CornerCycle path;
    groups->groupCount = 0;
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        const int corner = cornersOfPlane[i];
        int joined = -1;
        for (int g = 0; g < groups->groupCount && joined < 0; ++g) {
            // Just the last member of a group is tried, so a corner is placed right after one it
            // can reach without crossing c. The first group that accepts it wins; with none, it
            // opens a new group.
            FindPathCycle(fc, groups->order[groups->groupEnd[g] - 1], corner, c, &path);
            if (path.valid)
                joined = g;
        }
        if (joined < 0) {
            groups->order[placed++] = corner;
            groups->groupEnd[groups->groupCount++] = placed;
            continue;
        }
        const int at = groups->groupEnd[joined];
        // Makes room at the end of the joined group, then moves its end and all later ones up by
        // one. Joining group 0 when the ends are {2, 3} shifts one corner and gives {3, 4}.
        memmove(&groups->order[at + 1], &groups->order[at], sizeof(groups->order[0]) * (placed - at));
        groups->order[at] = corner;
        ++placed;
        for (int g = joined; g < groups->groupCount; ++g)
            ++groups->groupEnd[g];
    }
}

// Of three corners at one spot, the one whose removal leaves the best outline through the other
// two.
static int ChooseCornerToRemove(const FaceCorners *fc, int c, int a, int b, int third)
{
    CornerCycle cycleAB;
    CornerCycle cycleAC;
    CornerCycle cycleBC;
    FindPathCycle(fc, a, b, c, &cycleAB);
    FindPathCycle(fc, a, third, c, &cycleAC);
    FindPathCycle(fc, b, third, c, &cycleBC);
    // The cycle that wins names the two corners to keep. Without a clear winner, as when no path
    // is found, cycleAB stays and third is given up, so the caller still gets a corner to remove.
    const CornerCycle *winner = CycleIsBetter(fc, &cycleAC, &cycleAB) ? &cycleAC : &cycleAB;
    if (CycleIsBetter(fc, &cycleBC, winner))
        return a;
    return winner == &cycleAB ? third : b;
}

// One step for plane c: drops a lone corner, one of three at a spot, or the worse of two pairs.
static void PruneCornersOfPlaneOnce(FaceCorners *fc, int c, const CornerGroups *groups)
{
    // The caller passes at least three corners of c, and each branch removes at least one from the
    // list. That progress is what ends the loop in PruneCorners.
    const int *order = groups->order;
    const int size0 = groups->groupEnd[0];
    const int size1 = groups->groupCount > 1 ? groups->groupEnd[1] - size0 : 0;
    if (size0 == 1) {
        RemoveCorner(fc, order[0]);
    } else if (size0 >= 3) {
        RemoveCorner(fc, ChooseCornerToRemove(fc, c, order[0], order[1], order[2]));
    } else if (size1 == 1) {
        RemoveCorner(fc, order[size0]);
    } else if (size1 >= 3) {
        RemoveCorner(fc, ChooseCornerToRemove(fc, c, order[size0], order[size0 + 1], order[size0 + 2]));
    } else {
        // Both groups hold exactly two here: a first group of two with three or more corners in
        // all implies a second group, and its other sizes were handled above.
        CornerCycle first;
        CornerCycle second;
        FindPathCycle(fc, order[0], order[1], c, &first);
        FindPathCycle(fc, order[2], order[3], c, &second);
        // loser is an offset into order, 0 for the first pair and 2 for the second. The first pair
        // survives a tie.
        const int loser = CycleIsBetter(fc, &second, &first) ? 0 : 2;
        const int other = order[loser + 1];
        RemoveCorner(fc, order[loser]);
        // The cleanup after the previous removal may have dropped this one already; the call then
        // finds nothing to remove.
        RemoveCorner(fc, other);
    }
}

// Where more than three planes meet, keeps one corner per spot of the outline. False when the
// corners name fewer than three planes besides the face (one meeting given at several spots):
// they bound no outline.
static bool PruneCorners(FaceCorners *fc)
{
    RemoveUnsupportedCorners(fc);
    // True here does not mean an outline exists. The caller tests the count itself.
    if (fc->count <= 2)
        return true;

    int planeList[BRUSH_FACE_MAX_PLANES];
    int planeCount = 0;
    for (int i = 0; i < fc->count; ++i) {
        for (int plane : fc->corners[fc->list[i]].planeIndex) {
            bool listed = plane == fc->f;
            for (int j = 0; j < planeCount && !listed; ++j)
                listed = planeList[j] == plane;
            if (listed)
                continue;
            if (planeCount == BRUSH_FACE_MAX_PLANES)
                return true;
            planeList[planeCount++] = plane;
        }
    }
    if (planeCount <= 2)
        return false;
    ASSERT_MSG(planeCount > 2, "(planeCount > 2)");

    CornerGroups groups;
    // The list was taken before pruning, so a plane may have lost its corners by its turn; its
    // count is then two or less and the loop leaves at once.
    for (int p = 0; p < planeCount; ++p) {
        const int c = planeList[p];
        for (;;) {
            int cornersOfPlane[BRUSH_FACE_MAX_CORNERS];
            int count = 0;
            for (int i = 0; i < fc->count; ++i) {
                if (IsPtFormedByThisPlane(c, &fc->corners[fc->list[i]]))
                    cornersOfPlane[count++] = fc->list[i];
            }
            // An edge has two ends, so an outline needs no more than two corners on one bounding
            // plane.
            if (count <= 2)
                break;
            PartitionCorners(fc, c, cornersOfPlane, count, &groups);
            PruneCornersOfPlaneOnce(fc, c, &groups);
            if (fc->count < 3)
                return true;
        }
    }
    return true;
}

// ---- the winding -------------------------------------------------------------------------

static int FirstOtherPlane(const BrushCorner *corner, int f)
{
    // Either plane would do. The choice sets the direction of the walk, and OrientSides corrects
    // that later.
    return corner->planeIndex[0] != f ? corner->planeIndex[0] : corner->planeIndex[1];
}

// Walks from the last remaining corner along shared planes; each closed loop is a candidate
// outline and the best one is kept.
static bool FindBestCycle(const FaceCorners *fc, CornerCycle *best)
{
    int remaining[BRUSH_FACE_MAX_CORNERS];
    int remainingCount = fc->count;
    // The walk uses up corners, so it works on a copy and leaves the pruned list whole for the
    // later steps.
    memcpy(remaining, fc->list, sizeof(remaining[0]) * remainingCount);
    CornerCycle cycle;
    best->valid = false;
    while (remainingCount) {
        const int start = remaining[--remainingCount];
        cycle.count = 0;
        cycle.corners[cycle.count++] = start;
        int e = FirstOtherPlane(&fc->corners[start], fc->f);
        for (;;) {
            // The start has already been taken out, so the walk stops when no unused corner shares
            // plane e. With f = 0 and corners {0,1,2}, {0,2,3}, {0,3,1}, it starts at the last,
            // follows plane 3 to the second and plane 2 to the first, and ends on plane 1, which
            // the start has too: a closed loop.
            int found = -1;
            for (int i = 0; i < remainingCount && found < 0; ++i) {
                if (IsPtFormedByThisPlane(e, &fc->corners[remaining[i]]))
                    found = i;
            }
            if (found < 0)
                break;
            const int corner = remaining[found];
            memmove(&remaining[found], &remaining[found + 1], sizeof(remaining[0]) * (remainingCount - found - 1));
            --remainingCount;
            cycle.corners[cycle.count++] = corner;
            e = ThirdPlane(&fc->corners[corner], fc->f, e);
        }
        // A walk that does not come back to its start outlines nothing.
        cycle.valid = IsPtFormedByThisPlane(e, &fc->corners[start]);
        // A lone corner also closes on itself, with a count of 1. It is not convex, so a convex
        // loop replaces it, and BrushFaceWindings rejects it if nothing better turns up.
        if (CycleIsBetter(fc, &cycle, best))
            *best = cycle;
    }
    return best->valid;
}

static bool CycleSides(const FaceCorners *fc, const CornerCycle *cycle, BrushWinding *winding)
{
    const int n = cycle->count;
    const BrushCorner *first = &fc->corners[cycle->corners[0]];
    const BrushCorner *last = &fc->corners[cycle->corners[n - 1]];
    int side0 = -1;
    for (int plane : first->planeIndex) {
        // The closing edge lies on a plane that both the first and last corner name besides the
        // face.
        if (side0 < 0 && plane != fc->f && IsPtFormedByThisPlane(plane, last))
            side0 = plane;
    }
    if (side0 < 0)
        return false;
    winding->sides[0] = side0;
    // Leaving a corner along its remaining plane gives the next side. For corners {0,3,1},
    // {0,2,3}, {0,1,2} on face 0, side 0 is 1, then 3, then 2; the last corner leads back to 1,
    // which passes the check at the end.
    for (int k = 1; k < n; ++k)
        winding->sides[k] = ThirdPlane(&fc->corners[cycle->corners[k - 1]], fc->f, winding->sides[k - 1]);
    winding->numsides = n;
    return winding->sides[0] == ThirdPlane(last, fc->f, winding->sides[n - 1]);
}

// Turns the sides to run counter-clockwise about the face normal; false for a face without area.
static bool OrientSides(const FaceCorners *fc, const CornerCycle *cycle, const float *normal, BrushWinding *winding)
{
    // Searches for the largest triangle among the corners, since a thin one gives an unreliable
    // normal. Keeping k < j < i preserves the loop's order, so the triangle turns the same way as
    // the loop.
    float bestArea = 0.0f;
    int best[3] = {0, 0, 0};
    for (int i = 0; i < cycle->count; ++i) {
        for (int j = 0; j < i; ++j) {
            for (int k = 0; k < j; ++k) {
                vec3_t edge1;
                vec3_t edge2;
                vec3_t cross;
                Vec3Sub(CornerPos(fc, cycle->corners[k]), CornerPos(fc, cycle->corners[j]), edge1);
                Vec3Sub(CornerPos(fc, cycle->corners[i]), CornerPos(fc, cycle->corners[j]), edge2);
                Vec3Cross(edge1, edge2, cross);
                // With a unit normal this is twice the triangle's area seen along the normal.
                const float area = std::fabs(Vec3Dot(cross, normal));
                if (area > bestArea) {
                    bestArea = area;
                    best[0] = k;
                    best[1] = j;
                    best[2] = i;
                }
            }
        }
    }
    if (bestArea < 0.001f)
        return false;
    vec4_t plane = {};
    PlaneFromPoints(plane, CornerPos(fc, cycle->corners[best[0]]), CornerPos(fc, cycle->corners[best[1]]),
                    CornerPos(fc, cycle->corners[best[2]]));
    // A normal opposed to the face's means the loop runs the other way, so the sides are reversed
    // in place: {1, 3, 2} becomes {2, 3, 1}.
    if (Vec3Dot(plane, normal) < 0.0f) {
        for (int a = 0, b = winding->numsides - 1; a < b; ++a, --b) {
            const int side = winding->sides[a];
            winding->sides[a] = winding->sides[b];
            winding->sides[b] = side;
        }
    }
    return true;
}

// Use winding only when this returns true, since a later step can fail after sides were written.
// Faces without a usable outline fail quietly; exceeding the corner or side limit also prints an
// error.
bool BrushFaceWindings(const char *fileName, const float *facePlane, int f, const BrushCorner *corners,
                       int cornerCount, BrushWinding *winding, int sideLimit)
{
    ASSERT(sideLimit <= BRUSH_WINDING_MAX_SIDES);
    FaceCorners fc;
    fc.corners = corners;
    fc.f = f;
    fc.count = 0;
    for (int i = 0; i < cornerCount; ++i) {
        if (!IsPtFormedByThisPlane(f, &corners[i]))
            continue;
        if (fc.count == BRUSH_FACE_MAX_CORNERS) {
            Com_PrintError(CON_CHANNEL_ERROR, "Winding point limit (%i) exceeded on brush face", BRUSH_FACE_MAX_CORNERS);
            return false;
        }
        fc.list[fc.count++] = i;
    }
    if (fc.count < 3 || !HasThreeDistinctPositions(&fc))
        return false;
    // Taken before pruning, which may remove this corner from the list. It points into the
    // caller's records, so it stays readable for the message below.
    const float *firstPos = CornerPos(&fc, fc.list[0]);

    if (!PruneCorners(&fc) || fc.count < 3)
        return false;

    CornerCycle best;
    if (!FindBestCycle(&fc, &best) || best.count <= 2)
        return false;
    // Must come before CycleSides, which writes one side per corner into a fixed array without
    // checking.
    if (best.count > sideLimit) {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "ERROR: Brush face has too many edges. Approx pos(%7.2f,%7.2f,%7.2f). Map file %s.\n",
                       firstPos[0], firstPos[1], firstPos[2], fileName ? fileName : "");
        return false;
    }
    return CycleSides(&fc, &best, winding) && OrientSides(&fc, &best, facePlane, winding);
}
