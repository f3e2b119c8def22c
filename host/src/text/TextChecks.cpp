// The text area's check of a whole document just read: what stories, strands, tables, inline
// items and text frames say about each other. Each object's own form was checked as it was read
// (ReadWrite); here every reference is followed: UIDs name objects of the right classes that
// name them back, strands cover the text exactly, anchors sit on their characters, and the
// story's cell threads are exactly its tables' cells in order.
#include "TextInternal.h"

#include "../StoredFormChecks.h"
#include "../layout/LayoutInternal.h"
#include "WorkspaceIDs.h"

#include <map>
#include <set>

namespace hostimpl {

namespace {

// Checks the text objects of a document against each other in passes, stopping at the first
// mismatch with its reason in `why`. The story pass follows each story's references outwards and
// records in the sets what the stories anchor and list. The next pass asks the reverse question of
// tables, inline items and text frames, whether a story claimed them, and records the text frames'
// columns for the column pass. The passes therefore cannot be swapped: a method that reads a set
// before it is filled would refuse sound objects. Stories along paths come last and use a set of
// their own.
struct TextCheck {
    IDataBase* db;
    std::string& why;
    std::set<UID> strands;                 // strands some story uses
    std::set<UID> inlines;                 // inline items some story anchors
    std::set<UID> tables;                  // tables some story anchors
    std::map<UID, UID> listedFrames;       // multi-column item -> the story whose frame list names it
    std::set<UID> columns;                 // columns some text frame lists

    // Runs before the story's other checks because they reach the anchors through these strands.
    // All four strands must have the right class and belong to one story; only the character and
    // paragraph strands are then checked run by run.
    bool Strands(UID story, const TextModel& model) {
        const std::pair<ClassID, const char*> kinds[] = {{kCharAttrStrandBoss, "character strand"},
                                                         {kParaAttrStrandBoss, "paragraph strand"},
                                                         {kOwnedItemStrandBoss, "owned-item strand"},
                                                         {kTableStrandBoss, "table strand"}};
        for (const auto& [cls, name] : kinds) {
            const UID strand = model.GetStrandUID(cls);
            if (db->GetClass(strand) != cls) {
                return Damaged(why, "story %u names %u as its %s, which is not one", story.Get(), strand.Get(), name);
            }
            // The set is shared by all stories, so a strand that an earlier story already uses
            // fails to insert here.
            if (!strands.insert(strand).second) {
                return Damaged(why, "%s %u belongs to two stories", name, strand.Get());
            }
        }
        // The paragraph strand answers as the run strand, finding paragraphs in its own story.
        const UID paras = model.GetStrandUID(kParaAttrStrandBoss);
        const TextRunStrand* runs = ImplAt<TextRunStrand, ITextRunStrand>(db, paras);
        if (runs && runs->GetStory() != story) {
            return Damaged(why, "the paragraph strand %u of story %u names story %u as its own", paras.Get(),
                           story.Get(), runs->GetStory().Get());
        }
        for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss}) {
            const char* name = cls == kCharAttrStrandBoss ? "character" : "paragraph";
            const AttributeStrand* strand = model.Strand(cls);
            // Both strands must account for the whole text, cell threads included: in a story of
            // 12 characters, runs that cover 11 or 13 are refused.
            if (strand->Length() != model.TotalLength()) {
                return Damaged(why, "the %s runs of story %u cover %d characters, not its %d", name, story.Get(),
                               strand->Length(), model.TotalLength());
            }
            // Edits never leave an empty run; one read from a file would stand for no character
            // and answer no format.
            for (size_t n = 0; n < strand->Runs().size(); ++n) {
                const AttrRun& run = strand->Runs()[n];
                if (run.len == 0) {
                    return Damaged(why, "run %zu of the %s strand of story %u has no characters", n, name, story.Get());
                }
                if (!FillIsNoneOrSwatch(db, run.attrs)) {
                    return Damaged(why, "run %zu of the %s strand of story %u fills with no swatch of the document", n,
                                   name, story.Get());
                }
                if (!FontNamesFamilyOfDocument(db, run.attrs)) {
                    return Damaged(why, "run %zu of the %s strand of story %u names no font family of the document",
                                   n, name, story.Get());
                }
                // A run without a valid style UID passes; one that names a style must name an
                // object of the style class.
                if (run.style.IsValid() && db->GetClass(run.style) != kStyleBoss) {
                    return Damaged(why, "a %s run of story %u names %u as its style, which is not a style", name,
                                   story.Get(), run.style.Get());
                }
            }
        }
        return true;
    }

