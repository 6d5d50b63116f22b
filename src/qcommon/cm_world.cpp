/*
 * Keeps entities and static models in a tree of map sectors and answers which entities touch a
 * box. CM_LinkWorld clears the tree and links the static models, which has to happen before
 * entities are linked; afterwards entities come and go through CM_LinkEntity and CM_UnlinkEntity.
 * Linking descends from the root, inserts into a sector's sorted list and pushes things that fit
 * one side of the split into child sectors taken from a free list. Unlinking gives empty sectors
 * back and rebuilds the content masks up to the root. Those masks, held in the shared cm_world,
 * let CM_AreaEntities skip whole subtrees.
 */
#include "qcommon/cm_world.h"

#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

cm_world_t cm_world;

void TRACK_cm_world()
{
    track_static_alloc(&cm_world, sizeof(cm_world), "cm_world", TRACK_COLLISION_MISC);
}

// Things of the sectors

static int CM_EntityNum(const svEntity_t *ent)
{
    return SV_SvEntityNum(ent);
}

// What an entity contributes to the contents of its sector and those above it.
static int32_t CM_EntitySectorContents(int entnum)
{
    // Both masks are needed: CM_AreaEntities filters on the entity's own contents while the
    // clip-move walk filters on linkcontents, and a bit absent from the sector would hide the
    // entity from one of them.
    return SV_EntityContents(entnum) | SV_SvEntityForNum(entnum)->linkcontents;
}

namespace {

// The two kinds of sector lists: entities (linked through the server's records) and static
// models; both hold index + 1 and end with 0.
struct EntityList {
    static uint16_t &Head(WorldSector *sector) { return sector->contents.entities; }
    static uint16_t &Next(int i) { return SV_SvEntityForNum(i)->nextEntityInWorldSector; }
    static const float *Mins(int i) { return SV_SvEntityForNum(i)->linkmin; }
    static const float *Maxs(int i) { return SV_SvEntityForNum(i)->linkmax; }
    static void MovedTo(int i, uint16_t sector)
    {
        // worldSector has to follow the move, since CM_UnlinkEntity looks for the entity in that
        // sector's list.
        SV_SvEntityForNum(i)->worldSector = sector;
        cm_world.sectors[sector].contents.contentsEntities |= CM_EntitySectorContents(i);
    }
};

struct StaticModelList {
    static uint16_t &Head(WorldSector *sector) { return sector->contents.staticModels; }
    static uint16_t &Next(int i) { return cm.staticModelList[i].writable.nextModelInWorldSector; }
    static const float *Mins(int i) { return cm.staticModelList[i].absmin; }
    static const float *Maxs(int i) { return cm.staticModelList[i].absmax; }
    static void MovedTo(int i, uint16_t sector)
    {
        cm_world.sectors[sector].contents.contentsStaticModels |= cm.staticModelList[i].contents;
    }
};

// The part of the world's x/y extent a sector covers.
struct SectorRegion {
    float mins[2];
    float maxs[2];
};

} // namespace

// Inserts index i into the list, keeping it sorted by index.
template <class List> static void CM_InsertSorted(uint16_t *link, int i)
{
    // link points at the field that holds the reference, so inserting at the head and in the
    // middle are the same write. With 3 and 7 stored as 4 and 8, adding 5 stops at the 8, gives 5
    // the next value 8 and writes 6 where the 8 was. The index must not be in the list already, or
    // it would end up linked to itself.
    while (*link && *link - 1 < i)
        link = &List::Next(*link - 1);
    List::Next(i) = *link;
    *link = static_cast<uint16_t>(i + 1);
}

template <class List> static void CM_RemoveFromList(uint16_t *link, int i)
{
    while (*link && *link - 1 != i)
        link = &List::Next(*link - 1);
    ASSERT(*link);
    *link = List::Next(i);
    List::Next(i) = 0;
}

// Sectors

void CM_ClearWorld()
{
    std::memset(&cm_world, 0, sizeof(cm_world));
    CM_ModelBounds(0, cm_world.mins, cm_world.maxs);
    cm_world.freeHead = 2;
    // Sectors 2 to 1023 form the free list through their parent fields; the last one keeps the 0
    // from the memset, which ends the list.
    for (int i = 2; i < CM_WORLD_SECTOR_COUNT - 1; ++i)
        cm_world.sectors[i].tree.parent = static_cast<uint16_t>(i + 1);
    WorldSectorTree *root = &cm_world.sectors[1].tree;
    // The root splits the longer side, y on a tie: bounds of -4096 to 4096 in x and -1024 to 1024
    // in y give axis 0 and dist 0.
    root->axis = cm_world.maxs[1] - cm_world.mins[1] >= cm_world.maxs[0] - cm_world.mins[0] ? 1 : 0;
    root->dist = (cm_world.mins[root->axis] + cm_world.maxs[root->axis]) * 0.5f;
}

