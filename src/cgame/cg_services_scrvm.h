#pragma once
// What the script virtual machine needs of the client script functions before they exist: the
// native field accessors of client script entities. No client entity exists in the server.

bool CScr_SetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
void CScr_GetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
