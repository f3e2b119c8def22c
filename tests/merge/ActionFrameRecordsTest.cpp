// The records of action frames and variable tables: their exact JSON text, decoding of other
// spellings, missing members and damaged texts (each with its alert), and the records kept on a
// frame and on a table through the plug-ins as the host loads them, also after reopening.
#include "model/DataTagAttrTestSupport.h"

#include "ActionFrameRecords.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorFile.h"
#include "TestHelpers.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "ITableModel.h"
#include "MemoryShims.h"
#include "TagBlocks.h"

#include <cstring>
#include <string>

namespace {

// Makes the kind of block the decoders read: exactly the bytes of the text, with no NUL after
// them. Whoever receives the block has to free it, which the decoders do when their second
// argument is 1 and BlockText always does.
void* Block(const std::string& bytes) {
    void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Takes the length from the block's size, since no NUL ends the text. The block is freed here, so
// it can be read only once, and anything else to be checked about it has to come first. A null
// block reads as "absent", which no expected JSON text equals.
std::string BlockText(void* block) {
    if (!block) return "absent";
    const std::string text(static_cast<const char*>(block), static_cast<size_t>(GetMemoryBlockSize(block)));
    FreeMemoryBlock(block);
    return text;
}

// The argument is marked as not to be translated, so that it reaches the encoder as the literal
// text given and is not looked up as a string key.
AttrItemRec Item(int32 item, const char* arg = "", int32 context = 0) {
    AttrItemRec rec;
    rec.item = item;
    rec.arg = PMString(arg, PMString::kDontTranslateDuringCall);
    rec.context = context;
    return rec;
}

// Turns either record type into one line, as both have the same three members. A found record with
// the criterion Item(3, "a", -5) and no actions gives "found 0: [(3,a,-5)] []". The found flag is
// part of the line, so two records are equal here only if their flags agree too.
template <typename Record>
std::string Show(const Record& record) {
    std::string text = "found " + std::to_string(record.foundFlag) + ":";
    // Criteria come first, then actions, so the left bracket pair in an expected text is always
    // the criteria list.
    for (const auto* list : {&record.critList, &record.actionList}) {
        text += " [";
        for (const AttrItemRec& e : *list)
            text += "(" + std::to_string(e.item) + "," + e.arg.GetUTF8String() + "," + std::to_string(e.context) + ")";
        text += "]";
    }
    return text;
}

// Reading the alerts also empties the log, so each call returns only what was raised since the
// last one, in order. Checks inside a loop depend on this to count the alerts of one round alone.
std::vector<std::string> AlertTexts() {
    std::vector<std::string> texts;
    for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
    AlertLog::Clear();
    return texts;
}

class ActionFrameRecordsTest : public DataTagFixture {
protected:
    // The log is cleared last, so alerts raised while the document and the tag stamps are set up
    // are not counted against a test.
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
        AlertLog::Clear();
    }
    // The product mode is global and one test switches it to catalog. A failed ASSERT leaves the
    // test body early but still comes through here, so the mode cannot leak into the next test.
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        DataTagFixture::TearDown();
    }
};

// Two raw strings joined into one line without white space. It serves both as the expected output
// of the encoder and as sound input for the decoder, so the member order matters: version first,
// criteria before actions.
const char kOneEach[] =
    R"({"version":1,"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":"","context":0}],)"
    R"("actionFrameActionList":[{"item":1,"arg":"","context":0}]}})";