static bool CM_SectorIsEmpty(const WorldSector *sector)
{
    return !sector->contents.contentsStaticModels && !sector->contents.contentsEntities &&
           !sector->contents.entities && !sector->contents.staticModels && !sector->tree.child[0] &&
           !sector->tree.child[1];
}

// A new sector splitting the region across its longer side; 0 when none is free or the region is
// too small to split.
static uint16_t CM_AllocWorldSector(const SectorRegion &region)
{
    if (!cm_world.freeHead)
        return 0;
    const int axis = region.maxs[1] - region.mins[1] >= region.maxs[0] - region.mins[0] ? 1 : 0;
    // A region 1024 wide splits at its middle, while one of exactly 512 is refused and its things
    // stay in the parent.
    if (region.maxs[axis] - region.mins[axis] <= CM_WORLD_SECTOR_MIN_SPLIT)
        return 0;
    const uint16_t index = cm_world.freeHead;
    WorldSector *sector = &cm_world.sectors[index];
    ASSERT(CM_SectorIsEmpty(sector));
    // Taken before CM_SectorChild overwrites parent with the real one; until then the field holds
    // the next free sector.
    cm_world.freeHead = sector->tree.parent;
    sector->tree.axis = static_cast<uint16_t>(axis);
    sector->tree.dist = (region.mins[axis] + region.maxs[axis]) * 0.5f;
    return index;
}

// 0 when the box lies wholly above the sector's split, 1 wholly below, -1 when it straddles.
static int CM_SectorSide(const WorldSector *sector, const float *mins, const float *maxs)
{
    // Both tests are strict, so a box that only touches the split counts as straddling and stays
    // in this sector.
    if (mins[sector->tree.axis] > sector->tree.dist)
        return 0;
    if (maxs[sector->tree.axis] < sector->tree.dist)
        return 1;
    return -1;
}

// The child on one side, made when missing; 0 when none can be made.
static uint16_t CM_SectorChild(uint16_t index, int side, const SectorRegion &region)
{
    uint16_t &child = cm_world.sectors[index].tree.child[side];
    if (!child) {
        const uint16_t made = CM_AllocWorldSector(region);
        if (!made)
            return 0;
        cm_world.sectors[made].tree.parent = index;
        child = made;
    }
    return child;
}

// Moves what no longer straddles the sector's split one level down.
template <class List> static void CM_SortSectorList(uint16_t index, const SectorRegion &region)
{
    WorldSector *sector = &cm_world.sectors[index];
    uint16_t *link = &List::Head(sector);
    while (*link) {
        const int i = *link - 1;
        const int side = CM_SectorSide(sector, List::Mins(i), List::Maxs(i));
        const uint16_t child = side < 0 ? 0 : CM_SectorChild(index, side, region);
        if (!child) {
            link = &List::Next(i);
            continue;
        }
        *link = List::Next(i);
        // The thing leaves this list before it enters the child's, because both lists use the same
        // next field. link stays where it is and now refers to the follower. Things move a single
        // level here; a later link that ends in the child can sort them further down.
        CM_InsertSorted<List>(&List::Head(&cm_world.sectors[child]), i);
        List::MovedTo(i, child);
    }
}

// Children made here cover the region given, which after a straddling link is the sector's own.
static void CM_SortNode(uint16_t index, const SectorRegion &region)
{
    CM_SortSectorList<EntityList>(index, region);
    CM_SortSectorList<StaticModelList>(index, region);
}

