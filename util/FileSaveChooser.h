// The save-file chooser of the plug-in's reports: the host's save dialog with a type menu of the
// caller's filters, remembering which type the user picked, so that a report is written in the
// format chosen there (the pre-flight report: ASCII, UTF-8, UTF-8 with a byte-order mark).
//
// The chosen file and whether one was chosen are the base's (SDKFileHelper). Main thread only.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "SDKFileHelper.h"

#include <vector>

// The host option value the chooser hands the save dialog: a name without extension takes the
// chosen type's, and the user confirms replacing an existing file.
constexpr uint32 kReportSaveDialogOptions = 0x8002;
static_assert(kReportSaveDialogOptions == kSaveChooserStandardOptions, "the save dialog's options as the host names them");

// The creator and file type that report files carry.
constexpr uint32 kReportCreatorCode = MakeFileTypeCode('R', '*', 'c', 'h');
constexpr uint32 kReportFileTypeCode = MakeFileTypeCode('T', 'E', 'X', 'T');

class VRQFileSaveChooser : public SDKFileHelper {
public:
    // One entry of the type menu.
    class Filter {
    public:
        Filter(uint32 creator, uint32 fileType, PMString extension, PMString description)
            : fCreator(creator), fFileType(fileType), fExtension(std::move(extension)), fDescription(std::move(description)) {}
        virtual ~Filter() = default;
        uint32 GetCreator() const { return fCreator; }
        uint32 GetFileType() const { return fFileType; }
        // Without the dot ("txt").
        const PMString& GetExtension() const { return fExtension; }
        // As the type menu shows it (translated when the filter was added).
        const PMString& GetDescription() const { return fDescription; }

    private:
        uint32 fCreator;
        uint32 fFileType;
        PMString fExtension;
        PMString fDescription;
    };

    // No filters, the title "Save As" (translated), no file name, filter index -1.
    VRQFileSaveChooser();
    ~VRQFileSaveChooser() override = default;

    // Appends a type; its description is translated on the copy the filter keeps.
    void AddFilter(uint32 creator, uint32 fileType, const PMString& extension, const PMString& description);
    // The type the dialog shows first.
    void SetFilterIndex(int32 index) { fFilterIndex = index; }
    // The type set, or after a dialog the user confirmed the type the user chose.
    int32 GetFilterIndex() const { return fFilterIndex; }
    // Shows the save dialog. Without filters it offers the host's publications. Confirmed: the
    // chosen file, "chosen" and the chosen type are kept; cancelled (or no dialog could be made):
    // nothing is chosen and the filter index stays as it was.
    void ShowDialog();

    const std::vector<Filter>& GetFilters() const { return fFilters; }
    const PMString& GetTitle() const { return fTitle; }
    // The name set through SetChooserFileName; empty until set.
    const PMString& GetChooserFileName() const { return fFileName; }

private:
    friend void SetChooserTitle(VRQFileSaveChooser& chooser, const PMString& title);
    friend void SetChooserFileName(VRQFileSaveChooser& chooser, const PMString& name);

    std::vector<Filter> fFilters;
    PMString fTitle;
    PMString fFileName;
    int32 fFilterIndex = -1;
};

// Sets the chooser's title, translated.
void SetChooserTitle(VRQFileSaveChooser& chooser, const PMString& title);
// Sets the name the chooser proposes, translated (a name the caller marked untranslatable stays
// as it is).
void SetChooserFileName(VRQFileSaveChooser& chooser, const PMString& name);
