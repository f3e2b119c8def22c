// Checks of stored forms that need the whole database: after a document file was read, each
// area checks what its objects say about each other (a story's frame list names multi-column
// items of that story, a table's cells match the story's threads, a style is based on a style
// of its own table). Checks that need only one implementation's data run in its ReadWrite
// (IPMStream::MarkDamaged), which also serves undo snapshots; these run only on files.
// Internal to the host library.
#pragma once

#include "IDataBase.h"
#include "IPMStream.h"
#include "layout/LayoutInternal.h"

#include <string>
#include <vector>

namespace hostimpl {

// Returns false and says in `damage` what is damaged ("story 12: ..."); true when sound.
using DataBaseCheck = bool (*)(IDataBase* db, std::string& damage);
// Each area adds its check when it registers its classes; a check added twice runs once.
void AddDataBaseCheck(DataBaseCheck check);
// Runs every check in the order added; false with the first complaint.
bool CheckDataBase(IDataBase* db, std::string& damage);

// Sets `damage` from a printf format and returns false, so that a check reads
// `return Damaged(why, "story %u: ...", ...)`.
bool Damaged(std::string& damage, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The shared form of a UID list (layout::XferUIDs); a list that cannot be read is described as
// `what` ("the story list is cut short ...").
inline void XferUIDList(IPMStream* s, std::vector<UID>& uids, const char* what) {
    layout::XferUIDs(s, uids);
    if (s->IsReading() && s->GetError() != kSuccess) {
        s->MarkDamaged(std::string(what) + " is cut short or holds a count larger than its data");
    }
}

}  // namespace hostimpl
