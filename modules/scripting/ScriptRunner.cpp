#include "ScriptRunner.h"

#include "IDataBase.h"
#include "IDocument.h"
#include "ScriptUtils.h"

#include <duktape.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the heap's allocator and the interpreter's timeout hook read: the run's deadline and the
// bytes the heap holds against its limit.
struct HeapState {
    Clock::time_point deadline;
    bool timedOut = false;
    // The limit holds for what the script allocates: it is enforced from the moment the script's
    // compilation starts until the run ends, over the bytes the heap held then. The interpreter's
    // own set-up and the reading of an error afterwards stay outside it, since an allocation
    // that failed there would be no script's fault and could not be reported.
    bool enforced = false;
    std::size_t limit = 0;
    std::size_t used = 0;
    bool refusedAllocation = false;
    // Property reads through the API since the heap was made: every 1024th asks the clock. Kept
    // with the heap, not in thread-local storage, since the module is loaded and unloaded at run
    // time and its thread-local blocks would outlive it in the thread's tables.
    std::uint32_t reads = 0;
};

// Every block carries its size in front, so that frees and resizes keep the count exact.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* HeapAlloc(void* udata, duk_size_t size) {
    auto* state = static_cast<HeapState*>(udata);
    if (state->enforced && size > state->limit - state->used) {
        state->refusedAllocation = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    state->used += size;
    return block + kHeader;
}

void HeapFree(void* udata, void* ptr) {
    if (!ptr) return;
    auto* state = static_cast<HeapState*>(udata);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    state->used -= size;
    std::free(block);
}

void* HeapRealloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return HeapAlloc(udata, size);
    if (size == 0) {
        HeapFree(udata, ptr);
        return nullptr;
    }
    auto* state = static_cast<HeapState*>(udata);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (state->enforced && size > old && size - old > state->limit - state->used) {
        state->refusedAllocation = true;
        return nullptr;
    }
    auto* moved = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!moved) return nullptr;
    std::memcpy(moved, &size, sizeof size);
    state->used = state->used - old + size;
    return moved + kHeader;
}

// The interpreter calls this only for errors thrown outside every protected call, which the
// runner never lets happen: reaching it is a fault of the module.
void HeapFatal(void*, const char* message) {
    std::fprintf(stderr, "scripting-support module: interpreter fault: %s\n", message ? message : "");
    std::abort();
}

// ---- Values ----------------------------------------------------------------------------------------

constexpr int kMaxListDepth = 32;

void PushValue(duk_context* ctx, const ScriptValue& value, int depth = 0) {
    switch (value.GetType()) {
        case ScriptValue::Type::kNothing: duk_push_null(ctx); return;
        case ScriptValue::Type::kBool: duk_push_boolean(ctx, value.GetBool()); return;
        case ScriptValue::Type::kNumber: duk_push_number(ctx, value.GetNumber()); return;
        case ScriptValue::Type::kText: duk_push_lstring(ctx, value.GetText().data(), value.GetText().size()); return;
        case ScriptValue::Type::kList: {
            duk_idx_t array = duk_push_array(ctx);
            duk_uarridx_t i = 0;
            for (const ScriptValue& item : value.GetList()) {
                if (depth >= kMaxListDepth) break;
                PushValue(ctx, item, depth + 1);
                duk_put_prop_index(ctx, array, i++);
            }
            return;
        }
    }
}

// The most items a value handed to the host may hold in all its lists. The interpreter's memory
// limit does not bound a list read on the host's side: an array whose length is set to 2^32-1
// holds nothing in the heap, but would make as many items here.
constexpr duk_size_t kMaxListItems = 65536;

