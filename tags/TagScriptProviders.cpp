/*
 * Carries tag data between scripts and documents as hex text, with one set of helpers for both
 * directions and two provider templates on top of them. The page-item provider keeps no state: it
 * reads the item's block directly and writes through a command. The text provider works in three
 * calls, where PreAccessProperty makes a utility, AccessProperty queries it or hands it changes,
 * and PostAccessProperty applies them and drops it. The product mode is a template argument, so
 * each mode has its own instantiation with its own ids. The three tables at the end tie those
 * instantiations to implementation ids, bosses and script properties.
 */
#include "TagScriptProviders.h"

#include "DataTagAttrIDs.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameTagData.h"
#include "IAdornmentList.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "MemoryShims.h"
#include "ScriptUtils.h"
#include "TagAdornments.h"
#include "TagBlocks.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

// ---- Hex text ----------------------------------------------------------------------------------

std::string ScriptHexText(const void* data, int32 length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Must come before the reserve below: a negative length cast to size_t would ask for an
    // enormous string.
    if (!data || length <= 0) return text;
    const auto* bytes = static_cast<const uint8*>(data);
    text.reserve(static_cast<size_t>(length) * 2);
    for (int32 i = 0; i < length; ++i) {
        // The bytes are unsigned, so the shift leaves 0 to 15: byte 0x4A gives index 4 and then
        // index 10, the text "4A".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

namespace {

// Gives 0 to 15 for a hex digit of either case, or -1, which no digit yields, so the caller can
// tell a bad character from a zero.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseScriptHexText(const std::string& text, std::vector<uint8>& bytes) {
    bytes.clear();
    // Holds the first digit of an unfinished pair, or -1 between pairs. For "4a F", 4 waits here,
    // a completes it to 4 << 4 | 10 = 74, and F is left waiting, so the text is refused at the end
    // as an odd number of digits.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const int digit = HexDigit(c);
        if (digit < 0) {
            bytes.clear();
            return false;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) bytes.clear();
    return high < 0;
}

// The id is written in decimal but the data in hex: id 12 with the single byte 0x0A becomes {"12",
// "0A"}.
ScriptValue TagScriptValue(int32 id, const void* data, int32 length) {
    return ScriptValue::List({ScriptValue::Text(std::to_string(id)), ScriptValue::Text(ScriptHexText(data, length))});
}

// The caller's id is written only once both texts have passed. The bytes, in contrast, are emptied
// when the hex text is bad, so neither output is to be used after false.
bool ReadTagScriptValue(const ScriptValue& value, int32& id, std::vector<uint8>& bytes, std::string& why) {
    const std::vector<ScriptValue>& items = value.GetList();
    // The count is tested before the items are indexed; the short-circuit keeps a shorter list
    // from being read past its end.
    if (value.GetType() != ScriptValue::Type::kList || items.size() != 2 ||
        items[0].GetType() != ScriptValue::Type::kText || items[1].GetType() != ScriptValue::Type::kText) {
        why = "the value is a list of two texts: the tag's id and its data as hex text";
        return false;
    }
    // The id names the tag the data belongs to: a text that is no whole number would tag the text
    // with an id the script never gave, so it is refused rather than read as 0.
    const std::string& idText = items[0].GetText();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so a leftover ERANGE would
    // refuse a good id.
    errno = 0;
    const long long number = idText.empty() ? 0 : std::strtoll(idText.c_str(), &end, 10);
    // Each test catches what strtoll lets through: "12x" stops it before the end of the text, a
    // number beyond 64 bits gives ERANGE, 2147483648 fits long long but not int32, and leading
    // white space would be skipped silently. A sign is accepted, so "-5" is read as -5.
    if (idText.empty() || end != idText.c_str() + idText.size() || errno == ERANGE ||
        number < std::numeric_limits<int32>::min() || number > std::numeric_limits<int32>::max() ||
        std::isspace(static_cast<unsigned char>(idText[0]))) {
        why = "the tag's id \"" + idText + "\" is no whole number of 32 bits";
        return false;
    }
    if (!ParseScriptHexText(items[1].GetText(), bytes)) {
        why = "the tag's data is no hex text (pairs of hex digits, white space allowed)";
        return false;
    }
    id = static_cast<int32>(number);
    return true;
}

// The caller owns the block until it hands it on. The copy is skipped for an empty vector, whose
// data pointer may be null.
void* NewScriptDataBlock(const std::vector<uint8>& bytes) {
    void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// ---- Page-item property --------------------------------------------------------------------------

namespace {

// The adornments each record of a tag block calls for.
struct RecordAdornment {
    uint32 key;
    ClassID adornment;
};
// One row per adornment, so a key may recur: a block with a variable mark record and a chart
// record matches three rows and gets three adornments.
constexpr RecordAdornment kRecordAdornments[] = {
    {kVariableMarkTagKey, kTGPXVariableMarkAdornmentBoss},
    {kChartTagKey, kTGPXChartTagAdornmentBoss},
    {kChartTagKey, kTGPXChartTagLabelAdornmentBoss},
    {kControlBoxTagKey, kTGPXControlBoxAdornmentBoss},
};

// Adds an adornment to the item with the host's command. The adornments only draw: a failing one
// takes nothing back, and the error it leaves for the enclosing sequence is cleared so that the
// tag block set before it stays.
void AddItemAdornment(const UIDRef& item, ClassID adornment) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kAddAdornmentCmdBoss));
    InterfacePtr<IClassIDData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return;
    data->Set(adornment);
    cmd->SetItemList(UIDList(item));
    if (CmdUtils::ProcessCommand(cmd) != kSuccess) ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

// Mode selects the property id, the interface on the item, the command class and the slug names
// together, so a request to one instantiation works on that mode's block only. A property other
// than its own goes to the base class.
template <int16 Mode>
class FrameSlugScriptProvider : public CScriptProvider {
public:
    explicit FrameSlugScriptProvider(BossObject* boss) : CScriptProvider(boss) {}

    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        const ScriptID id = Mode == kProductModeMerge ? kPXFrameSlugScriptID : kTGFrameSlugScriptID;
        if (request.property != id) return CScriptProvider::AccessProperty(target, request);
        IDataBase* db = target.ref.GetDataBase();
        InterfacePtr<ITGPXFrameTagData> tag(target.ref, FrameTagDataIID(Mode));
        // Refuses both reads and writes unless the item's database belongs to a document the
        // manager finds and the item offers this mode's tag data.
        if (!db || !DocumentManager::FindDocument(db) || !tag) {
            request.why = "the page item carries no tag data";
            return kScriptRequestRefused;
        }
        if (request.kind == ScriptRequest::Kind::kGet) {
            // An item with an empty block answers with an empty text, which still counts as a
            // value.
            request.value = ScriptValue::Text(ScriptHexText(tag->GetBlock(), tag->GetBlockLength()));
            request.hasValue = true;
            return kSuccess;
        }
        return SetBlock(target.ref, request);
    }

private:
    // The new block reaches the item only through the set-data command, so that it is one undo step
    // with the rest of the set and nothing of it stays when the command fails.
    static ErrorCode SetBlock(const UIDRef& item, ScriptRequest& request) {
        std::vector<uint8> bytes;
        // The whole text is checked before a command exists, so bad input never reaches the
        // document. The type test comes first so that only a text value is parsed.
        if (request.value.GetType() != ScriptValue::Type::kText || !ParseScriptHexText(request.value.GetText(), bytes)) {
            request.why = "the tag block is a hex text (pairs of hex digits, white space allowed)";
            return kScriptRequestRefused;
        }
        // Empty hex text goes on with a block of size 0, so null here means failed allocation and
        // not missing data.
        void* block = NewScriptDataBlock(bytes);
        if (!block) {
            request.why = "memory ran out";
            return kOutOfMemoryError;
        }
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(FrameTagSetDataCmdClass(Mode)));
        // The command carries its data under this one interface id in both modes, unlike the item,
        // whose id depends on the mode.
        InterfacePtr<ITGPXFrameTagData> data(cmd, IID_ITGPXFRAMETAGDATA);
        if (!cmd || !data) {
            // The block has not been handed to the command data yet, so it must be freed here;
            // after SetAll this method no longer frees it.
            FreeMemoryBlock(block);
            request.why = "the set-data command cannot be made";
            return kScriptRequestRefused;
        }
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, Mode);
        data->SetAll(names.table, names.key, names.field, names.value, 0, block);
        cmd->SetItemList(UIDList(item));
        const ErrorCode result = CmdUtils::ProcessCommand(cmd);
        if (result != kSuccess) {
            request.why = "the tag block could not be stored";
            return result;
        }
        // Runs only after the block is stored, and looks up the records in the command's own data.
        // Only whether a record is found matters; its length is not used.
        for (const RecordAdornment& entry : kRecordAdornments) {
            int32 length = 0;
            if (FindTagRecord(data->GetBlock(), entry.key, nullptr, &length)) AddItemAdornment(item, entry.adornment);
        }
        return kSuccess;
    }
};

