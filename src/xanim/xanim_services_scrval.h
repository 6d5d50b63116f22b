#pragma once
// What the script operators ask of the animation system: the names of animation list entries.

struct XAnim_s;

// The name of entry animIndex of an animation list.
const char *XAnimGetAnimName(const XAnim_s *anims, unsigned int animIndex);
// The name for diagnostics; "^3%s (missing)" for a default asset.
const char *XAnimGetAnimDebugName(const XAnim_s *anims, unsigned int animIndex);