TEST_F(ActionFrameRecordsTest, RecordsEncodeToTheirExactCompactText) {
    ActionFrameAttrRec frame;
    frame.critList = {Item(1)};
    frame.actionList = {Item(1)};
    void* block = nullptr;
    ASSERT_EQ(EncodeActionFrameAttrRec(&frame, &block), 0);
    // Has to stand before the next check, because BlockText frees the block.
    EXPECT_EQ(GetMemoryBlockSize(block), static_cast<int32>(std::strlen(kOneEach))) << "no NUL is stored";
    EXPECT_EQ(BlockText(block), kOneEach);

    VarTableAttrRec table;
    // The action list is left empty on purpose: it must still be written as [], because the
    // decoder takes an absent member to mean that no record was found.
    table.critList = {Item(2, "", 7)};
    ASSERT_EQ(EncodeVarTableAttrRec(&table, &block), 0);
    EXPECT_EQ(BlockText(block), R"({"version":1,"varTableAttrRec":{"varTableCritList":[{"item":2,"arg":"","context":7}],)"
                           R"("varTableActionList":[]}})");

    // A null record and a null result pointer both answer 1, and neither raises an alert, as the
    // check below confirms.
    EXPECT_EQ(EncodeActionFrameAttrRec(nullptr, &block), 1);
    EXPECT_EQ(EncodeVarTableAttrRec(&table, nullptr), 1);
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(ActionFrameRecordsTest, ArgumentsRoundTripAndEmptyListsDecodeAsFound) {
    // Covers what JSON must escape (quote, backslash, control characters) and UTF-8 sequences of
    // two, three and four bytes, the last a surrogate pair in UTF-16. The final literal is split
    // before "e" because a hex escape takes every hex digit that follows: "\x9Fe" would be read as
    // one number.
    for (const char* arg : {"", "say \"hi\"", "back\\slash", "two\nlines\r\tend", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(arg);
        VarTableAttrRec table;
        table.critList = {Item(3, arg, -5), Item(2)};
        table.actionList = {Item(4, arg)};
        void* block = nullptr;
        ASSERT_EQ(EncodeVarTableAttrRec(&table, &block), 0);
        VarTableAttrRec back;
        ASSERT_EQ(DecodeVarTableAttrRec(block, 1, &back), 0);
        // The flag is not stored in the JSON text; the decoder sets it to 0 when it finds the
        // record. The source record needs the same value or the two lines would differ.
        table.foundFlag = 0;
        EXPECT_EQ(Show(back), Show(table));
    }
    ActionFrameAttrRec empty;
    void* block = nullptr;
    ASSERT_EQ(EncodeActionFrameAttrRec(&empty, &block), 0);
    ActionFrameAttrRec back;
    // A leftover criterion shows that decoding replaces the lists and does not append to them.
    // With both lists present but empty, the record still counts as found.
    back.critList = {Item(9)};
    ASSERT_EQ(DecodeActionFrameAttrRec(block, 1, &back), 0);
    EXPECT_EQ(Show(back), "found 0: [] []");
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(ActionFrameRecordsTest, DecodingTakesOtherSpellingsAndReportsWhatIsMissing) {
    struct Case {
        const char* text;
        int32 status;
        // The record after decoding, in the form Show gives it.
        const char* record;
        const char* alert;  // "" none
    };
    // Three outcomes are told apart. A complete record gives status 0 and flag 0. A missing member
    // gives status 0, flag -1 and an alert, and a list that was present is kept. A syntax error or
    // a wrong type gives status 1, flag -1 and both lists empty. An empty text counts as no record
    // and raises nothing. The context 4294967296 is 2^32, whose low 32 bits are all 0, so cutting
    // it to 32 bits would pass it off as a valid 0.
    const Case cases[] = {
        // Other order, extra members, white space and no version decode the same.
        {" {\n\"actionFrameAttrRec\" : { \"extra\":[1,{}], \"actionFrameActionList\":[{\"context\":0,\"arg\":\"\",\"item\":1}],"
         "\"actionFrameCritList\":[ {\"arg\":\"\",\"item\":1,\"context\":0,\"more\":null} ] } , \"x\":true }\t",
         0, "found 0: [(1,,0)] [(1,,0)]", ""},
        {R"({"version":99,"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":"a","context":0}]}})", 0,
         "found -1: [(1,a,0)] []", "DecodeActionFrameAttrRec(): JSON object missing member 'actionFrameActionList'."},
        {R"({"actionFrameAttrRec":{"actionFrameActionList":[]}})", 0, "found -1: [] []",
         "DecodeActionFrameAttrRec(): JSON object missing member 'actionFrameCritList'."},
        {R"({"varTableAttrRec":{}})", 0, "found -1: [] []",
         "DecodeActionFrameAttrRec(): JSON object missing member 'actionFrameAttrRec'."},
        {"", 0, "found -1: [] []", ""},
        // Damaged texts: syntax errors, never a crash.
        {"{", 1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{}} x)", 1, "found -1: [] []",
         "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {"[1,2]", 1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {"\"text\"", 1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":[]})", 1, "found -1: [] []",
         "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":{},"actionFrameActionList":[]}})", 1, "found -1: [] []",
         "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":"1","arg":"","context":0}],"actionFrameActionList":[]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":2,"context":0}],"actionFrameActionList":[]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":""}],"actionFrameActionList":[]}})", 1,
         "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[],"actionFrameActionList":[{"item":1.5,"arg":"","context":0}]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":"","context":4294967296}],"actionFrameActionList":[]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[7],"actionFrameActionList":[]}})", 1, "found -1: [] []",
         "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        // A list that fails after sound elements, or after a sound criteria list, leaves no criteria.
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":"","context":0},7],"actionFrameActionList":[]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {R"({"actionFrameAttrRec":{"actionFrameCritList":[{"item":1,"arg":"","context":0}],)"
         R"("actionFrameActionList":[{"item":1,"arg":"","context":0},{"item":2}]}})",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        // Invalid UTF-8 (a lone continuation byte, an overlong form) is a syntax error.
        {"{\"actionFrameAttrRec\":{\"actionFrameCritList\":[{\"item\":1,\"arg\":\"\x80\",\"context\":0}],\"actionFrameActionList\":[]}}",
         1, "found -1: [] []", "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
        {"{\"x\":\"\xC0\xAF\"}", 1, "found -1: [] []",
         "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ActionFrameAttrRec record;
        // The flag and the action list start with values no failing case expects, so the decoder
        // has to reset them itself; if it left the record alone, the line would read "found 0: []
        // [(8,,0)]".
        record.foundFlag = 0;
        record.actionList = {Item(8)};
        EXPECT_EQ(DecodeActionFrameAttrRec(Block(c.text), 1, &record), c.status);
        EXPECT_EQ(Show(record), c.record);
        const std::vector<std::string> alerts = AlertTexts();
        // Tests the first character, so "" stands for a case that must stay silent.
        if (*c.alert) {
            // An ASSERT, because the next line reads the first alert and must not run on an empty
            // list.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], c.alert);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
}

// The four calls share one record and their alerts pile up in the log, so the single comparison
// below checks the wording and the order together.
TEST_F(ActionFrameRecordsTest, TheVariableTableDecoderNamesItsOwnMembersAndDeepNestingIsASyntaxError) {
    VarTableAttrRec record;
    EXPECT_EQ(DecodeVarTableAttrRec(Block(R"({"varTableAttrRec":{"varTableCritList":[]}})"), 1, &record), 0);
    EXPECT_EQ(DecodeVarTableAttrRec(Block(R"({"varTableAttrRec":{"varTableActionList":[]}})"), 1, &record), 0);
    // The other record type's text is sound JSON, so it counts as a missing member with status 0,
    // not as a syntax error.
    EXPECT_EQ(DecodeVarTableAttrRec(Block(R"({"actionFrameAttrRec":{}})"), 1, &record), 0);
    EXPECT_EQ(DecodeVarTableAttrRec(Block("}"), 1, &record), 1);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{
                                "DecodeVarTableAttrRec(): JSON object missing member 'varTableActionList'.",
                                "DecodeVarTableAttrRec(): JSON object missing member 'varTableCritList'.",
                                "DecodeVarTableAttrRec(): JSON object missing member 'varTableAttrRec'.",
                                "DecodeVarTableAttrRec(): Cannot parse VarTableAttrRec JSON buffer.",
                            }));

    // A million open brackets, closed and unclosed, inside the record: no stack is exhausted.
    const std::string deep = std::string(1000000, '[');
    // The first text never closes its brackets. The second closes every one and is well-formed
    // JSON, so it must be refused for what it holds and not for a missing bracket.
    for (const std::string& text :
         {R"({"varTableAttrRec":)" + deep, R"({"varTableAttrRec":{"varTableCritList":)" + deep + std::string(1000000, ']') + "}}"}) {
        EXPECT_NE(DecodeVarTableAttrRec(Block(text), 1, &record), 0);
        EXPECT_EQ(record.foundFlag, -1);
        EXPECT_EQ(AlertTexts().size(), 1u);
    }

    // No block: 1, the record untouched; no record: decoded all the same, the block freed.
    record.foundFlag = 0;
    // The flag was -1 after the loop and was set to 0 just above, so finding 0 afterwards proves
    // that the record was not written to.
    EXPECT_EQ(DecodeVarTableAttrRec(nullptr, 1, &record), 1);
    EXPECT_EQ(record.foundFlag, 0);
    EXPECT_EQ(DecodeActionFrameAttrRec(Block(kOneEach), 1, nullptr), 0);
    // Without the free flag the block stays the caller's.
    void* kept = Block(kOneEach);
    ActionFrameAttrRec frame;
    EXPECT_EQ(DecodeActionFrameAttrRec(kept, 0, &frame), 0);
    // Shows that the text is unchanged after decoding, and frees the block, which is still the
    // test's to release.
    EXPECT_EQ(BlockText(kept), kOneEach);
}

TEST_F(ActionFrameRecordsTest, AFrameKeepsItsRecordInMergeModeTagDataAlsoAfterReopening) {
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(10, 10, 100, 100),
                                                  FrameContent::kText);
    ActionFrameAttrRec record;
    record.foundFlag = 0;
    EXPECT_EQ(ReadActionFrameAttr(frame, &record), 0) << "no record is no error";
    // Status and flag answer different questions: 0 says the reading went well, -1 says there was
    // nothing to read. Only an invalid reference gives status 1.
    EXPECT_EQ(record.foundFlag, -1);
    EXPECT_EQ(ReadActionFrameAttr(kInvalidUIDRef, &record), 1);
    EXPECT_EQ(WriteActionFrameAttr(kInvalidUIDRef, &record), 1);
    EXPECT_EQ(RemoveActionFrameAttr(kInvalidUIDRef), 1);

    // Written in catalog mode, the record still goes to the merge-mode data.
    gEngineState.ProductMode = kProductModeCatalog;
    record.critList = {Item(3, "a \"b\"")};
    record.actionList = {Item(1)};
    ASSERT_EQ(WriteActionFrameAttr(frame, &record), 0);
    // The reading above left the flag at -1. A successful write sets it to 0, so the record in
    // memory matches what a later read returns.
    EXPECT_EQ(record.foundFlag, 0);
    void* stored = nullptr;
    // The mode is passed explicitly because the global mode is still catalog at this point; the
    // record must be found under merge all the same.
    ASSERT_TRUE(GetItemDataBlock(frame, kItemDataPageItem, kActionFrameTagKey, &stored, nullptr, kProductModeMerge));
    EXPECT_EQ(BlockText(stored), R"({"version":1,"actionFrameAttrRec":{"actionFrameCritList":[{"item":3,"arg":"a \"b\"","context":0}],)"
                            R"("actionFrameActionList":[{"item":1,"arg":"","context":0}]}})");
    gEngineState.ProductMode = kProductModeMerge;
    const std::string written = Show(record);

    Reopen(AllPlugIns());
    // The reference from before belongs to the database that was closed. The UID is kept in the
    // saved document, so it is joined to the new database.
    const UIDRef reopened(fDB, frame.GetUID());
    ActionFrameAttrRec back;
    ASSERT_EQ(ReadActionFrameAttr(reopened, &back), 0);
    EXPECT_EQ(Show(back), written);

    EXPECT_EQ(RemoveActionFrameAttr(reopened), 0);
    EXPECT_EQ(ReadActionFrameAttr(reopened, &back), 0);
    EXPECT_EQ(back.foundFlag, -1);
    EXPECT_EQ(RemoveActionFrameAttr(reopened), 0) << "removing no record is no error";
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(ActionFrameRecordsTest, ATableKeepsItsRecordInItsTagAttributeAlsoAfterReopening) {
    const UIDRef table = TextUtils::InsertTable(NewStory("x"), 0, 2, 2);
    VarTableAttrRec record;
    {
        // The inner scope releases the model before the document is reopened below; an interface
        // must not be held across the closing of its database.
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        EXPECT_EQ(ReadVarTableAttr(model, &record), 0);
        EXPECT_EQ(record.foundFlag, -1);
        EXPECT_EQ(ReadVarTableAttr(nullptr, &record), 1);
        EXPECT_EQ(WriteVarTableAttr(nullptr, &record), 1);
        EXPECT_EQ(RemoveVarTableAttr(nullptr), 1);
        record.critList = {Item(2)};
        record.actionList = {Item(4, "\xE2\x82\xAC")};
        ASSERT_EQ(WriteVarTableAttr(model, &record), 0);
        EXPECT_EQ(record.foundFlag, 0);
    }
    // Taken after the write, which has set the flag to 0, so it can be compared directly with the
    // record read back.
    const std::string written = Show(record);

    Reopen(AllPlugIns());
    // The table is found again by position, as the first table of the first story, not by its old
    // reference.
    const UIDRef reopened = TextUtils::GetNthTable(TextUtils::GetNthStory(fDB, 0), 0);
    InterfacePtr<ITableModel> model(reopened, UseDefaultIID());
    VarTableAttrRec back;
    ASSERT_EQ(ReadVarTableAttr(model, &back), 0);
    EXPECT_EQ(Show(back), written);

    EXPECT_EQ(RemoveVarTableAttr(model), 0);
    EXPECT_EQ(ReadVarTableAttr(model, &back), 0);
    EXPECT_EQ(back.foundFlag, -1);
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(ActionFrameRecordsTest, ARecordThatCannotBeClearedFromItsTableIsReported) {
    const UIDRef table = TextUtils::InsertTable(NewStory("x"), 0, 2, 2);
    // This pointer keeps the model alive after the table is deleted, which is what lets the
    // removal be tried at all.
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    VarTableAttrRec record;
    record.critList = {Item(2)};
    ASSERT_EQ(WriteVarTableAttr(model, &record), 0);
    // The table leaves the document while its model is still held: the clear command refuses it.
    ASSERT_EQ(TextUtils::DeleteTable(table), kSuccess);
    EXPECT_NE(RemoveVarTableAttr(model), 0);
    // The expected text is the translation of the key, looked up when the test runs, so the check
    // does not depend on the wording of the string table.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                                PMString("0x1B9B00kTGPXErrorApplySequenceFailed", PMString::kTranslateDuringCall)
                                    .GetUTF8String()});
}

