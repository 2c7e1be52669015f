#include "filesmark/ItemRunReport.h"

namespace {

// The item of a job: the shapes travel as the item's own pointers, so the first one tells.
int ItemOfJob(const tagDevDocs& job, const std::vector<tagFileItem>& items) {
    for (const tagDocItem& doc : job.m_docs) {
        if (doc.m_shapes.empty())
            continue;
        for (size_t i = 0; i < items.size(); ++i) {
            const tagFileItem& item = items[i];
            if (!item.m_shapes.empty() && item.m_shapes.front().get() == doc.m_shapes.front() &&
                item.m_strDevID.CompareNoCase(job.m_strDevID.GetString()) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    return -1;
}

}  // namespace

tagRunSource ItemRunSource(const CString& strPlan, const std::vector<tagDevDocs>& jobs,
                           const std::vector<tagFileItem>& items) {
    tagRunSource source{RunOrigin::MultiFileItem, strPlan, {}};
    for (const tagDevDocs& job : jobs)
        source.planItems.push_back(ItemOfJob(job, items));
    return source;
}
