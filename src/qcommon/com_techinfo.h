#pragma once
// The technique-set names of run-time materials: per-material technique-information files in the
// development game folder (XQ_PROJECT_GAMEDIR) name the technique set of each material type.

enum : int {
    TECHINFO_NAME_SIZE = 1024,
};

// Replaces the technique-set name in nameBuffer (TECHINFO_NAME_SIZE bytes) by the one the
// material's file gives for the type of the prefix; true with skip set or a material name
// starting with '*' (the buffer stays), false when no file opens or the line is empty. Files
// named with the language part ("[english]") are tried after the plain names, when a language
// is given.
bool Com_RemapTechniqueSetName(const char *typePrefix, const char *materialName, char *nameBuffer,
                               const char *language, bool skip);
