// The records of action frames and variable tables; see ActionFrameRecords.h.
#include "ActionFrameRecords.h"

#include "DataTagManager.h"
#include "ISession.h"
#include "ITableModel.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "EngineState.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <string>

namespace {

// The names and messages of one record kind.
struct RecordForm {
    // These three names are keys of the stored JSON, written by Encode and looked up by Decode.
    // After a rename, records already in documents decode as having a missing member.
    const char* recordName;
    const char* critName;
    const char* actionName;
    const char* allocFailed;
    const char* parseFailed;
    // Opens the alert about a missing member, the one message Decode puts together itself.
    const char* decoderName;
};

constexpr RecordForm kActionFrameForm = {
    "actionFrameAttrRec", "actionFrameCritList", "actionFrameActionList",
    "EncodeActionFrameAttrRec(): Could not allocate memory for ActionFrameAttrRec JSON buffer.",
    "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer.", "DecodeActionFrameAttrRec()"};
constexpr RecordForm kVarTableForm = {
    "varTableAttrRec", "varTableCritList", "varTableActionList",
    "EncodeVarTableAttrRec(): Could not allocate memory for VarTableAttrRec JSON buffer.",
    "DecodeVarTableAttrRec(): Cannot parse VarTableAttrRec JSON buffer.", "DecodeVarTableAttrRec()"};

constexpr const char* kApplySequenceFailedKey = "0x1B9B00kTGPXErrorApplySequenceFailed";

// The English texts are reported as they stand; reports follow a requested run's alert choice
// and reach its error file.
void Alert(const std::string& text) { ReportErrorString(PMString(text.c_str(), PMString::kDontTranslateDuringCall)); }

// Writes one list as a named array of objects; an empty list becomes [], so Decode still finds the
// member. An element with item 3, arg ab and context 0 becomes {"item":3,"arg":"ab","context":0}.
void WriteList(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* name,
               const std::vector<AttrItemRec>& list) {
    writer.Key(name);
    writer.StartArray();
    for (const AttrItemRec& element : list) {
        writer.StartObject();
        writer.Key("item");
        writer.Int(element.item);
        writer.Key("arg");
        // The named string keeps the bytes alive for the call below, and passing the length
        // explicitly keeps a NUL inside the text from ending it early.
        const std::string arg = element.arg.GetUTF8String();
        writer.String(arg.data(), static_cast<rapidjson::SizeType>(arg.size()));
        writer.Key("context");
        writer.Int(element.context);
        writer.EndObject();
    }
    writer.EndArray();
}

// Builds the whole text in a buffer first, so the block can be allocated at its exact size.
// `*block` is null on every failure past the argument check, and the caller owns a block only
// after 0.
template <typename Record>
int32 Encode(const RecordForm& form, const Record* record, void** block) {
    if (!record || !block) return 1;
    *block = nullptr;
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    // Decode does not look at this number, so raising it alone changes nothing for the reader.
    writer.Key("version");
    writer.Int(1);
    writer.Key(form.recordName);
    writer.StartObject();
    WriteList(writer, form.critName, record->critList);
    WriteList(writer, form.actionName, record->actionList);
    writer.EndObject();
    writer.EndObject();
    // The size is in bytes and leaves out the terminator. An action-frame record with two empty
    // lists gives 88 bytes.
    const int32 size = static_cast<int32>(text.GetSize());
    void* out = AllocateMemoryBlock(size);
    if (!out) {
        Alert(form.allocFailed);
        return 1;
    }
    if (size > 0) std::memcpy(out, text.GetString(), static_cast<size_t>(size));
    *block = out;
    return 0;
}

// Appends the elements of `array` to `list`; false when an element is not an object holding an
// integer "item", a string "arg" and an integer "context" (the writer never makes another).
bool ReadList(const rapidjson::Value& array, std::vector<AttrItemRec>* list) {
    // A null `list` still has every element checked, so Decode gives the same status with or
    // without a record. Elements ahead of a bad one are already appended when this answers false;
    // Decode clears them.
    if (!array.IsArray()) return false;
    for (const rapidjson::Value& element : array.GetArray()) {
        if (!element.IsObject()) return false;
        const auto item = element.FindMember("item");
        const auto arg = element.FindMember("arg");
        const auto context = element.FindMember("context");
        // IsInt refuses numbers that do not fit 32 bits, such as 3000000000, and also 3.0, which
        // is parsed as a double. Members other than these three are ignored.
        if (item == element.MemberEnd() || !item->value.IsInt() || arg == element.MemberEnd() ||
            !arg->value.IsString() || context == element.MemberEnd() || !context->value.IsInt())
            return false;
        if (!list) continue;
        AttrItemRec rec;
        rec.item = item->value.GetInt();
        rec.arg.SetUTF8String(std::string(arg->value.GetString(), arg->value.GetStringLength()));
        rec.context = context->value.GetInt();
        list->push_back(std::move(rec));
    }
    return true;
}

// Reads the text in steps: copy it, release the block, parse, then find the record and its two
// lists. A present member of the wrong type is a failure with 1, while an absent one answers 0, so
// callers must look at the found flag to know whether a record was read.
template <typename Record>
int32 Decode(const RecordForm& form, void* block, int16 freeBlock, Record* record) {
    if (!block) return 1;
    if (record) {
        // Set before anything can fail, so every early return below leaves the record marked as
        // not found; only the last step sets 0.
        record->foundFlag = -1;
        record->critList.clear();
        record->actionList.clear();
    }
    // The block's text has no NUL, so its length can come only from the block itself.
    const int32 size = GetMemoryBlockSize(block);
    std::string text(static_cast<const char*>(block), static_cast<size_t>(size > 0 ? size : 0));
    // Freed once here, right after the copy, so none of the returns below has to think about the
    // block.
    if (freeBlock) FreeMemoryBlock(block);
    if (text.empty()) return 0;

    // Iterative parsing keeps deep nesting off the machine stack; the pool allocator frees the
    // tree without recursion. Invalid UTF-8 is a syntax error.
    rapidjson::Document doc;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    doc.Parse<kFlags>(text.data(), text.size());
    // A valid text whose root is an array or a number is refused as well, because FindMember may
    // be called only on an object. Anything but white space after the root object is a parse
    // error.
    const bool sound = !doc.HasParseError() && doc.IsObject();
    if (!sound) {
        Alert(form.parseFailed);
        return 1;
    }
    // Answers 0 so that each caller can return the result directly: the user is told, but the
    // status is that of an absent record.
    const auto missing = [&](const char* member) {
        Alert(std::string(form.decoderName) + ": JSON object missing member '" + member + "'.");
        return 0;
    };
    const auto rec = doc.FindMember(form.recordName);
    if (rec == doc.MemberEnd() || !rec->value.IsObject()) {
        if (rec != doc.MemberEnd()) {
            Alert(form.parseFailed);
            return 1;
        }
        return missing(form.recordName);
    }
    const rapidjson::Value& lists = rec->value;
    const auto crit = lists.FindMember(form.critName);
    if (crit == lists.MemberEnd()) return missing(form.critName);
    // The list is cleared on failure so that no half-read criteria are left behind.
    if (!ReadList(crit->value, record ? &record->critList : nullptr)) {
        if (record) record->critList.clear();
        Alert(form.parseFailed);
        return 1;
    }
    const auto action = lists.FindMember(form.actionName);
    if (action == lists.MemberEnd()) return missing(form.actionName);
    // The criteria were read in full by now, but they go too: a malformed action list leaves the
    // record empty.
    if (!ReadList(action->value, record ? &record->actionList : nullptr)) {
        if (record) {
            record->critList.clear();
            record->actionList.clear();
        }
        Alert(form.parseFailed);
        return 1;
    }
    if (record) record->foundFlag = 0;
    return 0;
}

// The mode is fixed to merge here, so writing, recognising and clearing a table tag all use the
// same names.
tagDataRec MergeNames() {
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
    return names;
}

}  // namespace

