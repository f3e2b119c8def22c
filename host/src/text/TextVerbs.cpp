// Command-file verbs of the text area. They work on the front document; objects are named by
// their UID number, as the verbs that make them print it. Text words understand \r (end of
// paragraph), \n (forced line break), \t, \\ and \uXXXX.
#include "TextInternal.h"

#include "CommandFile.h"
#include "IDocument.h"
#include "ITextAttributes.h"
#include "IStyleTable.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "LayoutUtils.h"
#include "TaggedText.h"
#include "TextUtils.h"
#include "FontManager.h"
#include "TextComposer.h"
#include "WorkspaceUtils.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace hostimpl {

namespace {

using Args = std::vector<std::string>;

// Turns the words of a text command into calls on the front document's stories, frames and tables.
// RegisterTextVerbs binds verb names to handlers, itself calling the registrars of the table and
// composer verbs. A handler gets the split line with the verb in a[0], asks for the front
// database, checks and parses its words, and only then calls the text utilities. Words that don't
// parse end in a usage line, a refused operation in a "failed" line through Done. Verbs that make
// an object print its UID, which later commands use to name it. No state is kept here between
// commands.
WideString Unescape(const std::string& word) {
    std::u16string text = ConvertUTF8ToUTF16(word), out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the word has nothing to escape, so it is kept as an ordinary
        // character.
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        // Steps onto the escaped character, so that the loop's own ++i then moves past it. In
        // "\\n" typed with two backslashes the second one is consumed here, and the n stays a
        // plain letter.
        const char16_t next = text[++i];
        if (next == u'r') {
            out += kTextChar_CR;
        } else if (next == u'n') {
            out += kTextChar_LF;
        } else if (next == u't') {
            out += u'\t';
        } else if (next == u'u' && i + 4 < text.size()) {
            out += static_cast<char16_t>(std::strtoul(ConvertUTF16ToUTF8(text.substr(i + 1, 4)).c_str(), nullptr, 16));
            i += 4;
        } else {
            // Covers \\, which gives one backslash, and letters with no meaning here, which just
            // lose their backslash: \q gives q.
            out += next;
        }
    }
    return WideString(out);
}


// Ends a verb: it prints only on failure and hands the code back unchanged, so a handler can
// return it directly. Where a caller passes `out << reason` as the stream argument, the reason is
// written before this body runs and so stands above the "failed" line.
ErrorCode Done(ErrorCode err, std::ostream& out, const std::string& verb) {
    if (err != kSuccess) out << verb << " failed\n";
    return err;
}

// An object of the front document named by the word `text`: its UID number, with or without '#'.
bool Ref(IDataBase* db, const std::string& text, UIDRef& ref) {
    UID uid;
    // Only the word is checked here. The database is not asked whether the UID exists or what kind
    // of object it is, so each verb relies on the call it makes next to refuse a wrong one. On
    // failure ref keeps its old value.
    if (!CommandFile::ParseUID(text, uid)) return false;
    ref = UIDRef(db, uid);
    return true;
}

// "end" is the end of the main text (before its closing return).
bool ParseIndex(const UIDRef& story, const std::string& text, int32& index) {
    if (text == "end") {
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        // A UID that is no story has no text model, so "end" cannot be resolved and the caller
        // shows its usage line.
        if (!model) return false;
        // The span counts the closing return, so the last place to insert is one less. An empty
        // story has span 1 and gives 0; a span of 12 gives 11, the index of the return itself, and
        // text put there lands before it.
        index = model->GetPrimaryStoryThreadSpan() - 1;
        return true;
    }
    // A number is taken as typed and not compared with the length of the story.
    return CommandFile::ParseInt(text, index);
}

