#pragma once
// Links of snapshot entities to other entities, at their origin or at one of their tags, as the
// entity state's link word names them: the link record with the child's placement relative to the
// parent, and the placement it gives the child.
#include "cgame/cg_local.h"

enum : int {
    CG_LINK_TAG_CONFIG_STRINGS = 2625,
    CG_LINK_TAGS = 64,
};

struct CgLinkRecord {
    ClientEntityLinkInfo info;
    // The child's axis rows and origin relative to the parent's (or its tag's) placement.
    vec3_t matrix[4];
    // The parent tag as a script string; below 1: the parent's origin.
    int32_t tagName;
    // The link has no offset: the child takes the parent's placement as it is.
    bool noOffset;
};

// The world placement of a tag on an entity; false (printed, identity at the world origin) when the
// entity is not in the snapshot or its model has no such tag.
bool CG_GetEntityTagMatrix(int localClientNum, int entnum, unsigned int tagName, vec3_t axis[3], vec3_t origin);
// The link record of a snapshot entity, null while it has none.
CgLinkRecord *CG_GetLinkRecord(int localClientNum, const centity_t *cent);
// The script string the tag index of a link word names (config string 2625 + index), 0 for none.
unsigned int CG_LinkTagName(int tagIndex);
void CG_LinkEntityToTag(int localClientNum, centity_t *cent, int parent, int tagName);
// The snapshot entity's link from its state's link word.
void CG_UpdateClientLinkInfo(int localClientNum, centity_t *cent);
// Where the link places the child; false without a link record.
bool CG_GetLinkedPlacement(int localClientNum, const centity_t *cent, vec3_t origin, vec3_t angles);
// The client script link methods: parent ENTITYNUM_NONE unlinks; the tag (0: the parent's
// origin) gets a reference of the link's own.
void CG_SetEntityLink(int localClientNum, centity_t *cent, int parent, unsigned int tagName);
// A link whose parent left the snapshot is dropped.
void CG_UnlinkIfParentGone(int localClientNum, centity_t *cent);
// The entity's link record, made (linked to nothing) when it has none; null for a bad entity number.
CgLinkRecord *CG_CreateLinkRecord(int localClientNum, centity_t *cent);
// Frees the entity's link record.
void CG_FreeLinkRecord(int localClientNum, centity_t *cent);
// True when the entity's link names a parent in the snapshot (a parent not in it is printed).
bool CG_HasLinkParent(int localClientNum, const centity_t *cent);
// The world axis and origin of the link's parent, or of its tag.
void CG_GetLinkParentMatrix(int localClientNum, const centity_t *cent, vec3_t matrix[4]);
// Drops every link record (start-up and shutdown).
void CG_ClearClientLinks(int localClientNum);

// Links a client entity to a parent at a tag (0: none); ENTITYNUM_NONE removes the link.
void CG_LinkEntityToParent(int localClientNum, int entnum, int parent, unsigned int tag);
// The entity a client entity is linked to, ENTITYNUM_NONE for none.
int CG_GetLinkParent(int localClientNum, int entnum);
