#include "LinkRequests.h"

#include "CommandSequences.h"
#include "ControlBoxes.h"
#include "DataTagManager.h"
#include "DialogHelpers.h"
#include "DocumentLayout.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FirstOnLinkTracker.h"
#include "FrameLinkRecord.h"
#include "FrontDocument.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ISelectionManager.h"
#include "ISession.h"
#include "ITextModel.h"
#include "ItemMarks.h"
#include "LinkRecord.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "MergePasses.h"
#include "ModuleRequestService.h"
#include "ObjectNameRecord.h"
#include "PageItemGeometry.h"
#include "PageItemKeys.h"
#include "PStrings.h"
#include "PageItemQueries.h"
#include "PlacedPictureTable.h"
#include "PlacedPictures.h"
#include "RequestRecords.h"
#include "SelectionCalls.h"
#include "TagDisplayOperations.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

using RecordBytes::Flag;
using RecordBytes::Number;
using RecordBytes::SlotAs;

constexpr int16 kLinkRequestFailed = -1;
constexpr int16 kLinkRequestNothingDone = 1;


// A page item or document reference the sender gave, valid or not.
const UIDRef* SlotRef(void* args, int32 k) { return SlotAs<const UIDRef>(args, k); }


// Whether the length-prefixed text fits a link field of `size` bytes (its length byte included).
bool FitsField(const unsigned char* text, int32 size) { return !text || text[0] < size; }

// ---- The link a request writes -------------------------------------------------------------------

// The fields a link-writing request gives, each null when the sender left it out.
struct LinkFields {
    const unsigned char* key = nullptr;
    const unsigned char* extraction = nullptr;
    const unsigned char* criteria = nullptr;
    const unsigned char* style = nullptr;
    const unsigned char* rule = nullptr;
    const uint8* locked = nullptr;
    const uint8* am = nullptr;
    const unsigned char* note = nullptr;
    const char* auxiliaryKeys = nullptr;
};

// The link of one request and the auxiliary-key block that belongs to it alone: a request that
// gives no keys, or whose list does not parse, carries none, never another request's.
class RequestLink {
public:
    RequestLink() = default;
    ~RequestLink() { FreeMemoryHandle(fKeys); }
    RequestLink(const RequestLink&) = delete;
    RequestLink& operator=(const RequestLink&) = delete;

    // Fills the zeroed link from the fields; false when a text does not fit its field.
    [[nodiscard]] bool Build(const LinkFields& f) {
        if (!FitsField(f.key, kLinkKeySize) || !FitsField(f.extraction, kLinkNameSize) ||
            !FitsField(f.criteria, kLinkNameSize) || !FitsField(f.style, kLinkNameSize) ||
            !FitsField(f.rule, kLinkRuleNameSize) || !FitsField(f.note, kLinkNoteSize))
            return false;
        PStrCopyLimited(fLink.searchKey, f.key, kLinkKeySize);
        PStrCopyLimited(fLink.extractionRecord, f.extraction, kLinkNameSize);
        PStrCopyLimited(fLink.searchCriteria, f.criteria, kLinkNameSize);
        PStrCopyLimited(fLink.styleRecord, f.style, kLinkNameSize);
        PStrCopyLimited(fLink.ruleName, f.rule, kLinkRuleNameSize);
        PStrCopyLimited(fLink.notes[0], f.note, kLinkNoteSize);
        if (f.locked) fLink.locked = *f.locked;
        if (f.am) fLink.flagAm = *f.am;
        if (f.auxiliaryKeys && f.auxiliaryKeys[0]) {
            fKeys = AllocateMemoryHandle(1);
            PMString list;
            list.SetUTF8String(f.auxiliaryKeys);
            if (fKeys && ParseCommaListToPStrings(list, fKeys) != 0) {
                FreeMemoryHandle(fKeys);
                fKeys = nullptr;
            }
            fLink.auxiliaryKeys = fKeys;
        }
        return true;
    }
    const dbLinkRec& Link() const { return fLink; }

private:
    dbLinkRec fLink{};
    MemoryHandle fKeys = nullptr;
};

InterfacePtr<ITextModel> QueryTextModel(const UIDRef& item) {
    InterfacePtr<ITextModel> model(item, UseDefaultIID());
    if (model) return model;
    UIDRef story;
    GetStoryOfPageItem(&story, item, kStoryOfFrameText, nullptr);
    return story.IsValid() ? InterfacePtr<ITextModel>(story, UseDefaultIID()) : InterfacePtr<ITextModel>();
}

