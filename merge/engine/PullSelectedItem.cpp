// Staged: the merge of one selected page item, until the document utilities that own it are built;
// see PullSelectedItem.h.
#include "PullSelectedItem.h"

#include "ItemTreeWalk.h"
#include "PullFrameCallback.h"
#include "PullStoryCallback.h"

namespace {
constexpr const char* kFrameSelectionProgressKey = "0x1B9B00kTGPXProcessingFrameSelectionMessageStringKey";
constexpr const char* kDocumentTextProgressKey = "0x1B9B00kTGPXProcessingDocumentTextMessageStringKey";
}  // namespace

int32 PullSelectedItem(IHierarchy* item) {
    // The callback builds a walker just for the kinds WalkItemTree asks for; a kind not asked for
    // leaves its member as ItemTreeWalkers sets it up.
    return WalkItemTree(item, [](bool frames, bool stories) {
        ItemTreeWalkers walkers;
        // Null definition and source make this walker look up the active definition itself, and
        // kPassAllFrames admits text frames and other frames alike. With a null pass flag, whether
        // a frame was merged is not passed back.
        if (frames) walkers.frames = std::make_unique<TGPXPullFrameCallback>(0, 0, PMString(kFrameSelectionProgressKey), TGPXFrameCallback::kPassAllFrames,
                                                                 nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                                                 nullptr, 0);
        // Nothing opened by the frame walker is handed over here.
        if (stories) walkers.stories = std::make_unique<TGPXPullStoryCallback>(0, 0, PMString(kDocumentTextProgressKey), nullptr,
                                                                  nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
        return walkers;
    });
}
