/*
 * Ties child entities to a parent entity, or to one of its tags, and turns the tie into a world
 * placement. Links come from the snapshot's link word or from script calls, and both ways end in
 * CG_LinkEntityToTag, which fills a record in s_links with the child's matrix relative to the
 * parent. CG_GetLinkedPlacement later multiplies that matrix by the parent's current placement. A
 * record counts as the entity's own while the centity's linkInfo points at it. It also holds a
 * reference to its tag string, so the tag is released before it is overwritten.
 */
#include "cgame/cg_ents_links.h"

#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_entity_record.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_print.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

constexpr int kChannelCamera = 25;
// The low 16 bits of the link word hold the parent number plus one, so 0 means no link; the tag
// index sits above them. 0x00030011 gives parent 16 and tag index 3.
constexpr uint32_t kLinkParentMask = 0xFFFF;
constexpr int kLinkTagShift = 16;
// Works as a mask because CG_LINK_TAGS, 64, is a power of two.
constexpr uint32_t kLinkTagMask = CG_LINK_TAGS - 1;

// Snapshot entities and client-only ones alike: client scripts link the latter.
CgLinkRecord s_links[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES];

void Identity(vec3_t matrix[4])
{
    std::memset(matrix, 0, sizeof(vec3_t) * 4);
    matrix[0][0] = matrix[1][1] = matrix[2][2] = 1.0f;
}

// Drops the record's reference to its tag and marks it as having none, so a second call does
// nothing. Once the string table is down, the id is just forgotten.
void ReleaseTag(CgLinkRecord *record)
{
    if (record->tagName > 0 && gScrStringGlob.inited)
        SL_RemoveRefToString(static_cast<unsigned int>(record->tagName));
    record->tagName = -1;
}

void IdentityPlacement(vec3_t axis[3], vec3_t origin)
{
    vec3_t matrix[4];
    Identity(matrix);
    std::memcpy(axis, matrix, sizeof(vec3_t) * 3);
    Vec3Clear(origin);
}

// The world axis and origin of the parent, or of its tag; false when the tag is not there.
bool ParentPlacement(int localClientNum, int parent, int tagName, vec3_t axis[3], vec3_t origin)
{
    const centity_t *cent = CG_GetEntity(localClientNum, parent);
    // Without a tag the parent's current pose is used and the call succeeds, whether or not the
    // parent is in the snapshot.
    if (tagName <= 0) {
        AnglesToAxis(cent->pose.angles, axis);
        Vec3Copy(cent->pose.origin, origin);
        return true;
    }
    return CG_GetEntityTagMatrix(localClientNum, parent, static_cast<unsigned int>(tagName), axis, origin);
}

// The child's world matrix relative to the parent's (both orthonormal).
void RelativeMatrix(const vec3_t childAxis[3], const vec3_t childOrigin, const vec3_t parentAxis[3],
                    const vec3_t parentOrigin, vec3_t out[4])
{
    // Dot products with the parent's axis rows undo its rotation, which holds only for orthonormal
    // axes. With the parent at (100,0,0) turned 90 degrees left and the child at (100,10,0), the
    // delta (0,10,0) becomes (10,0,0): ten units ahead of the parent.
    vec3_t delta;
    Vec3Sub(childOrigin, parentOrigin, delta);
    for (int i = 0; i < 3; ++i) {
        out[3][i] = Vec3Dot(delta, parentAxis[i]);
        for (int j = 0; j < 3; ++j)
            out[j][i] = Vec3Dot(childAxis[j], parentAxis[i]);
    }
}

} // namespace

bool CG_GetEntityTagMatrix(int localClientNum, int entnum, unsigned int tagName, vec3_t axis[3], vec3_t origin)
{
    // The range test must come first, as the number is then used to fetch the entity.
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES ||
        !(CG_GetEntity(localClientNum, entnum)->flags & CENT_FLAG_NEXT_VALID)) {
        Com_Printf(kChannelCamera, "An actor is linking to an entity that was not included in latest snapshot.\n");
        IdentityPlacement(axis, origin);
        return false;
    }
    if (CG_DObjGetWorldTagMatrix(localClientNum, entnum, tagName, axis, origin))
        return true;
    Com_Printf(kChannelCamera, "tag: '%s' not found for centity number: %d\n", SL_ConvertToString(tagName), entnum);
    IdentityPlacement(axis, origin);
    return false;
}

// Looks up the slot by entity number and accepts it only if linkInfo points at that very slot. A
// leftover slot the entity has let go of therefore reads as no link.
CgLinkRecord *CG_GetLinkRecord(int localClientNum, const centity_t *cent)
{
    const int number = cent->nextState.number;
    if (!cent->linkInfo || number < 0 || number >= CG_MAX_ENTITIES)
        return nullptr;
    CgLinkRecord *record = &s_links[localClientNum][number];
    return cent->linkInfo == &record->info ? record : nullptr;
}