// apply-attr NAME=VALUE: the host attribute it names, added to the character or paragraph list.
bool AddNamedAttr(IDataBase* db, const std::string& word, AttributeBossList& chars, AttributeBossList& paras) {
    // The word is split at its first '=', so a value may hold further ones. "size=12" gives the
    // name size and the value 12; a word with no '=' is refused.
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = word.substr(0, eq), value = word.substr(eq + 1);
    PMReal r = 0;
    int32 i = 0;
    // The && keeps a value that does not parse from reaching the list. Any false returned from
    // here makes ApplyAttr print its usage line and drop both lists, so a half-filled list is
    // never applied.
    if (name == "size") return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(chars, kTextAttrPointSizeBoss, r);
    if (name == "shift") return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(chars, kTextAttrBaselineShiftBoss, r);
    if (name == "indent") return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(paras, kTextAttrLeftIndentBoss, r);
    if (name == "kerning") return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(chars, kTextAttrKerningBoss, r);
    if (name == "tracking") return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(chars, kTextAttrTrackingBoss, r);
    if (name == "pair-kerning") {
        // Switches take exactly 0 or 1; words such as "true" are refused rather than read as off.
        return (value == "0" || value == "1") && TextAttrUtils::AddBool(chars, kTextAttrPairKerningBoss, value == "1");
    }
    if (name == "tabs") {
        std::vector<TabStop> stops;
        return ParseTabStops(value, &stops) && TextAttrUtils::AddTabStops(paras, stops);
    }
    if (name == "leading") {
        // The automatic leading has its own word, since the numeric form below accepts only values
        // above zero.
        if (value == "auto") return TextAttrUtils::AddReal(chars, kTextAttrLeadingBoss, kAutoLeading);
        return CommandFile::ParseReal(value, r) && r > 0 && TextAttrUtils::AddReal(chars, kTextAttrLeadingBoss, r);
    }
    // These four differ only in their class, and all go to the paragraph list. The first element
    // spells out the pair type, which the other braces then take. The loop's word hides the
    // parameter of the same name, which is no longer needed once name and value are cut out of it.
    for (const auto& [word, cls] : {std::pair<const char*, ClassID>{"space-before", kTextAttrSpaceBeforeBoss},
                                    {"space-after", kTextAttrSpaceAfterBoss},
                                    {"first-indent", kTextAttrFirstLineIndentBoss},
                                    {"right-indent", kTextAttrRightIndentBoss}}) {
        if (name == word) return CommandFile::ParseReal(value, r) && TextAttrUtils::AddReal(paras, cls, r);
    }
    if (name == "font") return TextAttrUtils::AddFontFamily(chars, db, PMString(value));
    if (name == "font-style") return TextAttrUtils::AddString(chars, kTextAttrFontStyleBoss, PMString(value));
    if (name == "underline") {
        return (value == "0" || value == "1") && TextAttrUtils::AddBool(chars, kTextAttrUnderlineBoss, value == "1");
    }
    if (name == "color") {
        UID swatch;
        // A UID is tried first and a swatch name second, so "color=12" means the object with UID
        // 12 even if a swatch is called 12. A name that finds no swatch leaves an invalid UID, and
        // the attribute is refused.
        if (!CommandFile::ParseUID(value, swatch)) swatch = WorkspaceUtils::FindSwatch(db, PMString(value));
        return swatch.IsValid() && TextAttrUtils::AddUID(chars, kTextAttrFillColorBoss, swatch);
    }
    if (name == "position") {
        // -1 marks an unknown word and is turned away by the i >= 0 test below, which therefore
        // relies on the position constants not being negative.
        i = value == "normal" ? kTextPositionNormal : value == "super" ? kTextPositionSuperscript
                                                   : value == "sub"     ? kTextPositionSubscript
                                                                        : -1;
        return i >= 0 && TextAttrUtils::AddInt32(chars, kTextAttrPositionBoss, i);
    }
    if (name == "align") {
        // Works as for position: the chain falls through to -1 when no word matches, and the test
        // below refuses it.
        i = value == "left" ? kTextAlignLeft : value == "center" ? kTextAlignCenter
                                           : value == "right"    ? kTextAlignRight
                                           : value == "justify"  ? kTextAlignJustify
                                                                 : -1;
        return i >= 0 && TextAttrUtils::AddInt32(paras, kTextAttrAlignmentBoss, i);
    }
    return false;
}

