#pragma once
// The fast file of the day as online storage hands it over: the storage fetch hands one in
// together with where it came from and the digest it must have, and only a file from the
// configured storage that matches its digest is kept.
#include <cstdint>

enum : int {
    FFOTD_DIGEST_SIZE = 32,
};

bool LiveStorage_DoWeHaveFFOTD();
const uint8_t *LiveStorage_GetFFOTDData();
int LiveStorage_GetFFOTDSize();
// Keeps a pointer to data (not a copy) when origin is the host the "live_storageHost" dvar names
// and the SHA-256 of the bytes is digest; otherwise prints why the file is skipped and keeps
// none, so that the server runs on its base zones. True when it was kept.
bool LiveStorage_SetFFOTD(const uint8_t *data, int size, const char *origin, const uint8_t *digest);
void LiveStorage_ClearFFOTD();
// "live_storageHost": the online storage the fast file of the day may come from;
// "live_ffotdDigest": the operator's SHA-256 of the file to take from it.
void LiveStorage_RegisterDvars();
