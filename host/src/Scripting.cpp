// Scripting: the routing of property requests to the plug-ins' providers, the base provider, the
// script arguments, the attribute script utility, the limits and run report, and the command-file
// verbs `script`, `script-get` and `script-set`.
#include "ErrorUtils.h"
#include "HostInternal.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IModuleInterface.h"
#include "ISession.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "ScriptUtils.h"
#include "TextIDs.h"
#include "TextUtils.h"
#include "WideString.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace hostimpl {
namespace {

struct ProviderEntry {
    ScriptProviderDef def;
    PluginID plugin;
};

// What scripting keeps between calls. The map is sorted, so ScriptArguments::GetAll answers in the
// order of the names, not in the order they were set.
struct ScriptingState {
    std::vector<ProviderEntry> providers;  // in the order of registration
    std::map<std::string, std::string> arguments;
    ScriptHost::Limits limits;
    ScriptHost::RunReport lastRun;
};

// A local static is built on first use, so callers do not depend on the order in which globals are
// initialised.
ScriptingState& State() {
    static ScriptingState state;
    return state;
}

}  // namespace

// Entries are only appended, and their order matters: FindProvider takes the first match.
void RegisterScriptProviders(PluginID plugin, const std::vector<ScriptProviderDef>& providers) {
    for (const ScriptProviderDef& def : providers) State().providers.push_back({def, plugin});
}

// Assigning a fresh state drops the providers, arguments, limits and last run report in one step,
// so a field added to ScriptingState is reset too.
void ResetScripting() { State() = ScriptingState(); }

}  // namespace hostimpl

using hostimpl::State;

namespace {

// The provider class registered for the kind and the ID, or kInvalidClass.
ClassID FindProvider(ScriptObjectKind kind, ScriptID id, bool method) {
    // The first entry that lists the ID for this kind wins. If two plug-ins claim the same
    // property of a story, the one registered earlier answers.
    for (const hostimpl::ProviderEntry& entry : State().providers) {
        if (entry.def.object != kind) continue;
        const std::vector<ScriptID>& ids = method ? entry.def.methods : entry.def.properties;
        for (ScriptID candidate : ids)
            if (candidate == id) return entry.def.provider;
    }
    // This is no error to the callers: Access and CallMethod then turn to the host's base
    // handling.
    return kInvalidClass;
}

// Both callers put the result into an InterfacePtr at once and handle null themselves.
IScriptProvider* CreateProvider(ClassID cls) {
    return static_cast<IScriptProvider*>(CreateObject(cls, IID_ISCRIPTPROVIDER));
}

// The common path of gets and sets: check that the object is alive, find a provider, and either
// run its three steps or use the base properties.
ErrorCode Access(const ScriptObject& object, ScriptRequest& request) {
    // A script can hold an object longer than the document does, so this is checked on each
    // request, before a provider sees the reference.
    if (!ScriptHost::IsAlive(object)) {
        request.why = "the object is no longer there";
        return kScriptObjectGone;
    }
    const ClassID cls = FindProvider(object.kind, request.property, false);
    if (cls == kInvalidClass) return ScriptHost::BaseAccessProperty(object, request);
    InterfacePtr<IScriptProvider> provider(CreateProvider(cls));
    if (!provider) {
        request.why = "its provider cannot be made";
        return kScriptRequestRefused;
    }
    // A refusal by PreAccessProperty skips AccessProperty, but PostAccessProperty runs in both
    // cases. It receives the result so far, and what it returns is the final result, so a provider
    // must pass a failure on there.
    ErrorCode result = provider->PreAccessProperty(object, request);
    if (result == kSuccess) result = provider->AccessProperty(object, request);
    return provider->PostAccessProperty(object, request, result);
}

// Puts a backslash before quotes and backslashes, so a"b becomes "a\"b". Other characters, line
// ends included, pass through unchanged.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string NumberText(double n) {
    // Whole numbers below 1e15 print without a point or an exponent: 3.0 gives 3. The bound keeps
    // the cast to long long in range, and the finite test comes first because casting NaN or an
    // infinity is undefined.
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
        return std::to_string(static_cast<long long>(n));
    }
    std::ostringstream s;
    // Seventeen significant digits are enough to read the same double back, at the price of long
    // output: 0.1 prints as 0.10000000000000001.
    s.precision(17);
    s << n;
    return s.str();
}

}  // namespace

