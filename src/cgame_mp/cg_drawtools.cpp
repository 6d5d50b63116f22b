/*
 * Turns the HUD's layout values into queued quads and text, and works out fade alphas, team
 * colours and the compass map's measures. Picture calls funnel into one path: an aligned rectangle
 * becomes real pixels, goes to virtual units to be rotated, and is scaled back just before it is
 * queued. Text is moved by its measured size first and placed on the screen after that. The
 * compass parsers write to the HUD globals, and the north direction must be stored there before
 * the map's size is computed from it.
 */
#include "cgame_mp/cg_drawtools.h"

#include <cmath>
#include <cstdlib>

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "client/cl_draw.h"
#include "client/cl_gamestate.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Pi / 180, for angles and yaws given in degrees.
constexpr float kDegToRad = 0.017453292f;
constexpr int kTeamSpectator = 9;
// Also stands in for the team of a client number outside the client table.
constexpr int kTeamFree = 0;

// One buffer shared by all callers of CG_FadeOutColor. Only the alpha is ever written, so the
// colour stays white.
float s_fadeColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Rotates (ux, uy) scaled by the half sizes about the centre, in virtual units.
void RotateCorner(float cx, float cy, float ox, float oy, float cosA, float sinA, float *out)
{
    // An offset of (10, 0) turned by 90 degrees ends at (0, 10) from the centre. With y growing
    // down the screen, a positive angle therefore turns clockwise.
    out[0] = cx + ox * cosA - oy * sinA;
    out[1] = cy + oy * cosA + ox * sinA;
}

// Scales the corners to real pixels in place, so the caller's array no longer holds virtual units
// afterwards. Each axis has its own scale, which is why this must come after the rotation.
void QueueVirtualQuad(const ScreenPlacement *placement, float verts[4][2], float quadW, const float *colour,
                      const Material *material)
{
    for (int i = 0; i < 4; ++i) {
        verts[i][0] *= placement->virtualToRealScale[0];
        verts[i][1] *= placement->virtualToRealScale[1];
    }
    CL_DrawQuadPicPhysical(verts, colour, material, quadW);
}

// Picks the colour by a chain of tests whose order matters: spectator first, then enemy, then
// party, then own team. A party member on the opposing team thus gets the enemy colour, and a
// spectating client gets the spectator colour even when it is the viewer.
const dvar_t *TeamColourDvar(int clientNum, int localClientNum, const CgameGlobals *cgameGlob)
{
    ASSERT_MSG((cgameGlob->clientNum >= 0 && cgameGlob->clientNum < CG_MAX_CLIENTS),
               "cgameGlob->clientNum doesn't index MAX_CLIENTS");
    int viewer = cgameGlob->clientNum;
    // A shoutcaster sees teams from the side of the player the next snapshot follows. That number
    // is not covered by the assertion above, hence the range test before it indexes clientinfo
    // below.
    if (CG_IsShoutcaster(localClientNum) && cgameGlob->nextSnap)
        viewer = cgameGlob->nextSnap->ps.clientNum;
    const bool valid = clientNum >= 0 && clientNum < CG_MAX_CLIENTS;
    const int team = valid ? cgameGlob->clientinfo[clientNum].team : kTeamFree;
    const int viewerTeam = viewer >= 0 && viewer < CG_MAX_CLIENTS ? cgameGlob->clientinfo[viewer].team : kTeamFree;
    const bool colourBlind = CG_IsColorblindAssistOn(localClientNum);
    if (team == kTeamSpectator)
        return CG_FindDvar("g_TeamColor_Spectator");
    // Without teams everyone but the viewer is an enemy: two clients that are both on the free
    // team have equal team numbers, so comparing the numbers alone would make them allies.
    if (clientNum != viewer && (team == kTeamFree || team != viewerTeam))
        return CG_FindDvar(colourBlind ? "g_TeamColor_EnemyTeamAlt" : "g_TeamColor_EnemyTeam");
    if (valid && clientNum != cgameGlob->clientNum && CG_IsClientInLocalParty(localClientNum, clientNum))
        return CG_FindDvar("g_TeamColor_Party");
    return CG_FindDvar(colourBlind ? "g_TeamColor_MyTeamAlt" : "g_TeamColor_MyTeam");
}

} // namespace

