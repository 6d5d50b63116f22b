#pragma once
// What quitting and the UI zone reset ask of the online services before they exist. A dedicated
// server holds no talkers or file share.

void Voice_ClearRemoteTalkers(int voiceRecord);
void Live_ResetFileShare();
void Live_FreeFileShareMemory();