std::string ScriptValue::Describe() const {
    switch (fType) {
        case Type::kNothing: return "nothing";
        case Type::kBool: return fNumber != 0 ? "true" : "false";
        case Type::kNumber: return NumberText(fNumber);
        // The quotes tell the text "3" from the number 3 in the output of the verbs.
        case Type::kText: return Quote(fText);
        case Type::kList: {
            std::string out = "[";
            // Nested lists recurse through Describe, giving for example [1, "a", [true]]. An empty
            // list gives [].
            for (std::size_t i = 0; i < fList.size(); ++i) out += (i ? ", " : "") + fList[i].Describe();
            return out + "]";
        }
    }
    return "nothing";
}

// What a provider gets when it does not override this: the host's own properties. An override can
// call it for the IDs it does not handle itself.
ErrorCode CScriptProvider::AccessProperty(const ScriptObject& target, ScriptRequest& request) {
    return ScriptHost::BaseAccessProperty(target, request);
}

ErrorCode CScriptProvider::HandleMethod(const ScriptObject& target, ScriptID method,
                                        const std::vector<ScriptValue>& args, ScriptValue& result) {
    return ScriptHost::BaseHandleMethod(target, method, args, result);
}

// ---- Objects --------------------------------------------------------------------------------------

ScriptObject ScriptHost::Application() {
    ScriptObject app;
    app.kind = ScriptObjectKind::kApplication;
    return app;
}

// Classifies a UID. A null database, an unknown UID or a class that fits no kind gives a default
// ScriptObject, which ResolveObject recognises by its kind kNone.
ScriptObject ScriptHost::ObjectOf(const UIDRef& ref) {
    ScriptObject object;
    IDataBase* db = ref.GetDataBase();
    if (!db || !db->IsValidUID(ref.GetUID())) return object;
    object.ref = ref;
    // The tests run from the specific to the general: the root first, then the story and table
    // classes, and last whatever has an IHierarchy.
    if (ref.GetUID() == db->GetRootUID()) {
        object.kind = ScriptObjectKind::kDocument;
    } else if (db->GetClass(ref.GetUID()) == kTextStoryBoss) {
        object.kind = ScriptObjectKind::kStory;
        // This is the total length, table cells included. The 'leng' property answers
        // MainTextLength instead, so the two can differ for a story with tables.
        object.length = TextUtils::GetTotalLength(ref);
    } else if (db->GetClass(ref.GetUID()) == kTableModelBoss) {
        object.kind = ScriptObjectKind::kTable;
    } else if (InterfacePtr<IHierarchy>(ref, UseDefaultIID())) {
        object.kind = ScriptObjectKind::kPageItem;
    } else {
        // Clears the reference set above as well, so an object of kind kNone points nowhere.
        object = ScriptObject();
    }
    return object;
}

// Tells whether a held object can still be used. The application is alive at any time; everything
// else needs an open document and a valid UID, and tables and text ranges have a further test.
bool ScriptHost::IsAlive(const ScriptObject& object) {
    if (object.kind == ScriptObjectKind::kApplication) return true;
    IDataBase* db = object.ref.GetDataBase();
    // The order counts: the database is asked about the UID only after an open document has been
    // found for it.
    if (!db || !DocumentManager::FindDocument(db) || !db->IsValidUID(object.ref.GetUID())) return false;
    if (object.kind == ScriptObjectKind::kTable) {
        // A table whose anchor left its story is no longer part of the document's text.
        InterfacePtr<ITableModel> table(object.ref, UseDefaultIID());
        return table && table->GetAnchorIndex() >= 0;
    }
    if (object.kind != ScriptObjectKind::kText) return true;
    const int32 total = TextUtils::GetTotalLength(object.ref);
    // Comparing with total - start avoids the overflow that start + length could cause. With a
    // total of 10, start 4 and length 6 pass, while length 7 fails. Start 10 with length 0 is
    // valid: it is the insertion point at the end.
    return object.start >= 0 && object.length >= 0 && object.start <= total && object.length <= total - object.start;
}

// Returns string literals, so the pointer stays valid and needs no release. The base property
// 'clas' refines the page item name through PageItemKindName.
const char* ScriptHost::KindName(ScriptObjectKind kind) {
    switch (kind) {
        case ScriptObjectKind::kApplication: return "application";
        case ScriptObjectKind::kDocument: return "document";
        case ScriptObjectKind::kPageItem: return "page item";
        case ScriptObjectKind::kStory: return "story";
        case ScriptObjectKind::kText: return "text";
        case ScriptObjectKind::kTable: return "table";
        case ScriptObjectKind::kNone: break;
    }
    return "nothing";
}

