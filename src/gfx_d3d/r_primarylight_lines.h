#pragma once
// The developer lines that show which primary light lights a world surface or a scene object
// ("r_debugShowPrimaryLightLines": 1 world surfaces, 2 static models, 4 scene entities, 5 dynamic models; 3 and 4
// also the scene models and entities a spot shadow's light marks as casters).
struct GfxLight;
struct GfxSurface;

enum : int {
    PRIMARY_LIGHT_LINES_WORLD = 1,
    PRIMARY_LIGHT_LINES_STATIC_MODEL = 2,
    PRIMARY_LIGHT_LINES_SPOT_CASTER_MODEL = 3,
    PRIMARY_LIGHT_LINES_SCENE_ENT = 4,
    PRIMARY_LIGHT_LINES_DYNENT = 5,
};

// The lines' colour for a light; a surface without a light map lit by light 0 gets its own.
void R_PrimaryLightLineColor(int primaryLightIndex, bool withoutLightmap, float out[4]);
// Each triangle of a surface near the view outlined just off its faces, and for an ordinary light
// a line from the surface's centre to it.
void R_ShowPrimaryLightLinesForSurface(const GfxSurface *surface, int primaryLightIndex);
// An object near the view: its axis when given, a line from its origin to its lighting centre, a
// small box at the centre and for an ordinary light a line to it; only while the setting is mode.
void R_ShowPrimaryLightLinesForObject(const float origin[3], const float (*axis)[3], const float centre[3],
                                      int primaryLightIndex, int mode);
// A line from a spot shadow's caster to its light, in the light's colour, while the setting is mode.
void R_ShowPrimaryLightLineToCaster(const float from[3], const GfxLight *light, int lightIndex, int mode);
// A line from the reflection probe a world surface or static model uses to its centre, with the
// probe's index, while "r_showReflectionProbeSelection" is on and the centre is near the view.
void R_ShowReflectionProbeSelection(const float centre[3], int reflectionProbeIndex);
