// Staged: label pictures; see LabelSnapshots.h.
#include "LabelSnapshots.h"

#include <vector>

namespace {

struct LabelSnapshot {
    UIDRef frame;
    PMString label;
};

// Main thread only.
std::vector<LabelSnapshot>& Snapshots() {
    static std::vector<LabelSnapshot> snapshots;
    return snapshots;
}

}  // namespace

void PlaceLabelSnapshotInFrame(const UIDRef& frame, const PMString& label, int32, uint8, int32) {
    if (!frame.IsValid()) return;
    Snapshots().push_back({frame, label});
}

bool GetLabelSnapshot(const UIDRef& frame, PMString* label) {
    const auto& all = Snapshots();
    // Walks from the newest entry back, so a frame labelled "A" and later "B" answers "B". The
    // older entry stays in the list until ClearLabelSnapshots.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(it->frame == frame)) continue;
        // A null `label` still gets the answer, so a caller can merely ask whether one was placed.
        if (label) *label = it->label;
        return true;
    }
    return false;
}

void ClearLabelSnapshots() { Snapshots().clear(); }