// Turns a word of the command file into an object. On failure why holds the reason, but object may
// already have been changed, so callers should use it only after true.
bool ScriptHost::ResolveObject(const std::string& word, ScriptObject& object, std::string& why) {
    if (word == "app" || word == "application") {
        // Handled before the front document is looked up, so the application can be named with no
        // document open.
        object = Application();
        return true;
    }
    IDocument* front = DocumentManager::GetFrontDocument();
    if (!front) {
        why = "no document is open";
        return false;
    }
    IDataBase* db = front->GetDocDataBase();
    if (word == "document") {
        object = ObjectOf(UIDRef(db, db->GetRootUID()));
        return true;
    }
    // "#UID" or "#UID:START:LENGTH".
    std::vector<std::string> parts;
    std::stringstream in(word);
    for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
    UID uid;
    // The count is tested first: an empty word gives no parts, and parts[0] would then not exist.
    // "#12:0:5" gives the three parts "#12", "0" and "5".
    if ((parts.size() != 1 && parts.size() != 3) || !CommandFile::ParseUID(parts[0], uid)) {
        why = "\"" + word + "\" names no object (app, document, #UID or #UID:START:LENGTH)";
        return false;
    }
    object = ObjectOf(UIDRef(db, uid));
    if (object.kind == ScriptObjectKind::kNone) {
        why = "the front document has no script object #" + std::to_string(uid.Get());
        return false;
    }
    if (parts.size() == 1) return true;
    int32 start = 0, length = 0;
    // The kind is tested before the numbers are parsed, so a range on a page item or a table is
    // refused with the same message as a malformed number.
    if (object.kind != ScriptObjectKind::kStory || !CommandFile::ParseInt(parts[1], start) ||
        !CommandFile::ParseInt(parts[2], length)) {
        why = "\"" + word + "\" names no text range of a story";
        return false;
    }
    // The reference stays that of the story. A text object is the story's reference plus start and
    // length.
    object.kind = ScriptObjectKind::kText;
    object.start = start;
    object.length = length;
    // The reference was found just above, so what this tests is the range, against the story's
    // total length.
    if (!IsAlive(object)) {
        why = "the range " + std::to_string(start) + ", " + std::to_string(length) + " lies outside the story";
        return false;
    }
    return true;
}

// ---- Requests -------------------------------------------------------------------------------------

ErrorCode ScriptHost::GetProperty(const ScriptObject& object, ScriptID property, ScriptValue& value, bool& hasValue,
                                  std::string* why) {
    ScriptRequest request;
    request.kind = ScriptRequest::Kind::kGet;
    request.property = property;
    const ErrorCode result = Access(object, request);
    // A get without an answer resets value, so the caller cannot mistake its old content for the
    // property.
    value = request.hasValue ? request.value : ScriptValue::Nothing();
    // Success with hasValue false is a valid outcome: the request was accepted but nothing was
    // answered. A value supplied along with a failure does not count.
    hasValue = result == kSuccess && request.hasValue;
    if (why) *why = request.why;
    return result;
}

namespace {

// NaN and the infinities are numbers to a script, but nothing a document keeps can take them:
// a provider would store them (the file could then not be read back) or convert them to an
// integer, which is undefined.
bool HoldsNonFiniteNumber(const ScriptValue& value) {
    // Lists are searched to any depth, so [1, [NaN]] is caught. A text such as "nan" passes,
    // because only the type kNumber is tested.
    if (value.GetType() == ScriptValue::Type::kNumber) return !std::isfinite(value.GetNumber());
    if (value.GetType() != ScriptValue::Type::kList) return false;
    for (const ScriptValue& item : value.GetList()) {
        if (HoldsNonFiniteNumber(item)) return true;
    }
    return false;
}

}  // namespace

