/*
 * Empties the static-model list of cm: count zero, pointer null.
 */
#include "qcommon/cm_services_staticmodel.h"

#include "qcommon/cm_local.h"

void CM_LoadStaticModels()
{
    cm.numStaticModels = 0;
    cm.staticModelList = nullptr;
}
