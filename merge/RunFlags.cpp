// The run flags of a merge; see RunFlags.h.
#include "RunFlags.h"

namespace {

// Holds the run's shared flags in one file-level object that the functions below read and write.
// The initialisers define the reset state: zero for all but the two question flags, which start at
// 1. Those two are handed out by address, so a write through the pointer changes the shared value
// at once.
struct RunFlags {
    uint8 secondPass = 0;
    int32 firstOnLinkCount = 0;
    uint8 recompose = 0;
    int16 showSequenceNumbers = 0;
    int16 smartTags = 0;
    int16 mergeKind = 0;
    int16 updateContent = 0;
    int16 keySearch = 0;
    int16 articleQuestion = 1;
    int16 pictureQuestion = 1;
};

RunFlags gFlags;

}  // namespace

// Assigns over the same object, so pointers already handed out stay valid and then read 1 again.
void ResetRunFlags() { gFlags = RunFlags{}; }

uint8 GetSecondPassFlag() { return gFlags.secondPass; }
void SetSecondPassFlag(uint8 on) { gFlags.secondPass = on; }

int32 GetFirstOnLinkCount() { return gFlags.firstOnLinkCount; }
void SetFirstOnLinkCount(int32 count) { gFlags.firstOnLinkCount = count; }
// Adds to whatever the last SetFirstOnLinkCount left, so a sweep's count is right only if it was
// set to 0 beforehand.
void CountFirstOnLink() { ++gFlags.firstOnLinkCount; }

uint8 GetRecomposeFlag() { return gFlags.recompose; }
void SetRecomposeFlag(uint8 flag) { gFlags.recompose = flag; }

int16 GetShowSequenceNumbersFlag() { return gFlags.showSequenceNumbers; }
void SetShowSequenceNumbersFlag(int16 flag) { gFlags.showSequenceNumbers = flag; }

int16 GetSmartTagsFlag() { return gFlags.smartTags; }
void SetSmartTagsFlag(int16 flag) { gFlags.smartTags = flag; }

int16 GetRunMergeKind() { return gFlags.mergeKind; }
void SetRunMergeKind(int16 kind) { gFlags.mergeKind = kind; }
int16 GetUpdateContentFlag() { return gFlags.updateContent; }
void SetUpdateContentFlag(int16 flag) { gFlags.updateContent = flag; }
int16 GetKeySearchFlag() { return gFlags.keySearch; }
void SetKeySearchFlag(int16 flag) { gFlags.keySearch = flag; }

int16* ArticleQuestionFlag() { return &gFlags.articleQuestion; }
int16* PictureQuestionFlag() { return &gFlags.pictureQuestion; }
// Restores these two alone; the other flags keep their values, unlike in ResetRunFlags.
void ResetMissingFileQuestions() {
    gFlags.articleQuestion = 1;
    gFlags.pictureQuestion = 1;
}
