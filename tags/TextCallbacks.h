// Text walkers: story walkers that each carry one feature over the tagged text of a document
// (key change, link checks, removal, tracing). They share one base, TGPXTextCallback, which holds
// the construction steps, the link record of the tag run being looked at and the four ways a
// walker accepts a tag:
//
//   A  the product's own tags, their link record parsed (a failed parse stops the walk)
//   B  as A, but not a tag on nothing but its thread's closing character, nor one whose run
//      holds an owned (inline or anchored) item
//   C  the product's own tags, nothing parsed
//   D  every tag of the current mode's class, whatever its owner
#pragma once

#include "LinkRecordForm.h"
#include "StoryCallback.h"

class IFrameCallback;
struct RecordDefinition;

// How a walker walks one page item: what it checks first and what it hands the story walker.
struct PageItemWalkOptions {
    bool returnOnNoItem = true;    // nothing to do for UID 0
    bool returnOnStop = true;      // nothing to do while the walker's stop flag holds 1
    bool lengthLessOne = false;    // the story's last character stays out of the range
    bool passFrame = false;        // the frame is handed to the story walker
    bool passStopFlag = false;     // the walker's stop flag is handed to the story walker
    bool stopFlagToFrameWalker = false;
};

class TGPXTextCallback : public TGPXStoryCallback {
public:
    ~TGPXTextCallback() override;

    // Walks one page item with `frameWalker` (may be null) and `storyWalker`: a group through its
    // children, a frame through the frame walker and then its story, when it shows one. The first
    // non-zero answer of a walker is returned.
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                     IFrameCallback* frameWalker, const PageItemWalkOptions& options);

    // The error a driver may show; every walker here leaves it at 0 and empty.
    void GetLastError(int16* code, unsigned char* text) const;

protected:
    struct Options {
        bool parsesLinks = true;       // allocates the link record's auxiliary-key handle
        bool findsDefinition = false;  // looks up the active record definition
    };
    // The shared construction: product word, empty link record, the active definition when the
    // walker needs it, the handle when the walker parses links, then the progress display. `status`
    // stays 1 (and no progress opens) when the definition is not found or the handle cannot be
    // allocated.
    TGPXTextCallback(int16 show, int32 total, const PMString& text, Options options);
    // Toggle and trace: the base only, ready at once, no progress.
    TGPXTextCallback();

    // The acceptance variants (see above); each answers OnTagRun's value.
    int16 AcceptOwnerAndParse(ITGPXDataTagTextAttr* tag);
    int16 AcceptOwnerExtentAndParse(ITextModel* story, ITGPXDataTagTextAttr* tag);
    int16 AcceptOwner(const ITGPXDataTagTextAttr* tag) const;

    PMString productName;
    PMString emptyValue;
    RecordDefinition* definition = nullptr;  // with Options::findsDefinition
    dbLinkRec linkRecord{};
    unsigned char newKey[256] = {};
    int16 errorCode = 0;
    unsigned char errorText[256] = {};

private:
    int16 ParseOpenTag(ITGPXDataTagTextAttr* tag);
};

// Gives every product tag of the walked text the key set with SetNewKey: each tag is re-created
// with a new id and applied again over its run, so adjacent tags stay apart.
class TGPXChangeKeysTextCallback : public TGPXTextCallback {
public:
    TGPXChangeKeysTextCallback(int16 show, int32 total, PMString text);
    // Takes a length-prefixed key of up to 255 characters.
    void SetNewKey(const unsigned char* key);
    const unsigned char* GetNewKey() const { return newKey; }

    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // The apply command's status, so that a failed apply stops the walk.
    int32 ProcessTagRange(ITextModel* story) override;
};

// Tells whether the walked text holds a product link: bit 0 of the caller's flag is set.
class TGPXCheckForTextLinksCallback : public TGPXTextCallback {
public:
    TGPXCheckForTextLinksCallback(int16 show, int32 total, PMString text, int16* hasLinks);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
    int32 OnStoryDone(ITextModel* story) override;

private:
    int16* callerFlag = nullptr;
    int16 ownWord = 0;
};