// Finds the class behind an attribute name for clear-attr, where no value is given, and tells
// whether it belongs to paragraphs. The names and the split between characters and paragraphs must
// agree with AddNamedAttr; otherwise an attribute could be applied on one strand and cleared on
// the other. On an unknown name cls and para are left as they were.
bool NamedClass(const std::string& name, ClassID& cls, bool& para) {
    static const std::pair<const char*, ClassID> names[] = {
        {"size", kTextAttrPointSizeBoss},     {"font", kTextAttrFontFamilyBoss},
        {"font-style", kTextAttrFontStyleBoss}, {"color", kTextAttrFillColorBoss},
        {"underline", kTextAttrUnderlineBoss},  {"shift", kTextAttrBaselineShiftBoss},
        {"position", kTextAttrPositionBoss},    {"align", kTextAttrAlignmentBoss},
        {"indent", kTextAttrLeftIndentBoss},    {"kerning", kTextAttrKerningBoss},
        {"tracking", kTextAttrTrackingBoss},    {"pair-kerning", kTextAttrPairKerningBoss},
        {"tabs", kTextAttrTabStopsBoss},
        {"leading", kTextAttrLeadingBoss},      {"space-before", kTextAttrSpaceBeforeBoss},
        {"space-after", kTextAttrSpaceAfterBoss}, {"first-indent", kTextAttrFirstLineIndentBoss},
        {"right-indent", kTextAttrRightIndentBoss},
    };
    for (const auto& [n, c] : names) {
        // name is a std::string, so this compares the characters and not the pointers in the
        // table.
        if (name != n) continue;
        cls = c;
        // Everything not listed here counts as a character attribute, so a new paragraph attribute
        // has to be added both to the table and to this test.
        para = c == kTextAttrAlignmentBoss || c == kTextAttrLeftIndentBoss || c == kTextAttrTabStopsBoss ||
               c == kTextAttrSpaceBeforeBoss || c == kTextAttrSpaceAfterBoss || c == kTextAttrFirstLineIndentBoss ||
               c == kTextAttrRightIndentBoss;
        return true;
    }
    return false;
}

// Verbs taking a story and a range: STORY START LENGTH.
bool StoryRange(IDataBase* db, const Args& a, UIDRef& story, int32& start, int32& length) {
    // The size test comes first because it guards a[1] to a[3]. More words are let through, as
    // several verbs have their own after the range; a verb that wants none has to check the exact
    // count itself. START and LENGTH are only parsed, not held against the story.
    return a.size() >= 4 && Ref(db, a[1], story) && CommandFile::ParseInt(a[2], start) && CommandFile::ParseInt(a[3], length);
}

// Makes a story, empty when no TEXT is given, and prints its UID. The verb takes a single text
// word, so a line with more than two words gets the usage line.
ErrorCode NewStory(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    if (a.size() > 2) return CommandFile::Usage(out, "new-story [TEXT]");
    const UIDRef story = TextUtils::CreateStory(db, a.size() == 2 ? Unescape(a[1]) : WideString());
    if (!story.IsValid()) return Done(kFailure, out, "new-story");
    out << "story " << story.GetUID().Get() << "\n";
    return kSuccess;
}

