#pragma once
// The script functions that make and delete bad places.

void GScr_BadPlace_Cylinder();
void GScr_BadPlace_Arc();
void GScr_BadPlace_Brush();
void GScr_BadPlace_Delete();