    // Anchors are held against the total length, so an inline item may sit in a table cell's text
    // as well as in the main text. Tables, below, are held to the main text.
    bool OwnedItems(UID story, const TextModel& model) {
        for (const auto& item : model.Anchors(kOwnedItemStrandBoss)->GetOwnedItems(0, -1)) {
            // The bound is tested first, so GetChar is not asked for a character past the end of
            // the text.
            if (item.index >= model.TotalLength() || model.GetChar(item.index) != kTextChar_ObjectReplacementCharacter) {
                return Damaged(why, "owned item %u of story %u sits at %d, which is not a U+FFFC of its text",
                               item.item.Get(), story.Get(), item.index);
            }
            if (item.cls != kInlineBoss) {
                return Damaged(why, "story %u anchors %u at %d, which is not an inline item", story.Get(),
                               item.item.Get(), item.index);
            }
            InterfacePtr<IInlineData> data(db, item.item, UseDefaultIID());
            if (!data || data->GetStoryUID() != story) {
                return Damaged(why, "inline item %u is anchored in story %u but names story %u", item.item.Get(),
                               story.Get(), data ? data->GetStoryUID().Get() : 0);
            }
            // An item anchored from a second story has already failed the test above, since it
            // names only one story. What is caught here is one story anchoring the same item
            // twice.
            if (!inlines.insert(item.item).second) {
                return Damaged(why, "inline item %u is anchored twice", item.item.Get());
            }
        }
        return true;
    }

    // Tables sit in the main text; their cells' threads follow the main text, tables in anchor
    // order and each table's cells row by row.
    bool Tables(UID story, const TextModel& model) {
        // The cells the story should have threads for, in the order the threads must follow:
        // filled table by table below, then compared with the actual threads.
        std::vector<std::pair<UID, int32>> cells;
        for (const auto& item : model.Anchors(kTableStrandBoss)->GetOwnedItems(0, -1)) {
            if (item.index >= model.GetPrimaryStoryThreadSpan() || model.GetChar(item.index) != kTextChar_Table) {
                return Damaged(why, "table %u of story %u sits at %d, which is not a U+0016 of its main text",
                               item.item.Get(), story.Get(), item.index);
            }
            // The class is tested before TableAt, so an anchor on another kind of object ends as a
            // null table and is reported below.
            TableModel* table = item.cls == kTableModelBoss ? TableAt(db, item.item) : nullptr;
            if (!table) {
                return Damaged(why, "story %u anchors %u at %d, which is not a table", story.Get(), item.item.Get(),
                               item.index);
            }
            if (table->GetStoryUID() != story) {
                return Damaged(why, "table %u is anchored in story %u but names story %u", item.item.Get(),
                               story.Get(), table->GetStoryUID().Get());
            }
            if (!tables.insert(item.item).second) return Damaged(why, "table %u is anchored twice", item.item.Get());
            const TableRowHeights* heights = table->RowHeights();
            // No stored heights at all is accepted; otherwise there must be one for each row, so 3
            // heights for a table of 4 rows are refused.
            if (heights && heights->StoredCount() != 0 && heights->StoredCount() != table->GetRowCount()) {
                return Damaged(why, "table %u has %d rows but heights for %d", item.item.Get(), table->GetRowCount(),
                               heights->StoredCount());
            }
            for (int32 key : table->CellOrder()) cells.emplace_back(item.item, key);
        }
        const std::vector<ThreadRec>& threads = model.Threads();
        // Thread 0 is the main text and has no cell, hence the extra one: two tables with 4 and 3
        // cells need 8 threads.
        if (threads.size() != cells.size() + 1) {
            return Damaged(why, "story %u has %zu cell threads, but its tables have %zu cells", story.Get(),
                           threads.size() - 1, cells.size());
        }
        // Thread n belongs to cells[n - 1]. With tables of 4 and 3 cells, thread 4 is the last
        // cell of the first table and thread 5 the first cell of the second. Equal counts are not
        // enough, as a swapped pair of threads would put text in the wrong cells.
        for (size_t n = 1; n < threads.size(); ++n) {
            const auto& [table, key] = cells[n - 1];
            if (threads[n].table != table || threads[n].key != key) {
                return Damaged(why, "thread %zu of story %u belongs to cell %d of table %u, where cell %d of table %u "
                               "belongs", n, story.Get(), threads[n].key, threads[n].table.Get(), key, table.Get());
            }
        }
        return true;
    }