ScriptValue ReadValue(duk_context* ctx, duk_idx_t index, duk_size_t& itemBudget, int depth = 0) {
    index = duk_normalize_index(ctx, index);
    if (duk_is_null_or_undefined(ctx, index)) return ScriptValue::Nothing();
    if (duk_is_boolean(ctx, index)) return ScriptValue::Bool(duk_get_boolean(ctx, index));
    if (duk_is_number(ctx, index)) return ScriptValue::Number(duk_get_number(ctx, index));
    if (duk_is_array(ctx, index)) {
        if (depth >= kMaxListDepth) (void)duk_range_error(ctx, "a list nests deeper than %d levels", kMaxListDepth);
        const duk_size_t count = duk_get_length(ctx, index);
        if (count > itemBudget) {
            (void)duk_range_error(ctx, "a value holds more than %d list items", static_cast<int>(kMaxListItems));
        }
        itemBudget -= count;
        std::vector<ScriptValue> items;
        items.reserve(count);
        for (duk_size_t i = 0; i < count; ++i) {
            duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
            items.push_back(ReadValue(ctx, -1, itemBudget, depth + 1));
            duk_pop(ctx);
        }
        return ScriptValue::List(std::move(items));
    }
    duk_size_t length = 0;
    const char* text = duk_to_lstring(ctx, index, &length);
    return ScriptValue::Text(std::string(text, length));
}

ScriptValue ReadValue(duk_context* ctx, duk_idx_t index) {
    duk_size_t itemBudget = kMaxListItems;
    return ReadValue(ctx, index, itemBudget, 0);
}

// ---- Host objects ----------------------------------------------------------------------------------

// A script object is a plain object of the shared prototype that keeps the host object's identity
// in hidden properties; every method checks that the object is still there before it acts.
#define VRQ_HIDDEN(name) DUK_HIDDEN_SYMBOL("vrq" name)

void PushHostObject(duk_context* ctx, const ScriptObject& object) {
    if (object.kind == ScriptObjectKind::kNone) {
        duk_push_null(ctx);
        return;
    }
    duk_idx_t obj = duk_push_object(ctx);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, VRQ_HIDDEN("proto"));
    duk_set_prototype(ctx, obj);
    duk_pop(ctx);
    duk_push_int(ctx, static_cast<duk_int_t>(object.kind));
    duk_put_prop_string(ctx, obj, VRQ_HIDDEN("kind"));
    duk_push_pointer(ctx, object.ref.GetDataBase());
    duk_put_prop_string(ctx, obj, VRQ_HIDDEN("db"));
    duk_push_uint(ctx, object.ref.GetUID().Get());
    duk_put_prop_string(ctx, obj, VRQ_HIDDEN("uid"));
    duk_push_int(ctx, object.start);
    duk_put_prop_string(ctx, obj, VRQ_HIDDEN("start"));
    duk_push_int(ctx, object.length);
    duk_put_prop_string(ctx, obj, VRQ_HIDDEN("length"));
    // A page item's kind says which: spread, page, layer or page item (the host's class name).
    std::string kind = ScriptHost::KindName(object.kind);
    ScriptValue className;
    bool hasClassName = false;
    if (object.kind == ScriptObjectKind::kPageItem &&
        ScriptHost::GetProperty(object, MakeScriptID("clas"), className, hasClassName) == kSuccess && hasClassName &&
        className.GetType() == ScriptValue::Type::kText) {
        kind = className.GetText();
    }
    duk_push_lstring(ctx, kind.data(), kind.size());
    duk_put_prop_string(ctx, obj, "kind");
    if (object.kind != ScriptObjectKind::kApplication) {
        duk_push_uint(ctx, object.ref.GetUID().Get());
        duk_put_prop_string(ctx, obj, "uid");
    }
}

