#pragma once
// A file of core/ that includes a window folder: the layer check must name this include.
#include "markbar/Planted.h"
#include "platform/text/CString.h"
