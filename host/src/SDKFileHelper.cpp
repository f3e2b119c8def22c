// The SDK's file helper, the host's file-type information and its save-file dialog object.
#include "SDKFileHelper.h"

#include "HostInternal.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace hostimpl;

namespace {

// Keys of the host's own strings.
constexpr const char* kPublicationFamilyKey = "PubFileFamily";
constexpr const char* kUntitledKey = "Untitled";

class SaveFileDialog : public CPMUnknown<ISaveFileDialog> {
public:
    explicit SaveFileDialog(BossObject* boss) : CPMUnknown<ISaveFileDialog>(boss) {}
    // The description is translated here, when the filter is added, so fFilters holds text ready
    // for display.
    void AddFilter(const PMString& description, const PMString& extension) override {
        PMString shown(description);
        if (shown.IsTranslatable()) shown.Translate();
        const std::string ext = extension.GetUTF8String();
        // "pmh" becomes the pattern "*.pmh", and an empty extension becomes "*".
        fFilters.push_back({shown.GetUTF8String(), ext.empty() ? std::string("*") : "*." + ext});
    }
    int32 GetFilterCount() const override { return static_cast<int32>(fFilters.size()); }
    void SetOptions(uint32 options) override { fOptions = options; }
    uint32 GetOptions() const override { return fOptions; }
    // An index outside the filters falls back to 0: with three filters, 5 and -1 both open on the
    // first. The fourth parameter is ignored.
    bool Run(const PMString& initialName, int32& filterIndex, const PMString& title, const PMString&,
             std::string& path) override {
        // The type menu always shows one of its types.
        int32 index = filterIndex >= 0 && filterIndex < GetFilterCount() ? filterIndex : 0;
        // The chooser writes to the locals index and chosen, so filterIndex and path keep the
        // caller's values when Run returns false.
        std::string chosen;
        if (!FileChoosers::ChooseFileToSave(title, fFilters, index, initialName, chosen, fOptions)) return false;
        filterIndex = index;
        path = chosen;
        return true;
    }

private:
    std::vector<FileFilter> fFilters;
    uint32 fOptions = kSaveChooserStandardOptions;
};

}  // namespace

namespace hostimpl {

void RegisterFileChooserClasses() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<SaveFileDialog>(kSaveFileDialogImpl), host);
    reg.RegisterClass({kSaveFileDialogBoss, kInvalidClass, {{IID_ISAVEFILEDIALOG, kSaveFileDialogImpl}}, {}}, host);
    // GetDefaultFileName translates kUntitledKey through this table.
    reg.RegisterStrings({"English", {{kPublicationFamilyKey, "Publication"}, {kUntitledKey, "Untitled"}}});
}

}  // namespace hostimpl

// For another ID, info is left untouched. The last field is a string key, not display text.
bool FileTypeRegistry::GetCurrentFileTypeInfo(int32 infoID, FileTypeInfo& info) {
    if (infoID != kPublicationFileTypeInfoID) return false;
    info = FileTypeInfo{kHostCreatorCode, kPublicationFileTypeCode, "pmh", kPublicationFamilyKey};
    return true;
}

// The error_code overload reports a failed lookup as false instead of throwing. A folder is not a
// regular file, so it counts as not existing.
bool SDKFileHelper::IsExisting() const {
    std::error_code ec;
    return !fPath.empty() && fs::is_regular_file(fPath, ec);
}

PMString SDKFileHelper::GetFileName() const {
    PMString name(fs::path(fPath).filename().string());
    // Without this, a file whose name equals a string key could be shown translated.
    name.SetTranslatable(false);
    return name;
}

PMString SDKFileHelper::GetDefaultFileName() const {
    PMString name = GetFileName();
    if (!name.IsEmpty()) return name;
    name = PMString(kUntitledKey);
    name.Translate();
    return name;
}
