#pragma once
// Empties the asset registry, as the program starts with it. The script strings that the
// forgotten assets held are released as the unload's free pass releases them (with nothing left
// to mark): a registry started afresh without it leaves them held for the rest of the process.
void AssetRegistryTest_Reset();
// The registry's first initialisation, once in the process, which registers its dvars: a fixture
// calls it before its fresh string pool, so that the dvars' strings outlive the pool.
void AssetRegistryTest_RegisterDvarsOnce();
struct Material;
// Links the material record under its name into the asset registry, as a zone would bring it;
// the record must outlive the registry's use of it.
void AssetRegistryTest_LinkMaterial(Material *material, const char *name);