// ---- Text property -------------------------------------------------------------------------------

template <int16 Mode>
class TextTagScriptProvider : public CScriptProvider {
public:
    explicit TextTagScriptProvider(BossObject* boss) : CScriptProvider(boss) {}

    // Binds a fresh utility to this target and request. It must run before AccessProperty, which
    // uses fUtility without testing it.
    ErrorCode PreAccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        fUtility = std::make_unique<TextAttrScriptUtility>(target, request);
        return kSuccess;
    }

    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        if (request.property != PropertyID()) return CScriptProvider::AccessProperty(target, request);
        const ClassID cls = Mode == kProductModeMerge ? kTGPXDataTagTextAttrBoss : kTGDataTagTextAttrBoss;
        if (request.kind == ScriptRequest::Kind::kGet) {
            IPMUnknown* found = nullptr;
            const ErrorCode report = fUtility->GetAttributeReport(cls, IID_ITGPXDATATAGTEXTATTR, &found);
            InterfacePtr<ITGPXDataTagTextAttr> tag(static_cast<ITGPXDataTagTextAttr*>(found));
            // Untagged text is a valid answer, not a refusal: the script receives an explicit
            // nothing.
            if (report == kScriptAttributeNotFound) {
                request.value = ScriptValue::Nothing();
                request.hasValue = true;
                return kSuccess;
            }
            if (report != kSuccess || !tag) {
                request.why = "the text's tag cannot be read";
                return kScriptRequestRefused;
            }
            // A tag without data has no value to give.
            if (tag->GetBlockLength() > 0) {
                request.value = TagScriptValue(tag->GetID(), tag->GetBlock(), tag->GetBlockLength());
                request.hasValue = true;
            }
            return kSuccess;
        }
        // Tested before the list is read, because ReadTagScriptValue would refuse nothing as a
        // malformed value.
        if (request.value.IsNothing()) return fUtility->RemoveAttribute(cls);
        int32 id = 0;
        std::vector<uint8> bytes;
        if (!ReadTagScriptValue(request.value, id, bytes, request.why)) return kScriptRequestRefused;
        // The id has been checked by now, so {"x", ""} is refused while {"7", ""} succeeds without
        // making a tag.
        if (bytes.empty()) return kSuccess;
        void* block = NewScriptDataBlock(bytes);
        if (!block) {
            request.why = "memory ran out";
            return kOutOfMemoryError;
        }
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, Mode);
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateTagRecord(names.table, names.key, names.field, names.value, block, Mode));
        if (!tag) {
            request.why = "the tag cannot be made";
            return kScriptRequestRefused;
        }
        // Gives the new tag the script's id, so that a value read from one text and set on another
        // keeps its id.
        tag->SetID(id);
        return fUtility->AddAttribute(tag.get());
    }

    // Applies the utility's changes only for a successful set of this property, and the outcome of
    // applying becomes the request's result. An earlier failure is passed on unchanged.
    ErrorCode PostAccessProperty(const ScriptObject&, ScriptRequest& request, ErrorCode result) override {
        if (result == kSuccess && request.kind == ScriptRequest::Kind::kSet && request.property == PropertyID()) {
            result = fUtility->ApplyScriptCmd();
        }
        // Dropped on success and failure alike, so no utility stays bound to a finished request.
        fUtility.reset();
        return result;
    }