ScriptObject ThisObject(duk_context* ctx) {
    ScriptObject object;
    duk_push_this(ctx);
    if (!duk_is_object(ctx, -1) || !duk_has_prop_string(ctx, -1, VRQ_HIDDEN("kind"))) {
        (void)duk_type_error(ctx, "not a host object");
    }
    duk_get_prop_string(ctx, -1, VRQ_HIDDEN("kind"));
    object.kind = static_cast<ScriptObjectKind>(duk_get_int(ctx, -1));
    duk_get_prop_string(ctx, -2, VRQ_HIDDEN("db"));
    auto* db = static_cast<IDataBase*>(duk_get_pointer(ctx, -1));
    duk_get_prop_string(ctx, -3, VRQ_HIDDEN("uid"));
    object.ref = UIDRef(db, UID(duk_get_uint(ctx, -1)));
    duk_get_prop_string(ctx, -4, VRQ_HIDDEN("start"));
    object.start = duk_get_int(ctx, -1);
    duk_get_prop_string(ctx, -5, VRQ_HIDDEN("length"));
    object.length = duk_get_int(ctx, -1);
    duk_pop_n(ctx, 6);
    // The pointer is only trusted while the document of that database is open.
    if (!ScriptHost::IsAlive(object)) (void)duk_reference_error(ctx, "the %s is no longer there", ScriptHost::KindName(object.kind));
    return object;
}

ScriptObject ThisKind(duk_context* ctx, ScriptObjectKind kind, const char* method) {
    ScriptObject object = ThisObject(ctx);
    if (object.kind != kind) {
        (void)duk_type_error(ctx, "%s() is a method of a %s, not of a %s", method, ScriptHost::KindName(kind),
                             ScriptHost::KindName(object.kind));
    }
    return object;
}

ScriptID ArgScriptID(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* text = duk_require_lstring(ctx, index, &length);
    ScriptID id = 0;
    if (!ScriptHost::ParseScriptID(std::string(text, length), id)) {
        (void)duk_range_error(ctx, "\"%s\" is no four-character script ID", text);
    }
    return id;
}

// The error a failed request throws: the request, the host's code and its reason.
[[noreturn]] void ThrowRequestError(duk_context* ctx, const char* what, ScriptID id, const ScriptObject& object,
                                    ErrorCode code, const std::string& why) {
    const std::string text = std::string("cannot ") + what + " '" + ScriptHost::ScriptIDText(id) + "' of the " +
                             ScriptHost::KindName(object.kind) + " (error " + std::to_string(code) +
                             (why.empty() ? ")" : "): " + why);
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", text.c_str());
    (void)duk_throw(ctx);
    std::abort();  // duk_throw does not return
}

duk_ret_t ObjGet(duk_context* ctx) {
    const ScriptID id = ArgScriptID(ctx, 0);
    const ScriptObject object = ThisObject(ctx);
    ScriptValue value;
    bool hasValue = false;
    std::string why;
    const ErrorCode result = ScriptHost::GetProperty(object, id, value, hasValue, &why);
    if (result != kSuccess) ThrowRequestError(ctx, "get", id, object, result, why);
    if (!hasValue) return 0;
    PushValue(ctx, value);
    return 1;
}

duk_ret_t ObjSet(duk_context* ctx) {
    const ScriptID id = ArgScriptID(ctx, 0);
    const ScriptObject object = ThisObject(ctx);
    const ScriptValue value = ReadValue(ctx, 1);
    std::string why;
    const ErrorCode result = ScriptHost::SetProperty(object, id, value, &why);
    if (result != kSuccess) ThrowRequestError(ctx, "set", id, object, result, why);
    return 0;
}

duk_ret_t ObjInvoke(duk_context* ctx) {
    const duk_idx_t count = duk_get_top(ctx);
    const ScriptID id = ArgScriptID(ctx, 0);
    const ScriptObject object = ThisObject(ctx);
    std::vector<ScriptValue> args;
    for (duk_idx_t i = 1; i < count; ++i) args.push_back(ReadValue(ctx, i));
    ScriptValue value;
    const ErrorCode result = ScriptHost::CallMethod(object, id, args, value);
    if (result != kSuccess) ThrowRequestError(ctx, "call", id, object, result, "");
    PushValue(ctx, value);
    return 1;
}

