#include "bgame/bg_services_liveupdate.h"

bool BG_LiveUpdateWeapon(const char *assetName, const char *text)
{
    return false;
}

bool BG_LiveUpdateAttachment(const char *assetName, const char *text)
{
    return false;
}

bool BG_LiveUpdateAttachmentUnique(const char *assetName, const char *text)
{
    return false;
}

bool BG_LiveUpdateWeaponCamo(const char *assetName, const char *text)
{
    return false;
}
