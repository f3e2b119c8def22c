// Whether a merge walker deletes a link that found no data and asks to be deleted: the run's
// deletion confirmation, and the answer of the deletion question; the same prompt asks about a
// missing picture (merge/engine/ResourceCheck.h, AskMissingPicture).
// Staged: the deletion question (dialog 280) comes with the merge dialogs of the user-interface
// layer; until then the answer the run remembers stands for the user's, and the run's confirmation
// settings are a state the run set-up and tests set.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

struct ExtractionRecord;

// What becomes of the link.
enum LinkDeletionAction : int16 {
    kLinkDeletionKeep = 1,     // the link keeps its text
    kLinkDeletionDelete = 2,   // the link's text and tag go
    kLinkDeletionReplace = 3,  // the text is replaced by the link-deleted text
};

// The run's deletion confirmation: whether deletions are confirmed at all, whether the question is
// asked, and the answer remembered for the run (0 while none is).
struct LinkDeletionSettings {
    bool confirm = false;
    bool ask = true;
    int16 rememberedAnswer = 0;
};
void SetLinkDeletionSettings(const LinkDeletionSettings& settings);

// 0 when the run does not confirm deletions: the caller deletes. Otherwise non-zero with
// *action: kLinkDeletionDelete when the question is off or a preview runs with print simulation,
// else the answer to the question about the link of `extraction` on page `pageName`
// (length-prefixed): keep, delete, or any other answer replace.
[[nodiscard]] int16 ConfirmLinkDeletion(int16* action, const ExtractionRecord* extraction,
                                        const unsigned char* pageName);

// The prompt of dialog 280 with its two texts (what is missing, and where): true when it was
// answered, with the choice in `*choice` (1 keep, 2 delete, 3 replace); false, `*choice` 0, when it
// was closed without an answer. Until the dialog exists the answer the run remembers is the choice,
// and none remembered (0) is no answer.
[[nodiscard]] bool AskPlaceholderPrompt(const PMString& what, const PMString& where, int16* choice);
