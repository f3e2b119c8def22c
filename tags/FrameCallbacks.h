// The frame walkers: passes over the page items of a document, each carrying one feature (key
// change, link and resource checks, tag frames turned into frame links, frame lists, group
// pictures, link counts, merge parameters, control boxes, named objects, threaded frames, shortened
// frame text, proofs, chart tags and their order, removal, placeholder search and replace, relinked
// graphics, the variable-link report). A driver constructs one, checks GetStatus, hands it the page
// items (WalkDocumentWithCallbacks of reports/walk, or a page-item walk) and reads the results from
// the variables it gave the constructor.
//
// The family shares its construction, the frame-kind filter K and the link-parsing hook P
// (TGPXFrameWalker below); each walker says which of them it uses.
#pragma once

#include "FrameCallback.h"
#include "LinkRecord.h"
#include "RequestRecords.h"
#include "TagBlocks.h"

#include <vector>

struct RecordDefinition;
struct ExtractionRecord;
class UIDList;

// What a walker of the family takes from the shared construction.
struct FrameWalkerSetup {
    bool parsesLinks = true;        // allocates the link record's auxiliary-key handle
    bool findsDefinition = false;   // looks up the active record definition
    bool filtersFrameKind = false;  // CanProcessFrame is the frame-kind filter K
    // What OnFrameData answers unless the walker has its own: P (the link parsed), B (1 when there
    // is a block) or 1 for every item.
    enum class DataHook { kParseLink, kKeepBlock, kEveryItem } dataHook = DataHook::kParseLink;
    uint32 dataCode = kFrameLinkTagKey;
    int32 passOption = TGPXFrameCallback::kPassAllFrames;
};

class TGPXFrameWalker : public TGPXFrameCallback {
public:
    ~TGPXFrameWalker() override;

    // The shared hooks: K when the setup asks for it, else every item; P, B or every item.
    int16 CanProcessFrame(UIDRef* item, int16* stopFlag) override;
    int16 OnFrameData(void* block) override;

    // The error a driver may show: always 0 and empty.
    void GetLastError(int16* code, unsigned char* text) const;

    // K: a text frame is taken under kPassTextFrames and kPassAllFrames, any other item under
    // kPassOtherFrames and kPassAllFrames.
    int16 FilterByFrameKind(const UIDRef& item) const;

protected:
    // status stays 1 (no progress opens) when the active definition is asked for and not found
    // (the running status then holds the lookup's status) or the handle cannot be had.
    TGPXFrameWalker(int16 show, int32 total, const PMString& text, const FrameWalkerSetup& setup);

    // P: no block answers 0; otherwise the block is parsed into linkRecord (the running status
    // takes the parse's status) and the answer is 1, also when the parse failed.
    int16 ParseLinkHook(void* block);
    // The link's extraction record in `definition` into `extractionRecord`; false (the running
    // status keeps any lookup error) when there is none.
    bool FindLinkExtractionRecord();

    FrameWalkerSetup setup;
    PMString productName;
    dbLinkRec linkRecord{};
    RecordDefinition* definition = nullptr;
    ExtractionRecord* extractionRecord = nullptr;
    int16 hasLink = 0;
    int16* hasLinksOut = nullptr;
    UIDList* itemList = nullptr;

    // Appends `item` to itemList when it is valid and not yet listed.
    void AppendItem(const UIDRef& item);
};

// Whether the item is a text frame (a frame showing text) or a graphic frame, as the host says.
bool IsTextFrameItem(const UIDRef& item);
bool IsGraphicFrameItem(const UIDRef& item);
// Tag frames, which imported layouts carry over standard frames, are told by IsTagFrame
// (TagDisplayCommands.h).

// ---- Key change --------------------------------------------------------------------------------

// Gives the item's link record, its rule record and the label the scripting-support module keeps
// for it the key set with SetNewKey. Whether an item's rule record takes the key is decided for
// that item alone: one without a readable rule record leaves the others' alone.
class TGPXChangeKeysFrameCallback : public TGPXFrameWalker {
public:
    TGPXChangeKeysFrameCallback(int16 show, int32 total, PMString text);
    // Takes a length-prefixed key of up to 255 characters.
    void SetNewKey(const unsigned char* key);
    const unsigned char* GetNewKey() const { return newKey; }