// Descends from the root while the box lies wholly on one side, narrowing the region; stops at a
// straddled split (*straddles) or a missing child. visit(sector) runs for every sector passed.
template <class Visit>
static uint16_t CM_DescendSectors(const float *mins, const float *maxs, SectorRegion *region, bool *straddles,
                                  Visit visit)
{
    for (int axis = 0; axis < 2; ++axis) {
        region->mins[axis] = cm_world.mins[axis];
        region->maxs[axis] = cm_world.maxs[axis];
    }
    uint16_t index = 1;
    for (;;) {
        WorldSector *sector = &cm_world.sectors[index];
        visit(sector);
        const int side = CM_SectorSide(sector, mins, maxs);
        *straddles = side < 0;
        if (*straddles)
            return index;
        // The region is narrowed before the child is looked up, so when the child is missing the
        // region is the part that child would cover. In a world from -4096 to 4096 with a split at
        // x 0, a box from x 100 to 200 leaves x 0 to 4096.
        if (side == 0)
            region->mins[sector->tree.axis] = sector->tree.dist;
        else
            region->maxs[sector->tree.axis] = sector->tree.dist;
        if (!sector->tree.child[side])
            return index;
        index = sector->tree.child[side];
    }
}

// Entities

static void CM_StoreLink(svEntity_t *ent, int32_t linkContents, const vec3_t absmin, const vec3_t absmax)
{
    ent->linkcontents = linkContents;
    Vec3Copy(absmin, ent->linkmin);
    Vec3Copy(absmax, ent->linkmax);
}

void CM_LinkEntity(svEntity_t *ent, const vec3_t absmin, const vec3_t absmax, clipHandle_t clipHandle)
{
    const PixNamedEventScope profile("CM_LinkEntity", 0xFFFFFFFF);
    const CollisionModel *model = CM_ClipHandleToModel(clipHandle);
    const int entnum = CM_EntityNum(ent);
    const int32_t entContents = SV_EntityContents(entnum);
    ASSERT(entContents);
    const int32_t linkContents = model->leaf.brushContents | model->leaf.terrainContents;
    if (!linkContents) {
        CM_UnlinkEntity(ent);
        return;
    }
    // The loop runs at most twice: unlinking clears worldSector, so the second pass inserts and
    // returns. The descent has to be repeated because unlinking may free the sector that was just
    // found.
    for (;;) {
        SectorRegion region;
        bool straddles;
        const uint16_t index = CM_DescendSectors(absmin, absmax, &region, &straddles, [&](WorldSector *sector) {
            sector->contents.contentsEntities |= linkContents | entContents;
        });
        // The descent only adds bits to the masks, so a bit the entity has lost stays set until
        // unlinking rebuilds them. Going from 5 to 1 leaves 5 & ~1 = 4, which forces that.
        const bool lostBits = (ent->linkcontents & ~linkContents) != 0;
        // A straddling entity that stays in its sector needs only its record updated, since its
        // place in the list depends on its number alone.
        if (straddles && ent->worldSector == index && !lostBits) {
            CM_StoreLink(ent, linkContents, absmin, absmax);
            return;
        }
        // Linked elsewhere, or with contents its sectors no longer carry: start afresh.
        if (ent->worldSector && (ent->worldSector != index || lostBits)) {
            CM_UnlinkEntity(ent);
            continue;
        }
        if (!ent->worldSector) {
            CM_InsertSorted<EntityList>(&cm_world.sectors[index].contents.entities, entnum);
            ent->worldSector = index;
        }
        // The record is written before sorting because CM_SortNode reads these bounds to choose a
        // side and these contents to fill the child's mask.
        CM_StoreLink(ent, linkContents, absmin, absmax);
        CM_SortNode(index, region);
        return;
    }
}

static int32_t CM_SectorEntityContents(const WorldSector *sector)
{
    // The children's masks are taken as they stand, so they must be right before the parent is
    // computed; a missing child reads sector 0, whose mask stays 0.
    int32_t contents = cm_world.sectors[sector->tree.child[0]].contents.contentsEntities |
                       cm_world.sectors[sector->tree.child[1]].contents.contentsEntities;
    for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector)
        contents |= CM_EntitySectorContents(num - 1);
    return contents;
}

// Returns emptied sectors to the free list, from the given one up; the first sector that still
// holds something (or the root) is returned.
static uint16_t CM_FreeEmptySectors(uint16_t index)
{
    for (;;) {
        WorldSector *sector = &cm_world.sectors[index];
        if (sector->contents.entities || sector->contents.staticModels || sector->tree.child[0] ||
            sector->tree.child[1])
            return index;
        ASSERT(!sector->contents.contentsStaticModels);
        sector->contents.contentsEntities = 0;
        // Read now, because putting the sector on the free list reuses the field.
        const uint16_t parent = sector->tree.parent;
        if (!parent) {
            ASSERT(index == 1);
            return index;
        }
        sector->tree.parent = cm_world.freeHead;
        cm_world.freeHead = index;
        WorldSectorTree *parentTree = &cm_world.sectors[parent].tree;
        parentTree->child[parentTree->child[0] == index ? 0 : 1] = 0;
        index = parent;
    }
}