    // Proves one direction, that each listed frame exists and names this story back. The entries
    // left in listedFrames let TextFrame prove the other, that a frame showing a live story is
    // listed by it.
    bool Frames(UID story) {
        const auto* list = ImplAt<TextFrameList, ITextFrameList>(db, story);
        for (UID frame : list->Frames()) {
            auto* mc = db->GetClass(frame) == kMultiColumnItemBoss
                           ? ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, frame)
                           : nullptr;
            if (!mc) {
                return Damaged(why, "the frame list of story %u names %u, which is not a text frame", story.Get(),
                               frame.Get());
            }
            if (mc->StoredStory() != story) {
                return Damaged(why, "text frame %u is in the frame list of story %u but shows story %u", frame.Get(),
                               story.Get(), mc->StoredStory().Get());
            }
            if (!listedFrames.emplace(frame, story).second) {
                return Damaged(why, "text frame %u is listed twice", frame.Get());
            }
        }
        return true;
    }

    bool Story(UID story) {
        const auto* model = ImplAt<TextModel, ITextModel>(db, story);
        if (model->TotalLength() < 1) {
            return Damaged(why, "story %u has no text, not even its closing return", story.Get());
        }
        // The order matters: the && chain stops at the first failure, so OwnedItems and Tables run
        // only once Strands has confirmed the classes of the strands they read.
        return Strands(story, *model) && OwnedItems(story, *model) && Tables(story, *model) && Frames(story);
    }

    bool Table(UID uid) {
        const TableModel* table = TableAt(db, uid);
        // Header and footer together must leave at least one body row: with 2 header rows and 1
        // footer row, 3 rows are refused and 4 pass.
        if (table->GetRowCount() < 1 || table->GetColumnCount() < 1 ||
            table->GetHeaderRowCount() + table->GetFooterRowCount() >= table->GetRowCount()) {
            return Damaged(why, "table %u has %d rows (%d header, %d footer) and %d columns", uid.Get(),
                           table->GetRowCount(), table->GetHeaderRowCount(), table->GetFooterRowCount(),
                           table->GetColumnCount());
        }
        // Tables followed anchors to tables; this finds a table that no anchor leads to.
        if (!tables.count(uid)) return Damaged(why, "table %u is anchored in no story", uid.Get());
        if (!FillIsNoneOrSwatch(db, table->GetTableAttributes())) {
            return Damaged(why, "table %u fills with no swatch of the document", uid.Get());
        }
        return true;
    }

    bool Inline(UID uid) {
        // This test has to stay ahead of the data access below: OwnedItems adds an item to the set
        // only after finding its IInlineData, so an item that passes has it.
        if (!inlines.count(uid)) return Damaged(why, "inline item %u is anchored in no story", uid.Get());
        InterfacePtr<IInlineData> data(db, uid, UseDefaultIID());
        const UID item = data->GetPageItemUID();
        // An inline item that holds no page item is accepted; both tests on the held item are
        // skipped for it.
        if (item.IsValid() && !layout::IsPageItem(db, item)) {
            return Damaged(why, "inline item %u holds %u, which is not a page item", uid.Get(), item.Get());
        }
        // A page item showing the story that anchors it would make the story contain itself.
        if (item.IsValid() && ShowsStory(db, item, data->GetStoryUID())) {
            return Damaged(why, "inline item %u holds %u, which shows story %u it is anchored in", uid.Get(), item.Get(),
                           data->GetStoryUID().Get());
        }
        return true;
    }

    // A frame may outlive its story (deleting a story leaves its frames empty); while the story
    // lives, it lists the frame.
    // Every column belongs to the text frame it names (TextFrame lists them first).
    bool Column(UID uid) {
        if (!columns.count(uid)) return Damaged(why, "column %u is listed by no text frame", uid.Get());
        return true;
    }

    bool TextFrame(UID uid) {
        const auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, uid);
        const UID story = mc->StoredStory();
        // A stored story UID that no longer exists is accepted as an empty frame, but the frame's
        // columns are still checked.
        if (db->IsValidUID(story)) {
            if (db->GetClass(story) != kTextStoryBoss) {
                return Damaged(why, "text frame %u shows %u, which is not a story", uid.Get(), story.Get());
            }
            auto listed = listedFrames.find(uid);
            if (listed == listedFrames.end() || listed->second != story) {
                return Damaged(why, "text frame %u shows story %u but is not in its frame list", uid.Get(),
                               story.Get());
            }
        }
        for (int32 n = 0; n < mc->GetColumnCount(); ++n) {
            const UID column = mc->GetNthColumnUID(n);
            InterfacePtr<ITextFrameColumn> data(db, column, UseDefaultIID());
            // The column must have the right class and also offer ITextFrameColumn, which the next
            // test reads.
            if (db->GetClass(column) != kFrameItemBoss || !data) {
                return Damaged(why, "text frame %u names %u as a column, which is not one", uid.Get(), column.Get());
            }
            if (data->GetMultiColumnUID() != uid) {
                return Damaged(why, "column %u is listed by text frame %u but names %u", column.Get(), uid.Get(),
                               data->GetMultiColumnUID().Get());
            }
            // Recorded for Column, which runs in a later pass. The test above has already refused
            // a column that names another frame, so a repeat here comes from this frame's own
            // list.
            if (!columns.insert(column).second) return Damaged(why, "column %u is listed twice", column.Get());
        }
        return true;
    }
};

