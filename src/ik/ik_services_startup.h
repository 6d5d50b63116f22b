#pragma once
// What the start-up asks of inverse kinematics.

void IK_Init();
