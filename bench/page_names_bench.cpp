// Page names in a long document, timed.
//
//   page_names_bench [pages]   (default 16,000)
//
// Builds a document of that many pages in spreads of 100 with three sections, then times what a
// merge asks per item: each page's name and section marker, in page order and in a scattered
// order. Beside it, the full rebuild on the same document: a walk of the spreads and the section
// list from the first page that names every page, which is what each name cost when the host
// worked it out afresh on every call. The ratio lookup / rebuild is what one name costs as a
// share of naming the whole document; a name that costs the same whatever the length keeps it
// near 1 / pages. Last, the first name asked after a section changes, which pays for the rebuild,
// and the whole layout printed as the command file's `print-layout` prints it.
//
// Built with the rest of the tree; for times worth comparing build it optimised:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
//   cmake --build build/bench --target page_names_bench && ./build/bench/bench/page_names_bench
#include "BenchTiming.h"
#include "IDocument.h"
#include "ISectionList.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using bench::Seconds;

namespace {

// Every page's name, worked out from the first page on: the spread list, each spread's pages and
// the sections starting at them. Returns the summed length of the names so that the walk is used.
size_t RebuildAllNames(IDataBase* db) {
    InterfacePtr<ISpreadList> spreads(db, db->GetRootUID(), UseDefaultIID());
    InterfacePtr<ISectionList> sections(db, db->GetRootUID(), UseDefaultIID());
    std::map<uint32, UID> sectionAt;
    for (int32 i = 0; i < sections->GetSectionCount(); ++i) {
        InterfacePtr<ISection> s(db, sections->GetNthSectionUID(i), UseDefaultIID());
        sectionAt.emplace(s->GetStartPageUID().Get(), sections->GetNthSectionUID(i));
    }
    size_t length = 0;
    int32 number = 0;
    PMString prefix;
    SectionNumbering style = SectionNumbering::kArabic;
    for (int32 i = 0; i < spreads->GetSpreadCount(); ++i) {
        InterfacePtr<ISpread> spread(db, spreads->GetNthSpreadUID(i), UseDefaultIID());
        for (int32 p = 0; p < spread->GetNumPages(); ++p) {
            auto found = sectionAt.find(spread->GetNthPageUID(p).Get());
            if (found != sectionAt.end()) {
                InterfacePtr<ISection> s(db, found->second, UseDefaultIID());
                number = s->GetContinueNumbering() ? number + 1 : s->GetStartNumber();
                prefix = s->GetIncludePrefix() ? s->GetPrefix() : PMString();
                style = s->GetNumbering();
            } else {
                ++number;
            }
            PMString name = prefix;
            name.Append(LayoutUtils::FormatPageNumber(number, style));
            length += static_cast<size_t>(name.CharCount());
        }
    }
    return length;
}

// Names and markers of the pages in `order`; the summed length of the names.
size_t LookUp(IDataBase* db, const std::vector<int32>& order) {
    size_t length = 0;
    for (int32 index : order) {
        const UIDRef page = LayoutUtils::GetNthPage(db, index);
        length += static_cast<size_t>(LayoutUtils::GetPageName(page).CharCount());
        length += static_cast<size_t>(LayoutUtils::GetSectionMarker(page).CharCount());
    }
    return length;
}

}  // namespace

int main(int argc, char** argv) {
    const long pages = argc > 1 ? std::atol(argv[1]) : 16000;
    if (pages < 100 || pages > 1000000) {
        std::fprintf(stderr, "usage: page_names_bench [pages from 100 to 1000000]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("vrq-page-names-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "App" / "Plug-Ins");
    SessionOptions options;
    options.plugInFolders = {VRQ_PLUGINS_DIR};
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    if (HostSession::Start(options) != kSuccess) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    IDocument* doc = DocumentManager::NewDocument(PMString("Pages"));
    if (!doc) {
        std::fprintf(stderr, "no document\n");
        HostSession::Stop();
        return 1;
    }
    IDataBase* db = doc->GetDocDataBase();
    // The new document's one page, then spreads of 100 up to the count.
    for (long made = 1; made < pages;) {
        const int32 n = static_cast<int32>(std::min<long>(100, pages - made));
        if (!LayoutUtils::AddSpread(db, n).IsValid()) {
            std::fprintf(stderr, "a spread of %d pages was refused\n", n);
            HostSession::Stop();
            return 1;
        }
        made += n;
    }
    const int32 count = LayoutUtils::GetPageCount(db);
    const UIDRef middle = LayoutUtils::AddSection(LayoutUtils::GetNthPage(db, count / 3), PMString("B-"), 1, false,
                                                  SectionNumbering::kLowerRoman, PMString("Body"));
    const UIDRef last = LayoutUtils::AddSection(LayoutUtils::GetNthPage(db, 2 * count / 3), PMString("C-"), 0, true,
                                                SectionNumbering::kUpperLetters, PMString("Back"));
    if (!middle.IsValid() || !last.IsValid()) {
        std::fprintf(stderr, "the sections were refused\n");
        HostSession::Stop();
        return 1;
    }

    std::vector<int32> inOrder(static_cast<size_t>(count)), scattered(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        inOrder[static_cast<size_t>(i)] = i;
        scattered[static_cast<size_t>(i)] = static_cast<int32>((static_cast<int64>(i) * 7919) % count);
    }
    (void)LookUp(db, {0});  // the first name builds what the others use

    auto start = std::chrono::steady_clock::now();
    size_t checksum = LookUp(db, inOrder);
    const double inOrderSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    checksum += LookUp(db, scattered);
    const double scatteredSeconds = Seconds(start);

    constexpr int kRebuilds = 5;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRebuilds; ++i) checksum += RebuildAllNames(db);
    const double rebuildSeconds = Seconds(start) / kRebuilds;

    // A section change, then the first name after it.
    const UIDRef first = LayoutUtils::AddSection(LayoutUtils::GetNthPage(db, 0), PMString("A-"), 3, false);
    start = std::chrono::steady_clock::now();
    checksum += LookUp(db, {count - 1});
    const double afterChangeSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    checksum += LayoutUtils::DescribeLayout(db).size();
    const double describeSeconds = Seconds(start);

    const double perName = inOrderSeconds / count;
    std::printf("pages: %d, sections: 3 (then 4), checksum %zu\n", count, checksum);
    std::printf("name and marker per page, in order     %.3f us (%.3f s for all)\n", perName * 1e6, inOrderSeconds);
    std::printf("name and marker per page, scattered    %.3f us\n", scatteredSeconds / count * 1e6);
    std::printf("full rebuild, every page's name        %.3f ms\n", rebuildSeconds * 1e3);
    std::printf("first name after a section change      %.3f ms\n", afterChangeSeconds * 1e3);
    std::printf("whole layout printed                   %.3f s\n", describeSeconds);
    if (rebuildSeconds > 0) std::printf("ratio per-name lookup / full rebuild: %.6f (1 / pages = %.6f)\n",
                                        perName / rebuildSeconds, 1.0 / count);

    const bool ok = first.IsValid();
    if (!ok) std::fprintf(stderr, "the section at the first page was refused\n");
    HostSession::Stop();
    fs::remove_all(root);
    return ok ? 0 : 1;
}