// text-frame STORY FRAME [COLUMNS [CAPACITY]] makes an existing frame a text frame;
// text-frame STORY PAGE LEFT TOP RIGHT BOTTOM [COLUMNS [CAPACITY]] makes a new one on a document
// page (1-based, page coordinates). Either way the frame's UID is printed.
ErrorCode TextFrame(const Args& a, std::ostream& out) {
    static const char* usage =
        "text-frame STORY FRAME [COLUMNS [CAPACITY]] or text-frame STORY PAGE LEFT TOP RIGHT BOTTOM [COLUMNS "
        "[CAPACITY]]";
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    UIDRef story, frame;
    // The two forms are told apart by the word count alone. The frame form has 3 to 5 words and
    // the page form 7 to 9; a line of 6 fits neither, as it is read as the frame form, whose limit
    // is rest + 2 = 5.
    const bool make = a.size() >= 7;
    // The index of the first optional word. "text-frame 12 1 36 36 300 400 2" has 8 words, so it
    // is the page form with rest 7, and a[7] gives two columns.
    const size_t rest = make ? 7 : 3;
    // What holds when the optional words are left out: one column with the composed capacity.
    int32 columns = 1, capacity = kComposedCapacity, page = 0;
    PMReal box[4] = {0, 0, 0, 0};
    bool ok = a.size() >= 3 && a.size() <= rest + 2 && Ref(db, a[1], story);
    if (ok && make) {
        ok = CommandFile::ParseInt(a[2], page);
        // LEFT, TOP, RIGHT and BOTTOM are a[3] to a[6]; the loop stops at the first that is not a
        // number.
        for (size_t i = 0; ok && i < 4; ++i) ok = CommandFile::ParseReal(a[3 + i], box[i]);
    } else if (ok) {
        ok = Ref(db, a[2], frame);
    }
    // CAPACITY can be given only after COLUMNS, since both are known by position.
    if (ok && a.size() > rest) ok = CommandFile::ParseInt(a[rest], columns);
    if (ok && a.size() > rest + 1) ok = CommandFile::ParseInt(a[rest + 1], capacity);
    // All parsing is finished before the command sequence begins, so a usage error never returns
    // with a sequence left open.
    if (!ok) return CommandFile::Usage(out, usage);
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();  // one undo step for both
    if (sequence) sequence->SetName(PMString("New Text Frame"));
    if (make) {
        // The verb counts pages from 1 and the lookup from 0, so page 1 asks for index 0.
        frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, page - 1), PMRect(box[0], box[1], box[2], box[3]),
                                         FrameContent::kText);
    }
    // In the page form the frame may have failed to be made; the test on it then keeps
    // CreateTextFrame from being called with an invalid reference.
    const bool made = frame.IsValid() && TextUtils::CreateTextFrame(frame, story, columns, capacity).IsValid();
    // The error code has to be set before the sequence is ended, so that the sequence closes as a
    // failed step and not as a good one.
    if (!made && sequence) ErrorUtils::PMSetGlobalErrorCode(kFailure);
    if (sequence) CmdUtils::EndCommandSequence(sequence);
    if (!made) return Done(kFailure, out, "text-frame");
    // Prints the UID of the frame itself; what CreateTextFrame returned is used only to tell
    // success from failure.
    out << "frame " << frame.GetUID().Get() << "\n";
    return kSuccess;
}

// Puts the unescaped TEXT at an index or at the end of the main text. TEXT has to arrive as one
// word, as the verb accepts exactly four.
ErrorCode InsertText(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    int32 index = 0;
    if (!db) return kFailure;
    // The order matters: the size test guards the indexing, and Ref has to fill in story before
    // ParseIndex, which opens the story when the word is "end".
    if (a.size() != 4 || !Ref(db, a[1], story) || !ParseIndex(story, a[2], index)) {
        return CommandFile::Usage(out, "insert-text STORY INDEX|end TEXT");
    }
    return Done(TextUtils::InsertText(story, index, Unescape(a[3])), out, "insert-text");
}

// import-text STORY INDEX|end FILE [LENGTH]: the file's text (tagged text by its header line, else
// plain text in the encoding its bytes show) at INDEX, replacing LENGTH characters when given.
ErrorCode ImportTextVerb(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    // Without the LENGTH word the length stays 0, and the import replaces nothing.
    int32 index = 0, length = 0;
    if (!db) return kFailure;
    if (a.size() < 4 || a.size() > 5 || !Ref(db, a[1], story) || !ParseIndex(story, a[2], index) ||
        (a.size() == 5 && !CommandFile::ParseInt(a[4], length))) {
        return CommandFile::Usage(out, "import-text STORY INDEX|end FILE [LENGTH]");
    }
    int32 inserted = 0;
    std::string message;
    // The file name goes through as typed, without Unescape, so backslashes in a path keep their
    // meaning.
    const ErrorCode err = TaggedTextUtils::ImportTextFile(story, index, length, a[3], &inserted, &message);
    // The importer's message gets its own line first, followed by "import-text failed".
    if (err != kSuccess) return Done(err, out << "import-text: " << message << "\n", "import-text");
    out << "imported " << inserted << " characters\n";
    return kSuccess;
}

