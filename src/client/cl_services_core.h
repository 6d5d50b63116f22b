#pragma once
// What the error path asks of the client console; the dedicated server draws no console.

void Con_AddBlankLine();
void Con_ResetBuffers();
void Con_RestoreBuffers();
