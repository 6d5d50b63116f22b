/*
 * Defines the single storage behind the game world record's extern declaration.
 */
#include "game/g_services_assets.h"

GameWorldMp gameWorldMp;