TEST_F(ActionFrameRecordsTest, ATableTagOfAnotherProductWordHoldsNoRecord) {
    const UIDRef table = TextUtils::InsertTable(NewStory("x"), 0, 2, 2);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
    tagDataRec names;
    // Builds the tag names for catalog while the global mode is merge. The JSON applied below is a
    // complete record, so the names alone can be the reason that the reader finds nothing.
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeCatalog);
    TGPXDataTagManager manager{nullptr};
    ASSERT_EQ(manager.ApplyTableTag(commands, names, Block(R"({"varTableAttrRec":{"varTableCritList":[],"varTableActionList":[]}})")),
              kSuccess);
    VarTableAttrRec record;
    // Starts as found, so that the -1 expected below must come from the reader.
    record.foundFlag = 0;
    EXPECT_EQ(ReadVarTableAttr(model, &record), 0);
    EXPECT_EQ(record.foundFlag, -1);
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(ActionFrameRecordsTest, InARequestedRunTheRecordAlertsFollowItsAlertChoiceAndErrorFile) {
    const std::string path = (fRoot / "requester-errors.txt").string();
    ASSERT_EQ(SetErrorFilePath(path.c_str()), 0);
    gEngineState.RequestRunActive = 1;
    // The error file must get the line in both rounds; only whether the alert is shown depends on
    // the requester's choice.
    for (const bool wantsAlerts : {false, true}) {
        SCOPED_TRACE(wantsAlerts);
        gEngineState.RequesterWantsAlerts = wantsAlerts ? 1 : 0;
        ASSERT_EQ(SetErrorFilePath(path.c_str()), 0);
        ActionFrameAttrRec record;
        EXPECT_EQ(DecodeActionFrameAttrRec(Block("{"), 1, &record), 1);
        // The file is compared as a whole, so each round must start without the line of the round
        // before. The line ends in CR LF.
        EXPECT_EQ(testing_helpers::ReadFile(path),
                  "DecodeActionFrameAttrRec(): Cannot parse actionFrameAttrRec JSON buffer.\r\n");
        size_t shown = 0;
        // Counts only alerts marked as shown, since an entry in the log does not by itself mean
        // that the user saw it.
        for (const AlertRecord& alert : AlertLog::Entries()) shown += alert.shown ? 1 : 0;
        EXPECT_EQ(shown, wantsAlerts ? 1u : 0u);
        AlertLog::Clear();
    }
    // These settings are global and the TearDown of this class restores only the product mode
    // itself, so they are put back here.
    gEngineState.RequestRunActive = 0;
    gEngineState.RequesterWantsAlerts = 0;
    EXPECT_EQ(SetErrorFilePath(nullptr), 0);
}

}  // namespace
