// Interfaces of the test-only plug-in that the host tests load. The tests call them through the
// host's object model exactly as another plug-in would.
#pragma once

#include "IIdleTask.h"
#include "IModuleInterface.h"
#include "ISelectionManager.h"
#include "PMGeometry.h"
#include "PMString.h"

#include <string>
#include <vector>

constexpr PluginID kTestPluginID{0x7E0000};
constexpr PluginID kTestTwinPluginID{0x7E1000};

constexpr ClassID kTestItemBoss{0x7E0001};
constexpr ClassID kTestDerivedItemBoss{0x7E0002};
constexpr ClassID kTestStartupBoss{0x7E0003};
constexpr ClassID kTestTwinBoss{0x7E1001};

constexpr InterfaceID IID_ITESTDATA{0x7E0101};
constexpr InterfaceID IID_ITESTCOUNTER{0x7E0102};
constexpr InterfaceID IID_ITESTEXTRA{0x7E0103};
constexpr InterfaceID IID_ITESTSERVICE{0x7E0104};
constexpr InterfaceID IID_ITESTIDLEA{0x7E0105};
constexpr InterfaceID IID_ITESTIDLEB{0x7E0106};
constexpr InterfaceID IID_ITESTMODULE{0x7E0107};
constexpr InterfaceID IID_ITESTSELECTIONSUITE{0x7E0120};

constexpr ImplementationID kTestDataImpl{0x7E0201};
constexpr ImplementationID kTestCounterImpl{0x7E0202};
constexpr ImplementationID kTestExtraImpl{0x7E0203};
constexpr ImplementationID kTestServiceImpl{0x7E0204};
constexpr ImplementationID kTestIdleAImpl{0x7E0205};
constexpr ImplementationID kTestIdleBImpl{0x7E0206};
constexpr ImplementationID kTestModuleImpl{0x7E0207};
constexpr ImplementationID kTestStartupImpl{0x7E0208};
// Registered by both test plug-ins for the same code.
constexpr ImplementationID kTestSharedCounterImpl{0x7E0209};
// The selection suite: abstract (on kAbstractSelectionBoss) and concrete for page items (on
// kLayoutSelectionBoss); the concrete one is also the extension of all three concrete bosses.
constexpr ImplementationID kTestSelectionSuiteImpl{0x7E0220};
constexpr ImplementationID kTestLayoutSelectionSuiteImpl{0x7E0221};

// A text attribute of the plug-in's own (class kTestTextAttrBoss): the host keeps it in its
// character strands by class and stored form, as it would any plug-in's attribute.
constexpr ClassID kTestTextAttrBoss{0x7E0010};
constexpr InterfaceID IID_ITESTTEXTATTR{0x7E0110};
constexpr ImplementationID kTestTextAttrImpl{0x7E0210};

// An adornment class of the plug-in's own: draws a red box and "Tag" in 18 pt Helvetica at the
// item's top-left corner (IAdornmentShape), as the tag plug-ins' labels do.
constexpr ClassID kTestAdornmentBoss{0x7E0011};
constexpr ImplementationID kTestAdornmentImpl{0x7E0211};

// Persistent data on a test item: one field of every value type the stream carries.
class ITestData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTDATA;
    struct Values {
        int16 small = 0;
        int32 number = 0;
        int64 big = 0;
        bool flag = false;
        PMString name;
        PMRect bounds;
        PMMatrix matrix;
    };
    virtual const Values& Get() const = 0;
    virtual void Set(const Values& values) = 0;
};

class ITestCounter : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTCOUNTER;
    virtual int32 Increment() = 0;
    virtual int32 Value() const = 0;
};

class ITestExtra : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTEXTRA;
    virtual const char* Describe() const = 0;
};

// When this environment variable names a file, the test plug-in's shut-down (which runs after
// the shut-down of every plug-in started after it) writes its log into it, one line each, followed
// by "idle task <name>" for every idle task still installed and "alerts <n>", the number of alerts
// shown in the session.
constexpr const char* kTestShutdownRecordVariable = "VRQ_TEST_SHUTDOWN_RECORD";

// Session-wide state of the test plug-in: what its services and tasks did.
class ITestService : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTSERVICE;
    virtual std::vector<std::string>& Log() = 0;
    // Delays the idle tasks return after each run, and whether task A ticks again inside its run.
    virtual void SetDelays(uint32 a, uint32 b) = 0;
    virtual void SetNestedTick(bool nested) = 0;
    virtual uint32 DelayA() const = 0;
    virtual uint32 DelayB() const = 0;
    virtual bool NestedTick() const = 0;
};

// The test plug-in's module: answers opcode * 2 and records the opcode.
class ITestModule : public IModuleInterface {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTMODULE;
};

