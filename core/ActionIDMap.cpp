/*
 * Keeps the entries in a vector in the order they were added, with no ID twice. Lookup, Remove and
 * Add all find an entry through IndexOf, a search from the front. Indices are positions, so a
 * removal shifts those of the later entries.
 */
#include "ActionIDMap.h"

#include <algorithm>

int32 VRQActionIDToPMStringData::GetCount() const { return static_cast<int32>(fEntries.size()); }

int32 VRQActionIDToPMStringData::IndexOf(ActionID id) const {
    const auto it = std::find_if(fEntries.begin(), fEntries.end(), [id](const Entry& e) { return e.id == id; });
    return it == fEntries.end() ? -1 : static_cast<int32>(it - fEntries.begin());
}

int32 VRQActionIDToPMStringData::Lookup(ActionID id, PMString& first, PMString& second) const {
    const int32 index = IndexOf(id);
    if (index < 0) return 0;
    first = fEntries[static_cast<size_t>(index)].first;
    second = fEntries[static_cast<size_t>(index)].second;
    return 1;
}

void VRQActionIDToPMStringData::Remove(ActionID id) {
    const int32 index = IndexOf(id);
    if (index >= 0) fEntries.erase(fEntries.begin() + index);
}

void VRQActionIDToPMStringData::Add(ActionID id, const PMString& first, const PMString& second) {
    // The first texts win. Changing them takes a Remove and then an Add, which moves the entry to
    // the end.
    if (IndexOf(id) >= 0) return;
    // Capacity of at least 8, then half as much again each time it is full.
    if (fEntries.size() == fEntries.capacity()) fEntries.reserve(std::max<size_t>(8, fEntries.capacity() * 3 / 2));
    // Growing from empty, the reserved capacities are 8, 12, 18, 27.
    fEntries.push_back(Entry{id, first, second});
}

// Last means most recently added among those left, not the highest ID.
int32 VRQActionIDToPMStringData::GetLastActionID(ActionID& id) const {
    if (fEntries.empty()) return kActionIDMapEmpty;
    id = fEntries.back().id;
    return kActionIDMapHasLast;
}

ActionID VRQActionIDToPMStringData::GetNthActionID(int32 index) const {
    if (index < 0 || index >= GetCount()) return ActionID();
    return fEntries[static_cast<size_t>(index)].id;
}
