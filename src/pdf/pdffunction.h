// PDF functions of one input, as shadings use them: sampled (type 0),
// exponential (type 2) and stitching (type 3) functions, and arrays of
// functions of one output each.
#pragma once

#include <vector>

#include "rtl/types.h"

class TPDFObject;

// The outputs of the function (or array of functions) at X; false when the
// function is of another type, damaged, or nests too deep.
bool EvaluatePDFFunction(TPDFObject* AFunction, Double X, std::vector<Double>& AOut);

// The function, or one of those it stitches or lists, is a sampled one.
bool PDFFunctionIsSampled(TPDFObject* AFunction);