// On the session: what the test plug-in's stand-ins of outside modules answer.
//  - The module on the rules route (AQMw) answers 5000 + the opcode unless an answer was set for
//    the opcode; the rule-set hand-over (2015) answers 0 (taken) unless one was set. It logs each
//    hand-over as "AQMw rule set <name> length <n>" before its request entry.
//    The answer to 2015 can also be given before a session starts (the hand-over happens during
//    start-up) in the environment variable VRQ_TEST_RULESET_ANSWER.
//    Given a rule set to hand out (SetExportedRuleSet), it answers the rule-set export (2014) as
//    the rules plug-in does: a new block of the memory-block service holding the bytes, stored
//    with the length it states (which a test may make disagree with the block) through the
//    request's two pointers, and 0 unless an answer was set for 2014.
//  - The copy-fit module (AQMK) does not answer until told to; then it answers every request with
//    block result 0 and the given status word, and the method name "Fit Frame" for request 906. It
//    logs "AQMK request <opcode> after <n> alerts" (n: the alerts recorded so far). Told to, it
//    runs the data-merge plug-in's idle task (interface 0x1B9B04) once while it serves a request,
//    as a progress display pumping idle events would, and logs "AQMK nested tick <delay>".
constexpr InterfaceID IID_ITESTMODULECONTROL{0x7E010A};
constexpr ImplementationID kTestModuleControlImpl{0x7E0231};

class ITestModuleControl : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTMODULECONTROL;
    virtual void SetRulesAnswer(int32 opcode, int32 answer) = 0;
    virtual bool FindRulesAnswer(int32 opcode, int32& answer) const = 0;
    virtual void SetExportedRuleSet(const std::vector<uint8>& bytes, int32 statedLength) = 0;
    virtual bool FindExportedRuleSet(std::vector<uint8>& bytes, int32& statedLength) const = 0;
    virtual void SetCopyFitAnswer(bool answers, int16 status) = 0;
    virtual bool CopyFitAnswers() const = 0;
    virtual int16 CopyFitStatus() const = 0;
    virtual void SetCopyFitNestedTick(bool nested) = 0;
    virtual bool CopyFitNestedTick() const = 0;
    // What link rules (2005) give back: once set, the link's data block is replaced by `bytes`
    // (none when empty) and its length by `statedLength` (the bytes' length when negative); until
    // then the data is left as it came.
    virtual void SetLinkRuleData(const std::string& bytes, int16 statedLength) = 0;
    virtual bool FindLinkRuleData(std::string& bytes, int16& statedLength) const = 0;
    // Rule records as the rules plug-in keeps them, once a test turns keeping on: 2003 stores a
    // frame's 332-byte record, 2004 a page's (by document and page number), 2032 removes a frame's,
    // each answering 0; 2001 copies a frame's record out and answers 0, or answers 1 for a frame
    // without one. An answer set with SetRulesAnswer still overrides (the record is kept or copied
    // all the same). Off: every rule request answers as any other.
    virtual void KeepRuleRecords(bool keep) = 0;
    virtual bool KeepsRuleRecords() const = 0;
    // The kept record of a frame (by database and UID) or a page; empty when there is none.
    virtual std::vector<uint8> FrameRuleRecord(IDataBase* db, uint32 uid) const = 0;
    virtual std::vector<uint8> PageRuleRecord(const void* document, int32 page) const = 0;
    virtual void SetFrameRuleRecord(IDataBase* db, uint32 uid, const std::vector<uint8>& record) = 0;
    virtual void SetPageRuleRecord(const void* document, int32 page, const std::vector<uint8>& record) = 0;
    virtual void RemoveFrameRuleRecord(IDataBase* db, uint32 uid) = 0;
    // The action codes of a frame's rules, written with the record by 2001 into the action-code
    // list its caller pointer names (core/RulesClient.h RuleActionCodes), when it names one.
    virtual void SetFrameRuleCodes(IDataBase* db, uint32 uid, const std::vector<int16>& codes) = 0;
    virtual std::vector<int16> FrameRuleCodes(IDataBase* db, uint32 uid) const = 0;
    // The action codes of a page's rules (by document and 1-based page number): 2002 copies the page's
    // kept record out with them and answers 0, or answers 1 for a page without a record.
    virtual void SetPageRuleCodes(const void* document, int32 page, const std::vector<int16>& codes) = 0;
    virtual std::vector<int16> PageRuleCodes(const void* document, int32 page) const = 0;
    // Every evaluation (2005, 2006, 2007) first clears both action lists it is handed, whole (the
    // pointers at kFirstActionList and kSecondActionList), as a rules plug-in that fills them may.
    // What frame rules (2006) ask the merge to do: once set, each evaluation writes the actions
    // (code, argument text) into the first list with their count.
    virtual void SetFrameRuleActions(const std::vector<std::pair<int16, std::string>>& actions) = 0;
    virtual bool FindFrameRuleActions(std::vector<std::pair<int16, std::string>>& actions) const = 0;
    // The same for link rules (2005), into the second list: the link and style actions.
    virtual void SetLinkRuleActions(const std::vector<std::pair<int16, std::string>>& actions) = 0;
    virtual bool FindLinkRuleActions(std::vector<std::pair<int16, std::string>>& actions) const = 0;
    // The rule set the rules plug-in holds, once set: 2017 answers each rule's name and type by
    // index (an empty name past the last), 2035 fills a rule's criteria and action link names
    // (answering -1014 for a rule it does not hold) and 2036 lists the rule tags (rule name, type
    // and page text each), all answering 0 unless a test set another answer.
    struct TestRule {
        std::string name;
        int16 type = 1;
        std::vector<std::string> criteriaLinks;
        std::vector<std::string> actionLinks;
    };
    struct TestRuleTag {
        std::string name;
        int16 type = 1;
        std::string page;
    };
    virtual void SetRuleSet(const std::vector<TestRule>& rules, const std::vector<TestRuleTag>& tags) = 0;
    virtual bool FindRuleSet(std::vector<TestRule>& rules, std::vector<TestRuleTag>& tags) const = 0;
    // The style actions (2022 character, 2023 paragraph) are logged as
    //   "AQMw style <opcode> <style name> <start> <end> record <index> rule <rule name> item <uid>"
    // and, unless a test set an answer for the opcode (then only that answer is given), carried
    // out: the document's character or paragraph style of that name is applied to the range
    // through the host, answering 0, or -1065 (character) or -1066 (paragraph) without one.
};

