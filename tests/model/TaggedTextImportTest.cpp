// The host's own tagged text with "VRQ Plexora Pro" loaded: a header line, paragraph and
// character styles and the plug-in's data tag come in together as one undo step.
#include "DataTagAttrTestSupport.h"

#include "ICommand.h"
#include "IStyleTable.h"
#include "TaggedText.h"
#include "WorkspaceUtils.h"

namespace {

using TaggedTextImport = DataTagFixture;

std::vector<uint8> Bytes(const std::string& text) { return std::vector<uint8>(text.begin(), text.end()); }

// Gives -1 when no style table can be had, so that case is not mistaken for a table with no
// styles.
int32 StyleCount(IDataBase* db, StyleKind kind) {
    InterfacePtr<IStyleTable> table(WorkspaceUtils::QueryStyleTable(db, kind));
    return table ? table->GetStyleCount() : -1;
}

TEST_F(TaggedTextImport, HeaderStylesAndDataTagComeInAsOneUndoStep) {
    const UIDRef story = NewStory("ab");
    const std::string before = Describe(story);
    // Taken before "Heading" is made, so the comparison after the import has to allow for that
    // step as well as the import's own.
    const size_t steps = UndoManager::UndoNames(fDB).size();
    // The header's second line describes the file; its line end is no paragraph. "Heading"
    // exists, "Emph" is made by the import.
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading")).IsValid());
    // Both counts are taken with "Heading" already in place, so any later difference comes from
    // the import alone.
    const int32 paraStyles = StyleCount(fDB, StyleKind::kParagraph);
    const int32 charStyles = StyleCount(fDB, StyleKind::kCharacter);
    const std::string tagged =
        "<ASCII-WIN>\r\n<vsn:5><fset:InDesign-Roman><ctable:=<Black:COLOR:CMYK:Process:0,0,0,1>>\r\n"
        "<pstyle:Heading>Hello <cstyle:Emph>"
        "<PlexoraDataTag:Plexora\\_Highlight\\_Green\\_Spare\\_1234\\_001FA0>world<PlexoraDataTag:><cstyle:>!\r\n";
    int32 inserted = 0;
    std::string message;
    // Position 1 with a length of 0 replaces nothing: the text goes in between "a" and "b".
    ASSERT_EQ(TaggedTextUtils::ImportTextOver(story, 1, 0, TextImportFormat::kTaggedText, Bytes(tagged),
                                              kTaggedTextPlatform, &inserted, &message),
              kSuccess)
        << message;
    // "Hello " is 6, "world" 5, "!" 1, and the closing CR LF counts as a single paragraph end: 13.
    EXPECT_EQ(inserted, 13);
    EXPECT_EQ(TextUtils::GetMainText(story), "aHello world!\rb");
    const std::string imported = Describe(story);
    // "world" starts at 7, the "a" plus the 6 characters of "Hello ". The paragraph run covers the
    // old "a" too: 1 + 13 = 14.
    EXPECT_NE(imported.find("char [7+5] style \"Emph\""), std::string::npos) << imported;
    EXPECT_NE(imported.find("para [0+14] style \"Heading\""), std::string::npos) << imported;
    EXPECT_EQ(StyleCount(fDB, StyleKind::kCharacter), charStyles + 1);
    EXPECT_EQ(StyleCount(fDB, StyleKind::kParagraph), paraStyles);
    InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, 7, kTGPXDataTagTextAttrBoss);
    ASSERT_TRUE(tag);
    // The tag's text ends in 001FA0, which must be stored just as the bytes 00 1F A0 given
    // directly are.
    EXPECT_EQ(StoredForm(tag), StoredForm(NewTag(kTGPXDataTagTextAttrBoss, "Plexora", 1234, "00 1F A0")));
    // Positions 6 (the space) and 12 (the "!") border the tagged run 7 to 11, so the tag must not
    // spill over either end.
    EXPECT_FALSE(TagAt(story, 6, kTGPXDataTagTextAttrBoss));
    EXPECT_FALSE(TagAt(story, 12, kTGPXDataTagTextAttrBoss));
    tag.reset();

    // One step past the style made before: undo takes the text, the tag and the made style.
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 2);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), before);
    EXPECT_EQ(StyleCount(fDB, StyleKind::kCharacter), charStyles);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), imported);
}

// "0G" is no hex byte. The new style and the "x" stand before the refused value, so an import that
// applied its text piece by piece would leave them behind.
TEST_F(TaggedTextImport, AValueThePlugInRefusesLeavesStoryAndStylesAlone) {
    const UIDRef story = NewStory("kept");
    const std::string before = Describe(story);
    const int32 charStyles = StyleCount(fDB, StyleKind::kCharacter);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    std::string message;
    EXPECT_EQ(TaggedTextUtils::ImportTextOver(
                  story, 0, 0, TextImportFormat::kTaggedText,
                  Bytes("<ASCII-WIN>\r\n<cstyle:New>x<PlexoraDataTag:Plexora\\_H\\_G\\_S\\_1\\_0G>y<PlexoraDataTag:>"),
                  kTaggedTextPlatform, nullptr, &message),
              kFailure);
    EXPECT_NE(message.find("PlexoraDataTag"), std::string::npos) << message;
    EXPECT_EQ(Describe(story), before);
    EXPECT_EQ(StyleCount(fDB, StyleKind::kCharacter), charStyles);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

}  // namespace
