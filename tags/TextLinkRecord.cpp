// The link records of text; see TextLinkRecord.h.
#include "TextLinkRecord.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ISession.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "RunStateHelpers.h"

namespace {

enum class Direction { kNext, kPrevious };

int16 ReadTextLink(Direction direction, ITextModel* story, int32 start, int32 length, dbLinkRec* link,
                   int32* outStart, int32* outLength) {
    if (outStart) *outStart = -1;
    if (outLength) *outLength = -1;
    if (!link) return kTextLinkNotFound;
    link->foundFlag = -1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager || !story) return kTextLinkNotFound;
    const int16 mode = gEngineState.ProductMode;
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, mode);
    void* block = nullptr;
    if (direction == Direction::kNext)
        (void)manager->GetNextTagRun(story, names, start, length, &block, outStart, outLength);
    else
        (void)manager->GetPreviousTagRun(story, names, start, length, &block, outStart, outLength);
    if (!block) return kTextLinkNotFound;
    // An empty block (what a tag made without one holds once the text has copied it) carries no
    // link. The manager reports only its mode's tags; the name check keeps out a tag of the
    // other mode should the manager's mode and this engine's differ.
    if (GetMemoryBlockSize(block) == 0 || names.table != PMString(GetProductModeName())) {
        FreeMemoryBlock(block);
        return kTextLinkNotFound;
    }
    return ParseLinkRecord(block, true, link, 0);
}

}  // namespace

int16 GetNextTextLinkInStory(ITextModel* story, int32 start, int32 length, dbLinkRec* link, int32* outStart,
                             int32* outLength) {
    return ReadTextLink(Direction::kNext, story, start, length, link, outStart, outLength);
}

int16 GetPreviousTextLinkInStory(ITextModel* story, int32 start, int32 length, dbLinkRec* link, int32* outStart,
                                 int32* outLength) {
    return ReadTextLink(Direction::kPrevious, story, start, length, link, outStart, outLength);
}