ErrorCode ScriptHost::SetProperty(const ScriptObject& object, ScriptID property, const ScriptValue& value,
                                  std::string* why) {
    // Refused before the sequence begins, so there is nothing to roll back.
    if (HoldsNonFiniteNumber(value)) {
        if (why) *why = "the value holds a number that is not finite";
        return kScriptRequestRefused;
    }
    ScriptRequest request;
    request.kind = ScriptRequest::Kind::kSet;
    request.property = property;
    request.value = value;
    request.hasValue = true;
    // One undo step for the whole set, whatever commands the provider runs; a set that fails
    // rolls back what it did so far.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    // Without a sequence the set could not be undone as a unit, so the provider is not called at
    // all.
    if (!sequence) {
        if (why) *why = "a failing operation is in progress";
        return kFailure;
    }
    sequence->SetName(PMString(("Set Script Property '" + ScriptIDText(property) + "'").c_str()));
    ErrorCode result = Access(object, request);
    if (result != kSuccess) {
        // The outermost sequence rolls back and clears the code. Inside an enclosing sequence (a
        // script run) only that one can take back what the provider did before it refused, so
        // the code stays set and the enclosing sequence fails with it.
        if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
        CmdUtils::AbortCommandSequence(sequence);
    } else {
        // Ending the sequence can itself fail, so its code replaces the provider's success.
        result = CmdUtils::EndCommandSequence(sequence);
    }
    if (why) *why = request.why;
    return result;
}

// Takes the same route as Access, but without the steps before and after and without opening a
// command sequence. A method that needs one undo step for several commands has to begin its own
// sequence.
ErrorCode ScriptHost::CallMethod(const ScriptObject& object, ScriptID method, const std::vector<ScriptValue>& args,
                                 ScriptValue& result) {
    if (!IsAlive(object)) return kScriptObjectGone;
    // The same rule as in SetProperty, applied before a provider is looked up. This refusal
    // carries no text, only the code.
    for (const ScriptValue& arg : args) {
        if (HoldsNonFiniteNumber(arg)) return kScriptRequestRefused;
    }
    const ClassID cls = FindProvider(object.kind, method, true);
    if (cls == kInvalidClass) return BaseHandleMethod(object, method, args, result);
    InterfacePtr<IScriptProvider> provider(CreateProvider(cls));
    if (!provider) return kScriptRequestRefused;
    return provider->HandleMethod(object, method, args, result);
}

