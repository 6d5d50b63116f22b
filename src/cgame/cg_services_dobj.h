#pragma once
// What the model-instance registry asks of the client game: the entity the local client
// predicts. The dedicated server has no client game, so no entity is predicted.

// The predicted player's entity number for the local client, -1 when there is none.
int CG_GetPredictedPlayerEntNum(int localClientNum);
