#pragma once
// Which plan items a multi-file hand-over marks, for the run's report to the host's recorder
// (host/RunReport.h): the plan file and, per device entry, the item whose shapes it carries.

#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevDocs.h"
#include "host/RunReport.h"

// The source of a hand-over of jobs built from items: per job the index of the item whose
// shapes its first document with shapes carries (-1: none).
tagRunSource ItemRunSource(const CString& strPlan, const std::vector<tagDevDocs>& jobs,
                           const std::vector<tagFileItem>& items);
