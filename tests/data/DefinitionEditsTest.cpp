// The edit operations of dialogs: sub-records of the current definition and definitions of the
// set, through their exchange records, and what the next save writes of them.
//
// Each case runs in a host session with the real plug-ins; the engine compiled into this program
// loads its own set from the user's file written first, as DefinitionSetTest does.
#include "DefinitionEdits.h"

#include "CurrentDefinitionState.h"
#include "DefinitionNames.h"
#include "DefinitionSet.h"
#include "HostFixture.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "TestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;
using testing_helpers::ReadFile;
using testing_helpers::Str;

namespace fs = std::filesystem;

// "Alpha" sorts first and becomes current: two search criteria, two extraction records with a gap
// between their names, a style record and a rule set of four bytes. "Old" is there to be renamed.
const std::string kDefinitions = R"("Alpha" recordDefinition;
	VELMORAJNT signature;
	3:"City", 1:"Name" fieldName;
	"Name" keyField;
	"0102A0FF" ruleSetData2;
	"Alpha" searchCriteria;
	"Beta" searchCriteria;
	"Alpha" extractionRecord;
		"City" field;
	"Gamma" extractionRecord;
	"Plain" styleRecord;
		TRUE checkPrice;
"Old" recordDefinition;
	OLDSIGNATURE signature;
	2:"Code" fieldName;
	"Code" keyField;
	"0A0B0C" ruleSetData2;
	"Old Crit" searchCriteria;
	"Old Ex" extractionRecord;
	"Old Style" styleRecord;
)";

class DefinitionEditsTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Clear();
        ClearCurrentDefinition();
        fs::create_directories(UserFile().parent_path());
        std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << kDefinitions;
        unsigned char name[32] = {0};
        uint8 flag = 0;
        ASSERT_EQ(LoadRecordDefinitions(false, &flag, name, 0), 0);
        ASSERT_EQ(Str(name), "Alpha");
        GetDefinitionSet()->dirty = 0;
    }
    void TearDown() override {
        EXPECT_EQ(FreeRecordDefinitions(0), 0);
        HostFixture::TearDown();
    }

    fs::path UserFile() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions"; }

    static RecordDefinition* Find(const std::string& name) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(FindDefinitionByName(P(name), &definition, 0), 0);
        return definition;
    }
    static std::vector<std::string> Names() { return DefinitionNames(); }
    template <class Record>
    static std::vector<std::string> RecordNames(const RecordDefinition* definition,
                                                Record* (RecordDefinition::*at)(int32) const, int32 max) {
        std::vector<std::string> names;
        for (int32 i = 0; i < max && (definition->*at)(i); ++i) names.push_back(Str((definition->*at)(i)->name));
        return names;
    }
    static std::vector<std::string> Criteria(const RecordDefinition* d) {
        return RecordNames(d, &RecordDefinition::SearchCriteriaAt, kMaxSearchCriteria);
    }
    static std::vector<std::string> Extractions(const RecordDefinition* d) {
        return RecordNames(d, &RecordDefinition::ExtractionRecordAt, kMaxExtractionRecords);
    }
    static std::vector<std::string> Styles(const RecordDefinition* d) {
        return RecordNames(d, &RecordDefinition::StyleRecordAt, kMaxStyleRecords);
    }
    static std::vector<uint8> Block(const void* block) {
        const auto* bytes = static_cast<const uint8*>(block);
        return std::vector<uint8>(bytes, bytes + GetMemoryBlockSize(block));
    }
    static std::vector<std::string> Fields(const RecordDefinition* definition) {
        std::vector<std::string> fields;
        for (int32 i = 0; i < kMaxFieldEntries; ++i) {
            if (definition->FieldNameAt(i)[0] == 0) break;
            fields.push_back(std::to_string(definition->FieldNumberAt(i)) + ":" + Str(definition->FieldNameAt(i)));
        }
        return fields;
    }

    template <class Edit>
    static Edit SubRecordEdit(int16 op, const std::string& name) {
        Edit edit{};
        PStrCopyLimited(edit.name, P(name), kRecordNameSize);
        PStrCopyLimited(edit.body.name, P(name), kRecordNameSize);
        edit.op = op;
        edit.result = 77;  // every operation sets it
        return edit;
    }
    static std::unique_ptr<DefinitionEdit> DefinitionEditOf(int16 op, const std::string& name) {
        auto edit = std::make_unique<DefinitionEdit>();
        PStrCopyLimited(edit->name, P(name), kRecordNameSize);
        edit->op = op;
        edit->result = 77;
        return edit;
    }
    // Reads the definition into a new exchange record with the given op and name.
    static std::unique_ptr<DefinitionEdit> Read(const std::string& from, int16 op, const std::string& name) {
        auto edit = DefinitionEditOf(kEditGet, from);
        EXPECT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
        EXPECT_EQ(edit->result, kEditDone);
        PStrCopyLimited(edit->name, P(name), kRecordNameSize);
        edit->op = op;
        return edit;
    }
    static uint8 Dirty() { return GetDefinitionSet()->dirty; }

    // Every definition of the set as its text, in ring order.
    static std::string SetText() {
        std::string text;
        for (const std::string& name : Names()) {
            MemoryHandle handle = nullptr;
            EXPECT_EQ(ExportDefinitionText(P(name), &handle, 0), 0);
            if (!handle) return "<no memory>";
            text.append(static_cast<const char*>(*handle), static_cast<size_t>(GetMemoryHandleSize(handle)));
            FreeMemoryHandle(handle);
        }
        return text;
    }

    // Runs the edit with every allocation from the Nth on failing, for N = 1, 2, ... until it
    // succeeds; after each failure the set must be as it was: same definitions, same texts, not
    // marked. Returns the statuses the failures gave.
    // The statuses of a definition edit stopped at each allocation: every kind of part (the form
    // or its signature, a rule-set block, each kind of sub-record) had its failure, and the last
    // allocation is the set's node (41).
    static void ExpectStopsInEveryPart(const std::vector<int16>& statuses) {
        for (int16 kind : {41, 317, 43, 44, 98})
            EXPECT_NE(std::find(statuses.begin(), statuses.end(), kind), statuses.end()) << kind;
        for (int16 status : statuses) EXPECT_TRUE(status == 41 || status == 317 || status == 43 || status == 44 || status == 98) << status;
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), 41);
    }

    template <class Apply>
    static std::vector<int16> FailEachAllocation(Apply apply) {
        GetDefinitionSet()->dirty = 0;
        const std::string before = SetText();
        std::vector<int16> statuses;
        for (int n = 1; n < 1000; ++n) {
            ::setenv("VRQ_MEMORY_FAULT", std::to_string(n).c_str(), 1);
            const int16 status = apply();
            ::unsetenv("VRQ_MEMORY_FAULT");
            if (status == 0) return statuses;
            SCOPED_TRACE("allocation " + std::to_string(n) + " failed, status " + std::to_string(status));
            statuses.push_back(status);
            EXPECT_EQ(SetText(), before);
            EXPECT_EQ(Dirty(), 0);
            EXPECT_EQ(GetCurrentDefinition(), Find("Alpha"));
        }
        ADD_FAILURE() << "the edit never succeeded";
        return statuses;
    }
};

}  // namespace

// ---- Sub-records of the current definition -------------------------------------------------------