// Text link (557, 1271): tags [start, end) of the item's story with the link, one command.
int16 WriteTextLink(const UIDRef* item, const int32* start, const int32* end, const LinkFields& fields) {
    RequestLink link;
    if (!item || !start || !end || !link.Build(fields)) return kLinkRequestFailed;
    InterfacePtr<ITextModel> model = QueryTextModel(*item);
    if (!model) return kLinkRequestFailed;
    // The range lies inside the story, its closing return left out, and holds a character.
    if (*start < 0 || *start >= *end || *end > model->TotalLength() - 1) return kLinkRequestFailed;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return kLinkRequestFailed;
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    void* blob = nullptr;
    if (SerializeLinkRecord(&link.Link(), &blob, 0) != 0 || !blob) {
        FreeMemoryBlock(blob);
        return kLinkRequestFailed;
    }
    // The manager takes the blob over.
    return manager->ApplyTagToText(model.get(), names, blob, *start, *end - *start) == kSuccess ? 0 : kLinkRequestFailed;
}

// The link fields of the catalog requests, in slots from `first` on: key, extraction record,
// criteria, style, rule, lock, am, note 1, auxiliary keys.
LinkFields CatalogLinkFields(void* args, int32 first) {
    LinkFields f;
    f.key = SlotAs<const unsigned char>(args, first);
    f.extraction = SlotAs<const unsigned char>(args, first + 1);
    f.criteria = SlotAs<const unsigned char>(args, first + 2);
    f.style = SlotAs<const unsigned char>(args, first + 3);
    f.rule = SlotAs<const unsigned char>(args, first + 4);
    f.locked = SlotAs<const uint8>(args, first + 5);
    f.am = SlotAs<const uint8>(args, first + 6);
    f.note = SlotAs<const unsigned char>(args, first + 7);
    f.auxiliaryKeys = SlotAs<const char>(args, first + 8);
    return f;
}

// The link fields of the other requests, in slots from `first` on: key, extraction record, style,
// rule, lock.
LinkFields PlainLinkFields(void* args, int32 first) {
    LinkFields f;
    f.key = SlotAs<const unsigned char>(args, first);
    f.extraction = SlotAs<const unsigned char>(args, first + 1);
    f.style = SlotAs<const unsigned char>(args, first + 2);
    f.rule = SlotAs<const unsigned char>(args, first + 3);
    f.locked = SlotAs<const uint8>(args, first + 4);
    return f;
}

// S0 item; S1, S2 start and end; S3 to S11 the catalog link fields.
int16 ServeApplyCatalogTextLink(void*, void* args) {
    return WriteTextLink(SlotRef(args, 0), SlotAs<const int32>(args, 1), SlotAs<const int32>(args, 2),
                         CatalogLinkFields(args, 3));
}

// S0 item; S1, S2 start and end; S3 to S7 the link fields.
int16 ServeApplyTextLink(void*, void* args) {
    return WriteTextLink(SlotRef(args, 0), SlotAs<const int32>(args, 1), SlotAs<const int32>(args, 2),
                         PlainLinkFields(args, 3));
}

int16 WriteFrameLink(const UIDRef* item, const LinkFields& fields) {
    RequestLink link;
    if (!item || !link.Build(fields)) return kLinkRequestFailed;
    return WriteFrameLinkRecord(*item, &link.Link(), 0) == 0 ? 0 : kLinkRequestFailed;
}

// S0 item; S1 to S9 the catalog link fields.
int16 ServeWriteCatalogFrameLink(void*, void* args) { return WriteFrameLink(SlotRef(args, 0), CatalogLinkFields(args, 1)); }

// S0 item; S1 to S5 the link fields.
int16 ServeWriteFrameLink(void*, void* args) { return WriteFrameLink(SlotRef(args, 0), PlainLinkFields(args, 1)); }

// ---- Keys ----------------------------------------------------------------------------------------

// Every link of the item takes the key, as one undo step: a change that fails part-way is rolled
// back whole.
int16 ChangeItemKeys(const UIDRef& item, const unsigned char* key) {
    if (!item.IsValid()) return kLinkRequestNothingDone;
    ICommandSequence* sequence = BeginNamedCommandSequence(nullptr);
    const int32 status = ChangeKeysInPageItem(item, key, kChangeKeysAll);
    if (sequence && status != 0) {
        CmdUtils::AbortCommandSequence(sequence);
        return static_cast<int16>(status);
    }
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return kLinkRequestFailed;
    return static_cast<int16>(status);
}