void CM_UnlinkEntity(svEntity_t *ent)
{
    // worldSector 0 marks an entity that is not linked, so unlinking twice does nothing.
    if (!ent->worldSector)
        return;
    CM_RemoveFromList<EntityList>(&cm_world.sectors[ent->worldSector].contents.entities, CM_EntityNum(ent));
    const uint16_t from = ent->worldSector;
    ent->worldSector = 0;
    // Starting at the lowest sector that survives and moving up means that each parent combines
    // masks already rebuilt; the root's parent of 0 ends the loop.
    for (uint16_t index = CM_FreeEmptySectors(from); index; index = cm_world.sectors[index].tree.parent) {
        WorldSector *sector = &cm_world.sectors[index];
        sector->contents.contentsEntities = CM_SectorEntityContents(sector);
    }
}

// Static models

void CM_LinkAllStaticModels()
{
    for (uint32_t i = 0; i < cm.numStaticModels; ++i) {
        const ClipStaticModel *model = &cm.staticModelList[i];
        if (!model->contents)
            continue;
        SectorRegion region;
        bool straddles;
        const uint16_t index = CM_DescendSectors(model->absmin, model->absmax, &region, &straddles,
                                                 [&](WorldSector *sector) {
                                                     sector->contents.contentsStaticModels |= model->contents;
                                                 });
        CM_InsertSorted<StaticModelList>(&cm_world.sectors[index].contents.staticModels, static_cast<int>(i));
        CM_SortNode(index, region);
    }
}

void CM_LinkWorld()
{
    Com_ProfileMapLoad_BeginScope("CM_LinkWorld");
    CM_ClearWorld();
    CM_LinkAllStaticModels();
    Com_ProfileMapLoad_EndScope();
}

// Area queries

namespace {

// One query, shared by pointer through the recursion so that count and the space left carry over
// between branches.
struct AreaParms {
    const float *mins;
    const float *maxs;
    int *list;
    int count;
    int maxcount;
    int contentmask;
};

} // namespace

// False when the list is full.
static bool CM_AreaSectorEntities(const WorldSector *sector, AreaParms *ap)
{
    for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector) {
        if (!(SV_EntityContents(num - 1) & ap->contentmask) ||
            !BoundsOverlap(SV_EntityAbsMin(num - 1), SV_EntityAbsMax(num - 1), ap->mins, ap->maxs))
            continue;
        // Checked only once another entity matches, so exactly maxcount matches fill the list
        // without the message.
        if (ap->count == ap->maxcount) {
            Com_DPrintf(CON_CHANNEL_SYSTEM, "CM_AreaEntities: MAXCOUNT\n");
            return false;
        }
        ap->list[ap->count++] = num - 1;
    }
    return true;
}

static void CM_AreaEntities_r(uint16_t index, AreaParms *ap)
{
    for (;;) {
        const WorldSector *sector = &cm_world.sectors[index];
        // Sector 0 (a missing child) holds nothing and has no contents.
        if (!(sector->contents.contentsEntities & ap->contentmask))
            return;
        if (!CM_AreaSectorEntities(sector, ap))
            return;
        const float dist = sector->tree.dist;
        const int axis = sector->tree.axis;
        // Strict tests are enough for linked bounds: child 0 holds things that lie strictly above
        // dist and child 1 those strictly below. With dist 0, a box from -10 to 20 visits both,
        // and one from 0 to 20 visits child 0 alone.
        const bool above = ap->maxs[axis] > dist;
        const bool below = ap->mins[axis] < dist;
        if (above && below) {
            CM_AreaEntities_r(sector->tree.child[0], ap);
            index = sector->tree.child[1];
        } else if (above) {
            index = sector->tree.child[0];
        } else if (below) {
            index = sector->tree.child[1];
        } else {
            return;
        }
    }
}

int CM_AreaEntities(const vec3_t mins, const vec3_t maxs, int *list, int maxcount, int contentmask)
{
    const PixNamedEventScope profile("CM_AreaEntities", 0xFFFFFFFF);
    AreaParms ap = {mins, maxs, list, 0, maxcount, contentmask};
    CM_AreaEntities_r(1, &ap);
    return ap.count;
}