duk_ret_t ObjToString(duk_context* ctx) {
    const ScriptObject object = ThisObject(ctx);
    std::string text = std::string("[") + ScriptHost::KindName(object.kind);
    if (object.kind != ScriptObjectKind::kApplication) text += " #" + std::to_string(object.ref.GetUID().Get());
    if (object.kind == ScriptObjectKind::kText) {
        text += " " + std::to_string(object.start) + "+" + std::to_string(object.length);
    }
    text += "]";
    duk_push_lstring(ctx, text.data(), text.size());
    return 1;
}

IDataBase* FrontDataBase() {
    IDocument* front = DocumentManager::GetFrontDocument();
    return front ? front->GetDocDataBase() : nullptr;
}

duk_ret_t AppActiveDocument(duk_context* ctx) {
    (void)ThisKind(ctx, ScriptObjectKind::kApplication, "activeDocument");
    IDataBase* db = FrontDataBase();
    PushHostObject(ctx, db ? ScriptHost::ObjectOf(UIDRef(db, db->GetRootUID())) : ScriptObject());
    return 1;
}

duk_ret_t AppDocuments(duk_context* ctx) {
    (void)ThisKind(ctx, ScriptObjectKind::kApplication, "documents");
    duk_idx_t array = duk_push_array(ctx);
    IDocumentList* list = DocumentManager::GetDocumentList();
    const int32 count = list ? list->GetDocCount() : 0;
    for (int32 i = 0; i < count; ++i) {
        IDataBase* db = list->GetNthDoc(i)->GetDocDataBase();
        PushHostObject(ctx, ScriptHost::ObjectOf(UIDRef(db, db->GetRootUID())));
        duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
    }
    return 1;
}

// The document's objects of one kind, in UID order.
duk_ret_t PushObjectsOfKind(duk_context* ctx, ScriptObjectKind kind, const char* method) {
    const ScriptObject doc = ThisKind(ctx, ScriptObjectKind::kDocument, method);
    IDataBase* db = doc.ref.GetDataBase();
    duk_idx_t array = duk_push_array(ctx);
    duk_uarridx_t n = 0;
    for (UID uid : db->GetAllUIDs()) {
        const ScriptObject object = ScriptHost::ObjectOf(UIDRef(db, uid));
        if (object.kind != kind) continue;
        PushHostObject(ctx, object);
        duk_put_prop_index(ctx, array, n++);
    }
    return 1;
}

duk_ret_t DocPageItems(duk_context* ctx) { return PushObjectsOfKind(ctx, ScriptObjectKind::kPageItem, "pageItems"); }
duk_ret_t DocStories(duk_context* ctx) { return PushObjectsOfKind(ctx, ScriptObjectKind::kStory, "stories"); }

duk_ret_t DocItem(duk_context* ctx) {
    const duk_uint_t uid = duk_require_uint(ctx, 0);
    const ScriptObject doc = ThisKind(ctx, ScriptObjectKind::kDocument, "item");
    PushHostObject(ctx, ScriptHost::ObjectOf(UIDRef(doc.ref.GetDataBase(), UID(uid))));
    return 1;
}

duk_ret_t StoryText(duk_context* ctx) {
    const duk_int_t start = duk_require_int(ctx, 0);
    const duk_int_t length = duk_require_int(ctx, 1);
    ScriptObject range = ThisKind(ctx, ScriptObjectKind::kStory, "text");
    range.kind = ScriptObjectKind::kText;
    range.start = start;
    range.length = length;
    if (!ScriptHost::IsAlive(range)) (void)duk_range_error(ctx, "the range %d, %d lies outside the story", start, length);
    PushHostObject(ctx, range);
    return 1;
}

void PutMethod(duk_context* ctx, duk_idx_t target, const char* name, duk_c_function fn, duk_idx_t nargs) {
    duk_push_c_function(ctx, fn, nargs);
    duk_put_prop_string(ctx, target, name);
}