// S0 item or null (the selection's frames); S1 the new key.
int16 ServeChangeItemKeys(void*, void* args) {
    const unsigned char* key = SlotAs<const unsigned char>(args, 1);
    if (!key) return kLinkRequestNothingDone;
    if (!FitsField(key, kLinkKeySize)) return kLinkRequestFailed;
    if (const UIDRef* item = SlotRef(args, 0)) return ChangeItemKeys(*item, key);
    ISelectionManager* manager = GetSelectionManager();
    if (!manager) return kLinkRequestNothingDone;
    UIDList frames;
    const int16 status = GetSelectedFrames(manager, frames, 1, 0);
    return ChangeFrameSelectionKeys(manager, frames, 1, key, status);
}

// S0 item; S1 the number whose decimal text becomes the key.
int16 ServeSetItemKeysToNumber(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    const int32* number = SlotAs<const int32>(args, 1);
    if (!item || !number) return kLinkRequestNothingDone;
    unsigned char key[kLinkKeySize] = {};
    PStrAppendCStr(key, std::to_string(*number).c_str());
    return ChangeItemKeys(*item, key);
}

// S0 the keys gathered (host string); S1 the filter text; S2 the frame filter: the keys of the
// front document's frame links and text links.
int16 ServeCollectLinkKeys(void*, void* args) {
    const PMString* filter = SlotAs<const PMString>(args, 1);
    const int16* frameFilter = SlotAs<const int16>(args, 2);
    IDocument* document = DocumentManager::GetFrontDocument();
    if (!document || !filter || !frameFilter) return kLinkRequestNothingDone;
    PMString keys;
    keys.SetTranslatable(false);
    const PMString separator(kCollectedLinkKeySeparator);
    TGPXCollectFrameLinkKeysCallback frames(0, *filter, *frameFilter, &keys, separator, 0);
    TGPXCollectTextLinkKeysCallback texts(0, *filter, &keys, separator, 0);
    const int32 status = WalkWholeDocument(document->GetDocDataBase(), &frames, &texts);
    if (PMString* out = SlotAs<PMString>(args, 0)) *out = keys;
    return static_cast<int16>(status);
}

// ---- The selection and item lists ---------------------------------------------------------------

// S0 the frames (out); B0 the suite's option.
int16 ServeGetSelectedFrames(void*, void* args) {
    ISelectionManager* manager = GetSelectionManager();
    UIDList* out = SlotAs<UIDList>(args, 0);
    if (!manager || !out) return 0;
    UIDList frames;
    const int16 status = GetSelectedFrames(manager, frames, Flag(args, 0), 0);
    if (status == 0) *out = frames;
    return status;
}

// S0 the items; S1 the link (out); B0 the suite's option.
int16 ServeGetSelectedFrameLink(void*, void* args) {
    ISelectionManager* manager = GetSelectionManager();
    const UIDList* items = SlotAs<const UIDList>(args, 0);
    if (!manager || !items) return 0;
    dbLinkRec link{};
    const int16 status = GetFrameSelectionLink(manager, *items, Flag(args, 0), &link, 0);
    // The link's auxiliary keys stay with the read: the sender gets the record's fields.
    if (dbLinkRec* out = SlotAs<dbLinkRec>(args, 1)) {
        *out = link;
        out->auxiliaryKeys = nullptr;
    }
    FreeMemoryHandle(link.auxiliaryKeys);
    return status;
}

// S0 the items; S1 extraction record; S2 style; S3 rule; S4 lock; S5 the key's number ("1" without).
int16 ServeApplyFrameLinkToItems(void*, void* args) {
    const UIDList* items = SlotAs<const UIDList>(args, 0);
    const unsigned char* extraction = SlotAs<const unsigned char>(args, 1);
    if (!items || !extraction) return 0;
    const unsigned char* style = SlotAs<const unsigned char>(args, 2);
    const unsigned char* rule = SlotAs<const unsigned char>(args, 3);
    if (!FitsField(extraction, kLinkNameSize) || !FitsField(style, kLinkNameSize) || !FitsField(rule, kLinkRuleNameSize))
        return kLinkRequestFailed;
    const uint8* locked = SlotAs<const uint8>(args, 4);
    return ApplyFrameLinkToItems(items, extraction, style, rule, locked ? *locked : uint8(0),
                                 SlotAs<const int32>(args, 5));
}

int16 ServeRemoveFrameLinks(void*, void* args) { return RemoveFrameLinksFromItems(SlotAs<const UIDList>(args, 0)); }

// ---- Marks and records of page items ----------------------------------------------------------------