// The returned string carries a reference, which the caller must hand to a record or release.
unsigned int CG_LinkTagName(int tagIndex)
{
    if (tagIndex <= 0 || tagIndex >= CG_LINK_TAGS || !gScrStringGlob.inited)
        return 0;
    char name[256];
    CL_GetConfigString(CG_LINK_TAG_CONFIG_STRINGS + tagIndex, name, sizeof(name));
    return name[0] ? SL_GetString(name, 0) : 0;
}

// Past the range checks, the record takes over the caller's reference to tagName. The offset is
// measured here, once, from the trajectory bases of the child's next state and the parent's
// current placement.
void CG_LinkEntityToTag(int localClientNum, centity_t *cent, int parent, int tagName)
{
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES || parent < 0 || parent >= CG_MAX_ENTITIES)
        return;
    CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    if (!record) {
        record = &s_links[localClientNum][number];
        *record = CgLinkRecord{};
        record->info.linkEnt = ENTITYNUM_NONE;
        record->tagName = -1;
        cent->linkInfo = &record->info;
    }
    // An actor that stays on the same parent changes only its tag; the stored matrix is kept
    // rather than measured again.
    if (record->info.linkEnt == parent && cent->nextState.eType == ET_ACTOR) {
        ReleaseTag(record);
        record->tagName = tagName > 0 ? tagName : -1;
        return;
    }
    // The caller already holds a reference to the new tag, so relinking to the same tag cannot
    // free the string here.
    ReleaseTag(record);
    record->info.linkEnt = static_cast<int16_t>(parent);
    record->tagName = tagName > 0 ? tagName : -1;
    vec3_t childAxis[3], parentAxis[3], parentOrigin;
    AnglesToAxis(cent->nextState.lerp.apos.trBase, childAxis);
    const centity_t *parentEnt = CG_GetEntity(localClientNum, parent);
    // The link is still made, but with an identity offset, since the parent has no current
    // placement to measure from.
    if (record->tagName <= 0 && !(parentEnt->flags & CENT_FLAG_NEXT_VALID)) {
        Com_Printf(kChannelCamera, "Trying to link to an entity that was not included in latest snapshot.\n");
        Identity(record->matrix);
        return;
    }
    // A tag the parent lacks stands at the world's origin (identity axis): the link keeps the
    // child's own world placement.
    ParentPlacement(localClientNum, parent, record->tagName, parentAxis, parentOrigin);
    RelativeMatrix(childAxis, cent->nextState.lerp.pos.trBase, parentAxis, parentOrigin, record->matrix);
}

void CG_UpdateClientLinkInfo(int localClientNum, centity_t *cent)
{
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
        return;
    const uint32_t info = static_cast<uint32_t>(cent->nextState.clientLinkInfo);
    const int parent = static_cast<int>(info & kLinkParentMask) - 1;
    CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    // A link word of 0 gives parent -1. The record stays attached but names no parent; its old tag
    // is released when it is next linked or cleared.
    if (parent < 0 || parent >= CG_MAX_ENTITIES) {
        if (record)
            record->info.linkEnt = ENTITYNUM_NONE;
        return;
    }
    const unsigned int tag = CG_LinkTagName(static_cast<int>((info >> kLinkTagShift) & kLinkTagMask));
    const int tagName = tag ? static_cast<int>(tag) : -1;
    // Relinks only when the parent or tag differs, so an unchanged link word does not measure the
    // offset again.
    if (!record || record->info.linkEnt != parent || record->tagName != tagName) {
        CG_LinkEntityToTag(localClientNum, cent, parent, tagName);
    } else if (tag) {
        // The record already holds its own reference to this tag, so the one taken by the lookup
        // is given back.
        SL_RemoveRefToString(tag);
    }
}

bool CG_GetLinkedPlacement(int localClientNum, const centity_t *cent, vec3_t origin, vec3_t angles)
{
    CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    if (!record || record->info.linkEnt == ENTITYNUM_NONE)
        return false;
    // A scripted animation plays from the parent's placement.
    if (CG_GetScriptedRecord(localClientNum, cent)) {
        vec3_t base[4];
        CG_GetLinkParentMatrix(localClientNum, cent, base);
        return CG_GetScriptedAnimPlacement(localClientNum, cent, base, origin, angles);
    }
    const bool snapshotLink = (static_cast<uint32_t>(cent->nextState.clientLinkInfo) & kLinkParentMask) != 0;
    // Applies to script links only; a snapshot link goes on to use the offset it was sent.
    if (record->noOffset && !snapshotLink) {
        const centity_t *parent = CG_GetEntity(localClientNum, record->info.linkEnt);
        Vec3Copy(parent->pose.angles, angles);
        Vec3Copy(parent->pose.origin, origin);
        return true;
    }
    // A snapshot link carries its offset in the trajectory deltas, sent again with every change.
    if (snapshotLink) {
        // For a linked entity these deltas are angles and an offset in the parent's space, not
        // speeds. They replace the matrix that CG_LinkEntityToTag measured.
        AnglesToAxis(cent->nextState.lerp.apos.trDelta, record->matrix);
        Vec3Copy(cent->nextState.lerp.pos.trDelta, record->matrix[3]);
    }
    vec3_t parentAxis[3], parentOrigin;
    ParentPlacement(localClientNum, record->info.linkEnt, record->tagName, parentAxis, parentOrigin);
    vec3_t axis[3];
    // The inverse of RelativeMatrix: the child's rows go on the left, the parent's axis on the
    // right. An offset of (10,0,0) from a parent at (100,0,0) turned 90 degrees left gives the
    // origin (100,10,0).
    AxisMultiply(record->matrix, parentAxis, axis);
    Vec3Copy(parentOrigin, origin);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(origin, record->matrix[3][i], parentAxis[i], origin);
    AxisToAngles(axis, angles);
    return true;
}

