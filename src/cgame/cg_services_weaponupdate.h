#pragma once
// What the shared game asks of the client's weapon code: re-read definitions after a live update.
// The dedicated server draws no view model, so there is nothing to re-read.

void CG_RefreshWeaponAfterUpdate();