// S0 frame; out S1 the file (a new C string), S2 page, S3 the frame's two corners (2 x 16 bytes),
// S4 to S7 the four sides of its bounds on the page, S8 the mark's flag.
int16 ServeGetPlacedPictureInfo(void*, void* args) {
    const UIDRef* frame = SlotRef(args, 0);
    int32 index = -1;
    int16 flag = 0;
    if (!frame || !GetPlacedPictureIndex(*frame, &index, &flag)) return kLinkRequestFailed;
    if (int16* out = SlotAs<int16>(args, 8)) *out = flag;
    // A mark an earlier run left may name an entry the table no longer holds: nothing is read then.
    const PlacedPictureEntry* entry = GetPlacedPictureEntry(index);
    if (!entry) return 0;
    if (char** out = SlotAs<char*>(args, 1)) {
        char* text = NewMemoryBlockCString(entry->filePath.GetUTF8String());
        if (!text) return kLinkRequestFailed;
        *out = text;
    }
    if (int32* out = SlotAs<int32>(args, 2)) *out = entry->pageIndex;
    if (double* out = SlotAs<double>(args, 3)) {
        const PMRect& r = entry->frameBounds;
        const double corners[4] = {r.Left(), r.Top(), r.Right(), r.Bottom()};
        std::memcpy(out, corners, sizeof corners);
    }
    const PMRect& page = entry->boundsOnPage;
    const double sides[4] = {page.Left(), page.Top(), page.Right(), page.Bottom()};
    for (int32 k = 0; k < 4; ++k)
        if (double* out = SlotAs<double>(args, 4 + k)) *out = sides[k];
    return 0;
}

int16 ServeIsPassThroughImage(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    if (int16* out = SlotAs<int16>(args, 1)) *out = item && IsImagePassThrough(*item) ? 1 : 0;
    return 0;
}

// S0 the document; S1 the name boxes (out).
int16 ServeCollectNameBoxes(void*, void* args) {
    UIDList* out = SlotAs<UIDList>(args, 1);
    if (!out) return kLinkRequestFailed;
    return static_cast<int16>(CollectNameBoxItems(SlotAs<IDocument>(args, 0), out));
}

// S0 the items; N0 the kind; N1, N2 the first and last page index; S1 the boxes found (out).
int16 ServeFindControlBoxItems(void*, void* args) {
    return static_cast<int16>(FindItemsWithControlBoxKind(SlotAs<const UIDList>(args, 0), Number(args, 0),
                                                          Number(args, 1), Number(args, 2), SlotAs<UIDList>(args, 1)));
}

// S0 document (the invalid reference: the front one); S1 name; S2 page (0 every page); S3 found.
int16 ServeFindNamedObject(void*, void* args) {
    UIDRef* out = SlotAs<UIDRef>(args, 3);
    if (out) *out = UIDRef();
    const unsigned char* name = SlotAs<const unsigned char>(args, 1);
    IDocument* document = DocumentOrFront(*SlotRef(args, 0));
    if (!document || !name || name[0] == 0) return kLinkRequestNothingDone;
    const int32* page = SlotAs<const int32>(args, 2);
    UIDRef found;
    const int32 status = FindNamedObject(document, name, page ? *page : 0, &found);
    if (out) *out = found;
    return static_cast<int16>(status);
}

int16 ServeSetObjectName(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    if (!item) return kLinkRequestNothingDone;
    return SetItemObjectName(*item, SlotAs<const unsigned char>(args, 1)) ? kLinkRequestNothingDone : 0;
}

int16 ServeGetObjectName(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    unsigned char* name = SlotAs<unsigned char>(args, 1);
    if (!item || !name) return kLinkRequestNothingDone;
    return GetItemObjectName(*item, name);
}

// S0 document (the invalid reference: the front one); S1 a C string: not empty, the data tags are
// written out as plain-text tags; empty or none, plain-text tags and tag frames become links.
int16 ServeConvertTagsAndLinks(void*, void* args) {
    IDocument* document = DocumentOrFront(*SlotRef(args, 0));
    if (!document) return kLinkRequestNothingDone;
    const char* toText = SlotAs<const char>(args, 1);
    // The conversions tell their own failures; the request answers whether the document was reached.
    if (toText && toText[0])
        (void)ConvertVarLinksToTextTags(document);
    else
        (void)ConvertTextTagsToVarLinks(document);
    return 0;
}