int32 EncodeActionFrameAttrRec(const ActionFrameAttrRec* record, void** block) {
    return Encode(kActionFrameForm, record, block);
}
int32 EncodeVarTableAttrRec(const VarTableAttrRec* record, void** block) {
    return Encode(kVarTableForm, record, block);
}
int32 DecodeActionFrameAttrRec(void* block, int16 freeBlock, ActionFrameAttrRec* record) {
    return Decode(kActionFrameForm, block, freeBlock, record);
}
int32 DecodeVarTableAttrRec(void* block, int16 freeBlock, VarTableAttrRec* record) {
    return Decode(kVarTableForm, block, freeBlock, record);
}

// The flag is reset before the arguments are checked, so a call with an invalid item also leaves
// it at -1.
int32 ReadActionFrameAttr(const UIDRef& item, ActionFrameAttrRec* record) {
    if (record) record->foundFlag = -1;
    if (!record || item == kInvalidUIDRef) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 1;
    void* block = nullptr;
    (void)manager->GetActionRecordsBlock(item, &block);  // answers 0 always; no record leaves it null
    // Only the flag tells that nothing was found: the lists are not touched on this path and keep
    // what the caller had in them.
    if (!block) return 0;
    // Passing 1 hands the block to the decoder, which frees it whatever the outcome.
    return DecodeActionFrameAttrRec(block, 1, record);
}

