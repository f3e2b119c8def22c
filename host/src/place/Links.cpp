// Link status, the document's list of links, and the application's PDF place preferences.
#include "PlaceInternal.h"

#include "../layout/LayoutInternal.h"
#include "IEPSExportPrefs.h"
#include "IPMStream.h"
#include "WorkspaceIDs.h"
#include "WorkspaceUtils.h"

#include "../LeakChecks.h"
#include "PictureLibraries.h"

#include <poppler-font.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace hostimpl {
namespace {

// Keeps the PDF place and EPS export preferences on the workspace boss, tells whether a placed
// picture's file is still the one that was placed, and lists the fonts that file names. MakeLink
// records the file's modification time and size in a PlacedLink; StatusOf takes both from the disk
// again and compares them. GetStatus and ListLinks ask first whether the picture is embedded, and
// go to the disk only when it is not. GetUsedFonts opens the linked file itself and hands it to
// the EPS or the PDF reader by its format.
class PDFPlacePrefs : public CPMUnknown<IPDFPlacePrefs> {
public:
    explicit PDFPlacePrefs(BossObject* boss) : CPMUnknown<IPDFPlacePrefs>(boss) {}
    int32 GetPageNumber() const override { return fPage; }
    bool SetPageNumber(int32 page) override {
        // Pages count from 1. No document is at hand here to give an upper bound; OpenPDFPage
        // answers kNoSuchPage for a page past the end.
        if (page < 1) return false;
        if (page != fPage) {
            // PreDirty goes before the change, and an equal value skips both, so setting the
            // current page again leaves the preferences untouched.
            PreDirty();
            fPage = page;
        }
        return true;
    }
    PDFCrop GetCrop() const override { return fCrop; }
    bool SetCrop(PDFCrop crop) override {
        const int32 value = static_cast<int32>(crop);
        // The check is made on the integer because a cast can put a number into PDFCrop that names
        // no box.
        if (value < 0 || value >= kPDFCropCount) return false;
        if (crop != fCrop) {
            PreDirty();
            fCrop = crop;
        }
        return true;
    }
    bool GetTransparentBackground() const override { return fTransparent; }
    void SetTransparentBackground(bool transparent) override {
        if (transparent == fTransparent) return;
        PreDirty();
        fTransparent = transparent;
    }
    // Page, crop, transparent background.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // One body serves reading and writing, so the order of the three transfers is the stored
        // layout. The crop goes through a local integer, which still holds the stored number for
        // the message below.
        int32 crop = static_cast<int32>(fCrop);
        s->XferInt32(fPage);
        s->XferInt32(crop);
        s->XferBool(fTransparent);
        const bool knownCrop = crop >= 0 && crop < kPDFCropCount;
        // Replaced before the early return, so fCrop holds a known box even when the stream
        // failed. A stored 9 becomes kCrop, while a write just assigns the same value back.
        fCrop = knownCrop ? static_cast<PDFCrop>(crop) : PDFCrop::kCrop;
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        // One problem is reported per read: with both values wrong, the message names the page.
        if (fPage < 1) {
            s->MarkDamaged("the PDF place page " + std::to_string(fPage) + " is below 1");
            fPage = 1;
        } else if (!knownCrop) {
            s->MarkDamaged("the PDF place box " + std::to_string(crop) + " is none of 0..7");
        }
    }

private:
    int32 fPage = 1;
    PDFCrop fCrop = PDFCrop::kCrop;
    bool fTransparent = true;
};

// Set and ReadWrite share this test, so a stored setting is held to the same rule as a new one.
// Font choices other than kNone and kSubset are refused; both level bounds are allowed values.
bool ValidEPSExportSettings(const EPSExportSettings& settings) {
    const int32 fonts = static_cast<int32>(settings.fonts);
    return (fonts == static_cast<int32>(EPSFonts::kNone) || fonts == static_cast<int32>(EPSFonts::kSubset)) &&
           settings.level >= kMinEPSLevel && settings.level <= kMaxEPSLevel;
}

class EPSExportPrefs : public CPMUnknown<IEPSExportPrefs> {
public:
    explicit EPSExportPrefs(BossObject* boss) : CPMUnknown<IEPSExportPrefs>(boss) {}
    EPSExportSettings Get() const override { return fSettings; }
    bool Set(const EPSExportSettings& settings) override {
        if (!ValidEPSExportSettings(settings)) return false;
        if (settings != fSettings) {
            PreDirty();
            fSettings = settings;
        }
        return true;
    }
    // Fonts, level.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 fonts = static_cast<int32>(fSettings.fonts);
        int32 level = fSettings.level;
        s->XferInt32(fonts);
        s->XferInt32(level);
        // Up to here only the locals were filled, so a failed read keeps the settings held before.
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        EPSExportSettings read;
        read.fonts = static_cast<EPSFonts>(fonts);
        read.level = level;
        if (!ValidEPSExportSettings(read)) {
            s->MarkDamaged("the EPS export settings (fonts " + std::to_string(fonts) + ", level " +
                           std::to_string(level) + ") are out of range");
            // Both settings return to their defaults even when just one was out of range, so a
            // half-read pair is never kept.
            fSettings = EPSExportSettings();
            return;
        }
        fSettings = read;
    }

