// Staged: the deletion confirmation before the deletion question exists; see LinkDeletion.h.
#include "LinkDeletion.h"

#include "DataPreview.h"
#include "MergeRunState.h"
#include "MainPrefsBlock.h"

namespace {
// Shared by both functions below; with the defaults, ConfirmLinkDeletion returns 0 and leaves
// *action untouched.
LinkDeletionSettings gSettings;
}  // namespace

void SetLinkDeletionSettings(const LinkDeletionSettings& settings) { gSettings = settings; }

int16 ConfirmLinkDeletion(int16* action, const ExtractionRecord*, const unsigned char*) {
    if (!gSettings.confirm) return 0;
    int16 answer = kLinkDeletionDelete;
    const bool simulatedPreview = IsPreviewRun() && MainPrefs.Get(kPrefPreviewPrintSimulation) != 0;
    // Without a remembered answer (0), deletion stands, as it does for a simulated preview.
    if (gSettings.ask && !simulatedPreview && gSettings.rememberedAnswer != 0) {
        // A remembered 1 or 2 is passed on, and any other non-zero value, such as 5, becomes
        // replace.
        answer = gSettings.rememberedAnswer == kLinkDeletionKeep || gSettings.rememberedAnswer == kLinkDeletionDelete
                     ? gSettings.rememberedAnswer
                     : int16(kLinkDeletionReplace);
    }
    if (action) *action = answer;
    return 1;
}

bool AskPlaceholderPrompt(const PMString&, const PMString&, int16* choice) {
    // Handed over as stored, without the mapping to replace.
    if (choice) *choice = gSettings.rememberedAnswer;
    return gSettings.rememberedAnswer != 0;
}