CgLinkRecord *CG_CreateLinkRecord(int localClientNum, centity_t *cent)
{
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES)
        return nullptr;
    if (CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent))
        return record;
    CgLinkRecord *record = &s_links[localClientNum][number];
    *record = CgLinkRecord{};
    record->info.linkEnt = ENTITYNUM_NONE;
    record->tagName = -1;
    cent->linkInfo = &record->info;
    return record;
}

// Clears linkInfo even when it did not point at this entity's slot.
void CG_FreeLinkRecord(int localClientNum, centity_t *cent)
{
    if (CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent)) {
        ReleaseTag(record);
        *record = CgLinkRecord{};
        record->info.linkEnt = ENTITYNUM_NONE;
        record->tagName = -1;
    }
    cent->linkInfo = nullptr;
}

bool CG_HasLinkParent(int localClientNum, const centity_t *cent)
{
    const CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    if (!record || record->info.linkEnt == ENTITYNUM_NONE)
        return false;
    const int parent = record->info.linkEnt;
    if (parent < 0 || parent >= CG_MAX_ENTITIES)
        return false;
    if (!(CG_GetEntity(localClientNum, parent)->flags & CENT_FLAG_NEXT_VALID)) {
        Com_Printf(kChannelCamera, "Entity #%i of type %i: parent ent #%i not in snapshot.\n", cent->nextState.number,
                   cent->nextState.eType, parent);
        return false;
    }
    return true;
}

// Rows 0 to 2 receive the axis and row 3 the origin; an entity without a link gets the identity at
// the world origin.
void CG_GetLinkParentMatrix(int localClientNum, const centity_t *cent, vec3_t matrix[4])
{
    const CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    if (!record || record->info.linkEnt == ENTITYNUM_NONE) {
        Identity(matrix);
        return;
    }
    ParentPlacement(localClientNum, record->info.linkEnt, record->tagName, matrix, matrix[3]);
}

// The centities are not touched: a linkInfo still pointing into the table afterwards reads
// ENTITYNUM_NONE. Tags are released before the records are wiped, or their references would be
// lost.
void CG_ClearClientLinks(int localClientNum)
{
    for (CgLinkRecord &record : s_links[localClientNum]) {
        ReleaseTag(&record);
        record = CgLinkRecord{};
        record.info.linkEnt = ENTITYNUM_NONE;
        record.tagName = -1;
    }
}

void CG_SetEntityLink(int localClientNum, centity_t *cent, int parent, unsigned int tagName)
{
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES)
        return;
    // Unlinking detaches the record, so the next link starts from a blank one instead of
    // inheriting the old matrix or noOffset.
    if (parent == ENTITYNUM_NONE || parent < 0 || parent >= CG_MAX_ENTITIES) {
        if (CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent)) {
            ReleaseTag(record);
            record->info.linkEnt = ENTITYNUM_NONE;
        }
        cent->linkInfo = nullptr;
        return;
    }
    // The record keeps its own reference to the tag.
    if (tagName)
        SL_AddRefToString(tagName);
    CG_LinkEntityToTag(localClientNum, cent, parent, tagName ? static_cast<int>(tagName) : -1);
}

void CG_UnlinkIfParentGone(int localClientNum, centity_t *cent)
{
    const CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
    if (!record || record->info.linkEnt == ENTITYNUM_NONE)
        return;
    if (!(CG_GetEntity(localClientNum, record->info.linkEnt)->flags & CENT_FLAG_NEXT_VALID))
        CG_SetEntityLink(localClientNum, cent, ENTITYNUM_NONE, 0);
}

void CG_LinkEntityToParent(int localClientNum, int entnum, int parent, unsigned int tag)
{
    // Snapshot entity numbers are refused here; CG_UpdateClientLinkInfo sets the links of those
    // from their link word.
    if (entnum < CG_MAX_SNAPSHOT_ENTITIES || entnum >= CG_MAX_ENTITIES)
        return;
    CG_SetEntityLink(localClientNum, CG_GetEntity(localClientNum, entnum), parent, tag);
}

int CG_GetLinkParent(int localClientNum, int entnum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    return cent->linkInfo ? cent->linkInfo->linkEnt : static_cast<int>(ENTITYNUM_NONE);
}