// Collects all NAME=VALUE words into two lists, checks them, and only then touches the story, so
// one bad word or value leaves the text as it was.
ErrorCode ApplyAttr(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    int32 start = 0, length = 0;
    AttributeBossList chars, paras;
    if (!db) return kFailure;
    // StoryRange asks for four words; the extra test demands at least one attribute after them.
    bool ok = StoryRange(db, a, story, start, length) && a.size() > 4;
    for (size_t i = 4; ok && i < a.size(); ++i) ok = AddNamedAttr(db, a[i], chars, paras);
    if (!ok) {
        return CommandFile::Usage(out, "apply-attr STORY START LENGTH NAME=VALUE... (size font font-style color underline shift "
                          "position align indent leading space-before space-after first-indent right-indent)");
    }
    // Checked on the finished lists, because AddNamedAttr mostly tests only that a value is a
    // number. Both lists have to pass before either is applied.
    if (!SpacingValuesValid(chars) || !SpacingValuesValid(paras)) {
        out << "apply-attr failed: a leading is auto or above 0 to 5000 points; spaces and indents 0 to 8640 "
               "points; a first-line indent -8640 to 8640 points; a size 0.1 to 1296 points\n";
        return kFailure;
    }
    ErrorCode err = kSuccess;
    // Character and paragraph attributes live on different strands, hence two calls, with an empty
    // list skipped. "apply-attr 12 0 5 align=center" fills only paras and makes just the second
    // call. The paragraph call waits for the character call to succeed.
    if (!chars.IsEmpty()) err = TextAttrUtils::ApplyAttributes(story, start, length, chars);
    if (err == kSuccess && !paras.IsEmpty()) {
        err = TextAttrUtils::ApplyAttributes(story, start, length, paras, kParaAttrStrandBoss);
    }
    return Done(err, out, "apply-attr");
}

// Takes attribute overrides off a range, either the named ones or, with no names, by a call on
// each strand with an empty list.
ErrorCode ClearAttr(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    int32 start = 0, length = 0;
    std::vector<ClassID> chars, paras;
    if (!db) return kFailure;
    bool ok = StoryRange(db, a, story, start, length);
    for (size_t i = 4; ok && i < a.size(); ++i) {
        ClassID cls;
        bool para = false;
        // On an unknown name the push below still runs with a class that was never set. That does
        // no harm, since ok is then false and the verb returns before either list is used.
        ok = NamedClass(a[i], cls, para);
        (para ? paras : chars).push_back(cls);
    }
    if (!ok) return CommandFile::Usage(out, "clear-attr STORY START LENGTH [NAME...]");
    ErrorCode err = kSuccess;
    // Four words mean that no names were given, and both strands get an empty list. When names
    // were given, a strand that none of them belongs to is skipped, so it does not receive the
    // same empty list as the form without names. "clear-attr 12 0 5 size" reaches only the
    // character strand.
    if (a.size() == 4 || !chars.empty()) err = TextAttrUtils::ClearAttributes(story, start, length, chars);
    if (err == kSuccess && (a.size() == 4 || !paras.empty())) {
        err = TextAttrUtils::ClearAttributes(story, start, length, paras, kParaAttrStrandBoss);
    }
    return Done(err, out, "clear-attr");
}

// Looks up a style by name and applies it to the range. The char or para word picks both the kind
// of style searched and the call used, so the two cannot get out of step.
ErrorCode ApplyStyle(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    int32 start = 0, length = 0;
    if (!db) return kFailure;
    // The exact count is tested first, which makes a[4] and a[5] present for the tests that
    // follow.
    if (a.size() != 6 || !StoryRange(db, a, story, start, length) || (a[4] != "char" && a[4] != "para")) {
        return CommandFile::Usage(out, "apply-style STORY START LENGTH char|para NAME");
    }
    const bool para = a[4] == "para";
    const UID style =
        WorkspaceUtils::FindStyle(db, para ? StyleKind::kParagraph : StyleKind::kCharacter, PMString(a[5]));
    // A wrong name is reported on its own line before the general failure line, to set it apart
    // from an apply that was refused.
    if (!style.IsValid()) return Done(kFailure, out << "no such style: " << a[5] << "\n", "apply-style");
    return Done(para ? TextUtils::ApplyParaStyle(story, start, length, style)
                     : TextUtils::ApplyCharStyle(story, start, length, style),
                out, "apply-style");
}

