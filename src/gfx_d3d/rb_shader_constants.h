#pragma once
// Shader constant sets on the drawing side: the scriptable code constants a set may feed, the
// frame's table of sets (index 0 means none), the set index a model draw surface carries in the
// upper bits of its custom index, and applying, saving and restoring a set's values on a source.
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_shader_constant_set.h"

struct GfxBackEndData;
struct GfxCmdBufSourceState;

// Maps slot index (0 to 6) to the named scriptable constant; false for an index above 6, a name
// that is no scriptable constant, or a name already mapped to another slot.
bool R_ShaderConstantSetMapConstant(GfxShaderConstantSet *set, int index, const char *name);
// The slot mapped to the name, else the first free slot mapped to it; -1 (with a warning when
// every slot is used) when there is none.
int R_ShaderConstantSetAddConstant(GfxShaderConstantSet *set, const char *name);

// Copies a used set into the front end's frame table; its index, or 0 when the table is full.
int R_AddShaderConstantSet(const GfxShaderConstantSet *set);
// The frame-table record of an index of the front end's frame; null for 0 or an index past the table.
const GfxShaderConstantSet *R_GetShaderConstantSet(int setIndex);
// Stores a nonzero set index into a model draw surface; false (nothing changed) for an index past
// the table, a surface that is not a model's, or one whose custom index already holds a set.
bool R_SetDrawSurfShaderConstantSetIndex(GfxDrawSurf *drawSurf, int setIndex);
bool R_DrawSurfHasShaderConstantSet(GfxDrawSurf drawSurf);
const GfxShaderConstantSet *R_GetDrawSurfShaderConstantSet(const GfxBackEndData *backEndData, GfxDrawSurf drawSurf);

// Writes the set's values into the source's code constants; whether any of them changed.
bool R_ShaderConstantSetApply(GfxCmdBufSourceState *source, const GfxShaderConstantSet *set);
void R_ApplyDrawSurfShaderConstantSet(GfxCmdBufSourceState *source, GfxDrawSurf drawSurf);

// What a set's constants held before it was applied, to put back after the surface.
struct GfxShaderConstantSetScope {
    GfxCmdBufSourceState *source;
    GfxShaderConstantSet saved;
};
void R_SaveShaderConstantSetState(GfxShaderConstantSetScope *scope, GfxCmdBufSourceState *source,
                                  const GfxShaderConstantSet *set);
void R_RestoreShaderConstantSetState(GfxShaderConstantSetScope *scope);

// The developer display of an object's set ("r_shader_constant_set_debug_range"): a marker at the
// origin, raised by the object's radius, and a text line per used constant; nothing for a null or
// unused set, a range of 0 or less, or an origin farther than the range from the view.
void R_ShaderConstantSetDebugShow(const float viewOrigin[3], const float origin[3], float radius,
                                  const GfxShaderConstantSet *set);
// The colour the display gives a set.
const float *R_ShaderConstantSetDebugColor(const GfxShaderConstantSet *set);
