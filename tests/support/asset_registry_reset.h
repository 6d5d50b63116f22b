#pragma once
// Empties the asset registry, as the program starts with it. The script strings that the
// forgotten assets held are released as the unload's free pass releases them (with nothing left
// to mark): a registry started afresh without it leaves them held for the rest of the process.
void AssetRegistryTest_Reset();
