#pragma once
// What the script system asks of the animation system before it exists: the names of animation
// list entries, and the lists the animation-tree build makes (entries named, blended and given
// their parameters; no animation data is played here).
#include "xanim/xanim_services_stream.h"

struct XAnim_s;
struct XAnimParts;

// The name of entry animIndex of an animation list ("" without a list or for an unnamed entry).
const char *XAnimGetAnimName(const XAnim_s *anims, unsigned int animIndex);
// The name for diagnostics; "^3%s (missing)" for a default asset.
const char *XAnimGetAnimDebugName(const XAnim_s *anims, unsigned int animIndex);

// A zeroed list of size entries and paramCount parameters from the allocator.
XAnim_s *XAnimCreateAnims(const char *debugName, unsigned int size, unsigned int paramCount, XAnimAllocFn alloc);
// Entry index becomes a blend of childCount entries from firstChild on.
void XAnimBlend(XAnim_s *anims, unsigned int index, const char *name, unsigned int firstChild,
                unsigned int childCount, unsigned int flags);
// Entry index becomes a leaf that plays the animation of that name.
void XAnimCreate(XAnim_s *anims, unsigned int index, const char *name);
void XAnimSetParam(XAnim_s *anims, unsigned int paramIndex, const char *name, float value);
void XAnimSetParamRange(XAnim_s *anims, unsigned int index, unsigned int firstParam, unsigned int count);
// The animation of that name, loaded as a loose file; none is found here, so "void" stands in.
XAnimParts *XAnimPrecache(const char *name, XAnimAllocFn alloc);
// Checks the flags of a built list.
void XAnimFinishAnims(XAnim_s *anims);

