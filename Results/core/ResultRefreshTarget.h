// The result page's side of the scan controller's refresh. The controller calls both on the
// main thread; RefreshScanFile runs while the controller holds the lock that guards the three
// root lists, so the page takes its copies of the trees inside that call and nowhere else.
#pragma once

#include <vector>

#include "Results/core/NSTreeListFile.h"

class ResultRefreshTarget {
public:
    virtual ~ResultRefreshTarget() = default;
    virtual void RefreshScanFile(const std::vector<NSTreeListFilePtr>& filePathData,
                                 const std::vector<NSTreeListFilePtr>& fileTypeData,
                                 const std::vector<NSTreeListFilePtr>& fileTimeData) = 0;
    virtual void CompleteScanFile() = 0;
};