private:
    static constexpr ScriptID PropertyID() { return Mode == kProductModeMerge ? kPXTextTagScriptID : kTGTextTagScriptID; }

    // Lives from PreAccessProperty to PostAccessProperty of one request and is null otherwise.
    std::unique_ptr<TextAttrScriptUtility> fUtility;
};

}  // namespace

// ---- Registration --------------------------------------------------------------------------------

std::vector<ImplementationDef> TagScriptImplementations() {
    return {
        Impl<FrameSlugScriptProvider<kProductModeMerge>>(kTGPXFrameSlugScriptProviderImpl),
        Impl<FrameSlugScriptProvider<kProductModeCatalog>>(kTGFrameSlugScriptProviderImpl),
        Impl<TextTagScriptProvider<kProductModeMerge>>(kTGPXTextTagScriptProviderImpl),
        Impl<TextTagScriptProvider<kProductModeCatalog>>(kTGTextTagScriptProviderImpl),
    };
}

// Each boss offers a single interface, the script provider, through the implementation id
// registered for it above.
std::vector<BossClassDef> TagScriptBosses() {
    return {
        {kTGPXFrameSlugScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTGPXFrameSlugScriptProviderImpl}}, {}},
        {kTGFrameSlugScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTGFrameSlugScriptProviderImpl}}, {}},
        {kTGPXTextTagScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTGPXTextTagScriptProviderImpl}}, {}},
        {kTGTextTagScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTGTextTagScriptProviderImpl}}, {}},
    };
}

// The property listed here must be the one the boss's provider compares against; a mismatch would
// send the request to the base class instead.
std::vector<ScriptProviderDef> TagScriptProviders() {
    return {
        {kTGPXFrameSlugScriptProviderBoss, ScriptObjectKind::kPageItem, {kPXFrameSlugScriptID}},
        {kTGFrameSlugScriptProviderBoss, ScriptObjectKind::kPageItem, {kTGFrameSlugScriptID}},
        {kTGPXTextTagScriptProviderBoss, ScriptObjectKind::kText, {kPXTextTagScriptID}},
        {kTGTextTagScriptProviderBoss, ScriptObjectKind::kText, {kTGTextTagScriptID}},
    };
}
