#pragma once
// The small screens some weapons carry on their view model, drawn each frame into UI3D texture
// window 5 (the launcher's targeting display, the rangefinder, the ballistic computer, the
// tactical insertion read-out, the briefcase bomb and the PDA hacker), and the rangefinder's
// target search and lock.

enum : int {
    CG_WEAPON_SCREEN_WINDOW = 5,
    CG_ATTACHMENT_RANGEFINDER = 19,
    CG_ATTACHMENT_SWAYREDUC = 27,
    CG_WEAPON_SCREEN_TEXT_SIZE = 32,
};

struct CgRangefinder {
    // Feet, -1 for none.
    int range;
    bool targetFound;
    bool locked;
    int lockStartTime;
    bool checkVisibility;
    bool active;
    float lastEnd[3];
};

// The tactical insertion's map reference ("setmaplatlong").
struct CgMapLatLong {
    float refX;
    float refY;
    float longitude;
    float latitude;
};

void CG_DrawWeaponDynamicTextures(int localClientNum);
void CG_UpdateRangefinder(int localClientNum);
void CG_ResetRangefinder(int localClientNum);
const CgRangefinder *CG_GetRangefinder(int localClientNum);

bool CG_DrawFhj18HUD(int localClientNum);
bool CG_DrawRangefinderHUD(int localClientNum);
bool CG_DrawBallisticCpuHUD(int localClientNum);
bool CG_DrawTacticalInsertionHUD(int localClientNum);
bool CG_DrawBriefcaseBombHUD(int localClientNum);
bool CG_DrawPDAHackerHUD(int localClientNum);

void CG_SetMapLatLong(int localClientNum, float refX, float refY, float longitude, float latitude);
// The read-out's latitude and longitude of a view position, in degrees.
void CG_TacticalInsertionLatLong(int localClientNum, float viewX, float viewY, float *latitude, float *longitude);
// "%10.6f" and N/S or E/W.
void CG_FormatLatLong(float degrees, char positive, char negative, char *text, int size);
// The launcher's range text: the nearest target in feet, "----" for none (negative distance).
void CG_FormatLauncherRange(float nearestDistance, char *text, int size);
// What the last draw of the launcher screen wrote as its range.
const char *CG_GetLauncherRangeText(int localClientNum);
// Clears the screens' state of every local client (client-game start).
void CG_ClearWeaponScreens();