// --- Document classes of the test plug-in -----------------------------------------------------

constexpr ClassID kTestResponderBoss{0x7E0004};
constexpr ClassID kTestSetNumberCmdBoss{0x7E0005};
constexpr InterfaceID IID_ITESTCMDDATA{0x7E0108};
constexpr InterfaceID IID_ITESTRESPONDERCONTROL{0x7E0109};
constexpr ImplementationID kTestResponderImpl{0x7E020A};
constexpr ImplementationID kTestSetNumberCmdImpl{0x7E020B};
constexpr ImplementationID kTestCmdDataImpl{0x7E020C};
constexpr ImplementationID kTestResponderControlImpl{0x7E020D};

// Data of the set-number command: the number it writes into every item's ITestData, and
// whether it fails after writing (setting the global error code). After it ran, the command
// tells the first item's subject (change kTestSetNumberCmdBoss, protocol IID_ITESTDATA, changed
// by the command) when the item has one, as page items do.
class ITestCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTCMDDATA;
    virtual void Set(int32 number, bool fail) = 0;
    virtual int32 Number() const = 0;
    virtual bool Fail() const = 0;
    // A second set-number command that Do runs on the same items after writing, before
    // failing; its failure, if any, then fails this command too.
    virtual void SetNested(int32 number, bool fail) = 0;
    virtual bool HasNested() const = 0;
    virtual int32 NestedNumber() const = 0;
    virtual bool NestedFails() const = 0;
};

// On the session: makes the test responder refuse saves or reverts. The responder logs every
// signal it receives into ITestService's log as "signal <id> <document name>".
class ITestResponderControl : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTRESPONDERCONTROL;
    virtual void SetRefuse(bool save, bool revert) = 0;
    virtual bool RefuseSave() const = 0;
    virtual bool RefuseRevert() const = 0;
    // When set, the responder overwrites the document's file with foreign bytes while a revert
    // runs (after the host has checked the file).
    virtual void SetDamageFileDuringRevert(bool damage) = 0;
    virtual bool DamageFileDuringRevert() const = 0;
    // When set, the responder starts observing the document list at the after-new and after-open
    // signals (as a palette that follows the front document would) and logs each front-document
    // change as "front <document name>" ("front none" when no document is left).
    virtual void SetWatchFront(bool watch) = 0;
    virtual bool WatchFront() const = 0;
    // When set, the responder refuses every spread duplication (the global error code set).
    virtual void SetRefuseDuplication(bool refuse) = 0;
    virtual bool RefuseDuplication() const = 0;
};

// A selection suite that works on page items only. Its concrete implementation doubles as the
// layout selection's extension and logs each notice with what the manager said at that moment.
class ITestSelectionSuite : public ISelectionExtension {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTSELECTIONSUITE;
    // The number of selected page items, through the concrete suite; -1 when the current
    // selection's kind has no implementation of the suite (or nothing is selected).
    virtual int32 CountSelectedItems() const = 0;
    // "changed <kind> <items>" and "attributes <kind> <items>", oldest first (concrete only).
    virtual std::vector<std::string>& Notices() = 0;
};

// The value of kTestTextAttrBoss: a number and a name, both persistent.
class ITestTextAttr : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTTEXTATTR;
    virtual int32 GetNumber() const = 0;
    virtual void SetNumber(int32 number) = 0;
    virtual PMString GetName() const = 0;
    virtual void SetName(const PMString& name) = 0;
};
