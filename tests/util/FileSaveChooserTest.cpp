// The reports' save chooser on the host's save dialog, answered from the choosers' queue: the types
// it offers, the one it preselects and the one the user picked.
#include "FileSaveChooser.h"
#include "HostFixture.h"

namespace {

class FileSaveChooserTest : public HostFixture {
protected:
    std::string Path(const std::string& name) const { return (fRoot / name).string(); }
    static const ChooserRecord& LastShown() { return FileChoosers::Shown().back(); }
};

// The pre-flight report's three text formats.
void AddReportFormats(VRQFileSaveChooser& chooser) {
    for (const char* format : {"ASCII", "UTF-8", "UTF-8 BOM"})
        chooser.AddFilter(kReportCreatorCode, kReportFileTypeCode, PMString("txt"), PMString(format));
}

}  // namespace

// Without types of its own the chooser offers the host's publications, proposes the host's
// default name under the title "Save As", and hands the dialog the host's option value.
TEST_F(FileSaveChooserTest, WithoutFiltersThePublicationTypeIsOffered) {
    VRQFileSaveChooser chooser;
    EXPECT_EQ(chooser.GetFilterIndex(), -1);
    FileChoosers::QueueChoice(Path("Saved"));
    chooser.ShowDialog();
    ASSERT_TRUE(chooser.IsChosen());
    EXPECT_EQ(chooser.GetPath(), Path("Saved.pmh"));
    EXPECT_EQ(chooser.GetFilterIndex(), 0);
    ASSERT_EQ(chooser.GetFilters().size(), 1u);
    EXPECT_EQ(chooser.GetFilters()[0].GetCreator(), kHostCreatorCode);
    EXPECT_EQ(chooser.GetFilters()[0].GetFileType(), kPublicationFileTypeCode);

    const ChooserRecord& shown = LastShown();
    EXPECT_EQ(shown.kind, ChooserRecord::Kind::kSave);
    EXPECT_EQ(shown.filters, (std::vector<FileFilter>{{"Publication", "*.pmh"}}));
    EXPECT_EQ(shown.title, "Save As");
    EXPECT_EQ(shown.proposedName, "Untitled");
    EXPECT_EQ(shown.options, 0x8002u);
}

// The caller's types in order, the set one preselected, the pick reported; a cancel keeps the index
// and leaves nothing chosen.
TEST_F(FileSaveChooserTest, TheUsersPickOfTheCallersTypesIsReported) {
    VRQFileSaveChooser chooser;
    AddReportFormats(chooser);
    chooser.SetFilterIndex(2);
    SetChooserTitle(chooser, PMString("0x1B9B00kTGPXImportDDFNameTitleKey"));
    SetChooserFileName(chooser, PMString("Preflight Report"));
    FileChoosers::QueueChoice(Path("report"), 1);
    chooser.ShowDialog();
    ASSERT_TRUE(chooser.IsChosen());
    EXPECT_EQ(chooser.GetFilterIndex(), 1);
    EXPECT_EQ(chooser.GetPath(), Path("report.txt"));
    const ChooserRecord& shown = LastShown();
    EXPECT_EQ(shown.filters, (std::vector<FileFilter>{{"ASCII", "*.txt"}, {"UTF-8", "*.txt"}, {"UTF-8 BOM", "*.txt"}}));
    EXPECT_EQ(shown.offeredFilterIndex, 2);
    EXPECT_EQ(shown.title, "Name of the imported record definition") << "the title is translated";
    EXPECT_EQ(shown.proposedName, "Preflight Report");

    chooser.SetFilterIndex(2);
    FileChoosers::QueueCancel();
    chooser.ShowDialog();
    EXPECT_FALSE(chooser.IsChosen());
    EXPECT_EQ(chooser.GetFilterIndex(), 2);
    EXPECT_EQ(chooser.GetFilters().size(), 3u) << "no publication type added to the caller's";
}

// A description is translated on the copy the filter keeps; the chooser takes many types.
TEST_F(FileSaveChooserTest, FilterDescriptionsAreTranslatedWhenAdded) {
    VRQFileSaveChooser chooser;
    for (int32 i = 0; i < 20; ++i) chooser.AddFilter(kReportCreatorCode, kReportFileTypeCode, PMString("txt"), PMString("ASCII"));
    chooser.AddFilter(kReportCreatorCode, kReportFileTypeCode, PMString("txt"), PMString("PubFileFamily"));
    ASSERT_EQ(chooser.GetFilters().size(), 21u);
    EXPECT_EQ(chooser.GetFilters().back().GetDescription().GetUTF8String(), "Publication");
    EXPECT_EQ(chooser.GetFilters().back().GetExtension().GetUTF8String(), "txt");
}
