#pragma once
// User commands: once per client frame the held buttons, the mouse and the view angles become
// one user_cmd_t in the local client's ring of 128, which the packet writer sends and the
// client game predicts from.
#include <cstdint>

#include "bgame/bg_user_cmd.h"

// 16-bit angle units: the float product truncated, then masked (negative angles wrap).
inline int32_t CL_AngleToShort(float degrees)
{
    return static_cast<int32_t>(degrees * 182.04445f) & 0xFFFF;
}

// Button position p of a command: bit 0x80000000 >> (p % 32) of word p / 32.
inline void CL_SetButtonBit(user_cmd_t *cmd, int position)
{
    cmd->buttons[position >> 5] |= 0x80000000u >> (position & 31);
}

inline void CL_ClearButtonBit(user_cmd_t *cmd, int position)
{
    cmd->buttons[position >> 5] &= ~(0x80000000u >> (position & 31));
}

inline bool CL_HasButtonBit(const user_cmd_t *cmd, int position)
{
    return (cmd->buttons[position >> 5] & (0x80000000u >> (position & 31))) != 0;
}

// The client frame's clock for the input code: frame_msec becomes the time since the last call.
void CL_SetInputFrameTime(int frameTime);

// One client frame of input: the mouse, then a new command (only in CA_ACTIVE).
void IN_Frame(int localClientNum);
void CL_CreateNewCommands(int localClientNum);
user_cmd_t CL_CreateCmd(int localClientNum);

// Clears the mouse samples (start-up and tests).
void IN_ClearMouseState();
// Mouse motion in the client area (cl_usercmd); 1 when taken as mouse look, 0 when a menu or
// the chat line takes it.
int IN_MouseEvent(int localClientNum, int x, int y, int dx, int dy);
