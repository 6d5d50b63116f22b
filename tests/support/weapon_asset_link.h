#pragma once
// Links weapon definitions into the asset registry, where fast-file lookups find them by name.
struct WeaponVariantDef;

// The variant's szInternalName is the asset name.
void WeaponAssetTest_Link(WeaponVariantDef *variant);