private:
    EPSExportSettings fSettings;
};

constexpr int64 kNanosecondsPerSecond = 1000000000;

bool IsPlacedItem(IDataBase* db, UID uid) {
    return layout::IsA(db, uid, kImageItemBoss) || layout::IsA(db, uid, kPDFItemBoss);
}

}  // namespace

// Null when there is no session workspace, so the result must be checked before use.
IPDFPlacePrefs* QueryPDFPlacePrefs() {
    IPMUnknown* workspace = GetSessionWorkspace();
    return workspace ? static_cast<IPDFPlacePrefs*>(workspace->QueryInterface(IID_IPDFPLACEPREFS)) : nullptr;
}

void RegisterPlaceClasses() {
    ResetImportProviders();
    Registry& reg = Registry::Get();
    reg.RegisterImplementation(PersistentImpl<PDFPlacePrefs>(kPDFPlacePrefsImpl), PluginID{});
    // The add-in puts the implementation on the workspace boss under the interface ID that
    // QueryPDFPlacePrefs asks for.
    reg.RegisterAddIn({kWorkspaceBoss, {{IID_IPDFPLACEPREFS, kPDFPlacePrefsImpl}}});
    reg.RegisterImplementation(PersistentImpl<EPSExportPrefs>(kEPSExportPrefsImpl), PluginID{});
    reg.RegisterAddIn({kWorkspaceBoss, {{IID_IEPSEXPORTPREFS, kEPSExportPrefsImpl}}});
}

bool FileTimeAndSize(const std::string& path, int64& modTime, int64& size) {
    struct stat st;
    // stat follows symbolic links, so the target's time and size count. A folder fails like an
    // absent file, and both outputs then stay as they were.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. Two saves within
    // one second can thus still differ.
    modTime = static_cast<int64>(st.st_mtim.tv_sec) * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
    size = static_cast<int64>(st.st_size);
    return true;
}

bool MakeLink(const std::string& path, const PlaceableFile& file, PDFCrop crop, bool transparent,
              const PMString& assetName, PlacedLink& link, std::string& problem) {
    // Filled apart and assigned at the end, so the caller's link is unchanged on failure.
    PlacedLink made;
    if (!FileTimeAndSize(path, made.modTime, made.size)) {
        problem = "the file \"" + path + "\" does not exist";
        return false;
    }
    made.path = PMString(path.c_str());
    // Only a PDF has a page to choose; other kinds record page 1.
    made.page = file.kind == PlacedKind::kPDF ? file.page : 1;
    made.assetName = assetName;
    made.crop = static_cast<int32>(crop);
    made.transparent = transparent;
    link = made;
    return true;
}

LinkStatus StatusOf(const PlacedLink& link) {
    int64 modTime = 0, size = 0;
    if (!FileTimeAndSize(link.path.GetUTF8String(), modTime, size)) return LinkStatus::kMissing;
    // Tested for equality, not for being newer: an older copy put back also counts as modified.
    // The contents are not compared, so rewriting the same bytes at a later time gives kModified
    // too.
    return modTime == link.modTime && size == link.size ? LinkStatus::kNormal : LinkStatus::kModified;
}

}  // namespace hostimpl

using namespace hostimpl;

const char* LinkUtils::StatusName(LinkStatus status) {
    // There is no default, so a compiler can warn when a status is added; a value outside the enum
    // falls through to "missing".
    switch (status) {
        case LinkStatus::kNormal: return "normal";
        case LinkStatus::kModified: return "modified";
        case LinkStatus::kEmbedded: return "embedded";
        case LinkStatus::kMissing: break;
    }
    return "missing";
}

LinkStatus LinkUtils::GetStatus(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    // kMissing also answers for a null database, an invalid UID and an item that is no placed
    // picture.
    if (!db || !db->IsValidUID(item.GetUID()) || !IsPlacedItem(db, item.GetUID())) return LinkStatus::kMissing;
    InterfacePtr<IPlacedGraphicData> data = layout::Get<IPlacedGraphicData>(db, item.GetUID());
    if (!data) return LinkStatus::kMissing;
    return data->IsEmbedded() ? LinkStatus::kEmbedded : StatusOf(data->GetLink());
}