TEST_F(DefinitionEditsTest, NewSearchCriteriaGoLastAndNewExtractionRecordsIntoNameOrder) {
    RecordDefinition* alpha = GetCurrentDefinition();
    ASSERT_EQ(alpha, Find("Alpha"));

    auto criteria = SubRecordEdit<SearchCriteriaEdit>(kEditAddOrReplace, "Zeta");
    criteria.body.caseSense = 1;
    ASSERT_EQ(ApplySearchCriteriaToCurrent(&criteria, 0), 0);
    EXPECT_EQ(criteria.result, kEditDone);
    EXPECT_EQ(Criteria(alpha), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));
    EXPECT_EQ(alpha->SearchCriteriaAt(2)->caseSense, 1);
    EXPECT_EQ(Dirty(), 1);

    auto extraction = SubRecordEdit<ExtractionRecordEdit>(kEditAddOrReplace, "Beta");
    ASSERT_EQ(ApplyExtractionRecordToCurrent(&extraction, 0), 0);
    EXPECT_EQ(Extractions(alpha), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // The next idle save writes both.
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string text = ReadFile(UserFile());
    EXPECT_NE(text.find("\"Zeta\" searchCriteria;"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Beta\" extractionRecord;"), std::string::npos) << text;
}

TEST_F(DefinitionEditsTest, GetReplaceAndDeleteFindNamesWithoutRegardToCase) {
    RecordDefinition* alpha = GetCurrentDefinition();

    // A get of a name that is not there leaves the body as it was.
    auto missing = SubRecordEdit<SearchCriteriaEdit>(kEditGet, "Nowhere");
    missing.body.prefixFlag = 9;
    ASSERT_EQ(ApplySearchCriteriaToCurrent(&missing, 0), 0);
    EXPECT_EQ(missing.result, kEditNotDone);
    EXPECT_EQ(Str(missing.body.name), "Nowhere");
    EXPECT_EQ(missing.body.prefixFlag, 9);

    auto get = SubRecordEdit<ExtractionRecordEdit>(kEditGet, "alpha");
    ASSERT_EQ(ApplyExtractionRecordToCurrent(&get, 0), 0);
    EXPECT_EQ(get.result, kEditDone);
    EXPECT_EQ(Str(get.body.field), "City");

    // Replaced in place under the name it is stored with now.
    PStrCopyLimited(get.body.field, P("Town"), kRecordNameSize);
    PStrCopyLimited(get.name, P("ALPHA"), kRecordNameSize);
    get.op = kEditAddOrReplace;
    ExtractionRecord* before = alpha->ExtractionRecordAt(0);
    ASSERT_EQ(ApplyExtractionRecordToCurrent(&get, 0), 0);
    EXPECT_EQ(alpha->ExtractionRecordAt(0), before);
    EXPECT_EQ(Extractions(alpha), (std::vector<std::string>{"ALPHA", "Gamma"}));
    EXPECT_EQ(Str(alpha->ExtractionRecordAt(0)->field), "Town");

    // Deleting the first of three leaves the others in the first two slots.
    auto add = SubRecordEdit<ExtractionRecordEdit>(kEditAddOrReplace, "Beta");
    ASSERT_EQ(ApplyExtractionRecordToCurrent(&add, 0), 0);
    auto remove = SubRecordEdit<ExtractionRecordEdit>(kEditDelete, "alpha");
    ASSERT_EQ(ApplyExtractionRecordToCurrent(&remove, 0), 0);
    EXPECT_EQ(remove.result, kEditDone);
    EXPECT_EQ(Extractions(alpha), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(alpha->ExtractionRecordAt(2), nullptr);

    // A delete of a name that is not there is done all the same and marks the set.
    GetDefinitionSet()->dirty = 0;
    auto again = SubRecordEdit<StyleRecordEdit>(kEditDelete, "Nowhere");
    ASSERT_EQ(ApplyStyleRecordToCurrent(&again, 0), 0);
    EXPECT_EQ(again.result, kEditDone);
    EXPECT_EQ(Styles(alpha), std::vector<std::string>{"Plain"});
    EXPECT_EQ(Dirty(), 1);
}

TEST_F(DefinitionEditsTest, EditsThatCannotBeDoneChangeNothingAndSayNotDone) {
    RecordDefinition* alpha = GetCurrentDefinition();
    struct Case {
        const char* what;
        std::string name;
        int16 op;
    };
    for (const Case& c : {Case{"an add without a name", "", kEditAddOrReplace}, Case{"an op of no kind", "Beta", 4},
                          Case{"op 0", "Beta", 0}}) {
        SCOPED_TRACE(c.what);
        GetDefinitionSet()->dirty = 0;
        auto edit = SubRecordEdit<SearchCriteriaEdit>(c.op, c.name);
        ASSERT_EQ(ApplySearchCriteriaToCurrent(&edit, 0), 0);
        EXPECT_EQ(edit.result, kEditNotDone);
        EXPECT_EQ(Criteria(alpha), (std::vector<std::string>{"Alpha", "Beta"}));
        EXPECT_EQ(Dirty(), 0);
    }

    // A running status is handed back and nothing is touched, not even the result.
    auto edit = SubRecordEdit<SearchCriteriaEdit>(kEditAddOrReplace, "Zeta");
    EXPECT_EQ(ApplySearchCriteriaToCurrent(&edit, 44), 44);
    EXPECT_EQ(edit.result, 77);
    EXPECT_EQ(ApplySearchCriteriaToCurrent(nullptr, 0), 0);

    // Without a current definition the dialogs' entry points leave the exchange record as it was.
    SetCurrentDefinitionName(P("Gone"));
    ASSERT_EQ(ApplySearchCriteriaToCurrent(&edit, 0), 0);
    EXPECT_EQ(edit.result, 77);
    auto definition = DefinitionEditOf(kEditDelete, "Old");
    ASSERT_EQ(ApplyDefinitionEditToStore(definition.get(), 0), 0);
    EXPECT_EQ(definition->result, 77);
    EXPECT_NE(Find("Old"), nullptr);
    EXPECT_EQ(Criteria(alpha), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(DefinitionEditsTest, TheHundredthStyleRecordIsAddedAndTheNextOnlyMarksTheSet) {
    RecordDefinition* alpha = GetCurrentDefinition();
    for (int32 i = 1; i < kMaxStyleRecords; ++i) {
        auto edit = SubRecordEdit<StyleRecordEdit>(kEditAddOrReplace, "Style " + std::to_string(i));
        ASSERT_EQ(ApplyStyleRecordToCurrent(&edit, 0), 0);
        ASSERT_EQ(edit.result, kEditDone) << i;
    }
    ASSERT_EQ(CountStyleRecords(alpha), kMaxStyleRecords);
    EXPECT_EQ(Str(alpha->StyleRecordAt(kMaxStyleRecords - 1)->name), "Style 99");

    GetDefinitionSet()->dirty = 0;
    const std::vector<std::string> before = Styles(alpha);
    auto extra = SubRecordEdit<StyleRecordEdit>(kEditAddOrReplace, "Style 100");
    ASSERT_EQ(ApplyStyleRecordToCurrent(&extra, 0), 0);
    EXPECT_EQ(extra.result, kEditNotDone);
    EXPECT_EQ(Styles(alpha), before);
    EXPECT_EQ(Dirty(), 1);

    // A full table still takes a replace.
    auto replace = SubRecordEdit<StyleRecordEdit>(kEditAddOrReplace, "style 50");
    replace.body.checkPrice = 1;
    ASSERT_EQ(ApplyStyleRecordToCurrent(&replace, 0), 0);
    EXPECT_EQ(replace.result, kEditDone);
    EXPECT_EQ(Str(alpha->StyleRecordAt(50)->name), "style 50");
    EXPECT_EQ(alpha->StyleRecordAt(50)->checkPrice, 1);
}

// ---- Definitions ---------------------------------------------------------------------------------

TEST_F(DefinitionEditsTest, AGetHandsOutTheRuleSetAndASignatureThatOutlivesTheDefinition) {
    void* ruleSet = nullptr;
    auto edit = DefinitionEditOf(kEditGet, "old");
    edit->body.SetRuleSetVariable(&ruleSet);
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    EXPECT_EQ(edit->result, kEditDone);
    EXPECT_EQ(Str(edit->body.Name()), "Old");
    EXPECT_EQ(Str(edit->body.Text(kDefKeyField)), "Code");
    EXPECT_EQ(edit->body.RuleSetVariable(), &ruleSet);
    ASSERT_NE(ruleSet, nullptr);
    EXPECT_NE(ruleSet, Find("Old")->RuleSetData2());
    EXPECT_EQ(Block(ruleSet), (std::vector<uint8>{0x0A, 0x0B, 0x0C}));
    FreeMemoryBlock(ruleSet);

    // Old goes; the body read from it still names its signature, which a new definition takes.
    auto remove = DefinitionEditOf(kEditDelete, "Old");
    ASSERT_EQ(ApplyDefinitionEditToStore(remove.get(), 0), 0);
    EXPECT_EQ(Find("Old"), nullptr);
    EXPECT_EQ(Str(edit->body.Signature()), "OLDSIGNATURE");
    edit->body.SetRuleSetVariable(nullptr);
    PStrCopyLimited(edit->name, P("Again"), kRecordNameSize);
    edit->op = kEditAddOrReplaceKeepingSource;
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    RecordDefinition* again = Find("Again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Str(again->Signature()), "OLDSIGNATURE");
    EXPECT_NE(again->Signature(), edit->body.Signature());
    EXPECT_EQ(Str(again->Text(kDefKeyField)), "Code");

    // A get of a name that is not there, or of no name, leaves the body as it was.
    for (const char* name : {"Nowhere", ""}) {
        SCOPED_TRACE(name);
        auto nothing = DefinitionEditOf(kEditGet, name);
        nothing->body.SetText(kDefKeyField, "kept");
        ASSERT_EQ(ApplyDefinitionEditToStore(nothing.get(), 0), 0);
        EXPECT_EQ(nothing->result, kEditNotDone);
        EXPECT_EQ(Str(nothing->body.Text(kDefKeyField)), "kept");
    }
}

TEST_F(DefinitionEditsTest, ARenameLeavesOnlyTheNewNameWithEverythingOfTheOld) {
    RecordDefinition* old = Find("Old");
    const std::vector<uint8> ruleSet = Block(old->RuleSetData2());
    ASSERT_EQ(ruleSet, (std::vector<uint8>{0x0A, 0x0B, 0x0C}));

    auto edit = Read("Old", kEditRename, "New");
    edit->body.SetText(kDefKeyField, "Id");
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    EXPECT_EQ(edit->result, kEditDone);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "New"}));
    RecordDefinition* renamed = Find("New");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Str(renamed->Signature()), "OLDSIGNATURE");
    EXPECT_EQ(Str(renamed->Text(kDefKeyField)), "Id");
    EXPECT_EQ(Criteria(renamed), std::vector<std::string>{"Old Crit"});
    EXPECT_EQ(Extractions(renamed), std::vector<std::string>{"Old Ex"});
    EXPECT_EQ(Styles(renamed), std::vector<std::string>{"Old Style"});
    EXPECT_EQ(Block(renamed->RuleSetData2()), ruleSet);
    EXPECT_EQ(Fields(renamed), std::vector<std::string>{"2:Code"});
    EXPECT_EQ(Dirty(), 1);

    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string text = ReadFile(UserFile());
    EXPECT_NE(text.find("\"New\" recordDefinition;"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"Old\" recordDefinition;"), std::string::npos) << text;

    // Renaming the current definition keeps it current under the new name; a rename onto a name
    // that exists replaces that definition.
    auto current = Read("Alpha", kEditRename, "New");
    ASSERT_EQ(ApplyDefinitionEditToStore(current.get(), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "New"}));
    EXPECT_EQ(Str(GetCurrentDefinitionName()), "New");
    EXPECT_EQ(GetCurrentDefinition(), Find("New"));
    EXPECT_EQ(Criteria(GetCurrentDefinition()), (std::vector<std::string>{"Alpha", "Beta"}));

    // A rename needs the name in the body.
    auto unnamed = Read("New", kEditRename, "Other");
    unnamed->body.SetText(kDefName, "");
    GetDefinitionSet()->dirty = 0;
    ASSERT_EQ(ApplyDefinitionEditToStore(unnamed.get(), 0), 0);
    EXPECT_EQ(unnamed->result, kEditNotDone);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "New"}));
    EXPECT_EQ(Dirty(), 0);
}

