// The host's script object model: the objects a script reaches (the application, documents, page
// items, stories and text ranges), the values it reads and writes, and the providers plug-ins
// register to serve properties and methods of those objects.
//
// A property or method is named by a four-character script ID ('XXsd'). A plug-in lists its
// providers in its resources (`PluginResources::scriptProviders`): the provider's class, the kind
// of object it serves and the IDs it handles. The host routes each request by object kind and ID
// to the first provider registered for it, and everything no provider takes to its own base
// provider (ScriptUtils.h), which a provider also calls for the requests it passes on.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <vector>

using ScriptID = uint32;

constexpr ScriptID MakeScriptID(const char (&code)[5]) {
    return (ScriptID(uint8(code[0])) << 24) | (ScriptID(uint8(code[1])) << 16) | (ScriptID(uint8(code[2])) << 8) |
           ScriptID(uint8(code[3]));
}

// Results of a script request. Providers refuse a request with kScriptRequestRefused (the
// scripting engine reports an error to the script); any other non-zero code is passed on as well.
constexpr ErrorCode kScriptRequestRefused{1};
constexpr ErrorCode kScriptPropertyNotSupported{0x5C01};
constexpr ErrorCode kScriptMethodNotSupported{0x5C02};
constexpr ErrorCode kScriptObjectGone{0x5C03};
// The attribute script utility's answer when the text carries no attribute of the class asked.
constexpr ErrorCode kScriptAttributeNotFound{513};

// kTable: a table of a story (a kTableModelBoss object), alive while its story still holds its
// anchor; providers reach its ITableModel and ITableCommands through the object's UIDRef.
enum class ScriptObjectKind : int32 { kNone = 0, kApplication, kDocument, kPageItem, kStory, kText, kTable };

// One object of the model. Documents, page items, stories and tables are named by their UIDRef (a
// document by its database's root); a text range by its story and a range of characters.
struct ScriptObject {
    ScriptObjectKind kind = ScriptObjectKind::kNone;
    UIDRef ref;
    int32 start = 0;
    int32 length = 0;
};

// A value crossing between a script and the host: the script's nothing, a boolean, a number, a
// text (UTF-8) or a list of values.
class ScriptValue {
public:
    enum class Type { kNothing, kBool, kNumber, kText, kList };

    ScriptValue() = default;
    static ScriptValue Nothing() { return ScriptValue(); }
    static ScriptValue Bool(bool b) {
        ScriptValue v;
        v.fType = Type::kBool;
        v.fNumber = b ? 1 : 0;
        return v;
    }
    static ScriptValue Number(double n) {
        ScriptValue v;
        v.fType = Type::kNumber;
        v.fNumber = n;
        return v;
    }
    static ScriptValue Text(std::string text) {
        ScriptValue v;
        v.fType = Type::kText;
        v.fText = std::move(text);
        return v;
    }
    static ScriptValue List(std::vector<ScriptValue> items) {
        ScriptValue v;
        v.fType = Type::kList;
        v.fList = std::move(items);
        return v;
    }

    Type GetType() const { return fType; }
    bool IsNothing() const { return fType == Type::kNothing; }
    bool GetBool() const { return fNumber != 0; }
    double GetNumber() const { return fNumber; }
    const std::string& GetText() const { return fText; }
    const std::vector<ScriptValue>& GetList() const { return fList; }
    // The value as a script writes it in a listing: texts quoted, lists in brackets, "nothing".
    HOST_API std::string Describe() const;

private:
    Type fType = Type::kNothing;
    double fNumber = 0;
    std::string fText;
    std::vector<ScriptValue> fList;
};

// One property request. A get fills `value` and sets `hasValue` (a get may answer no value); a
// set brings its value in `value`. A provider may explain a refusal in `why`.
struct ScriptRequest {
    enum class Kind { kGet, kSet };
    Kind kind = Kind::kGet;
    ScriptID property = 0;
    ScriptValue value;
    bool hasValue = false;
    std::string why;
};

constexpr InterfaceID IID_ISCRIPTPROVIDER{0x7F00A001};

// A provider. The host creates its boss for each request, calls PreAccessProperty, then
// AccessProperty when that gave 0, then PostAccessProperty with the result so far, whose answer
// is the request's result; the boss goes when the request ends.
class IScriptProvider : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISCRIPTPROVIDER;
    virtual ErrorCode PreAccessProperty(const ScriptObject& target, ScriptRequest& request) = 0;
    virtual ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) = 0;
    virtual ErrorCode PostAccessProperty(const ScriptObject& target, ScriptRequest& request, ErrorCode result) = 0;
    virtual ErrorCode HandleMethod(const ScriptObject& target, ScriptID method, const std::vector<ScriptValue>& args,
                                   ScriptValue& result) = 0;
};

// The base every provider derives from: requests it does not handle go to the host's base
// provider.
class HOST_API CScriptProvider : public CPMUnknown<IScriptProvider> {
public:
    explicit CScriptProvider(BossObject* boss) : CPMUnknown<IScriptProvider>(boss) {}
    ErrorCode PreAccessProperty(const ScriptObject&, ScriptRequest&) override { return kSuccess; }
    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override;
    ErrorCode PostAccessProperty(const ScriptObject&, ScriptRequest&, ErrorCode result) override { return result; }
    ErrorCode HandleMethod(const ScriptObject& target, ScriptID method, const std::vector<ScriptValue>& args,
                           ScriptValue& result) override;
};

// A provider in a plug-in's resources: its boss class (aggregating IScriptProvider), the kind of
// object it serves, and the property and method IDs it handles there.
struct ScriptProviderDef {
    ClassID provider;
    ScriptObjectKind object;
    std::vector<ScriptID> properties;
    std::vector<ScriptID> methods = {};
};