std::vector<LinkEntry> LinkUtils::ListLinks(IDataBase* db) {
    std::vector<LinkEntry> links;
    if (!db) return links;
    for (UID uid : db->GetAllUIDs()) {
        if (!IsPlacedItem(db, uid)) continue;
        InterfacePtr<IPlacedGraphicData> data = layout::Get<IPlacedGraphicData>(db, uid);
        if (!data) continue;
        const PlacedLink link = data->GetLink();
        // Entries are per item, not per file: two items placed from one file give two entries, and
        // the file is looked up twice.
        links.push_back({uid, link, data->IsEmbedded() ? LinkStatus::kEmbedded : StatusOf(link)});
    }
    return links;
}

namespace {

// The font names of an EPS header's %%DocumentFonts and %%DocumentNeededResources comments
// (with their %%+ continuation lines); a needed resource counts only when it is a font.
void ReadEPSFonts(const std::string& path, std::vector<std::string>& names) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string line;
    // Remembers which comment a "%%+" line carries on; any other line resets it, so a stray "%%+"
    // is ignored.
    enum class Continues { kNone, kFonts, kResources } continues = Continues::kNone;
    size_t read = 0;
    constexpr size_t kHeaderLimit = 64 * 1024;
    auto words = [](const std::string& text) {
        std::istringstream stream(text);
        std::vector<std::string> out;
        for (std::string word; stream >> word;) out.push_back(word);
        return out;
    };
    // The limit is tested before a line is read, so the last line may run past it.
    while (read < kHeaderLimit && std::getline(in, line)) {
        read += line.size() + 1;
        // getline splits at "\n" and leaves the "\r" of a "\r\n" ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("%%EndComments", 0) == 0) break;
        std::vector<std::string> found;
        if (line.rfind("%%DocumentFonts:", 0) == 0) {
            continues = Continues::kFonts;
            found = words(line.substr(16));
        } else if (line.rfind("%%DocumentNeededResources:", 0) == 0) {
            continues = Continues::kResources;
            found = words(line.substr(26));
        } else if (line.rfind("%%+", 0) == 0 && continues != Continues::kNone) {
            found = words(line.substr(3));
        } else {
            continues = Continues::kNone;
            continue;
        }
        if (continues == Continues::kResources) {
            // "font Name Name ...": the first word names the kind of resource.
            if (found.empty() || found.front() != "font") continue;
            found.erase(found.begin());
        }
        // "(atend)" says that the list stands in the file's trailer, so it is no font name.
        for (const std::string& name : found)
            if (name != "(atend)") names.push_back(name);
    }
}

void ReadPDFFonts(const std::string& path, std::vector<std::string>& names) {
    hostimpl::PDFPage pdf;
    // Page 1 is asked for just to open the document; the fonts listed are those of the whole
    // document, not of the placed page.
    if (hostimpl::OpenPDFPage(path, 1, pdf) != hostimpl::PDFPage::kOpened) return;
    // Scanning the fonts has poppler load fontconfig's configuration, which keeps a few hundred
    // bytes reachable only through fontconfig's own bookkeeping until exit.
    poppler::document* document = pdf.document.get();
    const std::vector<poppler::font_info> fonts =
        hostimpl::WithoutLeakChecks([document] { return document->fonts(); });
    for (const poppler::font_info& font : fonts) {
        // "ABCDEF+Helvetica" becomes "Helvetica", so GetUsedFonts can merge several subsets of one
        // font.
        std::string name = font.name();
        // A subset is named by a tag of six capitals and "+" before the font's own name.
        if (name.size() > 7 && name[6] == '+' &&
            std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
            name.erase(0, 7);
        if (!name.empty()) names.push_back(name);
    }
}

}  // namespace

std::vector<PMString> LinkUtils::GetUsedFonts(const UIDRef& item, bool* readable) {
    // Cleared first, so each early return reports false. True with an empty list means the file
    // was read but no font names were found.
    if (readable) *readable = false;
    std::vector<PMString> fonts;
    IDataBase* db = item.GetDataBase();
    if (!db || !db->IsValidUID(item.GetUID()) || !IsPlacedItem(db, item.GetUID())) return fonts;
    InterfacePtr<IPlacedGraphicData> data = layout::Get<IPlacedGraphicData>(db, item.GetUID());
    if (!data || data->IsEmbedded()) return fonts;
    const std::string path = data->GetLinkPath().GetUTF8String();
    PlaceableFile file;
    std::string problem;
    if (ImportProviders::ReadPlaceable(path, data->GetPageNumber(), PDFCrop::kCrop, file, problem) != kSuccess)
        return fonts;
    if (readable) *readable = true;
    std::vector<std::string> names;
    if (file.format == "EPS") ReadEPSFonts(path, names);
    if (file.format == "PDF") ReadPDFFonts(path, names);
    for (const std::string& name : names) {
        const PMString text(name.c_str());
        // Keeps the first of equal names, in the order found.
        if (std::find(fonts.begin(), fonts.end(), text) == fonts.end()) fonts.push_back(text);
    }
    return fonts;
}
