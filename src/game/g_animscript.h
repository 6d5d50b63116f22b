#pragma once
// The server side's sound callbacks of the player animation script.
struct anim_data_t;

// Sound aliases of the script's commands resolve to alias ids; playing one is a temporary sound
// event at the player.
void G_BindAnimScriptSounds(anim_data_t *data);