namespace {

// What a page item is: spreads (master spreads too), pages and spread layers are page items to
// the object model, told apart by their class.
const char* PageItemKindName(const UIDRef& ref) {
    // Needs a reference with a database, since none is tested here. BaseAccessProperty calls it
    // only for objects of kind kPageItem.
    const ClassID cls = ref.GetDataBase()->GetClass(ref.GetUID());
    if (cls == kSpreadBoss || cls == kMasterPagesBoss) return "spread";
    if (cls == kPageBoss) return "page";
    if (cls == kSpreadLayerBoss) return "layer";
    return "page item";
}

// Sets the contents of `length` characters from `start`. The story's closing return always
// stays: a range that reaches it replaces the text before it, and a value ending in a return
// gives that return to the closing one, so that setting back what a get answered changes nothing.
// A story's main text with its closing return; the text of its tables' cells follows it in the
// model and belongs to the cells, not to the story's contents.
int32 MainTextLength(const UIDRef& story) {
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    // A story without a text model falls back to the total length.
    return model ? model->GetPrimaryStoryThreadSpan() : TextUtils::GetTotalLength(story);
}

ErrorCode SetContents(const UIDRef& story, int32 start, int32 length, std::string text) {
    // For the story "ab\r", setting 0, 3 to "xy\r" becomes a replacement of 0, 2 by "xy", and the
    // result is "xy\r". A range holding only the closing return shrinks to length 0, so the text
    // is inserted before it. The test for length > 0 keeps an empty range at the end from becoming
    // -1.
    if (length > 0 && start + length == MainTextLength(story)) {
        --length;
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    // The same text set back changes nothing: replacing it would flatten its runs of attributes
    // and could not keep a table's or an item's anchor.
    const WideString value(text);
    if (TextUtils::GetText(story, start, length) == value) return kSuccess;
    return TextUtils::ReplaceText(story, start, length, value);
}

// The list order is left, top, right, bottom. Scripts depend on it, as the numbers carry no names.
ScriptValue BoundsValue(const PMRect& r) {
    return ScriptValue::List({ScriptValue::Number(r.Left()), ScriptValue::Number(r.Top()),
                              ScriptValue::Number(r.Right()), ScriptValue::Number(r.Bottom())});
}

}  // namespace

// The host's own properties, used when no provider claims the ID or when a provider passes the
// request on. Branches that do not know the ID break out of the switch to the shared message at
// the end.
ErrorCode ScriptHost::BaseAccessProperty(const ScriptObject& object, ScriptRequest& request) {
    const bool get = request.kind == ScriptRequest::Kind::kGet;
    // Both helpers write into the caller's request and return the code, so a property can be
    // written as one conditional: answer on a get, refuse on a set.
    auto answer = [&request](ScriptValue value) {
        request.value = std::move(value);
        request.hasValue = true;
        return kSuccess;
    };
    auto readOnly = [&request]() {
        request.why = "the property is read-only";
        return kScriptRequestRefused;
    };
    const ScriptID id = request.property;
    // Tested before the switch because objects of all kinds have a class name. A page item answers
    // "spread", "page", "layer" or "page item".
    if (id == MakeScriptID("clas")) {
        if (!get) return readOnly();
        return answer(ScriptValue::Text(object.kind == ScriptObjectKind::kPageItem ? PageItemKindName(object.ref)
                                                                                   : KindName(object.kind)));
    }
    switch (object.kind) {
        case ScriptObjectKind::kApplication:
            if (id == MakeScriptID("name")) return get ? answer(ScriptValue::Text("pubhost")) : readOnly();
            break;
        case ScriptObjectKind::kDocument: {
            IDocument* doc = DocumentManager::FindDocument(object.ref.GetDataBase());
            // Without a document the request ends as an unsupported property, not as a null
            // access.
            if (!doc) break;
            if (id == MakeScriptID("name")) return get ? answer(ScriptValue::Text(doc->GetName().GetUTF8String())) : readOnly();
            if (id == MakeScriptID("modi")) {
                return get ? answer(ScriptValue::Bool(object.ref.GetDataBase()->IsModified())) : readOnly();
            }
            // A new document has no file yet: its path is empty.
            if (id == MakeScriptID("path")) return get ? answer(ScriptValue::Text(doc->GetFilePath())) : readOnly();
            if (id == MakeScriptID("pgct")) {
                return get ? answer(ScriptValue::Number(LayoutUtils::GetPageCount(object.ref.GetDataBase()))) : readOnly();
            }
            break;
        }
        case ScriptObjectKind::kPageItem:
        case ScriptObjectKind::kStory:
        case ScriptObjectKind::kText:
            // IDs are four bytes, so the two trailing spaces are part of this one. A text range is
            // excluded because its UID belongs to the whole story.
            if (id == MakeScriptID("ID  ") && object.kind != ScriptObjectKind::kText) {
                return get ? answer(ScriptValue::Number(object.ref.GetUID().Get())) : readOnly();
            }
            if (object.kind == ScriptObjectKind::kPageItem) {
                if (id == MakeScriptID("bnds")) {
                    return get ? answer(BoundsValue(LayoutUtils::GetItemBoundsInSpread(object.ref))) : readOnly();
                }
                if (id == MakeScriptID("ppag")) {
                    // A set is refused first, so it gets the read-only answer whatever the item
                    // is.
                    if (!get) return readOnly();
                    // Spreads and their layers lie on no one page; neither does an item on the pasteboard.
                    const char* kind = PageItemKindName(object.ref);
                    if (std::strcmp(kind, "spread") == 0 || std::strcmp(kind, "layer") == 0) {
                        // This answers a value of type nothing, so hasValue is true and
                        // `script-get` prints "nothing" rather than "no value".
                        return answer(ScriptValue::Nothing());
                    }
                    // A page is its own parent page and answers its own UID.
                    if (std::strcmp(kind, "page") == 0) return answer(ScriptValue::Number(object.ref.GetUID().Get()));
                    const UIDRef page = LayoutUtils::GetOwnerPage(object.ref);
                    // The owner's reference may be empty or name something other than a page, so
                    // the database, the UID and the class are tested in that order before the UID
                    // is answered.
                    const bool onPage = page.GetDataBase() && page.GetDataBase()->IsValidUID(page.GetUID()) &&
                                        page.GetDataBase()->GetClass(page.GetUID()) == kPageBoss;
                    return answer(onPage ? ScriptValue::Number(page.GetUID().Get()) : ScriptValue::Nothing());
                }
                // Page items share the case with stories and text, but must not reach the text
                // properties below.
                break;
            }
            {
                // A story is treated as the range from 0 over its main text, so one piece of code
                // serves both kinds.
                const int32 start = object.kind == ScriptObjectKind::kText ? object.start : 0;
                const int32 length = object.kind == ScriptObjectKind::kText ? object.length
                                                                            : MainTextLength(object.ref);
                if (id == MakeScriptID("leng")) return get ? answer(ScriptValue::Number(length)) : readOnly();
                if (id == MakeScriptID("cont")) {
                    // For a whole story the answer includes the closing return, which SetContents
                    // expects and keeps.
                    if (get) return answer(ScriptValue::Text(TextUtils::GetText(object.ref, start, length).GetUTF8String()));
                    // Numbers are not converted to text here, so a script has to pass a text
                    // itself.
                    if (request.value.GetType() != ScriptValue::Type::kText) {
                        request.why = "the contents are a text";
                        return kScriptRequestRefused;
                    }
                    return SetContents(object.ref, start, length, request.value.GetText());
                }
            }
            break;
        case ScriptObjectKind::kTable:
            if (id == MakeScriptID("ID  ")) return get ? answer(ScriptValue::Number(object.ref.GetUID().Get())) : readOnly();
            break;
        case ScriptObjectKind::kNone: break;
    }
    // An unknown property gets its own code, so a caller can tell it from one that exists but is
    // read-only, which gives kScriptRequestRefused.
    request.why = "a " + std::string(KindName(object.kind)) + " has no property '" + ScriptIDText(id) + "'";
    return kScriptPropertyNotSupported;
}

// The host has no methods of its own, so a method works only if a provider handles it.
ErrorCode ScriptHost::BaseHandleMethod(const ScriptObject&, ScriptID, const std::vector<ScriptValue>&, ScriptValue&) {
    return kScriptMethodNotSupported;
}

// Packs four bytes with the first in the highest place: "name" becomes 0x6E616D65. The length
// counts bytes, not characters. On false, id is unchanged.
bool ScriptHost::ParseScriptID(const std::string& word, ScriptID& id) {
    if (word.size() != 4) return false;
    // The cast to uint8 matters where char is signed: a byte above 0x7F would otherwise extend its
    // sign over the other bytes.
    id = (ScriptID(uint8(word[0])) << 24) | (ScriptID(uint8(word[1])) << 16) | (ScriptID(uint8(word[2])) << 8) |
         ScriptID(uint8(word[3]));
    return true;
}

std::string ScriptHost::ScriptIDText(ScriptID id) {
    std::string text(4, ' ');
    // The reverse of ParseScriptID: the shifts are 24, 16, 8 and 0, so the highest byte comes out
    // first.
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
    return text;
}

ScriptHost::Limits ScriptHost::GetLimits() { return State().limits; }
void ScriptHost::SetLimits(const Limits& limits) { State().limits = limits; }
// Only the latest report is kept. RunScriptVerb stores an empty one before a run and reads it back
// afterwards.
void ScriptHost::ReportRun(const RunReport& report) { State().lastRun = report; }
ScriptHost::RunReport ScriptHost::GetLastRun() { return State().lastRun; }

// ---- Arguments ------------------------------------------------------------------------------------

void ScriptArguments::Clear() { State().arguments.clear(); }
// Setting a name again replaces its value, so the last NAME=VALUE given for a name wins.
void ScriptArguments::Set(const std::string& name, const std::string& value) { State().arguments[name] = value; }
// A missing name leaves value untouched, so a caller can put a default there first.
bool ScriptArguments::Get(const std::string& name, std::string& value) {
    auto it = State().arguments.find(name);
    if (it == State().arguments.end()) return false;
    value = it->second;
    return true;
}
std::vector<std::pair<std::string, std::string>> ScriptArguments::GetAll() {
    return {State().arguments.begin(), State().arguments.end()};
}

// ---- Attribute script utility ---------------------------------------------------------------------

TextAttrScriptUtility::TextAttrScriptUtility(const ScriptObject& text, const ScriptRequest&) : fText(text) {}
TextAttrScriptUtility::~TextAttrScriptUtility() = default;

// Looks at one position only, not at the whole range, and only at overrides. Passing null for
// attribute asks just whether the override is there.
ErrorCode TextAttrScriptUtility::GetAttributeReport(ClassID cls, InterfaceID iid, IPMUnknown** attribute) const {
    if (attribute) *attribute = nullptr;
    // An empty range is an insertion point and takes the character before it: start 5 with length
    // 0 looks at 4. At the start of the story there is none, so 0 stays 0.
    const int32 index = fText.length > 0 || fText.start == 0 ? fText.start : fText.start - 1;
    AttributeBossList overrides;
    if (TextAttrUtils::GetRunAt(fText.ref, index, nullptr, nullptr, &overrides) < 0) return kScriptAttributeNotFound;
    if (!overrides.ContainsClass(cls)) return kScriptAttributeNotFound;
    if (attribute) *attribute = overrides.QueryByClassID(cls, iid);
    return kSuccess;
}

// Only collects. The document does not change until ApplyScriptCmd runs.
ErrorCode TextAttrScriptUtility::AddAttribute(IPMUnknown* attribute) {
    return fAdd.ApplyAttribute(attribute) ? kSuccess : kScriptRequestRefused;
}

ErrorCode TextAttrScriptUtility::RemoveAttribute(ClassID cls) {
    fRemove.push_back(cls);
    // Drops an addition of the same class made earlier, so a removal after an addition really
    // removes.
    fAdd.ClearOverride(cls);
    return kSuccess;
}

// Clears first and applies second, so an attribute removed and then added again ends up set. If
// clearing fails, nothing is applied. The collected changes are kept, so a second call would
// repeat them.
ErrorCode TextAttrScriptUtility::ApplyScriptCmd() {
    if (fRemove.empty() && fAdd.IsEmpty()) return kSuccess;
    if (!fRemove.empty()) {
        const ErrorCode cleared = TextAttrUtils::ClearAttributes(fText.ref, fText.start, fText.length, fRemove);
        if (cleared != kSuccess) return cleared;
    }
    if (fAdd.IsEmpty()) return kSuccess;
    return TextAttrUtils::ApplyAttributes(fText.ref, fText.start, fText.length, fAdd);
}

// ---- Command-file verbs ---------------------------------------------------------------------------

namespace {

// The run-script request (opcode 1201) that the `script` verb hands the scripting-support module:
// the 24-byte request block (result, opcode, status record, argument record), a 368-byte status
// record and a 2,440-byte argument record whose 8-byte slots start at 584. Slot 0 is the script's
// name (length-prefixed), slot 3 its folder (a UTF-8 path); the result pointers of slots 1 and 2
// stay null: the verb reads the module's run report instead.
constexpr InterfaceID kScriptingSupportModuleIID{0x12D800};
constexpr int32 kRunScriptOpcode = 1201;
constexpr int32 kModuleAbsentPreset = -1018;
// The block is 4 + 4 + 8 + 8 = 24 bytes. Slot n lies at 584 + 8 * n, so slot 3 is at 608.
constexpr std::size_t kBlockSize = 24, kStatusRecordSize = 368, kArgRecordSize = 2440, kFirstSlot = 584;

// Checks the words, the file name and the module before it touches shared state, so a refused call
// leaves the arguments and the report of the previous run as they were.
ErrorCode RunScriptVerb(const std::vector<std::string>& a, std::ostream& out) {
    static const char* const kUsage = "script FILE [NAME=VALUE...]";
    if (a.size() < 2) return CommandFile::Usage(out, kUsage);
    std::vector<std::pair<std::string, std::string>> arguments;
    for (std::size_t i = 2; i < a.size(); ++i) {
        const std::size_t eq = a[i].find('=');
        // The split is at the first equals sign: "a=b=c" sets a to "b=c", and "a=" sets an empty
        // value. A missing sign or an empty name is a usage error.
        if (eq == std::string::npos || eq == 0) return CommandFile::Usage(out, kUsage);
        arguments.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::absolute(fs::path(a[1]), ec);
    const std::string name = path.filename().string();
    // The length prefix is a single byte, hence the limit of 255. A path ending in a slash has an
    // empty file name. Whether the file exists is not tested here.
    if (ec || name.empty() || name.size() > 255) {
        out << "script: \"" << a[1] << "\" is no script file name (at most 255 bytes)\n";
        return kFailure;
    }
    const std::string folder = path.parent_path().string();
    InterfacePtr<IModuleInterface> module(GetExecutionContextSession(), kScriptingSupportModuleIID);
    if (!module) {
        out << "script: the scripting-support module is not loaded\n";
        return kFailure;
    }
    // Clears what an earlier run left, so that its arguments do not show up in this one.
    ScriptArguments::Clear();
    for (const auto& [key, value] : arguments) ScriptArguments::Set(key, value);

    unsigned char pascalName[256] = {};
    pascalName[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pascalName + 1, name.data(), name.size());
    // Only addresses go into the records, so folder, pascalName, status and args must stay alive
    // and unmoved until HandleRequest returns. In particular, args must not grow after data() is
    // taken.
    const char* folderText = folder.c_str();
    alignas(8) unsigned char status[kStatusRecordSize] = {};
    std::vector<unsigned char> args(kArgRecordSize, 0);
    // The slot receives the pointer itself, not the characters. Copying exactly 8 bytes presumes
    // 64-bit pointers.
    const void* slot0 = pascalName;
    std::memcpy(args.data() + kFirstSlot, &slot0, 8);
    std::memcpy(args.data() + kFirstSlot + 3 * 8, &folderText, 8);
    alignas(8) unsigned char block[kBlockSize] = {};
    // The result field starts with a failure code, so a module that returns without writing a
    // result is not reported as a success.
    const int32 preset = kModuleAbsentPreset, opcode = kRunScriptOpcode;
    void* statusPtr = status;
    void* argsPtr = args.data();
    std::memcpy(block, &preset, 4);
    std::memcpy(block + 4, &opcode, 4);
    std::memcpy(block + 8, &statusPtr, 8);
    std::memcpy(block + 16, &argsPtr, 8);
    // Without this, a run that reports nothing would print the message or result of the run
    // before.
    ScriptHost::ReportRun(ScriptHost::RunReport());
    module->HandleRequest(block);
    int32 result = 0;
    // The result is read back from the first four bytes of the block, where the preset stood.
    std::memcpy(&result, block, 4);
    const ScriptHost::RunReport report = ScriptHost::GetLastRun();
    if (result != 0) {
        out << "script " << name << ": status " << result;
        if (!report.message.empty()) out << ": " << report.message;
        out << "\n";
        return kFailure;
    }
    out << "script " << name << ": " << (report.hasResult ? "result " + Quote(report.result) : "no result") << "\n";
    // Printed from the shared store, not from the local list, so changes made to the arguments
    // during the run are shown.
    for (const auto& [key, value] : ScriptArguments::GetAll()) out << "  args." << key << " = " << Quote(value) << "\n";
    return kSuccess;
}

ErrorCode ScriptGetVerb(const std::vector<std::string>& a, std::ostream& out) {
    ScriptObject object;
    ScriptID id = 0;
    std::string why;
    // The count is tested first, since a[2] exists only when it is right. The same order is used
    // in ScriptSetVerb.
    if (a.size() != 3 || !ScriptHost::ParseScriptID(a[2], id)) return CommandFile::Usage(out, "script-get OBJECT PROPERTY");
    if (!ScriptHost::ResolveObject(a[1], object, why)) {
        out << "script-get: " << why << "\n";
        return kFailure;
    }
    ScriptValue value;
    bool hasValue = false;
    const ErrorCode result = ScriptHost::GetProperty(object, id, value, hasValue, &why);
    if (result != kSuccess) {
        out << "script-get " << a[1] << " '" << a[2] << "': failed with " << result << (why.empty() ? "" : ": " + why)
            << "\n";
        return kFailure;
    }
    out << a[1] << " '" << a[2] << "' = " << (hasValue ? value.Describe() : "no value") << "\n";
    return kSuccess;
}

ErrorCode ScriptSetVerb(const std::vector<std::string>& a, std::ostream& out) {
    ScriptObject object;
    ScriptID id = 0;
    std::string why;
    if (a.size() != 4 || !ScriptHost::ParseScriptID(a[2], id)) {
        return CommandFile::Usage(out, "script-set OBJECT PROPERTY VALUE");
    }
    if (!ScriptHost::ResolveObject(a[1], object, why)) {
        out << "script-set: " << why << "\n";
        return kFailure;
    }
    // The value is passed on as text whatever it looks like: 12 arrives as "12". A property that
    // wants a number has to convert it or refuse it.
    const ErrorCode result = ScriptHost::SetProperty(object, id, ScriptValue::Text(a[3]), &why);
    if (result != kSuccess) {
        out << "script-set " << a[1] << " '" << a[2] << "': failed with " << result << (why.empty() ? "" : ": " + why)
            << "\n";
        return kFailure;
    }
    out << a[1] << " '" << a[2] << "' set\n";
    return kSuccess;
}

}  // namespace

namespace hostimpl {
void RegisterScriptingVerbs() {
    CommandFile::Register("script", &RunScriptVerb);
    CommandFile::Register("script-get", &ScriptGetVerb);
    CommandFile::Register("script-set", &ScriptSetVerb);
}
}  // namespace hostimpl