// S0 item; S1 page; S2 crop code; S3 transparent background (a missing one keeps the item's).
int16 ServeSetPdfPageNumber(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    const int32* page = SlotAs<const int32>(args, 1);
    if (!item || !page) return 0;
    SetPdfPageNumber(*item, *page, SlotAs<const int32>(args, 2), SlotAs<const int16>(args, 3));
    return 0;
}

// S0 item; S1 whether it is a control box (out); S2 its kind (out).
int16 ServeGetControlBoxKind(void*, void* args) {
    const UIDRef* item = SlotRef(args, 0);
    uint8* isBox = SlotAs<uint8>(args, 1);
    if (!item || !isBox) return 0;
    int32 kind = 0;
    *isBox = GetControlBoxKind(*item, &kind) ? 1 : 0;
    if (*isBox)
        if (int32* out = SlotAs<int32>(args, 2)) *out = kind;
    return 0;
}

// S0 a UID; S1 the mark the build's master-spread table holds for it (out).
int16 ServeGetItemMark(void*, void* args) {
    const int32* uid = SlotAs<const int32>(args, 0);
    int16 mark = 0;
    GetMasterTableValue(UIDRef(nullptr, UID(static_cast<uint32>(*uid))), &mark);
    if (uint8* out = SlotAs<uint8>(args, 1)) *out = static_cast<uint8>(mark != 0 ? 1 : 0);
    return 0;
}

// The slots each op cannot be served without: the inputs for which the op has neither a default
// nor an answer of its own.
constexpr RegisteredRequestOp kLinkOps[] = {
    {kReqApplyCatalogTextLink, RequestForm::Large, ServeApplyCatalogTextLink, nullptr, RequiredSlots({0, 1, 2})},
    {kReqApplyTextLink, RequestForm::Large, ServeApplyTextLink, nullptr, RequiredSlots({0, 1, 2})},
    {kReqWriteCatalogFrameLink, RequestForm::Large, ServeWriteCatalogFrameLink, nullptr, RequiredSlots({0})},
    {kReqWriteFrameLink, RequestForm::Large, ServeWriteFrameLink, nullptr, RequiredSlots({0})},
    {kReqChangeItemKeys, RequestForm::Large, ServeChangeItemKeys, nullptr},
    {kReqSetItemKeysToNumber, RequestForm::Large, ServeSetItemKeysToNumber, nullptr},
    {kReqCollectLinkKeys, RequestForm::Large, ServeCollectLinkKeys, nullptr, RequiredSlots({1, 2})},
    {kReqGetSelectedFrames, RequestForm::Large, ServeGetSelectedFrames, nullptr},
    {kReqGetSelectedFrameLink, RequestForm::Large, ServeGetSelectedFrameLink, nullptr, RequiredSlots({0})},
    {kReqApplyFrameLinkToItems, RequestForm::Large, ServeApplyFrameLinkToItems, nullptr},
    {kReqRemoveFrameLinks, RequestForm::Large, ServeRemoveFrameLinks, nullptr},
    {kReqGetPlacedPictureInfo, RequestForm::Large, ServeGetPlacedPictureInfo, nullptr, RequiredSlots({0})},
    {kReqIsPassThroughImage, RequestForm::Large, ServeIsPassThroughImage, nullptr, RequiredSlots({0})},
    {kReqCollectNameBoxes, RequestForm::Large, ServeCollectNameBoxes, nullptr, RequiredSlots({0})},
    {kReqFindControlBoxItems, RequestForm::Large, ServeFindControlBoxItems, nullptr},
    {kReqFindNamedObject, RequestForm::Large, ServeFindNamedObject, nullptr, RequiredSlots({0})},
    {kReqSetObjectName, RequestForm::Large, ServeSetObjectName, nullptr},
    {kReqGetObjectName, RequestForm::Large, ServeGetObjectName, nullptr},
    {kReqConvertTagsAndLinksCatalog, RequestForm::Large, ServeConvertTagsAndLinks, nullptr, RequiredSlots({0})},
    {kReqConvertTagsAndLinks, RequestForm::Large, ServeConvertTagsAndLinks, nullptr, RequiredSlots({0})},
    {kReqSetPdfPageNumber, RequestForm::Large, ServeSetPdfPageNumber, nullptr},
    {kReqGetControlBoxKind, RequestForm::Large, ServeGetControlBoxKind, nullptr},
    {kReqGetItemMark, RequestForm::Large, ServeGetItemMark, nullptr, RequiredSlots({0})},
};

}  // namespace

void RegisterLinkRequests() { (void)RegisterRequestOps(kLinkOps, int32(std::size(kLinkOps))); }
