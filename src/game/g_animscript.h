#pragma once
// The server side's player animation script: its sound callbacks and its load at map start.
struct actor_corpse_info_t;
struct anim_data_t;

// Sound aliases of the script's commands resolve to alias ids; playing one is a temporary sound
// event at the player.
void G_BindAnimScriptSounds(anim_data_t *data);
// Loads "mp/playeranim.script" (or the zombies mode's) for the current `mapname` into the server
// side's rules, building the player anim tree on the way. bgs must be the server's.
void G_LoadPlayerAnimScript();
// The game's anim trees: one per client slot below com_maxclients and per player corpse slot from
// the player anim list, one per actor corpse slot (outside the zombies mode) from the default
// anim-state definition, which the map's data must give. Every actor corpse slot becomes free.
void G_CreateAnimTrees();
// Frees every tree G_CreateAnimTrees made, and the zombies mode's actor corpse trees, and clears
// their pointers.
void G_FreeAnimTrees();
// Frees an actor corpse slot's tree to the memory it came from, whatever the session mode is now,
// and clears the pointer.
void G_FreeActorCorpseTree(actor_corpse_info_t *corpse);
