#pragma once
// The extra camera drawn into the renderer's extra target (the missile camera, the dolly or
// weapon camera, or the camera slots client scripts fill, shown one slot a frame in turn), the
// script camera the server imposes on the main view, the capture camera's offset and the box
// trace every placed camera uses to stay out of walls.
#include "cgame/cg_local.h"
#include "qcommon/cm_traceresults.h"

#include <vector>

struct ExtraCamPositions {
    vec3_t positions[MAX_NUM_SCRIPT_EXTRA_CAMS];
    int32_t validMask;
};

struct ExtraCamRenderMode {
    int32_t cameraIndex;
    int32_t mode;
};

// Keeps what the extra camera's pass overwrites of the main view (the client game's view record
// and view angles, and the renderer's visibility views of the local client) and writes it back
// when it goes out of scope, so the main view is the same on every way out of that pass.
class CgViewSaveScope {
public:
    explicit CgViewSaveScope(int localClientNum);
    ~CgViewSaveScope();
    CgViewSaveScope(const CgViewSaveScope &) = delete;
    CgViewSaveScope &operator=(const CgViewSaveScope &) = delete;

private:
    int m_localClientNum;
    cg_refdef_t m_refdef;
    vec3_t m_viewAngles;
    std::vector<uint8_t> m_visibility;
};

void CG_InitScriptExtraCams(int localClientNum);
void CG_UpdateScriptExtraCams(int localClientNum);
// Leaves out untouched when there is nothing to report.
void CG_GetExtraCamPositions(int localClientNum, ExtraCamPositions *out);
bool CG_ShouldDrawExtraCam(int localClientNum);
bool CG_IsScriptExtraCamRendering(int localClientNum);
void CG_GetExtraCamRenderMode(int localClientNum, ExtraCamRenderMode *out);
float CG_GetScriptExtraCamFov(int localClientNum);
void CG_CalcScriptExtraCamView(int localClientNum);
void CG_CalcExtraCamView(int localClientNum);
void CG_GetExtraCamOrigin(int localClientNum, vec3_t origin);
void CG_GetViewlockedEntityOrigin(int localClientNum, vec3_t origin);
bool CG_MultiExtraCamDebugActive();
void CG_SaveMultiExtraCamDebugView(int localClientNum);
void CG_ApplyMultiExtraCamDebugView(int localClientNum);

bool CG_ScrCamActive(int localClientNum);
// An entity the script camera names that is gone from the snapshot ends the script camera.
void CG_CalcScrCamView(int localClientNum);
void CG_ApplyCaptureCamera(int localClientNum);

// The camera's 12-unit box from start to end, the player (or what he rides) not in the way;
// returns the fraction. A start in solid gives 0 and a point 1 unit along the segment.
float CG_CameraTrace(CgameGlobals *cgameGlob, const vec3_t start, const vec3_t end, int contentmask, vec3_t out,
                     bool slideUp, bool ignoreStartSolid);