    int16 OnFrameData(void* block) override;
    // Failures go to the running status: the link's serialising or storing, 335 when the rule
    // record is not taken back, the module's refusal of the label.
    int32 ProcessFrameData() override;

    // The label a key change writes: "SEQ-" and the key, cut to 255 bytes on a UTF-8 character
    // boundary. `label` holds 256 bytes.
    static void MakeSequenceLabel(const unsigned char* key, unsigned char* label);

private:
    unsigned char newKey[256] = {};
    bool linkParsed = false;
    bool ruleReadable = false;
    bool scriptKnown = false;
    alignas(8) unsigned char ruleRecord[RuleRecord::kSize] = {};
    unsigned char scriptLabel[256] = {};
    void* scriptData = nullptr;
    uint8 scriptFlag = 0;
    int32 scriptValues[3] = {0, 0, 0};
};

// The rule record's key field: a length-prefixed text at byte 261 of the 332-byte record, at most
// 70 characters.
constexpr int32 kRuleRecordKeyLimit = static_cast<int32>(RuleRecord::kSlotTextSize) - 1;
// The running status when a frame's rule record cannot be given back with its new key.
constexpr int16 kRuleRecordNotStored = 335;

// ---- Link and resource checks ------------------------------------------------------------------

// Sets *hasLinksOut to 1 once any item had a link record (never clears it).
class TGPXCheckForFrameLinksCallback : public TGPXFrameWalker {
public:
    TGPXCheckForFrameLinksCallback(int16 show, int32 total, PMString text, int16* hasLinks);
    int32 ProcessFrameData() override;
    int32 OnFrameDone() override;
};

// The resource check of a document's frames: *hasLinksOut says whether the item just walked had a
// link (its text walker reads it); a graphic frame without a link whose placed graphic has a link
// problem is listed in the run's link-problem list (modified and missing always, any other only
// for a frame that is no 2D-barcode frame), and the fonts its placed PDF or EPS uses that the
// application lacks in the missing-font list. A frame that shows no linked file has nothing to
// check. The status of a link that cannot be read ends the walk.
class TGPXCheckRsrcsFrameCallback : public TGPXFrameWalker {
public:
    TGPXCheckRsrcsFrameCallback(int16 show, int32 total, PMString text, int16* hasLinks);
    int16 CanProcessFrame(UIDRef* item, int16* stopFlag) override;
    int32 ProcessFrameData() override;
    int32 OnFrameDone() override;
    // Lists the missing fonts of the placed graphic (the item's first child). 1 when the item has
    // no hierarchy or no first child, else 0.
    int32 CheckPlacedGraphicFonts(const unsigned char* pageName);
};

// ---- Tag frames --------------------------------------------------------------------------------

// Turns the tag frames of an imported layout into the links and rules of the standard frames they
// lie over (the list the driver collected with TGPXCreateFrameListCallback): the first standard
// frame of the tag frame's own spread whose four edges each lie less than 1.99999999 points from
// the tag frame's takes the link between "<BT>" and "</BT>" (between "<PT>" and "</PT>" only when
// there is no "<BT>") and a new rule record named by the
// text between "<BR>" and "</BR>" (from the fifth character after "<BR>"); the tag frame is then
// deleted. A 72 x 72 frame at (0, 0) is a page-rule frame: its "<PR>" rule goes to its page and it
// is deleted in any case. A marker without its closing one, or with the closing one before it,
// gives nothing. The destructor reports the tag frames that matched no standard frame.
class TGPXConvertFrameTagsToLinksCallback : public TGPXFrameWalker {
public:
    TGPXConvertFrameTagsToLinksCallback(int16 show, UIDList* standardFrames, PMString text);
    ~TGPXConvertFrameTagsToLinksCallback() override;
    int32 ProcessFrameData() override;
    int32 GetUnmatchedCount() const { return unmatchedCount; }

    // The text between the first `open` and the first `close` after it begins `skip` characters
    // after the start of `open`: false when either is missing or the text would start past the
    // close.
    static bool FindMarkedText(const std::u16string& text, const char16_t* open, const char16_t* close, int32 skip,
                               int32* start, int32* length);

private:
    void ConvertToStandardFrame(const UIDRef& standard, const std::u16string& text);
    void ConvertPageRuleFrame(const std::u16string& text);
    UIDList* standardFrames = nullptr;
    int32 unmatchedCount = 0;
};

