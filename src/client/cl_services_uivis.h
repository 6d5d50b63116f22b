#pragma once
// The client game's tests that the UI visibility bits read and that the client game does not
// answer yet: a record of answers, all false after its reset (the state of a player standing
// with nothing special in view).
struct ClUiVisibilityStandIn {
    bool aimScoped;          // bit 30: the aim state of a scoped or sniper weapon
    bool linkedView;         // bit 30 again and bit 44 cleared: missile camera, vehicle or turret view
    bool playerFlag16;       // bit 52
    bool fullScreenMap;      // bit 24
    bool empHud;             // bits 38 and 55: the EMP effect blanks the HUD
    int playerFlagByte;      // bits 27, 49, 50: the values 2, 8 and 16 of a player-state flag byte
    bool reticle;            // bit 28
    bool playerFlag4000;     // bit 29
    bool weaponDefFlag;      // bit 31
    bool row32;              // bit 32
    bool fullAim;            // bit 35
    bool viewOverride;       // bit 38
    bool extraCamSecondTest; // bit 36
    bool demoHudHidden;      // bit 21
    bool demoHudHold;        // bit 22
    bool demoBit19;          // bit 19
    bool demoBit20;          // bit 20
};
extern ClUiVisibilityStandIn g_clUiVisibilityStandIn;
void CL_ResetUiVisibilityStandIn();
