// Staged: the run flags before the merge engine's passes; see RunFlags.h.
#include "RunFlags.h"

namespace {
uint8 gSecondPass = 0;
int32 gFirstOnLinkCount = 0;
int16 gRecompose = 0;
int16 gShowSequenceNumbers = 0;
int16 gSmartTags = 0;
}  // namespace

uint8 GetSecondPassFlag() { return gSecondPass; }
void SetSecondPassFlag(uint8 on) { gSecondPass = on; }

int32 GetFirstOnLinkCount() { return gFirstOnLinkCount; }
void SetFirstOnLinkCount(int32 count) { gFirstOnLinkCount = count; }
void CountFirstOnLink() { ++gFirstOnLinkCount; }

int16 GetRecomposeFlag() { return gRecompose; }
void SetRecomposeFlag(int16 flag) { gRecompose = flag; }

int16 GetShowSequenceNumbersFlag() { return gShowSequenceNumbers; }
void SetShowSequenceNumbersFlag(int16 flag) { gShowSequenceNumbers = flag; }

int16 GetSmartTagsFlag() { return gSmartTags; }
void SetSmartTagsFlag(int16 flag) { gSmartTags = flag; }

namespace {
int16 gMergeKind = 0;
int16 gUpdateContent = 0;
int16 gKeySearch = 0;
}  // namespace

int16 GetRunMergeKind() { return gMergeKind; }
void SetRunMergeKind(int16 kind) { gMergeKind = kind; }
int16 GetUpdateContentFlag() { return gUpdateContent; }
void SetUpdateContentFlag(int16 flag) { gUpdateContent = flag; }
int16 GetKeySearchFlag() { return gKeySearch; }
void SetKeySearchFlag(int16 flag) { gKeySearch = flag; }
