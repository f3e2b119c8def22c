// The SDK's file helper, the host's file-type information and its save-file dialog object, answered
// as every headless chooser is.
#include "HostFixture.h"
#include "SDKFileHelper.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

class SDKFileHelperTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    std::string Path(const std::string& name) const { return (fRoot / name).string(); }
    static InterfacePtr<ISaveFileDialog> NewSaveDialog() {
        return InterfacePtr<ISaveFileDialog>(CreateObject2<ISaveFileDialog>(kSaveFileDialogBoss));
    }
};

}  // namespace

TEST_F(SDKFileHelperTest, PublicationsAreTheOneFileTypeTheHostDescribes) {
    FileTypeInfo info;
    ASSERT_TRUE(FileTypeRegistry::GetCurrentFileTypeInfo(kPublicationFileTypeInfoID, info));
    EXPECT_EQ(info.extension, "pmh");
    EXPECT_EQ(info.creator, 0x504D486Fu) << "'PMHo'";
    EXPECT_EQ(info.fileType, 0x504D4864u) << "'PMHd'";
    PMString family(info.familyKey.c_str());
    family.Translate();
    EXPECT_EQ(family.GetUTF8String(), "Publication");

    FileTypeInfo untouched;
    untouched.extension = "kept";
    EXPECT_FALSE(FileTypeRegistry::GetCurrentFileTypeInfo(kPublicationFileTypeInfoID + 1, untouched));
    EXPECT_EQ(untouched.extension, "kept");
}

// The helper's default name is its file's, else "Untitled"; a file exists only as a regular file.
TEST_F(SDKFileHelperTest, TheHelperProposesItsFilesNameElseUntitled) {
    SDKFileHelper none;
    EXPECT_FALSE(none.IsChosen());
    EXPECT_FALSE(none.IsExisting());
    EXPECT_EQ(none.GetDefaultFileName().GetUTF8String(), "Untitled");

    SDKFileHelper held(Path("Report.pmh"));
    EXPECT_EQ(held.GetDefaultFileName().GetUTF8String(), "Report.pmh");
    EXPECT_FALSE(held.IsExisting());
    std::ofstream(Path("Report.pmh")) << "x";
    EXPECT_TRUE(held.IsExisting());
    held.SetPath(fRoot.string());
    EXPECT_FALSE(held.IsExisting()) << "a folder is no file";
}

// The type menu is built filter by filter; the chosen type comes back, a cancel changes nothing,
// and an extension is added to a bare name only with the add-extension option.
TEST_F(SDKFileHelperTest, TheSaveDialogObjectShowsItsTypesAndAnswersThePick) {
    auto dialog = NewSaveDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetOptions(), kSaveChooserStandardOptions);
    dialog->AddFilter(PMString("PubFileFamily"), PMString("pmh"));
    dialog->AddFilter(PMString("Anything"), PMString());
    EXPECT_EQ(dialog->GetFilterCount(), 2);

    FileChoosers::QueueChoice(Path("out"), 1);
    int32 index = 7;  // names no type: the first is shown
    std::string path = "untouched";
    ASSERT_TRUE(dialog->Run(PMString("Proposed"), index, PMString("Keep"), PMString(), path));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(path, Path("out")) << "the second type has no extension to add";
    const ChooserRecord& shown = FileChoosers::Shown().back();
    EXPECT_EQ(shown.filters, (std::vector<FileFilter>{{"Publication", "*.pmh"}, {"Anything", "*"}}));
    EXPECT_EQ(shown.offeredFilterIndex, 0);
    EXPECT_EQ(shown.options, kSaveChooserStandardOptions);
    EXPECT_EQ(shown.title, "Keep");
    EXPECT_EQ(shown.proposedName, "Proposed");

    FileChoosers::QueueChoice(Path("plain"), 0);
    ASSERT_TRUE(dialog->Run(PMString("x"), index, PMString("Keep"), PMString(), path));
    EXPECT_EQ(path, Path("plain.pmh"));
    dialog->SetOptions(kSaveChooserConfirmReplace);
    FileChoosers::QueueChoice(Path("plain"), 0);
    ASSERT_TRUE(dialog->Run(PMString("x"), index, PMString("Keep"), PMString(), path));
    EXPECT_EQ(path, Path("plain")) << "no extension added without the option";
    EXPECT_EQ(FileChoosers::Shown().back().options, kSaveChooserConfirmReplace);

    index = 1;
    FileChoosers::QueueCancel();
    EXPECT_FALSE(dialog->Run(PMString("x"), index, PMString("Keep"), PMString(), path));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(path, Path("plain"));
    EXPECT_EQ(FileChoosers::Shown().back().offeredFilterIndex, 1);
}
