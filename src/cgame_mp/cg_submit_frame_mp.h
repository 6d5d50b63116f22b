#pragma once
// The client game's scene for the renderer: the scene cleared at the start of a frame, the view
// set up once the view values are known, and the frame's scene handed to the client to render.
// Nothing reaches the renderer while it is not registered (the dedicated server, most tests).
#include "cgame/cg_scene_pose.h" // refdef_t
#include "qcommon/com_localclients.h"

struct GfxExtraCamParms;
struct GfxViewParms;

// The view parameters of the frame: drawing and visibility (the locked view while
// r_lockPvsInCode is on). Both null when the frame draws nothing.
struct CgSceneView {
    const GfxViewParms *draw = nullptr;
    const GfxViewParms *dpvs = nullptr;
};

// Empties the renderer's scene lists before the frame's entities are added.
void CG_BeginSceneFrame(int localClientNum);
// Hands the view to the renderer (its refdef, the view parameters, early visibility) and keeps
// the two views for CG_SubmitFrame; a view the renderer cannot take gives none.
CgSceneView CG_SetupSceneView(int localClientNum);
// The frame's scene view flags into the kept view record, which carries them until the next set-up.
void CG_SetSceneViewFlags(int localClientNum);
// Renders the frame's scene through the client with the frame's refdef and the two views; a
// frame without views, or whose view turned bad since the set-up, renders nothing.
void CG_SubmitFrame(int localClientNum, const CgSceneView &view);

// Renders the extra camera's scene from the client game's current view (the extra camera's
// placement) into the target the parameters name; false when nothing was handed over (no renderer
// frame, no target, a view the renderer cannot draw).
bool CG_SubmitExtraCamFrame(int localClientNum, const GfxExtraCamParms &parms);

// The renderer's view record of the client game's current view, kept per local client (its fog
// and volume state runs on from frame to frame); false, with a print, when the view holds a value
// the renderer cannot draw (a non-finite or empty field of view, rectangle or placement).
bool CG_BuildSceneRefdef(int localClientNum, const refdef_t **out);
// The exposure scale of the local client's kept view record, which lights effect elements; 1
// before the view has one.
float CG_GetExposureScale(int localClientNum);

struct GfxWorld;
// A kept view record of a local client.
struct CgSceneRefdef {
    refdef_t refdef;
    const GfxWorld *volumesWorld; // the world the fog and volume state was started in
    bool warned; // the last bad view was reported: one print until a view is good again
};
extern CgSceneRefdef cg_sceneRefdefs[MAX_LOCAL_CLIENTS];
// The extra camera's view records: their own fog and volume state, apart from the main view's.
extern CgSceneRefdef cg_extraCamSceneRefdefs[MAX_LOCAL_CLIENTS];
