#pragma once
// Held buttons: key and gamepad bindings press and release the 45 button slots of a local
// client, and the user-command builder samples them once per command. A binding carries a
// number; IN_ExecBinding turns it into a press, a release or a direct action.
#include <cstdint>

#include "qcommon/dvar.h"

struct ClientActive;
struct player_state_t;

enum : int {
    NUM_BUTTONS = 45,
    KB_LEFT = 0,
    KB_RIGHT = 1,
    KB_FORWARD = 2,
    KB_BACK = 3,
    KB_LOOKUP = 4,
    KB_LOOKDOWN = 5,
    KB_MOVELEFT = 6,
    KB_MOVERIGHT = 7,
    KB_STRAFE = 8,
    KB_SPEED = 9,
    KB_UP = 10,
    KB_DOWN = 11,
    KB_GOSTAND = 12,
    KB_MLOOK = 13,
    KB_TOGGLE_PREV = 14,
    KB_SPEC_NEXT = 15,
    KB_SPEC_PREV = 16,
    KB_ATTACK = 17,
    KB_HOLDBREATH = 18,
    KB_FRAG = 19,
    KB_SMOKE = 20,
    KB_UNUSED21 = 21,
    KB_MELEE = 22,
    KB_ACTIVATE = 23,
    KB_RELOAD = 24,
    KB_USERELOAD = 25,
    KB_LEANLEFT = 26,
    KB_LEANRIGHT = 27,
    KB_PRONE = 28,
    KB_UNUSED29 = 29,
    KB_SPEED_THROW = 30,
    KB_STANCE = 31,
    KB_SPRINT = 32,
    KB_GAS = 34,
    KB_REVERSE = 35,
    KB_HANDBRAKE = 36,
    KB_SWITCHSEAT = 37,
    KB_VEHICLEATTACK = 38,
    KB_VEHICLEATTACKSECOND = 39,
    KB_VEHICLEMOVEUP = 40,
    KB_VEHICLEMOVEDOWN = 41,
    KB_VEHICLEBOOST = 42,
    KB_RAPIDATTACK = 43,
    KB_TALK = 44,
};

