#pragma once
// What quitting and the UI zone reset ask of the online services before they exist. A dedicated
// server without the online layer holds no talkers, file share or sessions.

void Voice_ClearRemoteTalkers(int voiceRecord);
void Live_ResetFileShare();
void Live_EndSessions();
void Live_FreeFileShareMemory();
