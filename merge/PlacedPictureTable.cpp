// The placed-picture table of a merge run; see PlacedPictureTable.h.
#include "PlacedPictureTable.h"

#include <vector>

namespace {
// Keeps the entries in one function-local vector, built on first use, which the functions below
// reach through this accessor.
std::vector<PlacedPictureEntry>& Table() {
    static std::vector<PlacedPictureEntry> table;
    return table;
}
}  // namespace

int32 GetPlacedPictureCount() { return static_cast<int32>(Table().size()); }

// The pointer leads into the vector's storage: use it before the next append, which may move the
// entries.
const PlacedPictureEntry* GetPlacedPictureEntry(int32 index) {
    if (index < 0 || index >= GetPlacedPictureCount()) return nullptr;
    return &Table()[static_cast<size_t>(index)];
}

int32 AppendPlacedPictureEntry(const PlacedPictureEntry& entry) {
    Table().push_back(entry);
    return GetPlacedPictureCount() - 1;
}

// Swapping with an empty temporary frees the storage, which clear() would keep.
void ResetPlacedPictureTable() { std::vector<PlacedPictureEntry>().swap(Table()); }

void EmptyPlacedPictureTable() { Table().clear(); }
