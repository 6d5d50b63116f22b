#pragma once
// Links of entities to other entities: a child linked at its parent's origin or at a tag of the
// parent's model follows the parent every frame from a stored offset. Links form trees: each
// parent keeps a chain of its children.
#include <cstdint>

#include "game/g_local.h"
#include "universal/com_matrix.h"

enum : int {
    FL_SUPPORTS_LINKTO = 0x1000,
    FIXED_LINK_ANGLES = 0,
    FIXED_LINK_ANGLES_YAW_ONLY = 1,
};

// The link record of a linked entity, from the script memory tree.
struct tagInfo_s {
    game_entity_t *parent;
    game_entity_t *next; // the next child of the same parent
    uint16_t name;       // the tag (lower case); 0: the parent's origin
    uint8_t blendToParent;
    uint8_t unused;
    int32_t index; // the tag's bone in the parent's model instance; -1: the parent's origin
    mat4x3_t axis; // the child's pose relative to the tag
    mat4x3_t parentInvAxis;
};

bool G_AttachEntity(game_entity_t *ent, game_entity_t *parent, unsigned int tagName);
// Links and keeps the child where it is.
bool G_EntLinkToParent(game_entity_t *ent, game_entity_t *parent, unsigned int tagName);
bool G_AttachEntityWithOffset(game_entity_t *ent, game_entity_t *parent, unsigned int tagName,
                              const vec3_t originOffset, const vec3_t anglesOffset);
void G_DetachEntity(game_entity_t *ent);
void G_DetachEntityInternal(game_entity_t *ent, bool relinking);
void G_GetTagFrame(game_entity_t *ent, mat4x3_t out);
void G_GetAttachedWorldFrame(game_entity_t *ent, mat4x3_t out);
void G_GetAttachedWorldFrameFromLinkFrame(game_entity_t *ent, mat4x3_t out);
void G_SetAttachOffsetFromCurrent(game_entity_t *ent, bool anglesOnly);
bool G_SetPoseFromAttachment(game_entity_t *ent, int eAngles, vec3_t outOrigin);
void G_UpdateAttachedEntity(game_entity_t *ent);
void G_RefreshAttachedChildTags(game_entity_t *ent, bool hasModel);
void G_ReparentAttachedChildren(game_entity_t *from, game_entity_t *to);
// The parent of a linked entity, else null.
game_entity_t *G_GetLinkParent(game_entity_t *ent);
// Unlinks the entity and every child linked to it (the entity's release).
void G_UnlinkEntityFromTags(game_entity_t *ent);
// The frame's update of a linked entity that is no player.
void G_GeneralLink(game_entity_t *ent);
// The tag-link part of an entity's networked link information: the parent, the tag and the
// offset clients place the entity by.
void G_UpdateTagLinkInfo(game_entity_t *ent);

bool G_EntIsLinked(const game_entity_t *ent);
bool G_EntIsLinkedTo(const game_entity_t *ent, const game_entity_t *parent);
bool G_SetAttachOffset(game_entity_t *ent, const vec3_t originOffset, const vec3_t anglesOffset);