// Takes the unrotated rectangle's top left corner and size in real pixels and turns it about its
// centre. With a real-to-virtual x scale of 0.5, x 100 and width 50 give a half width of 12.5 and
// a centre of 62.5; at angle 0 the corners at 50 and 75 scale back to 100 and 150.
void CG_DrawRotatedPicPhysicalW(const ScreenPlacement *placement, float x, float y, float quadW, float width,
                                float height, float angle, const float *colour, const Material *material)
{
    const float hw = width * 0.5f * placement->realToVirtualScale[0];
    const float hh = height * 0.5f * placement->realToVirtualScale[1];
    const float cx = x * placement->realToVirtualScale[0] + hw;
    const float cy = y * placement->realToVirtualScale[1] + hh;
    const float a = angle * kDegToRad;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    // Corner signs going round from top left to top right, bottom right and bottom left. The quad
    // is queued in this order, so changing it would turn or mirror the picture.
    static const float kUnit[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    float verts[4][2];
    for (int i = 0; i < 4; ++i)
        RotateCorner(cx, cy, kUnit[i][0] * hw, kUnit[i][1] * hh, cosA, sinA, verts[i]);
    QueueVirtualQuad(placement, verts, quadW, colour, material);
}

void CG_DrawRotatedPicPhysical(const ScreenPlacement *placement, float x, float y, float width, float height,
                               float angle, const float *colour, const Material *material)
{
    CG_DrawRotatedPicPhysicalW(placement, x, y, 1.0f, width, height, angle, colour, material);
}

void CG_DrawRotatedPicW(const ScreenPlacement *placement, float x, float y, float quadW, float width, float height,
                        int horzAlign, int vertAlign, float angle, const float *colour, const Material *material)
{
    // Rewrites the four by-value copies from the aligned virtual rectangle to real pixels, the
    // units the physical version expects.
    ScrPlace_ApplyRect(placement, &x, &y, &width, &height, horzAlign, vertAlign);
    CG_DrawRotatedPicPhysicalW(placement, x, y, quadW, width, height, angle, colour, material);
}

void CG_DrawRotatedPic(const ScreenPlacement *placement, float x, float y, float width, float height, int horzAlign,
                       int vertAlign, float angle, const float *colour, const Material *material)
{
    CG_DrawRotatedPicW(placement, x, y, 1.0f, width, height, horzAlign, vertAlign, angle, colour, material);
}

// Here (x, y) is the pivot, and the corners are offsets from it in real pixels, so the shape need
// be neither a rectangle nor centred on the pivot.
void CG_DrawRotatedQuadPic(const ScreenPlacement *placement, float x, float y, const float corners[4][2], float angle,
                           const float *colour, const Material *material)
{
    const float a = angle * kDegToRad;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    const float ox = x * placement->realToVirtualScale[0];
    const float oy = y * placement->realToVirtualScale[1];
    float verts[4][2];
    for (int i = 0; i < 4; ++i)
        RotateCorner(ox, oy, corners[i][0] * placement->realToVirtualScale[0],
                     corners[i][1] * placement->realToVirtualScale[1], cosA, sinA, verts[i]);
    const bool dualPlay = CG_DvarBool("r_dualPlayActive", false);
    for (int i = 0; i < 4; ++i) {
        verts[i][0] *= placement->virtualToRealScale[0];
        verts[i][1] *= placement->virtualToRealScale[1];
        // Halves the finished position, pivot included, and not just the quad's height: a corner
        // at y 600 lands at 300. It has to follow the rotation, or the shape would be turned after
        // being squashed.
        if (dualPlay)
            verts[i][1] *= 0.5f;
    }
    CL_DrawQuadPicPhysical(verts, colour, material);
}

// The low two bits of align choose the horizontal edge and the next two the vertical one. Returns
// the scaled text height in virtual units, before placement, so a caller can step to the next
// line.
float CG_DrawTextAligned(int localClientNum, const ScreenPlacement *placement, float x, float y, float xScale,
                         float yScale, const char *text, const float *colour, int align, const Font *font)
{
    const int horizontal = align & 3;
    const int vertical = align & 12;
    ASSERT_MSG((horizontal == CG_ALIGN_LEFT || horizontal == CG_ALIGN_RIGHT || horizontal == CG_ALIGN_CENTER),
               "align & 3 = %i", horizontal);
    ASSERT_MSG((vertical == CG_ALIGN_TOP || vertical == CG_ALIGN_BOTTOM || vertical == CG_ALIGN_MIDDLE),
               "align & 12 = %i", vertical);
    const float width = static_cast<float>(R_TextWidth(localClientNum, text, 0, font)) * xScale;
    if (horizontal == CG_ALIGN_RIGHT)
        x -= width;
    else if (horizontal == CG_ALIGN_CENTER)
        x -= width * 0.5f;
    // Text is drawn upward from y, so bottom alignment needs no shift. For a height of 20 and y
    // 100, top alignment draws at 120, middle at 110 and bottom at 100.
    const float height = static_cast<float>(R_TextHeight(font)) * yScale;
    if (vertical == CG_ALIGN_TOP)
        y += height;
    else if (vertical == CG_ALIGN_MIDDLE)
        y += height * 0.5f;
    const float realX = ScrPlace_ApplyX(placement, x, SCRPLACE_ALIGN_LEFT);
    const float realY = ScrPlace_ApplyY(placement, y, SCRPLACE_ALIGN_LEFT);
    CL_DrawTextPhysical(text, 0x7fffffff, font, realX, realY, xScale * placement->virtualToRealScale[0],
                        yScale * placement->virtualToRealScale[1], colour, 0);
    return height;
}

float CG_DrawSmallDevStringAligned(int localClientNum, const ScreenPlacement *placement, float x, float y,
                                   const char *text, const float *colour, int align)
{
    return CG_DrawTextAligned(localClientNum, placement, x, y, 0.563f, 0.563f, text, colour, align,
                              cgMedia.smallDevFont);
}

// The caller chooses only the alpha; the text is white.
float CG_DrawBigDevStringAligned(int localClientNum, const ScreenPlacement *placement, float x, float y,
                                 const char *text, float alpha, int align)
{
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    return CG_DrawTextAligned(localClientNum, placement, x, y, 1.0f, 1.0f, text, colour, align, cgMedia.bigDevFont);
}

void CG_DrawStringExt(const ScreenPlacement *placement, float x, float y, const char *text, const float *colour, int,
                      int shadowed, float charHeight)
{
    // Equals charHeight / 48. A charHeight of 16 gives a scale of about 0.333 and puts the text
    // 12.8 below y, so y acts as the top of the line. The font is looked up with this same scale.
    const float scale = charHeight * 0.020833334f;
    const Font *font = UI_GetFontHandle(placement, 5, scale);
    UI_DrawText(placement, text, 0x7fffffff, font, x, y + 0.8f * charHeight, SCRPLACE_ALIGN_LEFT,
                SCRPLACE_ALIGN_LEFT, scale, colour, shadowed ? 3 : 0, 0);
}

// Stays at 1 until fadeMsec remain, then falls linearly: with a total of 1000 and a fade of 200,
// 900 ms after the start gives 100 / 200 = 0.5. The result is not clamped and drops below 0 once
// the total has passed.
float CG_FadeOutFraction(int timeNow, int startMsec, int totalMsec, int fadeMsec)
{
    if (fadeMsec <= 0)
        return 1.0f;
    const int remaining = totalMsec - (timeNow - startMsec);
    if (remaining < fadeMsec)
        return static_cast<float>(remaining) / static_cast<float>(fadeMsec);
    return 1.0f;
}

// Null means there is nothing to draw: either the start time is 0, which marks an event that never
// began, or the total has run out. Otherwise the alpha is above 0. The pointer refers to shared
// storage, so use or copy the colour before the next call.
const float *CG_FadeOutColor(int timeNow, int startMsec, int totalMsec, int fadeMsec)
{
    if (!startMsec)
        return nullptr;
    const int elapsed = timeNow - startMsec;
    if (elapsed >= totalMsec)
        return nullptr;
    float alpha = 1.0f;
    if (fadeMsec > 0 && totalMsec - elapsed < fadeMsec)
        alpha = static_cast<float>(totalMsec - elapsed) / static_cast<float>(fadeMsec);
    s_fadeColour[3] = alpha;
    return s_fadeColour;
}

// The alpha in colourOut is an input and must be set before the call; it is put back after the
// dvar's colour is written. Without client globals or the dvar, colourOut keeps what it held.
void CG_GetClientTeamColor(int clientNum, float *colourOut, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const float alpha = colourOut[3];
    if (const dvar_t *dvar = TeamColourDvar(clientNum, localClientNum, cgameGlob))
        Dvar_GetColor(dvar, colourOut);
    colourOut[3] = alpha;
}

// Looks only at the first texture entry. A result of 0 stands for no material, texture or image,
// so check it before dividing by it.
float CG_GetMaterialImageWidth(const Material *material)
{
    if (!material || !material->textureTable || !material->textureCount || !material->textureTable[0].image)
        return 0.0f;
    return static_cast<float>(material->textureTable[0].image->width);
}

void CG_ParseHudDrawTools(int localClientNum, int)
{
    // Both strings feed one placement: the north yaw re-reads the map corners too.
    CG_ParseCompassNorthYaw(localClientNum);
}

void CG_ParseCompassNorthYaw(int localClientNum)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!hud)
        return;
    char text[64];
    CL_GetConfigString(CS_COMPASS_NORTH_YAW, text, sizeof(text));
    const float yaw = static_cast<float>(std::atof(text));
    // A yaw from outside that is not finite would spread into every compass position.
    hud->compassNorthYaw = std::isfinite(yaw) ? yaw : 0.0f;
    // North as a unit vector in the world's x/y plane: a yaw of 0 gives (1, 0), a yaw of 90 gives
    // (0, 1).
    hud->compassNorth[0] = std::cos(hud->compassNorthYaw * kDegToRad);
    hud->compassNorth[1] = std::sin(hud->compassNorthYaw * kDegToRad);
    // The map's size is measured along north, so a new yaw makes the stored size stale. This call
    // must follow the two assignments above.
    CG_ParseCompassMapInfo(localClientNum);
}

