#pragma once
// What the asset editor's live updates ask of the shared game: weapons, attachments and
// camouflages changed in place. Each takes the asset name and the rest of the command; the
// dedicated server here loads no weapon definitions, so no asset is found and each fails.

bool BG_LiveUpdateWeapon(const char *assetName, const char *text);
bool BG_LiveUpdateAttachment(const char *assetName, const char *text);
bool BG_LiveUpdateAttachmentUnique(const char *assetName, const char *text);
bool BG_LiveUpdateWeaponCamo(const char *assetName, const char *text);
