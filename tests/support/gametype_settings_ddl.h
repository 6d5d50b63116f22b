#pragma once
// Data definitions standing in for the fast files' "ddl_mp/gametype_settings.ddl" and the
// file share's metadata definition, and the one-time set-up of the game-type settings over them.
#include <cstdint>

struct ddlDef_t;
struct ddlRoot_t;

// Registers both definitions and initialises the game-type settings (once per process).
void GametypeSettingsTest_Install();
// A fresh, empty current settings buffer.
void GametypeSettingsTest_Reset();
const ddlDef_t *GametypeSettingsTest_Def();
// The settings definition as the DDL asset a zone would carry (not registered).
const ddlRoot_t &GametypeSettingsTest_Root();
const ddlDef_t *GametypeSettingsTest_MetadataDef();