// The flag stays at -1 until the manager has accepted the block, so a record that was read
// successfully and then fails to be written no longer counts as stored.
int32 WriteActionFrameAttr(const UIDRef& item, ActionFrameAttrRec* record) {
    if (record) record->foundFlag = -1;
    if (!record || item == kInvalidUIDRef) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 1;
    void* block = nullptr;
    if (EncodeActionFrameAttrRec(record, &block) != 0) return 1;
    // Because ownership passes with the call, the failure path below must not free the block.
    const int16 status = manager->SetActionRecordsBlock(item, block);  // takes the block over
    if (status != 0) {
        ReportErrorKey(kApplySequenceFailedKey);
        return status;
    }
    record->foundFlag = 0;
    return 0;
}

int32 RemoveActionFrameAttr(const UIDRef& item) {
    if (item == kInvalidUIDRef) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 0;
    (void)manager->RemoveActionRecordsBlock(item);  // an item without the record is no error
    return 0;
}

int32 ReadVarTableAttr(ITableModel* table, VarTableAttrRec* record) {
    if (record) record->foundFlag = -1;
    if (!record || !table) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 1;
    tagDataRec names;
    void* block = nullptr;
    // The names and the block come from the same tag, so the check below can tell whose block it
    // is before anything is decoded.
    if (manager->GetTableTag(table, names, &block) != 0) return 0;  // no table tag
    // A table tag of another product word holds no record of this system.
    if (names.table != MergeNames().table || !block ||
        GetMemoryBlockSize(block) == 0) {
        // The tag's block belongs to this function even when its contents are not wanted, so it is
        // released before answering that there is no record.
        FreeMemoryBlock(block);
        return 0;
    }
    return DecodeVarTableAttrRec(block, 1, record);
}

int32 WriteVarTableAttr(ITableModel* table, VarTableAttrRec* record) {
    if (record) record->foundFlag = -1;
    if (!record || !table) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 1;
    InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
    void* block = nullptr;
    if (EncodeVarTableAttrRec(record, &block) != 0) return 1;
    // A table without the command interface is handled as a failed command, so both cases share
    // the alert and status below.
    const ErrorCode status = commands ? manager->ApplyTableTag(commands, MergeNames(), block) : kFailure;
    // Only a block that was never passed to ApplyTableTag is still this function's to free.
    if (!commands) FreeMemoryBlock(block);
    if (status != kSuccess) {
        ReportErrorKey(kApplySequenceFailedKey);
        return status;
    }
    record->foundFlag = 0;
    return 0;
}

int32 RemoveVarTableAttr(ITableModel* table) {
    if (!table) return 1;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 0;
    // Uses the same names that WriteVarTableAttr applies; the two must stay in step for a written
    // record to be removable.
    const ErrorCode status = manager->ClearTableOverrides(table, MergeNames());
    if (status != kSuccess) {
        ReportErrorKey(kApplySequenceFailedKey);
        return status;
    }
    return 0;
}
