#pragma once
// What the material registry asks of the technique-set loader before it exists: technique sets
// that no fast file holds are loaded from their text files, which this build does not read yet.

struct MaterialTechniqueSet;

// The set of that name built from "vorm3/techsets/<name>.techset"; null when it cannot be.
MaterialTechniqueSet *Material_LoadTechniqueSet(const char *name);
