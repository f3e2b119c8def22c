#include "FileSaveChooser.h"

#include "IPMUnknown.h"

namespace {

constexpr const char* kSaveAsTitleKey = "Save As";
constexpr const char* kPublicationFamilyKey = "PubFileFamily";

// A text as the chooser keeps it: translated when it is a key.
PMString Translated(const PMString& text) {
    PMString copy(text);
    if (copy.IsTranslatable()) copy.Translate();
    return copy;
}

}  // namespace

VRQFileSaveChooser::VRQFileSaveChooser() : fTitle(Translated(PMString(kSaveAsTitleKey))) {}

void VRQFileSaveChooser::AddFilter(uint32 creator, uint32 fileType, const PMString& extension,
                                   const PMString& description) {
    // Room for eight types at first, then half as much again whenever the list is full.
    if (fFilters.size() == fFilters.capacity())
        fFilters.reserve(fFilters.empty() ? 8 : fFilters.capacity() + fFilters.capacity() / 2);
    PMString ext(extension);
    ext.SetTranslatable(false);
    fFilters.emplace_back(creator, fileType, ext, Translated(description));
}

void VRQFileSaveChooser::ShowDialog() {
    SetChosen(false);
    InterfacePtr<ISaveFileDialog> dialog(CreateObject2<ISaveFileDialog>(kSaveFileDialogBoss));
    if (!dialog) return;
    if (fFilters.empty()) {
        // The host's publications; a host that does not describe them still gets the type, with
        // no codes and no extension.
        FileTypeInfo info;
        (void)FileTypeRegistry::GetCurrentFileTypeInfo(kPublicationFileTypeInfoID, info);
        AddFilter(info.creator, info.fileType, PMString(info.extension.c_str()), PMString(kPublicationFamilyKey));
    }
    for (const Filter& filter : fFilters) dialog->AddFilter(filter.GetDescription(), filter.GetExtension());
    const PMString initialName = fFileName.IsEmpty() ? GetDefaultFileName() : fFileName;
    dialog->SetOptions(kReportSaveDialogOptions);
    int32 index = fFilterIndex;
    std::string path;
    if (!dialog->Run(initialName, index, fTitle, PMString(), path)) return;
    SetPath(path);
    SetChosen(true);
    fFilterIndex = index;
}

void SetChooserTitle(VRQFileSaveChooser& chooser, const PMString& title) { chooser.fTitle = Translated(title); }

void SetChooserFileName(VRQFileSaveChooser& chooser, const PMString& name) { chooser.fFileName = Translated(name); }