// Builds the prototype of the host objects, and binds `app` and `args`.
void BindGlobals(duk_context* ctx) {
    duk_idx_t proto = duk_push_object(ctx);
    PutMethod(ctx, proto, "get", ObjGet, 1);
    PutMethod(ctx, proto, "set", ObjSet, 2);
    PutMethod(ctx, proto, "invoke", ObjInvoke, DUK_VARARGS);
    PutMethod(ctx, proto, "toString", ObjToString, 0);
    PutMethod(ctx, proto, "documents", AppDocuments, 0);
    PutMethod(ctx, proto, "pageItems", DocPageItems, 0);
    PutMethod(ctx, proto, "stories", DocStories, 0);
    PutMethod(ctx, proto, "item", DocItem, 1);
    PutMethod(ctx, proto, "text", StoryText, 2);
    // app.activeDocument reads as a property, as scripts of the host expect.
    duk_push_string(ctx, "activeDocument");
    duk_push_c_function(ctx, AppActiveDocument, 0);
    duk_def_prop(ctx, proto, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
    duk_push_global_stash(ctx);
    duk_dup(ctx, proto);
    duk_put_prop_string(ctx, -2, VRQ_HIDDEN("proto"));
    duk_pop_2(ctx);

    duk_push_global_object(ctx);
    PushHostObject(ctx, ScriptHost::Application());
    duk_put_prop_string(ctx, -2, "app");
    duk_idx_t args = duk_push_object(ctx);
    for (const auto& [name, value] : ScriptArguments::GetAll()) {
        duk_push_lstring(ctx, value.data(), value.size());
        duk_put_prop_lstring(ctx, args, name.data(), name.size());
    }
    duk_put_prop_string(ctx, -2, "args");
    duk_pop(ctx);
}

// Replaces the named arguments with what the script's `args` holds (each value as text).
void TakeArgumentsBack(duk_context* ctx) {
    std::vector<std::pair<std::string, std::string>> taken;
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "args");
    if (duk_is_object(ctx, -1)) {
        duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
        while (duk_next(ctx, -1, 1)) {
            duk_size_t keyLength = 0, valueLength = 0;
            const char* key = duk_to_lstring(ctx, -2, &keyLength);
            std::string keyText(key, keyLength);
            const char* value = duk_to_lstring(ctx, -1, &valueLength);
            taken.emplace_back(std::move(keyText), std::string(value, valueLength));
            duk_pop_2(ctx);
        }
        duk_pop(ctx);
    }
    duk_pop_2(ctx);
    ScriptArguments::Clear();
    for (const auto& [name, value] : taken) ScriptArguments::Set(name, value);
}

struct Job {
    HeapState* state;
    const std::string* source;
    const std::string* fileName;
    ScriptRunOutcome* outcome;
    std::size_t memoryBytes;
    bool compiled = false;
};

duk_ret_t RunJob(duk_context* ctx, void* udata) {
    Job& job = *static_cast<Job*>(udata);
    BindGlobals(ctx);
    duk_push_lstring(ctx, job.source->data(), job.source->size());
    duk_push_lstring(ctx, job.fileName->data(), job.fileName->size());
    job.state->limit = job.state->used + job.memoryBytes;
    job.state->enforced = true;
    // Compiled as eval code, so that the run's value is that of the last expression statement.
    duk_compile(ctx, DUK_COMPILE_EVAL);
    job.compiled = true;
    duk_call(ctx, 0);
    if (!duk_is_undefined(ctx, -1)) {
        duk_size_t length = 0;
        const char* text = duk_to_lstring(ctx, -1, &length);
        job.outcome->hasResult = true;
        job.outcome->result.assign(text, length);
    }
    duk_pop(ctx);
    TakeArgumentsBack(ctx);
    job.state->enforced = false;
    return 0;
}

// Reads the message and line of the error value on top of the stack. An error made by the
// interpreter's own C code (a host request refused, an argument of the wrong type) names a line of
// that code; the script's line is then the first entry of the script's file in its traceback.
struct ErrorReading {
    const std::string* fileName;
    ScriptRunOutcome* outcome;
};