// Inserts a table at an index of the story and prints its UID for use with the table verbs. Header
// and footer rows are 0 when left out, and a footer count can be given only after a header count.
ErrorCode Table(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef story;
    int32 index = 0, rows = 0, cols = 0, header = 0, footer = 0;
    if (!db) return kFailure;
    if (a.size() < 5 || a.size() > 7 || !Ref(db, a[1], story) || !ParseIndex(story, a[2], index) ||
        !CommandFile::ParseInt(a[3], rows) || !CommandFile::ParseInt(a[4], cols) || (a.size() > 5 && !CommandFile::ParseInt(a[5], header)) ||
        (a.size() > 6 && !CommandFile::ParseInt(a[6], footer))) {
        return CommandFile::Usage(out, "table STORY INDEX|end ROWS COLUMNS [HEADER [FOOTER]]");
    }
    // The counts have only been parsed as numbers so far; whether they make a possible table is
    // decided by this call, which answers with an invalid reference if not.
    const UIDRef table = TextUtils::InsertTable(story, index, rows, cols, header, footer);
    if (!table.IsValid()) return Done(kFailure, out, "table");
    out << "table " << table.GetUID().Get() << "\n";
    return kSuccess;
}

// Verbs on a table with a fixed count of numbers.
template <size_t kCount>
ErrorCode TableVerb(const Args& a, std::ostream& out, const char* usage,
                    ErrorCode (*run)(const UIDRef&, const int32 (&)[kCount])) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    UIDRef table;
    int32 n[kCount] = {};
    if (!db) return kFailure;
    // The line holds the verb, the table and the numbers, so merge-cells with kCount 4 needs
    // exactly 6 words. The numbers then start at a[2].
    bool ok = a.size() == kCount + 2 && Ref(db, a[1], table);
    for (size_t i = 0; ok && i < kCount; ++i) ok = CommandFile::ParseInt(a[i + 2], n[i]);
    if (!ok) return CommandFile::Usage(out, usage);
    // The verb's name for a failure line is taken from the command itself, so the callers pass
    // only their usage text.
    return Done(run(table, n), out, a[0]);
}

// Registers the verbs that work on an existing table. Those made up of a table and plain numbers
// share TableVerb; cell-text and delete-table parse their own words because they have a text word
// or no number at all.
void RegisterTableVerbs() {
    CommandFile::Register("cell-text", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef table;
        int32 row = 0, col = 0;
        if (!db) return kFailure;
        if (a.size() != 5 || !Ref(db, a[1], table) || !CommandFile::ParseInt(a[2], row) || !CommandFile::ParseInt(a[3], col)) {
            return CommandFile::Usage(out, "cell-text TABLE ROW COLUMN TEXT");
        }
        return Done(TextUtils::SetCellText(table, row, col, Unescape(a[4])), out, "cell-text");
    });
    CommandFile::Register("merge-cells", [](const Args& a, std::ostream& out) {
        // The count is given explicitly because it cannot be deduced from a lambda. The lambda
        // must capture nothing, as it is turned into a plain function pointer, and the array
        // parameter makes the compiler check that its size matches.
        return TableVerb<4>(
            a, out, "merge-cells TABLE ROW COLUMN ROWS COLUMNS",
            [](const UIDRef& t, const int32(&n)[4]) { return TextUtils::MergeCells(t, n[0], n[1], n[2], n[3]); });
    });
    CommandFile::Register("insert-rows", [](const Args& a, std::ostream& out) {
        return TableVerb<2>(a, out, "insert-rows TABLE AT COUNT",
                            [](const UIDRef& t, const int32(&n)[2]) { return TextUtils::InsertRows(t, n[0], n[1]); });
    });
    CommandFile::Register("delete-rows", [](const Args& a, std::ostream& out) {
        return TableVerb<2>(a, out, "delete-rows TABLE AT COUNT",
                            [](const UIDRef& t, const int32(&n)[2]) { return TextUtils::DeleteRows(t, n[0], n[1]); });
    });
    CommandFile::Register("insert-columns", [](const Args& a, std::ostream& out) {
        return TableVerb<2>(a, out, "insert-columns TABLE AT COUNT", [](const UIDRef& t, const int32(&n)[2]) {
            return TextUtils::InsertColumns(t, n[0], n[1]);
        });
    });
    CommandFile::Register("delete-columns", [](const Args& a, std::ostream& out) {
        return TableVerb<2>(a, out, "delete-columns TABLE AT COUNT", [](const UIDRef& t, const int32(&n)[2]) {
            return TextUtils::DeleteColumns(t, n[0], n[1]);
        });
    });
    CommandFile::Register("header-footer", [](const Args& a, std::ostream& out) {
        return TableVerb<2>(a, out, "header-footer TABLE HEADER FOOTER", [](const UIDRef& t, const int32(&n)[2]) {
            return TextUtils::SetHeaderFooterRows(t, n[0], n[1]);
        });
    });
    CommandFile::Register("delete-table", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef table;
        if (!db) return kFailure;
        if (a.size() != 2 || !Ref(db, a[1], table)) return CommandFile::Usage(out, "delete-table TABLE");
        return Done(TextUtils::DeleteTable(table), out, "delete-table");
    });
}

}  // namespace

