#pragma once
// What the main loop asks of the asset database.

// Completes a zone load that the database thread finished; nothing loads here.
void DB_FinishIdleLoad();