// A tag frame's closing alert: "This document contains N VRQ Tag frame(s) with no corresponding
// standard frame."
PMString UnmatchedTagFramesMessage(int32 count);

// Lists every frame that is no tag frame (frames only: what a frame holds is the frame's).
class TGPXCreateFrameListCallback : public TGPXFrameWalker {
public:
    TGPXCreateFrameListCallback(int16 show, UIDList* list, PMString text);
    int32 ProcessFrameData() override;
};

// ---- Group pictures, counts, merge parameters --------------------------------------------------

// Deletes the group pictures of linked frames (not text frames, not a link with flag lk or of a
// locked extraction record). A link whose extraction record keeps its text where there is no data
// (`nodata` 1) asks first (dialog 292, apply-to-all kept for the walk); only the answer "delete"
// deletes, anything else (the dialog not shown, cancelled) stops the walk with nothing deleted.
class TGPXDeleteGroupPictureCallback : public TGPXFrameWalker {
public:
    TGPXDeleteGroupPictureCallback(int16 show, int32 total, PMString text, int32 frameKind);
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;

private:
    int16 applyToAll = 0;
};

// The group-picture confirmation dialog and its answers.
constexpr int32 kGroupPictureConfirmDialog = 292;
constexpr int16 kGroupPictureAnswerKeep = 1;
constexpr int16 kGroupPictureAnswerDelete = 2;
// What the confirmation dialog's controller reads and answers: the answer (preset to keep before
// the dialog opens) and its apply-to-all box.
struct GroupPictureConfirmation {
    int16 answer = kGroupPictureAnswerKeep;
    int16 applyToAll = 0;
};
GroupPictureConfirmation& GetGroupPictureConfirmation();

// Counts the links of the walked frames, all or those of one extraction record.
class TGPXGetTgFrameLinkCountCallback : public TGPXFrameWalker {
public:
    TGPXGetTgFrameLinkCountCallback(int16 show, int32* counter, PMString text, int32 frameKind,
                                    const unsigned char* extractionName);
    int32 ProcessFrameData() override;

private:
    int32* counter = nullptr;
    bool countAll = true;
    unsigned char extractionName[256] = {};
};

// What the merge-parameters walk of frames fills; every pointer may be null.
struct FrameParamsOutputs {
    int32* linkCount = nullptr;
    int32* highestSequence = nullptr;
    int16* consecutiveNumbers = nullptr;
    int16* barcodes = nullptr;
    int16* type3Links = nullptr;
    int32* type2Count = nullptr;
    int32* importFilterCount = nullptr;
    PMString* firstType2Name = nullptr;
    PMString* firstImportFilterName = nullptr;
    int32* rule29Count = nullptr;
    PMString* twoDBarcodeDataName = nullptr;
    int16* insideSpline = nullptr;
    int16* ruleCodes14To18 = nullptr;
    int16* textFrameWithoutColumn = nullptr;
};

class TGPXGetPxFrameParamsCallback : public TGPXFrameWalker {
public:
    TGPXGetPxFrameParamsCallback(int16 show, PMString text, int32 frameKind, const FrameParamsOutputs& outputs);
    int32 ProcessFrameData() override;

private:
    FrameParamsOutputs out;
};

// ---- Collecting walkers ------------------------------------------------------------------------

// Lists the control boxes ("zazG", read from the merge mode's tag data in either mode).
class TGPXNameBoxCallback : public TGPXFrameWalker {
public:
    TGPXNameBoxCallback(int16 show, UIDList* list, PMString text);
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;
};

// Lists the items whose object-name record (core/ObjectNameRecord.h) names the sought name.
class TGPXNamedObjectCallback : public TGPXFrameWalker {
public:
    TGPXNamedObjectCallback(int16 show, const unsigned char* name, UIDList* list, PMString text);
    int32 ProcessFrameData() override;

private:
    unsigned char name[256] = {};
};

// Lists the threaded frames ("zazK" in merge-mode tag data); with the clear flag the mark goes.
class TGPXThreadedTextFramesCallback : public TGPXFrameWalker {
public:
    TGPXThreadedTextFramesCallback(UIDList* list, int16 clear, int16 show, PMString text);
    int32 ProcessFrameData() override;

private:
    int16 clear = 0;
};