// Where text falls: lines of a frame, overset, autoflow and the fonts in use.
void RegisterComposerVerbs() {
    CommandFile::Register("lines", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef frame;
        if (!db) return kFailure;
        if (a.size() != 2 || !Ref(db, a[1], frame)) return CommandFile::Usage(out, "lines FRAME|COLUMN");
        // Asked before the loop, since an empty list of lines alone would not show whether the
        // frame is empty or is no text frame at all.
        if (!TextUtils::GetMultiColumnItem(frame).IsValid()) return Done(kFailure, out << "not a text frame\n", "lines");
        for (const ComposedLine& line : TextComposer::GetLines(frame)) {
            char text[160];
            std::snprintf(text, sizeof text, "line %d+%d top %.2f baseline %.2f width %.2f\n", line.start, line.span,
                          line.bounds.Top(), line.baseline, line.width);
            out << text;
        }
        return kSuccess;
    });
    CommandFile::Register("overset", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story;
        if (!db) return kFailure;
        if (a.size() != 2 || !Ref(db, a[1], story)) return CommandFile::Usage(out, "overset STORY");
        // A negative length is how a UID that is no story shows itself. It is tested first because
        // the overset index below is also negative when nothing is overset.
        if (TextUtils::GetTotalLength(story) < 0) return Done(kFailure, out << "not a story: " << a[1] << "\n", "overset");
        const int32 at = TextComposer::GetOversetIndex(story);
        // Index 0 is a real answer and prints "overset from 0"; only a negative one means that all
        // the text fits.
        out << (at < 0 ? std::string("overset none") : "overset from " + std::to_string(at)) << "\n";
        return kSuccess;
    });
    CommandFile::Register("autoflow", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story;
        if (!db) return kFailure;
        if (a.size() != 2 || !Ref(db, a[1], story)) return CommandFile::Usage(out, "autoflow STORY");
        int32 added = 0;
        if (TextComposer::Autoflow(story, &added) != kSuccess) return Done(kFailure, out, "autoflow");
        out << "frames added " << added << "\n";
        return kSuccess;
    });
    CommandFile::Register("path-text", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef frame;
        if (!db) return kFailure;
        if (a.size() != 3 || !Ref(db, a[1], frame)) return CommandFile::Usage(out, "path-text FRAME TEXT");
        // The text is set on the given frame, and it is the UID of the resulting story that gets
        // printed, for use with the story verbs.
        const UIDRef story = TextComposer::CreatePathText(frame, Unescape(a[2]));
        if (!story.IsValid()) return Done(kFailure, out, "path-text");
        out << "story " << story.GetUID().Get() << "\n";
        return kSuccess;
    });
    // Takes no words of its own, and any that are given are ignored.
    CommandFile::Register("fonts", [](const Args&, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        if (!db) return kFailure;
        for (const UsedFont& f : FontManager::GetUsedFonts(db)) {
            out << "font \"" << f.family.GetUTF8String() << "\" " << f.style.GetUTF8String();
            if (f.missing) out << " missing";
            out << "\n";
        }
        return kSuccess;
    });
}