// Binding numbers (the binding-name table's order, cl_keys.cpp): 1..104 are 52 pairs, the odd
// one the press ("+name"), the next the release ("-name"); 105..125 are single commands.
enum : int {
    BIND_ATTACK_DOWN = 1,
    BIND_ATTACK_UP = 2,
    BIND_MELEE_DOWN = 3,
    BIND_MELEE_UP = 4,
    BIND_FRAG_DOWN = 5,
    BIND_FRAG_UP = 6,
    BIND_SMOKE_DOWN = 7,
    BIND_SMOKE_UP = 8,
    BIND_BREATH_SPRINT_DOWN = 9,
    BIND_BREATH_SPRINT_UP = 10,
    BIND_USERELOAD_DOWN = 11,
    BIND_USERELOAD_UP = 12,
    BIND_SPEED_THROW_DOWN = 13,
    BIND_SPEED_THROW_UP = 14,
    BIND_TOGGLEADS_THROW_DOWN = 15,
    BIND_TOGGLEADS_THROW_UP = 16,
    BIND_ACTIONSLOT_1_DOWN = 17,
    BIND_ACTIONSLOT_1_UP = 18,
    BIND_ACTIONSLOT_2_DOWN = 19,
    BIND_ACTIONSLOT_2_UP = 20,
    BIND_ACTIONSLOT_3_DOWN = 21,
    BIND_ACTIONSLOT_3_UP = 22,
    BIND_ACTIONSLOT_4_DOWN = 23,
    BIND_ACTIONSLOT_4_UP = 24,
    BIND_ACTIONSLOT_5_DOWN = 25,
    BIND_ACTIONSLOT_5_UP = 26,
    BIND_ACTIONSLOT_6_DOWN = 27,
    BIND_ACTIONSLOT_6_UP = 28,
    BIND_ACTIONSLOT_7_DOWN = 29,
    BIND_ACTIONSLOT_7_UP = 30,
    BIND_STANCE_DOWN = 31,
    BIND_STANCE_UP = 32,
    BIND_GOSTAND_DOWN = 33,
    BIND_GOSTAND_UP = 34,
    BIND_SPEC_NEXT_DOWN = 35,
    BIND_SPEC_NEXT_UP = 36,
    BIND_SPEC_PREV_DOWN = 37,
    BIND_SPEC_PREV_UP = 38,
    BIND_TOGGLE_PREV_DOWN = 39,
    BIND_TOGGLE_PREV_UP = 40,
    BIND_MELEE_ZOOM_DOWN = 41,
    BIND_MELEE_ZOOM_UP = 42,
    BIND_CHANGEZOOM_DOWN = 43,
    BIND_CHANGEZOOM_UP = 44,
    BIND_WEAPNEXT_INVENTORY_DOWN = 45,
    BIND_WEAPNEXT_INVENTORY_UP = 46,
    BIND_GAS_DOWN = 47,
    BIND_GAS_UP = 48,
    BIND_REVERSE_DOWN = 49,
    BIND_REVERSE_UP = 50,
    BIND_HANDBRAKE_DOWN = 51,
    BIND_HANDBRAKE_UP = 52,
    BIND_VEHICLEATTACK_DOWN = 53,
    BIND_VEHICLEATTACK_UP = 54,
    BIND_VEHICLEATTACKSECOND_DOWN = 55,
    BIND_VEHICLEATTACKSECOND_UP = 56,
    BIND_VEHICLEBOOST_DOWN = 57,
    BIND_VEHICLEBOOST_UP = 58,
    BIND_VEHICLEMOVEUP_DOWN = 59,
    BIND_VEHICLEMOVEUP_UP = 60,
    BIND_VEHICLEMOVEDOWN_DOWN = 61,
    BIND_VEHICLEMOVEDOWN_UP = 62,
    BIND_SWITCHSEAT_DOWN = 63,
    BIND_SWITCHSEAT_UP = 64,
    BIND_FORWARD_DOWN = 65,
    BIND_FORWARD_UP = 66,
    BIND_BACK_DOWN = 67,
    BIND_BACK_UP = 68,
    BIND_MOVELEFT_DOWN = 69,
    BIND_MOVELEFT_UP = 70,
    BIND_MOVERIGHT_DOWN = 71,
    BIND_MOVERIGHT_UP = 72,
    BIND_MOVEDOWN_DOWN = 73,
    BIND_MOVEDOWN_UP = 74,
    BIND_LEFT_DOWN = 75,
    BIND_LEFT_UP = 76,
    BIND_RIGHT_DOWN = 77,
    BIND_RIGHT_UP = 78,
    BIND_LOOKUP_DOWN = 79,
    BIND_LOOKUP_UP = 80,
    BIND_LOOKDOWN_DOWN = 81,
    BIND_LOOKDOWN_UP = 82,
    BIND_STRAFE_DOWN = 83,
    BIND_STRAFE_UP = 84,
    BIND_HOLDBREATH_DOWN = 85,
    BIND_HOLDBREATH_UP = 86,
    BIND_ACTIVATE_DOWN = 87,
    BIND_ACTIVATE_UP = 88,
    BIND_RELOAD_DOWN = 89,
    BIND_RELOAD_UP = 90,
    BIND_PRONE_DOWN = 91,
    BIND_PRONE_UP = 92,
    BIND_MLOOK_DOWN = 93,
    BIND_MLOOK_UP = 94,
    BIND_SPRINT_DOWN = 95,
    BIND_SPRINT_UP = 96,
    BIND_SCORES_DOWN = 97,
    BIND_SCORES_UP = 98,
    BIND_LEANLEFT_DOWN = 99,
    BIND_LEANLEFT_UP = 100,
    BIND_LEANRIGHT_DOWN = 101,
    BIND_LEANRIGHT_UP = 102,
    BIND_TALK_DOWN = 103,
    BIND_TALK_UP = 104,
    BIND_TOGGLEMENU = 105,
    BIND_WEAPNEXT = 106,
    BIND_PAUSE = 107,
    BIND_CHATMODEPUBLIC = 108,
    BIND_CHATMODETEAM = 109,
    BIND_INVENTORY = 110,
    BIND_WEAPPREV = 111,
    BIND_CENTERVIEW = 112,
    BIND_TOGGLECROUCH = 113,
    BIND_TOGGLEPRONE = 114,
    BIND_GOPRONE = 115,
    BIND_GOCROUCH = 116,
    BIND_TOGGLEADS = 117,
    BIND_LEAVEADS = 118,
    BIND_VOTE_YES = 119,
    BIND_VOTE_NO = 120,
    BIND_SCREENSHOT_JPEG = 121,
    BIND_TOGGLESCORES = 122,
    BIND_SKIP = 123,
    BIND_CHOOSECLASS_HOTKEY = 124,
    BIND_ACCEPT_LAST_GAME_INVITE = 125,
    BIND_COUNT = 126,
};

struct KeyButton {
    int32_t down[2]; // the keys holding the button; 0 is a free entry
    uint32_t downTime;
    uint32_t msec; // held time not yet taken by a command
    bool active;
    bool wasPressed; // went down since the last command sampled it
    float analogValue;
};

struct ClientKeyButtons {
    KeyButton buttons[NUM_BUTTONS];
    uint8_t attackLatched;
    uint8_t adsThrowLatched;
};

extern const dvar_t *cl_nodelta;
extern const dvar_t *tu7_3rdPersonSpecateFix;
extern const dvar_t *cl_leanCountMin;

// The client frame's clock: the frame's time stamp and its length in milliseconds, set by the
// client frame before commands are made.
extern int com_clientFrameTime;
extern int frame_msec;

KeyButton *IN_GetKeyButton(int localClientNum, int button);
ClientKeyButtons *IN_GetKeyButtons(int localClientNum);

void IN_ButtonDown(KeyButton *b, int key, uint32_t time, float analogValue);
void IN_ButtonUp(KeyButton *b, int key, uint32_t time);
// The part of the current frame the button was held, 0..1; resets its unconsumed time.
float IN_ButtonFraction(KeyButton *b);
bool IN_IsTempStanceKeyActive(int localClientNum);
void IN_ClearKeyButtons(int localClientNum);

void IN_ExecBinding(int localClientNum, int binding, int key, float analogValue);
// A spectator's view keys: Y / mouse 3 toggle the view, the shoulders / mouse 1 and 2 cycle the
// spectated player (their press and release bindings run); true when the key was one of them.
bool IN_SpectatorKey(int localClientNum, int key);

// Whether the predicted player may dive to prone (full standing height while sprinting).
bool IN_CanDiveToProne(const player_state_t *ps);

void IN_InitInput();
void IN_ShutdownInput();
// Slot 44 (talk) is held (cl_input).
bool IN_IsTalkKeyHeld(int localClientNum);
