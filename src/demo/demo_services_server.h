#pragma once
// What the game and the server call of demo recording and its upload.
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