bool CheckText(IDataBase* db, std::string& why) {
    TextCheck check{db, why, {}, {}, {}, {}, {}};
    const std::vector<UID> all = db->GetAllUIDs();
    std::set<UID> listed;
    InterfacePtr<IStoryList> stories(db, db->GetRootUID(), UseDefaultIID());
    // A database without a story list skips this loop, and the matching test in the story pass is
    // skipped as well.
    for (int32 n = 0; stories && n < stories->GetStoryCount(); ++n) {
        const UID story = stories->GetNthStoryUID(n);
        if (db->GetClass(story) != kTextStoryBoss) {
            return Damaged(why, "the story list names %u, which is not a story", story.Get());
        }
        if (!listed.insert(story).second) return Damaged(why, "the story list names story %u twice", story.Get());
    }
    // Stories first: the other objects are checked against what the stories say.
    for (UID uid : all) {
        if (db->GetClass(uid) != kTextStoryBoss) continue;
        // With the loop above, this makes the list and the stories agree both ways: each entry is
        // a story, and each story has an entry.
        if (stories && !listed.count(uid)) return Damaged(why, "story %u is not in the story list", uid.Get());
        if (!check.Story(uid)) return false;
    }
    for (UID uid : all) {
        const ClassID cls = db->GetClass(uid);
        if (cls == kTableModelBoss && !check.Table(uid)) return false;
        if (cls == kInlineBoss && !check.Inline(uid)) return false;
        if (cls == kMultiColumnItemBoss && !check.TextFrame(uid)) return false;
    }
    // A pass of its own because a column may come before its text frame in `all`: if column 40
    // were checked ahead of frame 57, the set would not hold it yet.
    for (UID uid : all) {
        if (db->GetClass(uid) == kFrameItemBoss && !check.Column(uid)) return false;
    }
    // A story along a frame's path belongs to that frame alone and is shown by no text frame.
    std::set<UID> pathStories;
    for (UID uid : all) {
        const auto* path = db->GetClass(uid) == kSplineItemBoss ? ImplAt<TextOnPath, ITextOnPath>(db, uid) : nullptr;
        // Objects that are not splines, and splines without a path interface, give kInvalidUID and
        // are passed over below.
        const UID story = path ? path->StoredStory() : kInvalidUID;
        // A story deleted on its own leaves the frame naming nothing, as it leaves text frames.
        if (!story.IsValid() || !db->IsValidUID(story)) continue;
        if (db->GetClass(story) != kTextStoryBoss) {
            return Damaged(why, "frame %u names %u as the story along its path, which is not a story", uid.Get(),
                           story.Get());
        }
        // A second frame naming the same story fails to insert, which keeps each path story to one
        // frame.
        if (!pathStories.insert(story).second) return Damaged(why, "story %u runs along two frames' paths", story.Get());
        InterfacePtr<ITextFrameList> frames(db, story, UseDefaultIID());
        if (frames && frames->GetFrameCount() > 0) {
            return Damaged(why, "story %u runs along the path of frame %u and also fills text frames", story.Get(),
                           uid.Get());
        }
    }
    return true;
}

}  // namespace

// CheckText is local to this source file, so handing over its address here is how it gets called
// from outside.
void AddTextDataBaseCheck() { AddDataBaseCheck(&CheckText); }

}  // namespace hostimpl
