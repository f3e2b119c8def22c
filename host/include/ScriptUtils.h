// The host's scripting services: property requests routed to the plug-ins' providers, the base
// provider, the named script arguments, the attribute script utility the text providers use, the
// limits every script runs under, and the record of the last script run.
#pragma once

#include "AttributeBossList.h"
#include "HostAPI.h"
#include "ScriptProvider.h"

#include <string>
#include <utility>
#include <vector>

class ScriptHost {
public:
    // The application object, and the object a command-file word names: "app", "document" (the
    // front document), "#UID" (an object of the front document: its root is the document, a story
    // a story, a table a table, anything in the layout tree a page item) or "#UID:START:LENGTH"
    // (a text range of a story). False with the reason in `why` when there is no such object.
    HOST_API static ScriptObject Application();
    HOST_API static bool ResolveObject(const std::string& word, ScriptObject& object, std::string& why);
    // The object that a UID of a database is (a table: kTable), or kNone.
    HOST_API static ScriptObject ObjectOf(const UIDRef& ref);
    // True while the object's document is open and the object is in it.
    HOST_API static bool IsAlive(const ScriptObject& object);
    HOST_API static const char* KindName(ScriptObjectKind kind);

    // A get through the provider registered for the object's kind and the ID, else the base.
    HOST_API static ErrorCode GetProperty(const ScriptObject& object, ScriptID property, ScriptValue& value,
                                          bool& hasValue, std::string* why = nullptr);
    // A set, as one undo step of the object's document ("Set Script Property 'XXsd'"): a set that
    // fails changes nothing.
    HOST_API static ErrorCode SetProperty(const ScriptObject& object, ScriptID property, const ScriptValue& value,
                                          std::string* why = nullptr);
    HOST_API static ErrorCode CallMethod(const ScriptObject& object, ScriptID method,
                                         const std::vector<ScriptValue>& args, ScriptValue& result);

    // The host's base provider: the properties of its own objects. Every object answers 'clas'
    // (its kind's name); the application 'name'; a document 'name' and 'modi' (modified); a page
    // item and a story 'ID  ' (its UID); a story and a text range 'leng' and 'cont' (their text,
    // which a set replaces). Anything else is kScriptPropertyNotSupported; no method is handled.
    HOST_API static ErrorCode BaseAccessProperty(const ScriptObject& object, ScriptRequest& request);
    HOST_API static ErrorCode BaseHandleMethod(const ScriptObject& object, ScriptID method,
                                               const std::vector<ScriptValue>& args, ScriptValue& result);

    // The four-character ID of a word, or false when the word is not four characters.
    HOST_API static bool ParseScriptID(const std::string& word, ScriptID& id);
    HOST_API static std::string ScriptIDText(ScriptID id);

    // Limits of every script run. The scripting-support module stops a script that runs longer or
    // holds more interpreter memory than these.
    struct Limits {
        int64 timeMs = 10000;
        int64 memoryBytes = 64 * 1024 * 1024;
    };
    HOST_API static Limits GetLimits();
    HOST_API static void SetLimits(const Limits& limits);

    // What the last script run gave, reported by the module that ran it: the script's name, the
    // status (0 when it ran), its result text and, on failure, the message (with the line where
    // the interpreter knows it).
    struct RunReport {
        std::string script;
        int32 status = 0;
        bool hasResult = false;
        std::string result;
        std::string message;
    };
    HOST_API static void ReportRun(const RunReport& report);
    HOST_API static RunReport GetLastRun();
};

// The named script arguments: the host's one table of arguments that a script run receives
// (`args` in a script) and that it may change or add to for the caller to read afterwards.
class ScriptArguments {
public:
    HOST_API static void Clear();
    HOST_API static void Set(const std::string& name, const std::string& value);
    HOST_API static bool Get(const std::string& name, std::string& value);
    // Every argument in name order.
    HOST_API static std::vector<std::pair<std::string, std::string>> GetAll();
};

// The attribute script utility: a text provider makes one for a request on a text object, reads
// the text's attributes through it, collects what a set adds or removes, and applies all of it
// with ApplyScriptCmd (one command on the text).
class HOST_API TextAttrScriptUtility {
public:
    TextAttrScriptUtility(const ScriptObject& text, const ScriptRequest& request);
    ~TextAttrScriptUtility();
    TextAttrScriptUtility(const TextAttrScriptUtility&) = delete;
    TextAttrScriptUtility& operator=(const TextAttrScriptUtility&) = delete;

    // The attribute of class `cls` on the first character of the text, as interface `iid` with
    // one reference in `*attribute`: 0, or kScriptAttributeNotFound (513) when the text does not
    // carry one (an empty range: the character before it).
    ErrorCode GetAttributeReport(ClassID cls, InterfaceID iid, IPMUnknown** attribute) const;
    // Collects an attribute to apply (the list shares it) or a class to remove.
    ErrorCode AddAttribute(IPMUnknown* attribute);
    ErrorCode RemoveAttribute(ClassID cls);
    // Removes, then applies what was collected on the whole range; 0 when nothing was collected.
    ErrorCode ApplyScriptCmd();

private:
    ScriptObject fText;
    AttributeBossList fAdd;
    std::vector<ClassID> fRemove;
};
