#pragma once
// What the start-up asks of the data-definition layer.

void DDL_Init();
