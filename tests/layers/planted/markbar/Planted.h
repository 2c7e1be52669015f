#pragma once
// A file of markbar/ that uses what the bar may use.
#include "host/Lang.h"
#include "status/DlgMarkStatus.h"