// The resource check of a document's text: sets bit 0 of the caller's flag for text with a product
// link. A story without links (the caller's flag still 0: its frame walker clears the flag for
// each page item and sets it for a tagged frame) that is overset adds an entry with the page of
// the frame walked to the run's overset list; with the check of special characters on, such a
// story's text is looked through for the first automatic page number or section marker
// character. Once one is found, no later story is read. A story ends with the overset check's
// status (0 when it was not made).
class TGPXCheckRsrcsTextCallback : public TGPXTextCallback {
public:
    TGPXCheckRsrcsTextCallback(int16 show, int32 total, PMString text, int16* hasLinks, int16 checkSpecial);
    // Walks one page item as the check does: each frame through `frameWalker` (may be null), then
    // the text of a text frame up to its last character, given the frame and this walker's stop
    // flag. Nothing for UID 0 or while the stop flag holds 1.
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                     IFrameCallback* frameWalker);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
    int32 OnStoryDone(ITextModel* story) override;
    // 1 once a page number or section marker character was found in this walk.
    int16 GetSpecialCharacterFound() const { return specialFound; }

private:
    int16* callerFlag = nullptr;
    int16 ownWord = 0;
    int16 checkSpecial = 0;
    int16 specialFound = 0;
};

// Counts the product links of the walked text, all of them or those of one extraction record.
class TGPXGetTgTextLinkCountCallback : public TGPXTextCallback {
public:
    // `extraction` null counts every link.
    TGPXGetTgTextLinkCountCallback(int16 show, int32* counter, PMString text, const unsigned char* extraction);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;

private:
    int32* counter = nullptr;
    bool countAll = true;
    unsigned char extractionName[256] = {};
};

// Applies the placeholder search-and-replace settings to each product link of the walked text. A
// link that keeps a key and an extraction record gets a new tag attribute with the old tag's
// names and id and the new link; one left without either loses its tag when the preferences say
// so, else stays as it was.
class TGPXSrchRplcPhTextCallback : public TGPXTextCallback {
public:
    TGPXSrchRplcPhTextCallback(int16 show, int32 total, PMString text);
    void SetNewKey(const unsigned char* key);
    const unsigned char* GetNewKey() const { return newKey; }
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // The apply or clear command's status; 1 when the link cannot be written.
    int32 ProcessTagRange(ITextModel* story) override;
};

// Removes the product's tags from the walked text; the clear command's status stops the walk.
class TGPXRemoveInfoCallback : public TGPXTextCallback {
public:
    TGPXRemoveInfoCallback(int16 show, int32 total, PMString text);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
};

// Replaces each product link of the walked text with its proof text: the extraction record's
// name between chevrons, with the key in parentheses after it unless the key is "1" and the run
// shows no sequence numbers. A run ending at its thread's end keeps that closing character.
// The proof text of a link: the extraction record's name between the chevrons, with the key in
// parentheses unless it is "1" and the run shows no sequence numbers.
PMString MakeLinkProofText(const dbLinkRec& link);

class TGPXProofStoryCallback : public TGPXTextCallback {
public:
    TGPXProofStoryCallback(int16 show, int32 total, PMString text);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
};

// Shows every tag's text as the document's tags-displayed setting now says: the tag's description
// when tags are displayed, else its value; the tag is applied again over the new text. A tag
// without a value keeps its text: a toggle never deletes a link's text or tag. A tag on nothing
// but its thread's closing character has no text to replace and is left as it is.
class TGPXToggleStoryCallback : public TGPXTextCallback {
public:
    TGPXToggleStoryCallback() = default;
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // The first failing command's status, so that a failed apply stops the walk.
    int32 ProcessTagRange(ITextModel* story) override;
};

// Shows each tag of the walked text in a question alert ("Yes" goes on); "No" ends the alerts of
// this walk.
class TGPXTraceStoryCallback : public TGPXTextCallback {
public:
    TGPXTraceStoryCallback() = default;
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;

private:
    int16 quit = 0;
};

constexpr const char* kTGPXLeftChevronStringKey = "0x1B9B00kTGPXLeftChevronStringKey";
constexpr const char* kTGPXRightChevronStringKey = "0x1B9B00kTGPXRightChevronStringKey";
constexpr const char* kTGPXTagAlertStringKey = "0x1B9B00kTGPXTagAlertStringKey";
