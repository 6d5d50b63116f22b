#pragma once
// Rate-limited warnings for exhausted per-frame resources: the item is dropped by the caller and
// its message prints at most once per r_warningRepeatDelay seconds (counted in frames at the
// frame rate measured by the calls themselves).
#include "qcommon/dvar.h"

enum GfxWarningType : int {
    R_WARN_FRONTEND_ENT_LIMIT = 0,
    R_WARN_KNOWN_MODELS = 1,
    R_WARN_KNOWN_SPECIAL_MODELS = 2,
    R_WARN_TEXTURE_OVERRIDES = 3,
    R_WARN_MODEL_LIGHT_CACHE = 4,
    R_WARN_MODEL_LIGHTING_HANDLE = 5,
    R_WARN_SCENE_ENTITIES = 6,
    R_WARN_TEMP_SKIN_BUF_SIZE = 7,
    R_WARN_MAX_SKINNED_VERTS = 8,
    R_WARN_MAX_SCENE_SURFS_SIZE = 9,
    R_WARN_MAX_SCENE_CULLINFOS_SIZE = 10,
    R_WARN_PORTAL_PLANES = 11,
    R_WARN_MAX_CLOUDS = 12,
    R_WARN_MAX_DLIGHTS = 13,
    R_WARN_SMODEL_LIGHTING = 14,
    R_WARN_MAX_DRAWSURFS = 15,
    R_WARN_GFX_CODE_MESH_LIMIT = 16,
    R_WARN_GFX_MARK_MESH_LIMIT = 17,
    R_WARN_MAX_SCENE_DRAWSURFS = 18,
    R_WARN_MAX_FX_DRAWSURFS = 19,
    R_WARN_NONEMISSIVE_FX_MATERIAL = 20,
    R_WARN_NONLIGHTMAP_MARK_MATERIAL = 21,
    R_WARN_PRIM_DRAW_SURF_BUFFER_SIZE = 22,
    R_WARN_CMDBUF_OVERFLOW = 23,
    R_WARN_MISSING_DECL_NONDEBUG = 24,
    R_WARN_MAX_DYNENT_REFS = 25,
    R_WARN_MAX_SCENE_DOBJ_REFS = 26,
    R_WARN_MAX_SCENE_MODEL_REFS = 27,
    R_WARN_MAX_SCENE_BRUSH_REFS = 28,
    R_WARN_MAX_CODE_MESH_INDICES = 29,
    R_WARN_MAX_CODE_MESH_VERTS = 30,
    R_WARN_MAX_CODE_MESH_ARGS = 31,
    R_WARN_MAX_MARK_MESH_INDICES = 32,
    R_WARN_MAX_MARK_MESH_VERTS = 33,
    R_WARN_DEBUG_ALLOC = 34,
    R_WARN_SPOT_LIGHT_LIMIT = 35,
    R_WARN_FX_ELEM_LIMIT = 36,
    R_WARN_DYNAMIC_VERTEX_BUFFER_OVERFLOW = 37,
    R_WARN_WORKER_CMD_SIZE = 38,
    R_WARN_UNKNOWN_STATICMODEL_SHADER = 39,
    R_WARN_UNKNOWN_XMODEL_SHADER = 40,
    R_WARN_DYNAMIC_INDEX_BUFFER_SIZE = 41,
    R_WARN_MICROCODE_BUFFER_SIZE = 42,
    R_WARN_LIGHT_GRID_POINTS = 43,
    R_WARN_TRANSFER_REQUESTS = 44,
    R_WARN_SHADER_CONSTANT_SETS = 45,
    R_WARN_SHADER_CONSTANT_ALLOC = 46,
    R_WARN_MISSING_LOD = 47,
    R_WARN_VIEWMODEL_NOT_IN_DRAWLIST = 48,
    R_WARN_WORLD_IN_VIEWMODEL_DRAWLIST = 49,
    R_WARN_VIEWMODEL_NO_STENCIL = 50,
    R_WARN_MARKS_PROBE_MISMATCH = 51,
    R_WARN_MARKS_LMAP_MISMATCH = 52,
    R_WARN_OCCLUSION_SAMPLES = 53,
    R_WARN_MAX_OCCLUSION_QUERIES = 54,
    R_WARN_MAX_FX_ACTIONS = 55,
    R_WARN_MAX_FX_UNIQUE_HANDLES = 56,
    R_WARN_MAX_FX_SPAWN_WORKERS = 57,
    R_WARN_TENSION_VERTS = 58,
    R_WARN_TENSION_PATCHES = 59,
    R_WARN_COUNT = 60,
};

extern const dvar_t *r_warningRepeatDelay;

void R_RegisterWarnDvars();
// The warning type is an int: a variadic function's last named parameter must not be an enum.
void R_WarnOncePerFrame(int warnType, ...);
// The message of a warning index.
const char *R_WarningFormat(int warnType);
// Forgets the stamps and the rate estimate (renderer shutdown).
void R_ResetWarnings();
// The frame-rate estimate the repeat delay is counted with; tests set it, since whole
// milliseconds between frames never measure some rates exactly.
float R_GetWarningFrameRate();
void R_SetWarningFrameRate(float framesPerSecond);