// ---- Merge passes ------------------------------------------------------------------------------

// Shortens a linked text frame's text to its first character before the data goes in (not a link
// with flag lk, a locked extraction record or one with `nodata` 1, nor a 2D-barcode frame).
class TGPXOptimizeTextFrameCallback : public TGPXFrameWalker {
public:
    TGPXOptimizeTextFrameCallback(int16 show, int32 total, PMString text, int32 frameKind);
    int32 ProcessFrameData() override;
    // Deletes every character of the frame's story from index 1 up to (not including) its closing
    // character, when the story has at least three characters. The edit's status.
    static int32 KeepFirstCharacter(const UIDRef& frame);
};

// Shows each linked frame's proof: its extraction record's name between chevrons, with the key
// in parentheses unless it is "1" and the run shows no keys; a text frame gets it as text, any
// other frame as a label picture.
class TGPXProofFrameCallback : public TGPXFrameWalker {
public:
    TGPXProofFrameCallback(int16 show, int32 total, PMString text, int32 frameKind);
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;
};

constexpr const char* kTGPXBoxTagProofStringKey = "0x1B9B00kTGPXBoxTagProofStringKey";

// Adds each linked frame to the variable-link report.
class TGPXVarLnkRptFrameCallback : public TGPXFrameWalker {
public:
    TGPXVarLnkRptFrameCallback(int16 show, int32 total, PMString text, int32 frameKind);
    int32 ProcessFrameData() override;
};

// ---- Chart tags --------------------------------------------------------------------------------

// Lists the items whose chart tag is named `name`; with the clear flag their chart tag goes.
class TGPXTolveChartTagFrameCallback : public TGPXFrameWalker {
public:
    TGPXTolveChartTagFrameCallback(PMString name, int16 clear, int16 show, UIDList* list, PMString text);
    int32 ProcessFrameData() override;

private:
    PMString chartName;
    int16 clear = 0;
};

// Orders the chart-tagged frames: a frame whose chart tag name is a whole number adds {page,
// number} to the number list; one with an empty name goes into the frame list by page, then top,
// then left. Its driver sets the data code "AQMq".
class TGPXTolveSortFrameCallback : public TGPXFrameWalker {
public:
    TGPXTolveSortFrameCallback(int16 show, int32 total, PMString text);
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;
    void AddChartNumber(int32 page);
    void AddChartFrameByPosition(int32 page);

private:
    alignas(8) unsigned char chartRecord[268] = {};
};

// The chart order lists, module state that outlives the walkers: the frames with an unnamed chart
// tag (by page, top, left) and the {page, number} pairs of numbered ones (by page, number, no two
// equal). The merge empties the frame list when a merge starts and when a pending merge ends; both
// go when the plug-in unloads.
struct TolveChartPair {
    int32 page = 0;
    int32 number = 0;
};
const std::vector<UIDRef>& GetTolveChartFrameList();
const std::vector<TolveChartPair>& GetTolveChartNumberList();
void ClearTolveChartFrameList();
void FreeTolveChartLists();

// ---- Removal, search and replace, linked files -------------------------------------------------

// Removes the link record and the rule record of every item that has either.
class TGPXRemoveInfoFrameCallback : public TGPXFrameWalker {
public:
    TGPXRemoveInfoFrameCallback(int16 show, int32 total, PMString text);
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;
};

// Applies the placeholder search-and-replace settings to each item's link.
class TGPXSrchRplcPhFrameCallback : public TGPXFrameWalker {
public:
    TGPXSrchRplcPhFrameCallback(int16 show, int32 total, PMString text);
    void SetNewKey(const unsigned char* key);
    const unsigned char* GetNewKey() const { return newKey; }
    int32 ProcessFrameData() override;

private:
    unsigned char newKey[256] = {};
};

// Relinks each unlinked frame's missing graphic to the file of that name that the merge's asset
// search finds; a relink's failure ends the walk.
class TGPXUpdtLnkdFilesFrameCallback : public TGPXFrameWalker {
public:
    TGPXUpdtLnkdFilesFrameCallback(int32 show, int32 total, PMString text, int16 unused);
    int32 ProcessFrameData() override;
    int32 OnFrameDone() override;
};