duk_ret_t DescribeError(duk_context* ctx, void* udata) {
    auto& reading = *static_cast<ErrorReading*>(udata);
    ScriptRunOutcome& outcome = *reading.outcome;
    if (duk_is_error(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "fileName");
        const bool ownFile = duk_is_string(ctx, -1) && *reading.fileName == duk_get_string(ctx, -1);
        duk_pop(ctx);
        if (ownFile) {
            duk_get_prop_string(ctx, -1, "lineNumber");
            outcome.line = duk_is_number(ctx, -1) ? static_cast<int32>(duk_get_int(ctx, -1)) : 0;
            duk_pop(ctx);
        } else {
            duk_get_prop_string(ctx, -1, "stack");
            const std::string stack = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : "";
            duk_pop(ctx);
            const std::string mark = "(" + *reading.fileName + ":";
            const std::size_t at = stack.find(mark);
            if (at != std::string::npos) outcome.line = std::atoi(stack.c_str() + at + mark.size());
        }
    }
    outcome.message = duk_safe_to_string(ctx, -1);
    return 0;
}

}  // namespace

// Declared by the interpreter's configuration header (see CMakeLists.txt), which both sides compile as C++.
int VrqScriptTimeoutCheck(void* udata) {
    auto* state = static_cast<HeapState*>(udata);
    if (!state) return 0;
    // Outside the run (reading its error, tearing down) only a run that timed out answers so.
    if (!state->enforced) return state->timedOut ? 1 : 0;
    // Once past the deadline every check answers so, so that no catch in the script outlives it.
    if (!state->timedOut && Clock::now() >= state->deadline) state->timedOut = true;
    return state->timedOut ? 1 : 0;
}

int VrqScriptReadCheck(void* udata) {
    auto* state = static_cast<HeapState*>(udata);
    if (!state) return 0;
    if ((++state->reads & 0x3FFU) != 0) return 0;
    return VrqScriptTimeoutCheck(udata);
}

ScriptRunOutcome RunScriptSource(const std::string& source, const std::string& fileName,
                                 const ScriptRunLimits& limits) {
    ScriptRunOutcome outcome;
    HeapState state;
    state.deadline = Clock::now() + std::chrono::milliseconds(limits.timeMs > 0 ? limits.timeMs : 0);
    duk_context* ctx = duk_create_heap(HeapAlloc, HeapRealloc, HeapFree, &state, HeapFatal);
    if (!ctx) {
        outcome.end = ScriptRunEnd::kMemoryLimit;
        outcome.message = "no memory for the interpreter";
        return outcome;
    }
    Job job{&state, &source, &fileName, &outcome,
            limits.memoryBytes > 0 ? static_cast<std::size_t>(limits.memoryBytes) : 0};
    const duk_int_t ran = duk_safe_call(ctx, RunJob, &job, 0, 1);
    state.enforced = false;
    if (ran != DUK_EXEC_SUCCESS) {
        outcome.hasResult = false;
        outcome.result.clear();
        ErrorReading reading{&fileName, &outcome};
        if (duk_safe_call(ctx, DescribeError, &reading, 1, 1) != DUK_EXEC_SUCCESS) outcome.message = "Error";
        if (state.timedOut) {
            outcome.end = ScriptRunEnd::kTimeLimit;
            outcome.message = "stopped after the time limit of " + std::to_string(limits.timeMs) + " ms";
        } else if (state.refusedAllocation && outcome.message.find("alloc") != std::string::npos) {
            outcome.end = ScriptRunEnd::kMemoryLimit;
            outcome.message = "stopped at the memory limit of " + std::to_string(limits.memoryBytes) + " bytes";
        } else {
            outcome.end = job.compiled ? ScriptRunEnd::kThrew : ScriptRunEnd::kSyntaxError;
        }
    }
    duk_destroy_heap(ctx);
    return outcome;
}
