// Staged: pre-flight results as JSON text; see PreflightResults.h.
#include "PreflightResults.h"

#include "../data/DataSourceInfo.h"
#include "FileLayer.h"
#include "PreflightAssets.h"
#include "ResolvedAssets.h"
#include "RunRange.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The explicit length keeps a zero byte inside the text: it is written as an escape instead of
// ending the string early.
void WriteString(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Valid only while an object is open in the writer, since a key has to be followed by exactly one
// value. `name` must be zero-terminated; `text` need not be free of zero bytes.
void WriteMember(JsonWriter& writer, const char* name, const std::string& text) {
    writer.Key(name);
    WriteString(writer, text);
}

// The current data file as the results name it: its location text, modification stamp (0 when it
// cannot be read) and length.
struct DataFileFacts {
    std::string path;
    uint32 lastModified = 0;
    int32 size = 0;
    // Tells a file that really has length 0 from one whose length could not be read; without it
    // the two would look alike in `size`.
    bool sizeKnown = false;
};

// Both the write and the load's check take their facts from here, so the stored and the current
// path are built the same way and can be compared byte for byte.
DataFileFacts CurrentDataFile() {
    DataFileFacts facts;
    PMString location;
    facts.path = GetDataSourceLocationText(location).GetUTF8String();
    // Resetting to 0 after a failed call discards whatever the call may have left behind. In
    // CheckDatabase a current stamp of 0 is never later than a stored one.
    if (FileGetModDate(facts.path.c_str(), &facts.lastModified) != 0) facts.lastModified = 0;
    int16 osError = 0;
    facts.size = FileGetSizeByPath(facts.path.c_str(), &osError);
    facts.sizeKnown = osError == 0 && facts.size >= 0;
    return facts;
}

// The status written is worked out from the path alone: an empty path gives the missing word, any
// other the found word. A table entry's own status text is not consulted.
void WriteAsset(JsonWriter& writer, const std::string& path, const std::string& data, int32 fileType) {
    writer.StartObject();
    WriteMember(writer, "path", path);
    WriteMember(writer, "data", data);
    WriteMember(writer, "status", path.empty() ? kPreflightAssetMissingWritten : kPreflightAssetFound);
    writer.Key("fileType");
    writer.Int(fileType);
    writer.EndObject();
}

// Any `assetSource` other than kPreflightAssetsFromResolvedTable selects the pre-flight asset
// table. Elements go out in table order, so an asset keeps its position through a write and a
// load.
void WriteAssets(JsonWriter& writer, int16 assetSource) {
    writer.Key("assets");
    writer.StartArray();
    if (assetSource == kPreflightAssetsFromResolvedTable) {
        const int32 count = CountResolvedAssetEntries();
        for (int32 i = 0; i < count; ++i) {
            ResolvedAsset entry;
            // A failed read ends the list early, but the array is still closed below, so the JSON
            // stays well formed with fewer assets.
            if (!GetResolvedAssetEntry(i, &entry)) break;
            // The source as UTF-8 whatever encoding the data gave it in.
            PMString source;
            (void)GetResolvedAssetTexts(i, &source, nullptr, nullptr, nullptr);
            WriteAsset(writer, entry.path, source.GetUTF8String(), entry.kind);
        }
    } else {
        for (const PreflightAsset& asset : EditPreflightAssetTable())
            WriteAsset(writer, asset.path.GetUTF8String(), asset.data.GetUTF8String(), asset.fileType);
    }
    writer.EndArray();
}

void WriteObjects(JsonWriter& writer) {
    writer.Key("objects");
    writer.StartArray();
    // A frame without uses is still written, with an empty "cloneList".
    for (const PreflightFrameAssets& item : GetPreflightFrameAssets()) {
        writer.StartObject();
        writer.Key("uid");
        writer.Uint(item.frame.Get());
        writer.Key("cloneList");
        writer.StartArray();
        for (const PreflightAssetUse& use : item.uses) {
            writer.StartObject();
            writer.Key("index");
            writer.Int(use.assetIndex);
            writer.Key("page");
            writer.Int(use.pdfPage);
            writer.Key("cropTo");
            writer.Int(use.pdfCrop);
            writer.Key("transparentBackground");
            // Written as a boolean, so any non-zero value comes back from a load as 1.
            writer.Bool(use.pdfTransparent != 0);
            writer.Key("useCount");
            writer.Int(use.useCount);
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
}

// Members inside an asset, object or clone read as empty or 0 when missing or of another type.
std::string StringMember(const rapidjson::Value& object, const char* name) {
    // FindMember may only be called on an object, so this test has to come first; the other member
    // readers start the same way.
    if (!object.IsObject()) return std::string();
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

int32 IntMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return 0;
    const auto member = object.FindMember(name);
    // IsInt refuses fractions and numbers outside the signed 32-bit range, so 2.5 and 3000000000
    // both read as 0.
    if (member == object.MemberEnd() || !member->value.IsInt()) return 0;
    return member->value.GetInt();
}

uint32 UidMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return 0;
    const auto member = object.FindMember(name);
    // Read as unsigned because uids are written that way: 3000000000 is kept here, while IntMember
    // would give 0. A negative number reads as 0.
    if (member == object.MemberEnd() || !member->value.IsUint()) return 0;
    return member->value.GetUint();
}

// The pointer refers into the parsed document and is good only while that document lives
// unchanged. A member whose value is JSON null is present, so it gives a non-null pointer.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// The file name of a path: what follows its last "/" or "\\" (the stored path may come from
// another system).
std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    // A path ending in a separator gives an empty name; "data\list.txt" gives "list.txt".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the stored data file is the current one: the same location and not changed since, or a
// file of the same name and length elsewhere (the data moved with the document).
int16 CheckDatabase(const rapidjson::Value& database) {
    const rapidjson::Value* path = Member(database, "path");
    if (!path) return kPreflightResultsMemberMissing;
    const std::string stored = path->IsString() ? std::string(path->GetString(), path->GetStringLength()) : std::string();
    const DataFileFacts current = CurrentDataFile();
    // The comparison is exact, so another spelling of the same location also takes this branch,
    // where name and length decide and the modification stamp is not looked at.
    if (stored != current.path) {
        const rapidjson::Value* size = Member(database, "size");
        const bool sameName = FileNamePart(stored) == FileNamePart(current.path);
        // The sizeKnown test keeps a current file whose length could not be read from matching a
        // stored number.
        const bool sameSize = size && size->IsInt() && current.sizeKnown && size->GetInt() == current.size;
        return sameName && sameSize ? kPreflightResultsLoaded : kPreflightResultsOtherDatabase;
    }
    const rapidjson::Value* lastModified = Member(database, "lastModified");
    if (!lastModified) return kPreflightResultsMemberMissing;
    // A stamp that is not an unsigned number counts as 0, which makes the results out of date
    // whenever the current file has a readable, non-zero stamp.
    const uint64 stamp = lastModified->IsUint64() ? lastModified->GetUint64() : 0;
    // Only a later current stamp counts as modified: with 1000 stored, 1001 answers modified,
    // while 1000 and 999 both pass.
    return stamp < current.lastModified ? kPreflightResultsDatabaseModified : kPreflightResultsLoaded;
}

// Entries are appended, so the table has to be emptied beforehand, as LoadPreflightResults does at
// its start. An element that is not an object still adds an entry, with empty texts and file type
// 0, so later assets keep their positions.
void LoadAssets(const rapidjson::Value& assets) {
    std::vector<PreflightAsset>& table = EditPreflightAssetTable();
    if (!assets.IsArray()) return;
    for (const rapidjson::Value& element : assets.GetArray()) {
        PreflightAsset asset;
        asset.path.SetUTF8String(StringMember(element, "path"));
        asset.data.SetUTF8String(StringMember(element, "data"));
        asset.status.SetUTF8String(StringMember(element, "status"));
        asset.fileType = IntMember(element, "fileType");
        table.push_back(std::move(asset));
    }
}

void LoadObjects(const rapidjson::Value& objects) {
    std::vector<PreflightFrameAssets>& table = EditPreflightFrameAssets();
    // A value that is not an array loads nothing and is not reported as an error;
    // LoadPreflightResults only requires the member to be present.
    if (!objects.IsArray()) return;
    for (const rapidjson::Value& element : objects.GetArray()) {
        PreflightFrameAssets item;
        item.frame = UID(UidMember(element, "uid"));
        const rapidjson::Value* clones = Member(element, "cloneList");
        if (clones && clones->IsArray()) {
            for (const rapidjson::Value& clone : clones->GetArray()) {
                PreflightAssetUse use;
                use.assetIndex = IntMember(clone, "index");
                use.useCount = IntMember(clone, "useCount");
                use.pdfPage = IntMember(clone, "page");
                use.pdfCrop = IntMember(clone, "cropTo");
                const rapidjson::Value* transparent = Member(clone, "transparentBackground");
                // Only a JSON true sets the flag; a number 1 or the text "true" gives 0.
                use.pdfTransparent = transparent && transparent->IsTrue() ? 1 : 0;
                item.uses.push_back(use);
            }
        }
        table.push_back(std::move(item));
    }
}

}  // namespace

int16 WritePreflightResultsJson(PMString* text, int16 assetSource, const PMString* rangeText) {
    if (!text) return -1;
    PMString range;
    if (rangeText && !rangeText->IsEmpty())
        range = *rangeText;
    else
        GetRecordRangeText(range);
    const DataFileFacts database = CurrentDataFile();

    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("preflightResults");
    writer.StartObject();
    WriteMember(writer, "version", kPreflightResultsVersion);
    writer.Key("database");
    writer.StartObject();
    WriteMember(writer, "path", database.path);
    writer.Key("lastModified");
    writer.Uint(database.lastModified);
    writer.Key("size");
    // An unknown length is written as 0, with no separate mark in the text.
    writer.Int(database.sizeKnown ? database.size : 0);
    writer.EndObject();
    WriteMember(writer, "recordRange", range.GetUTF8String());
    WriteAssets(writer, assetSource);
    WriteObjects(writer);
    writer.EndObject();
    writer.EndObject();
    text->SetUTF8String(std::string(buffer.GetString(), buffer.GetSize()));
    return 0;
}

int16 LoadPreflightResults(const PMString& text, int32 first, int32 last, PMString* rangeText) {
    // Done before any check, so no refusal leaves entries of an earlier load in place.
    ClearPreflightFrameAssets();
    const std::string utf8 = text.GetUTF8String();
    rapidjson::Document doc;
    // Iterative parsing keeps deeply nested text from using up the call stack, and encoding
    // validation turns malformed UTF-8 into a parse error.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    doc.Parse<kFlags>(utf8.data(), utf8.size());
    if (doc.HasParseError()) return kPreflightResultsParseError;

    // A root that is valid JSON but not an object gives null here, so it answers a missing member,
    // not a parse error.
    const rapidjson::Value* results = Member(doc, "preflightResults");
    const rapidjson::Value* version = results ? Member(*results, "version") : nullptr;
    if (!version) return kPreflightResultsMemberMissing;
    // The version is compared as text: a number 7 is refused as another version.
    if (!version->IsString() || std::string(version->GetString()) != kPreflightResultsVersion)
        return kPreflightResultsOtherVersion;

    const rapidjson::Value* database = Member(*results, "database");
    if (!database) return kPreflightResultsMemberMissing;
    // CheckDatabase's refusals are already load answers and pass through unchanged. The tables are
    // filled only after this check and the range check succeed.
    if (const int16 checked = CheckDatabase(*database); checked != kPreflightResultsLoaded) return checked;

    const rapidjson::Value* range = Member(*results, "recordRange");
    if (!range) return kPreflightResultsMemberMissing;
    PMString stored;
    if (range->IsString()) stored.SetUTF8String(std::string(range->GetString(), range->GetStringLength()));
    // `first` and `last` are this function's own copies, so the caller's numbers stay as they were
    // whatever the call does through these addresses.
    if (!IsRecordRangeTextValid(stored, &first, &last)) return kPreflightResultsRecordsNotCovered;
    // Handed out before the assets and objects are looked for, so the caller's text can be
    // replaced even when the answer is a missing member.
    if (rangeText) *rangeText = stored;

    const rapidjson::Value* assets = Member(*results, "assets");
    if (!assets) return kPreflightResultsMemberMissing;
    LoadAssets(*assets);
    const rapidjson::Value* objects = Member(*results, "objects");
    if (!objects) return kPreflightResultsMemberMissing;
    LoadObjects(*objects);
    return kPreflightResultsLoaded;
}
