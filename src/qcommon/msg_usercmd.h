#pragma once
// User commands delta-coded against the command before them and XORed with a key that both
// ends derive for the packet.
#include "qcommon/msg.h"

struct user_cmd_t;
struct player_state_t;

// allowNoChange: a command whose movement did not change costs a single keyed bit.
void MSG_WriteDeltaUsercmdKey(msg_t *msg, int key, const user_cmd_t *from, const user_cmd_t *to, bool allowNoChange);
// to starts as a copy of from.
void MSG_ReadDeltaUsercmdKey(msg_t *msg, int key, const user_cmd_t *from, user_cmd_t *to);
// The base of the first command of a packet: the command the player state stands for.
void MSG_PlayerStateToUsercmd(const player_state_t *ps, user_cmd_t *cmd);
