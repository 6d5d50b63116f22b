#pragma once
// The shared math in one include.
#include "universal/com_bounds.h"
#include "universal/com_math_color.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
