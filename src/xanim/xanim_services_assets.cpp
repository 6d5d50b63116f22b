#include "xanim/xanim_services_assets.h"

#include "database/db_registry.h"

bool XModelBad(const XModel *model)
{
    return DB_IsXAssetDefault(ASSET_TYPE_XMODEL, model->name);
}

const char *XModelGetName(const XModel *model)
{
    return model->name;
}

void XModel_Unload(XModel *)
{
}

bool XAnimIsDefault(const XAnimParts *anim)
{
    return DB_IsXAssetDefault(ASSET_TYPE_XANIMPARTS, anim->name);
}
