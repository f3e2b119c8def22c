// The text a variable link yields for one record of the current data source: the fetch of the
// merge walkers and of the data preview.
// Staged: the run's record selection, the default texts of unresolved links and blank pad slots,
// and the page information of a link's page item do not exist yet. The fetch resolves the link's
// records by name and reads the record at the position itself.
#pragma once

#include "DataSource.h"
#include "LinkRecord.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

// Builds the fetch request of `link` (its extraction record, search criteria and style record
// found in `definition`, the cached ones first) and fetches the record at `position` when
// `*kind` is 0 on entry. A link naming a record the definition lacks gives kind kFetchBadTag and
// no data. `data` (freed by the caller with FreeMemoryBlock), `length` and `kind` are required;
// without them, or without a link, nothing is done and 0 returned. `updatable` (may be null) is
// true when neither the link nor its extraction record is locked.
[[nodiscard]] int16 FetchLinkDataForRecord(RecordDefinition* definition, OpenDataSource* source,
                                           const dbLinkRec* link, int16 utf8, int16 slot, MemoryHandle labelTree,
                                           uint8** data, int32* length, int16* kind, bool* updatable,
                                           ExtractionRecord** cachedExtraction, StyleRecord** cachedStyle,
                                           int32& position, const UIDRef& pageItem, int16 status);
