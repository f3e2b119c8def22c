// Fuzz target: the picture files a layout places. The first byte picks the reader:
//   even  the rest is a file, read by the import providers' ReadPlaceable (page: byte 0 / 2 % 4,
//         0 meaning the place preferences' page), and placed into a frame when it reads;
//   odd   the rest is a TIFF's image resource block, written into a 1 by 1 pixel TIFF that is
//         placed, fitted to a frame, and clipped by its embedded path number byte 0 / 2 % 4.
// Invariants: a file that reads has a finite natural size within the layout's bounds and places;
// a refused clipping path names its reason and leaves no path set; a set path undoes.
#include "FuzzSession.h"

#include "FrameFitting.h"
#include "ICommand.h"
#include "IGeometry.h"
#include "ErrorUtils.h"
#include "ImportProviders.h"
#include "LayoutUtils.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fuzzhost::Trap;

void Put16(std::vector<uint8>& out, uint16 v) {
    out.push_back(static_cast<uint8>(v));
    out.push_back(static_cast<uint8>(v >> 8));
}
void Put32(std::vector<uint8>& out, uint32 v) {
    Put16(out, static_cast<uint16>(v));
    Put16(out, static_cast<uint16>(v >> 16));
}

// A little-endian TIFF of one grey pixel carrying `resources` as its image resource block.
std::vector<uint8> TiffWithResources(const std::vector<uint8>& resources) {
    struct Entry {
        uint16 tag, type;
        uint32 count, value;
    };
    const bool hasBlock = !resources.empty();
    const uint16 entries = hasBlock ? 10 : 9;
    const uint32 ifdEnd = 8 + 2 + 12u * entries + 4;
    const uint32 pixelAt = ifdEnd, blockAt = ifdEnd + 2;  // the pixel, padded to an even offset
    constexpr uint16 kShort = 3, kLong = 4, kUndefined = 7;
    std::vector<Entry> list = {{256, kShort, 1, 1},   {257, kShort, 1, 1}, {258, kShort, 1, 8},
                               {259, kShort, 1, 1},   {262, kShort, 1, 1}, {273, kLong, 1, pixelAt},
                               {277, kShort, 1, 1},   {278, kShort, 1, 1}, {279, kLong, 1, 1}};
    std::vector<uint8> out = {'I', 'I'};
    Put16(out, 42);
    Put32(out, 8);
    Put16(out, entries);
    for (const Entry& e : list) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        Put32(out, e.value);  // a short value lies in the low bytes, little-endian
    }
    if (hasBlock) {
        Put16(out, 34377);
        Put16(out, kUndefined);
        Put32(out, static_cast<uint32>(resources.size()));
        if (resources.size() <= 4) {
            for (size_t i = 0; i < 4; ++i) out.push_back(i < resources.size() ? resources[i] : 0);
        } else {
            Put32(out, blockAt);
        }
    }
    Put32(out, 0);  // no next directory
    out.push_back(0x80);
    out.push_back(0);
    if (resources.size() > 4) out.insert(out.end(), resources.begin(), resources.end());
    return out;
}

void Write(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Trap("cannot write " + path);
}

UIDRef NewFrame(IDataBase* db) {
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(100, 100, 400, 300),
                                                  FrameContent::kGraphic);
    if (!frame.GetUID().IsValid()) Trap("no frame");
    return frame;
}

void ReadFile(IDataBase* db, const std::string& path, int32 page) {
    PlaceableFile read;
    std::string problem;
    if (ImportProviders::ReadPlaceable(path, page, read, problem) != kSuccess) {
        if (problem.empty()) Trap("a refused file without a reason");
        return;
    }
    const PMReal w = read.bounds.Width(), h = read.bounds.Height();
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w <= 1e6 && h <= 1e6)) {
        Trap("a file read with a natural size out of bounds");
    }
    if (read.kind == PlacedKind::kImage && read.format != "EPS" && (read.pixelWidth <= 0 || read.pixelHeight <= 0)) {
        Trap("an image read with " + std::to_string(read.pixelWidth) + " by " + std::to_string(read.pixelHeight) +
             " pixels");
    }
    const UIDRef frame = NewFrame(db);
    const UIDRef placed = LayoutUtils::PlaceGraphic(frame, PMString(path), read.kind, page);
    if (!placed.GetUID().IsValid()) Trap("a file that reads does not place: " + std::to_string(ErrorUtils::PMGetGlobalErrorCode()));
}

void ClipByEmbeddedPath(IDataBase* db, const std::string& path, int16 index) {
    const UIDRef frame = NewFrame(db);
    const UIDRef placed = LayoutUtils::PlaceGraphic(frame, PMString(path));
    if (!placed.GetUID().IsValid()) Trap("the TIFF carrying the resources does not place");
    if (FrameFittingUtils::Fit(UIDList(frame), FitMode::kContentToFrame) != kSuccess) Trap("the picture does not fit");
    ClipSettings settings;
    settings.type = ClipPathType::kEmbeddedPath;
    settings.index = index;
    const size_t stepsBefore = UndoManager::UndoNames(db).size();
    if (FrameFittingUtils::SetClippingPath(placed, settings) != kSuccess) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        if (FrameFittingUtils::GetClippingPathProblem(placed, settings).empty()) Trap("a refused path without a reason");
        if (UndoManager::UndoNames(db).size() != stepsBefore) Trap("a refused path left an undo step");
        return;
    }
    if (UndoManager::Undo(db) != kSuccess) Trap("the clipping path does not undo");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::StartSession({{VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}});
    if (size == 0) return 0;
    const int32 liveBefore = HostSession::GetLiveBossCount();
    IDocument* doc = DocumentManager::NewDocument();
    if (!doc) Trap("no new document");
    const std::vector<uint8> rest(data + 1, data + size);
    const int32 choice = (data[0] >> 1) % 4;
    if ((data[0] & 1) == 0) {
        const std::string path = fuzzhost::ScratchFolder() + "/placed";
        Write(path, rest);
        ReadFile(doc->GetDocDataBase(), path, choice);
    } else {
        const std::string path = fuzzhost::ScratchFolder() + "/resources.tif";
        Write(path, TiffWithResources(rest));
        ClipByEmbeddedPath(doc->GetDocDataBase(), path, static_cast<int16>(choice));
    }
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    fuzzhost::CloseAllDocuments();
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