// Binds the text verbs to their handlers. Short handlers are written in place, and longer ones are
// the functions above.
void RegisterTextVerbs() {
    CommandFile::Register("new-story", &NewStory);
    CommandFile::Register("text-frame", &TextFrame);
    CommandFile::Register("link-frames", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef first, second;
        if (!db) return kFailure;
        if (a.size() != 3 || !Ref(db, a[1], first) || !Ref(db, a[2], second))
            return CommandFile::Usage(out, "link-frames FIRST SECOND");
        // The order of the two words is passed on as FIRST then SECOND, so swapping them asks for
        // the opposite thread.
        return Done(TextUtils::ThreadFrames(first, second), out, "link-frames");
    });
    CommandFile::Register("capacity", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef item;
        int32 capacity = 0;
        if (!db) return kFailure;
        if (a.size() != 3 || !Ref(db, a[1], item) || !CommandFile::ParseInt(a[2], capacity)) {
            return CommandFile::Usage(out, "capacity FRAME|COLUMN CHARACTERS (-1: unlimited, -2: composed)");
        }
        // The special values -1 and -2 travel as ordinary numbers; nothing here treats them
        // differently from a character count.
        return Done(TextUtils::SetColumnCapacity(item, capacity), out, "capacity");
    });
    CommandFile::Register("insert-text", &InsertText);
    CommandFile::Register("delete-text", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story;
        int32 start = 0, length = 0;
        if (!db) return kFailure;
        // StoryRange accepts four words or more, so the exact count is tested here; otherwise
        // stray words after LENGTH would be ignored while text is deleted.
        if (a.size() != 4 || !StoryRange(db, a, story, start, length))
            return CommandFile::Usage(out, "delete-text STORY START LENGTH");
        return Done(TextUtils::DeleteText(story, start, length), out, "delete-text");
    });
    CommandFile::Register("replace-text", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story;
        int32 start = 0, length = 0;
        if (!db) return kFailure;
        if (a.size() != 5 || !StoryRange(db, a, story, start, length)) {
            return CommandFile::Usage(out, "replace-text STORY START LENGTH TEXT");
        }
        // TEXT is unescaped as in insert-text, so \r inside it starts a new paragraph in the
        // replacement.
        return Done(TextUtils::ReplaceText(story, start, length, Unescape(a[4])), out, "replace-text");
    });
    CommandFile::Register("import-text", &ImportTextVerb);
    CommandFile::Register("apply-attr", &ApplyAttr);
    CommandFile::Register("clear-attr", &ClearAttr);
    CommandFile::Register("apply-style", &ApplyStyle);
    CommandFile::Register("anchor", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story, item;
        int32 index = 0;
        if (!db) return kFailure;
        if (a.size() != 4 || !Ref(db, a[1], story) || !ParseIndex(story, a[2], index) || !Ref(db, a[3], item)) {
            return CommandFile::Usage(out, "anchor STORY INDEX|end ITEM");
        }
        const UIDRef inlineItem = TextUtils::AnchorItem(story, index, item);
        if (!inlineItem.IsValid()) return Done(kFailure, out, "anchor");
        // The printed UID is that of the reference AnchorItem returned, which is the one to use
        // afterwards, rather than the ITEM word.
        out << "inline " << inlineItem.GetUID().Get() << "\n";
        return kSuccess;
    });
    CommandFile::Register("table", &Table);
    RegisterTableVerbs();
    CommandFile::Register("print-story", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        UIDRef story;
        if (!db) return kFailure;
        if (a.size() != 2 || !Ref(db, a[1], story)) return CommandFile::Usage(out, "print-story STORY");
        const std::string text = TextUtils::DescribeStory(story);
        // An empty description is taken to mean that the UID is no story, so it is reported as a
        // failure.
        if (text.empty()) return Done(kFailure, out << "not a story: " << a[1] << "\n", "print-story");
        out << text;
        return kSuccess;
    });
    CommandFile::Register("print-stories", [](const Args&, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        if (!db) return kFailure;
        for (int32 i = 0; i < TextUtils::GetStoryCount(db); ++i) {
            const UIDRef story = TextUtils::GetNthStory(db, i);
            // The UID line comes before each description so that the output gives the number the
            // other verbs need.
            out << "story " << story.GetUID().Get() << "\n" << TextUtils::DescribeStory(story);
        }
        return kSuccess;
    });
    RegisterComposerVerbs();
}

}  // namespace hostimpl
