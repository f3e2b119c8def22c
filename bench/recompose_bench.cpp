// Recomposition per story, timed.
//
//   recompose_bench [stories] [rounds]   (default 200 stories, 20 rounds)
//
// Builds a document of that many stories, ten text frames a page, each story a few paragraphs
// that fill its frame and run over. Each round edits one story (an insertion at its start, one
// undo step) and then asks every story of the document for its overset, as a report over the
// whole document does. Timed twice in the same run: as the host does it now, where the edit puts
// only the edited story out of date, and with every story marked for recomposition after the
// edit, which is what each round cost when any change threw away every story's lines. The
// stories composed per round are counted from the host's own composition counts, and the ratio
// of the two times is printed last.
//
// Built with the rest of the tree; for times worth comparing build it optimised:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
//   cmake --build build/bench --target recompose_bench && ./build/bench/bench/recompose_bench
#include "BenchTiming.h"
#include "IDocument.h"
#include "ISession.h"
#include "LayoutUtils.h"
#include "TextComposer.h"
#include "TextUtils.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using bench::Seconds;

namespace {

const char* const kParagraph =
    "The quick brown fox jumps over the lazy dog while the merge fills every tagged place of the "
    "layout with text from the record, and the catalog pages follow the data they are made from.\r";

// The summed overset indices of every story (stories that fit count -1), so that the answers are used.
long AskEveryStory(IDataBase* db) {
    long sum = 0;
    const int32 count = TextUtils::GetStoryCount(db);
    for (int32 s = 0; s < count; ++s) sum += TextComposer::GetOversetIndex(TextUtils::GetNthStory(db, s));
    return sum;
}

uint64 TotalCompositions(IDataBase* db) {
    uint64 total = 0;
    const int32 count = TextUtils::GetStoryCount(db);
    for (int32 s = 0; s < count; ++s) total += TextComposer::GetCompositionCount(TextUtils::GetNthStory(db, s));
    return total;
}

struct Timing {
    double secondsPerRound = 0;
    double storiesComposedPerRound = 0;
    long checksum = 0;
    bool ok = true;
};

// `rounds` edits, each followed by the question to every story; `markAll` marks every story after
// the edit first.
Timing Run(IDataBase* db, int32 stories, int32 rounds, bool markAll) {
    Timing t;
    const uint64 before = TotalCompositions(db);
    const auto start = std::chrono::steady_clock::now();
    for (int32 r = 0; r < rounds; ++r) {
        const UIDRef story = TextUtils::GetNthStory(db, (r * 37) % stories);
        if (TextUtils::InsertText(story, 0, WideString("x ")) != kSuccess) t.ok = false;
        if (markAll) (void)TextComposer::MarkDocumentForRecompose(db);
        t.checksum += AskEveryStory(db);
    }
    t.secondsPerRound = Seconds(start) / rounds;
    t.storiesComposedPerRound = static_cast<double>(TotalCompositions(db) - before) / rounds;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const long stories = argc > 1 ? std::atol(argv[1]) : 200;
    const long rounds = argc > 2 ? std::atol(argv[2]) : 20;
    if (stories < 1 || stories > 100000 || rounds < 1 || rounds > 100000) {
        std::fprintf(stderr, "usage: recompose_bench [stories from 1 to 100000] [rounds from 1 to 100000]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("vrq-recompose-bench-" + std::to_string(::getpid()));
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
    IDocument* doc = DocumentManager::NewDocument(PMString("Stories"));
    if (!doc) {
        std::fprintf(stderr, "no document\n");
        HostSession::Stop();
        return 1;
    }
    IDataBase* db = doc->GetDocDataBase();

    // Ten frames a page, two columns of five; four paragraphs a story, more than a frame holds.
    constexpr int32 kFramesPerPage = 10;
    const int32 pages = static_cast<int32>((stories + kFramesPerPage - 1) / kFramesPerPage);
    if (pages > 1 && !LayoutUtils::AddSpread(db, pages - 1).IsValid()) {
        std::fprintf(stderr, "a spread of %d pages was refused\n", pages - 1);
        HostSession::Stop();
        return 1;
    }
    std::string text;
    for (int i = 0; i < 4; ++i) text += kParagraph;
    for (int32 s = 0; s < stories; ++s) {
        const UIDRef page = LayoutUtils::GetNthPage(db, s / kFramesPerPage);
        const int32 slot = s % kFramesPerPage;
        const PMReal left = 36 + (slot % 2) * 276, top = 36 + (slot / 2) * 144;
        const UIDRef story = TextUtils::CreateStory(db, WideString(text.c_str()));
        const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(left, top, left + 264, top + 132));
        if (!frame.IsValid() || !TextUtils::CreateTextFrame(frame, story).IsValid()) {
            std::fprintf(stderr, "story %d could not be given a frame\n", s);
            HostSession::Stop();
            return 1;
        }
    }
    auto start = std::chrono::steady_clock::now();
    long checksum = AskEveryStory(db);
    const double firstSeconds = Seconds(start);

    const Timing perStory = Run(db, static_cast<int32>(stories), static_cast<int32>(rounds), false);
    const Timing everything = Run(db, static_cast<int32>(stories), static_cast<int32>(rounds), true);
    checksum += perStory.checksum + everything.checksum;

    std::printf("stories: %ld, pages: %d, rounds: %ld, checksum %ld\n", stories, pages, rounds, checksum);
    std::printf("first composition of every story             %.3f ms\n", firstSeconds * 1e3);
    std::printf("edit one story, ask every story's overset    %.3f ms a round (%.1f stories composed)\n",
                perStory.secondsPerRound * 1e3, perStory.storiesComposedPerRound);
    std::printf("the same, recomposing every story            %.3f ms a round (%.1f stories composed)\n",
                everything.secondsPerRound * 1e3, everything.storiesComposedPerRound);
    if (everything.secondsPerRound > 0) {
        std::printf("ratio per story / recomposing everything: %.4f (1 / stories = %.4f)\n",
                    perStory.secondsPerRound / everything.secondsPerRound, 1.0 / stories);
    }

    const bool ok = perStory.ok && everything.ok;
    if (!ok) std::fprintf(stderr, "an edit was refused\n");
    HostSession::Stop();
    fs::remove_all(root);
    return ok ? 0 : 1;
}