// Reads the material name, then the x and y of the upper left corner and of the lower right one.
// It relies on compassNorth as last stored and does not refresh it.
void CG_ParseCompassMapInfo(int localClientNum)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!hud)
        return;
    char text[1024];
    CL_GetConfigString(CS_COMPASS_MAP_INFO, text, sizeof(text));
    const char *cursor = text;
    char name[64];
    I_strlcpy(name, Com_Parse(&cursor), sizeof(name));
    hud->compassMapMaterial = Material_Register(name, 7, true, -1);
    // Room for the longest name: 63 characters plus the 10 of the suffix and the nul make 74.
    char scrambled[80];
    I_snprintf(scrambled, sizeof(scrambled), "%s_scrambled", name);
    hud->compassMapScrambledMaterial = Material_Register(scrambled, 7, true, -1);
    float corners[4];
    for (float &value : corners) {
        value = static_cast<float>(std::atof(Com_Parse(&cursor)));
        if (!std::isfinite(value))
            value = 0.0f;
    }
    hud->compassMapUpperLeft[0] = corners[0];
    hud->compassMapUpperLeft[1] = corners[1];
    const float dx = corners[2] - corners[0];
    const float dy = corners[3] - corners[1];
    const float c = hud->compassNorth[0];
    const float s = hud->compassNorth[1];
    // Projects the diagonal onto the map's right, (s, -c), and then onto its down, the reverse of
    // north. With yaw 90, corners (-1000, 1000) and (1000, -1000) give dx 2000 and dy -2000, hence
    // a size of 2000 by 2000. The sign is kept, so corners given in reverse yield negative sizes.
    hud->compassMapWorldSize[0] = dx * s - dy * c;
    hud->compassMapWorldSize[1] = -(dx * c + dy * s);
    for (float &size : hud->compassMapWorldSize) {
        // The compass divides by these; a size that overflowed is no better than none.
        if (size == 0.0f || !std::isfinite(size))
            size = 1000.0f;
    }
}

// Passes position and scales on unchanged, with no placement applied, so the caller must have
// converted them already. A null font or text draws nothing.
void CG_DrawTextWithFont(const Font *font, float x, float y, const char *text, const float *colour, float xScale,
                         float yScale)
{
    if (!font || !text)
        return;
    R_AddCmdDrawText(text, TEXT_MAX_CHARS_UNLIMITED, font, x, y, xScale, yScale, 0.0f, colour, 0);
}