TEST_F(DefinitionEditsTest, AnAddUnderANewNameFromNoSourceGetsTheDefaultRecordsAndASortedFieldTable) {
    auto edit = DefinitionEditOf(kEditAddOrReplaceKeepingSource, "Fresh");
    const P ownSignature("FRESHSIG");
    edit->body.SetText(kDefName, "No Such Source");
    edit->body.SetSignature(ownSignature);
    edit->body.SetText(kDefKeyField, "Sku");
    // Out of order and with gaps; the empty entries end nothing.
    edit->body.SetFieldEntry(0, 4, P("Zone"));
    edit->body.SetFieldEntry(2, 1, P("Alpha"));
    edit->body.SetFieldEntry(3, 7, P("Mid"));
    edit->body.SetFieldEntry(kMaxFieldEntries - 1, 9, P("Last"));
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    EXPECT_EQ(edit->result, kEditDone);

    RecordDefinition* fresh = Find("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Str(fresh->Signature()), "FRESHSIG");
    EXPECT_EQ(Str(fresh->Text(kDefKeyField)), "Sku");
    EXPECT_EQ(Criteria(fresh), std::vector<std::string>{"Default Criteria"});
    EXPECT_EQ(Extractions(fresh), std::vector<std::string>{"Default Extraction"});
    EXPECT_EQ(Styles(fresh), std::vector<std::string>{"Default Price Style"});
    EXPECT_EQ(Fields(fresh), (std::vector<std::string>{"1:Alpha", "9:Last", "7:Mid", "4:Zone"}));
    EXPECT_EQ(CountFieldEntries(fresh), 4);
    // The body's name was only the source to look for: nothing of that name is made.
    EXPECT_EQ(Find("No Such Source"), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Fresh", "Old"}));

    // An add or replace needs the exchange name.
    auto unnamed = DefinitionEditOf(kEditAddOrReplaceKeepingSource, "");
    GetDefinitionSet()->dirty = 0;
    ASSERT_EQ(ApplyDefinitionEditToStore(unnamed.get(), 0), 0);
    EXPECT_EQ(unnamed->result, kEditNotDone);
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(Dirty(), 0);
}

TEST_F(DefinitionEditsTest, AReplaceKeepingItsSourceTakesTheRuleSetTheBodyGives) {
    // Old's body under Alpha's name: Alpha is replaced by a copy of Old, with the given rule set.
    void* given = AllocateMemoryBlock(2);
    ASSERT_NE(given, nullptr);
    static_cast<uint8*>(given)[0] = 0xEE;
    static_cast<uint8*>(given)[1] = 0x01;
    auto edit = Read("Old", kEditAddOrReplaceKeepingSource, "Alpha");
    edit->body.SetRuleSetVariable(&given);
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Old"}));
    RecordDefinition* alpha = Find("Alpha");
    EXPECT_EQ(Criteria(alpha), std::vector<std::string>{"Old Crit"});
    EXPECT_EQ(Block(alpha->RuleSetData2()), (std::vector<uint8>{0xEE, 0x01}));
    EXPECT_NE(alpha->RuleSetData2(), given);
    EXPECT_EQ(Block(Find("Old")->RuleSetData2()), (std::vector<uint8>{0x0A, 0x0B, 0x0C}));
    // The current definition is found again under its name.
    EXPECT_EQ(GetCurrentDefinition(), alpha);
    FreeMemoryBlock(given);
}

TEST_F(DefinitionEditsTest, DeletingTheBuiltInDefinitionLeavesAFreshOne) {
    auto edit = Read("Default Definition", kEditAddOrReplaceKeepingSource, "Default Definition");
    edit->body.SetText(kDefKeyField, "Changed");
    ASSERT_EQ(ApplyDefinitionEditToStore(edit.get(), 0), 0);
    ASSERT_EQ(Str(Find("Default Definition")->Text(kDefKeyField)), "Changed");

    GetDefinitionSet()->dirty = 0;
    auto remove = DefinitionEditOf(kEditDelete, "default definition");
    ASSERT_EQ(ApplyDefinitionEditToStore(remove.get(), 0), 0);
    EXPECT_EQ(remove->result, kEditDone);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Old"}));
    RecordDefinition* builtIn = Find("Default Definition");
    EXPECT_EQ(Str(builtIn->Text(kDefKeyField)), "");
    EXPECT_EQ(Str(builtIn->Signature()), "VELMORAJNT");
    EXPECT_EQ(Criteria(builtIn), std::vector<std::string>{"Default Criteria"});
    EXPECT_EQ(Dirty(), 1);
}

// ---- Running out of memory -----------------------------------------------------------------------

TEST_F(DefinitionEditsTest, ADefinitionEditStoppedAtAnyAllocationLeavesTheSetAsItWas) {
    // A rename copies the source's sub-records and rule-set block before it enters the set.
    auto rename = Read("Old", kEditRename, "New");
    std::vector<int16> statuses = FailEachAllocation([&] { return ApplyDefinitionEditToStore(rename.get(), 0); });
    // Stopped in the copy of each kind of part, and last at the set's node: everything else was
    // built by then.
    ExpectStopsInEveryPart(statuses);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "New"}));

    // A new definition gets its default records and the rule set the body gives.
    void* given = AllocateMemoryBlock(1);
    ASSERT_NE(given, nullptr);
    auto fresh = DefinitionEditOf(kEditAddOrReplaceKeepingSource, "Fresh");
    fresh->body.SetRuleSetVariable(&given);
    statuses = FailEachAllocation([&] { return ApplyDefinitionEditToStore(fresh.get(), 0); });
    ExpectStopsInEveryPart(statuses);
    EXPECT_NE(Find("Fresh"), nullptr);
    FreeMemoryBlock(given);

    // A get that cannot hand out the rule set leaves the body and the caller's variable alone.
    void* handedOut = reinterpret_cast<void*>(0x1);
    auto get = DefinitionEditOf(kEditGet, "Alpha");
    get->body.SetRuleSetVariable(&handedOut);
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    EXPECT_EQ(ApplyDefinitionEditToStore(get.get(), 0), kRuleSetHandOutNoMemory);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(get->result, kEditNotDone);
    EXPECT_EQ(handedOut, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(Str(get->body.Name()), "");
}

TEST_F(DefinitionEditsTest, ASubRecordThatCannotBeAllocatedGivesItsKindsStatus) {
    auto criteria = SubRecordEdit<SearchCriteriaEdit>(kEditAddOrReplace, "Zeta");
    EXPECT_EQ(FailEachAllocation([&] { return ApplySearchCriteriaToCurrent(&criteria, 0); }),
              std::vector<int16>{43});
    auto extraction = SubRecordEdit<ExtractionRecordEdit>(kEditAddOrReplace, "Beta");
    EXPECT_EQ(FailEachAllocation([&] { return ApplyExtractionRecordToCurrent(&extraction, 0); }),
              std::vector<int16>{44});
    auto style = SubRecordEdit<StyleRecordEdit>(kEditAddOrReplace, "Bold");
    EXPECT_EQ(FailEachAllocation([&] { return ApplyStyleRecordToCurrent(&style, 0); }), std::vector<int16>{98});
}
