#pragma once
// The server side's player animation script: its sound callbacks and its load at map start.
struct anim_data_t;

// Sound aliases of the script's commands resolve to alias ids; playing one is a temporary sound
// event at the player.
void G_BindAnimScriptSounds(anim_data_t *data);
// Loads "mp/playeranim.script" (or the zombies mode's) for the current `mapname` into the server
// side's rules, building the player anim tree on the way. bgs must be the server's.
void G_LoadPlayerAnimScript();
