// Workspaces as plug-ins and scripts use them: a new document's root styles and default swatches,
// styles and swatches found by name and listed in order, their commands with undo, the
// preferences of both workspaces, and everything surviving save and reopen in a fresh session.
#include "DocumentFileForms.h"
#include "ErrorUtils.h"
#include "HostFixture.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ITextCmdData.h"
#include "IWorkspacePrefs.h"
#include "WorkspaceUtils.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Base for the workspace tests. Its helpers turn a style table or swatch list into plain names in
// index order, so that one comparison catches a missing, extra or misplaced entry at once.
class WorkspaceTest : public HostFixture {
protected:
    // The session tests leave this folder out for one session by handing RestartSession a list of
    // their own.
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    // Gives null when no document was made, so a test that must not run on without one asserts on
    // the result first.
    IDataBase* NewDocument(const char* name = "Styles") {
        IDocument* doc = DocumentManager::NewDocument(PMString(name));
        return doc ? doc->GetDocDataBase() : nullptr;
    }
    // Names come in table order with the root style first. The table is tested in the loop
    // condition, so a missing table gives an empty vector and fails the caller's comparison
    // instead of crashing here.
    static std::vector<std::string> StyleNames(IDataBase* db, StyleKind kind) {
        std::vector<std::string> names;
        InterfacePtr<IStyleTable> table(WorkspaceUtils::QueryStyleTable(db, kind));
        for (int32 i = 0; table && i < table->GetStyleCount(); ++i) {
            names.push_back(WorkspaceUtils::GetStyleName(db, table->GetNthStyle(i)).GetUTF8String());
        }
        return names;
    }
    // Works as StyleNames does: a missing list gives no names. The four default swatches come
    // first, and created ones follow in the order they were made.
    static std::vector<std::string> SwatchNames(IDataBase* db) {
        std::vector<std::string> names;
        InterfacePtr<ISwatchList> list(WorkspaceUtils::QuerySwatchList(db));
        for (int32 i = 0; list && i < list->GetSwatchCount(); ++i) {
            names.push_back(WorkspaceUtils::GetSwatchName(db, list->GetNthSwatch(i)).GetUTF8String());
        }
        return names;
    }
    // An empty string, size 0, kInvalidUID and kUnset each stand for "not set by this style",
    // which leaves the value to the style it is based on. Attrs("", "Italic", 8) therefore sets
    // only the face and the size.
    static StyleAttributes Attrs(const char* font, const char* face, PMReal size, UID fill = kInvalidUID,
                                 ParagraphAlignment align = ParagraphAlignment::kUnset) {
        StyleAttributes a;
        a.fontFamily = PMString(font);
        a.fontStyle = PMString(face);
        a.pointSize = size;
        a.fillColor = fill;
        a.alignment = align;
        return a;
    }
    // Checks the result with EXPECT and not ASSERT, so the output is returned to the caller even
    // when the code differs. The script's own output is the failure message, which shows how far
    // it got.
    std::string Run(const std::string& script, ErrorCode expected = kSuccess) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(script, out), expected) << out.str();
        return out.str();
    }
    // The folder stays the same across RestartSession, which lets a test reopen in a new session
    // what it saved in the one before.
    std::string Path(const char* name) const { return (fRoot / name).string(); }
};

TEST_F(WorkspaceTest, NewDocumentHasRootStylesAndDefaultSwatches) {
    IDataBase* db = NewDocument();
    ASSERT_NE(db, nullptr);
    const UIDRef workspace = WorkspaceUtils::GetDocWorkspace(db);
    ASSERT_TRUE(workspace.IsValid());
    EXPECT_EQ(db->GetClass(workspace.GetUID()), kDocWorkspaceBoss);

    // Plug-ins reach the tables by their numbers on the workspace.
    InterfacePtr<IStyleTable> chars(workspace, IID_ICHARSTYLETABLE);
    InterfacePtr<IStyleTable> paras(workspace, IID_IPARASTYLETABLE);
    ASSERT_TRUE(chars && paras);
    EXPECT_EQ(chars->GetKind(), StyleKind::kCharacter);
    EXPECT_EQ(paras->GetKind(), StyleKind::kParagraph);
    EXPECT_EQ(StyleNames(db, StyleKind::kCharacter), std::vector<std::string>{kRootCharStyleName});
    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph), std::vector<std::string>{kRootParaStyleName});
    EXPECT_EQ(chars->FindByName(PMString(kRootCharStyleName)), chars->GetRootStyle());
    // A new table holds just its root at index 0, so 1 is the first index past the end and -1 the
    // first below it. Each gives kInvalidUID.
    for (int32 bad : {-1, 1, 1000}) EXPECT_EQ(chars->GetNthStyle(bad), kInvalidUID);
    // A style of the other table is answered with -1, not with its index over there.
    EXPECT_EQ(chars->GetStyleIndex(paras->GetRootStyle()), -1);

    // Every paragraph style resolves completely from the root; the character root sets nothing.
    const UID black = WorkspaceUtils::FindSwatch(db, PMString("Black"));
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, paras->GetRootStyle()),
              Attrs("Times", "Regular", 12, black, ParagraphAlignment::kLeft));
    EXPECT_TRUE(WorkspaceUtils::GetEffectiveAttributes(db, chars->GetRootStyle()).IsEmpty());

    EXPECT_EQ(SwatchNames(db), (std::vector<std::string>{"None", "Paper", "Black", "Registration"}));
    // None and Paper are expected with the same empty CMYK values, so the type is what tells them
    // apart. The inks matter for Black and Registration.
    struct Expected {
        const char* name;
        SwatchType type;
        CMYKValues cmyk;
    } const expected[] = {{"None", SwatchType::kNone, {}},
                          {"Paper", SwatchType::kPaper, {}},
                          {"Black", SwatchType::kProcess, {0, 0, 0, 100}},
                          {"Registration", SwatchType::kRegistration, {100, 100, 100, 100}}};
    for (const Expected& e : expected) {
        InterfacePtr<ISwatchInfo> info(db, WorkspaceUtils::FindSwatch(db, PMString(e.name)), UseDefaultIID());
        ASSERT_TRUE(info) << e.name;
        EXPECT_EQ(info->GetType(), e.type) << e.name;
        EXPECT_EQ(info->GetCMYK(), e.cmyk) << e.name;
    }
    // A new document is not modified and has nothing to undo.
    EXPECT_FALSE(db->IsModified());
    // Filling the workspace with root styles and swatches leaves no undo step. Tests that compare
    // the whole of UndoNames depend on starting from none.
    EXPECT_FALSE(UndoManager::CanUndo(db));
}

TEST_F(WorkspaceTest, StylesAreFoundByNameListedInOrderAndInheritAlongBasedOn) {
    IDataBase* db = NewDocument();
    // Made before the styles because a fill is given as the UID of a swatch already in the
    // document.
    const UID red = WorkspaceUtils::CreateProcessSwatch(db, {0, 100, 100, 0});
    const UID body = WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Body"), kInvalidUID,
                                                 Attrs("", "", 10));
    // Size 0 leaves the size to Body, so Heading by itself would resolve to 10 points.
    const UID heading = WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Heading"), body,
                                                    Attrs("Helvetica", "Bold", 0, red, ParagraphAlignment::kCenter));
    // Third link of the chain. Caption brings Italic and 8, Heading brings Helvetica, red and
    // centre, and Body's 10 is hidden by the nearer 8. Heading's Bold is hidden by Italic in the
    // same way.
    const UID caption = WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Caption"), heading,
                                                    Attrs("", "Italic", 8));
    const UID emphasis = WorkspaceUtils::CreateStyle(db, StyleKind::kCharacter, PMString("Emphasis"), kInvalidUID,
                                                     Attrs("", "Italic", 0));
    ASSERT_TRUE(body.IsValid() && heading.IsValid() && caption.IsValid() && emphasis.IsValid());

    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph),
              (std::vector<std::string>{kRootParaStyleName, "Body", "Heading", "Caption"}));
    EXPECT_EQ(StyleNames(db, StyleKind::kCharacter), (std::vector<std::string>{kRootCharStyleName, "Emphasis"}));
    EXPECT_EQ(WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Heading")), heading);
    // Names are exact, and each table has its own names.
    EXPECT_EQ(WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("heading")), kInvalidUID);
    EXPECT_EQ(WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Emphasis")), kInvalidUID);

    InterfacePtr<IStyleInfo> info(db, body, UseDefaultIID());
    // Body was created with kInvalidUID as its base, which means the root of its own table and not
    // "based on nothing".
    EXPECT_EQ(info->GetBasedOn(), WorkspaceUtils::GetRootStyle(db, StyleKind::kParagraph));
    EXPECT_EQ(info->GetKind(), StyleKind::kParagraph);
    // Nearest values win along the chain; the root fills the rest.
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, caption),
              Attrs("Helvetica", "Italic", 8, red, ParagraphAlignment::kCenter));
    // The character root sets nothing, so there is nothing to fill in and the result is just what
    // the style itself sets.
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, emphasis), Attrs("", "Italic", 0));
    EXPECT_TRUE(WorkspaceUtils::GetEffectiveAttributes(db, red).IsEmpty());  // not a style
}

TEST_F(WorkspaceTest, CreateStyleRefusesBadInputWithoutTrace) {
    IDataBase* db = NewDocument();
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Body")).IsValid());
    const UID charStyle = WorkspaceUtils::CreateStyle(db, StyleKind::kCharacter, PMString("Strong"));
    const UID paper = WorkspaceUtils::FindSwatch(db, PMString("Paper"));
    // Counted after the valid creations above, so that any step left behind by a refused one shows
    // as a difference further down.
    const int32 undoSteps = static_cast<int32>(UndoManager::UndoNames(db).size());

    // Each row is wrong in one respect only. The name X can be used again and again because no row
    // may succeed and take it.
    struct Case {
        const char* why;
        StyleKind kind;
        const char* name;
        UID basedOn;
        StyleAttributes attrs;
    } const cases[] = {
        {"empty name", StyleKind::kParagraph, "", kInvalidUID, {}},
        {"name taken", StyleKind::kParagraph, "Body", kInvalidUID, {}},
        {"root's name", StyleKind::kParagraph, kRootParaStyleName, kInvalidUID, {}},
        {"based on the other table", StyleKind::kParagraph, "X", charStyle, {}},
        {"based on no style", StyleKind::kParagraph, "X", UID(9999), {}},
        {"negative size", StyleKind::kParagraph, "X", kInvalidUID, Attrs("", "", -1)},
        {"size too large", StyleKind::kParagraph, "X", kInvalidUID, Attrs("", "", 2000)},
        {"alignment on a character style", StyleKind::kCharacter, "X", kInvalidUID,
         Attrs("", "", 0, kInvalidUID, ParagraphAlignment::kRight)},
        {"fill that is not a swatch", StyleKind::kCharacter, "X", kInvalidUID, Attrs("", "", 0, charStyle)},
    };
    for (const Case& c : cases) {
        // The returned kInvalidUID is the only sign of a refusal. The global error code is checked
        // inside the loop so that a case that leaves one set is named.
        EXPECT_EQ(WorkspaceUtils::CreateStyle(db, c.kind, PMString(c.name), c.basedOn, c.attrs), kInvalidUID) << c.why;
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << c.why;
    }
    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph), (std::vector<std::string>{kRootParaStyleName, "Body"}));
    EXPECT_EQ(StyleNames(db, StyleKind::kCharacter), (std::vector<std::string>{kRootCharStyleName, "Strong"}));
    // A refused style must not add a step, or the next Undo would appear to do nothing.
    EXPECT_EQ(static_cast<int32>(UndoManager::UndoNames(db).size()), undoSteps);
    // A swatch of the document is a fine fill, and no document means no style.
    EXPECT_TRUE(WorkspaceUtils::CreateStyle(db, StyleKind::kCharacter, PMString("Knockout"), kInvalidUID,
                                            Attrs("", "", 0, paper))
                    .IsValid());
    EXPECT_EQ(WorkspaceUtils::CreateStyle(nullptr, StyleKind::kCharacter, PMString("Y")), kInvalidUID);
    EXPECT_EQ(WorkspaceUtils::FindStyle(nullptr, StyleKind::kCharacter, PMString("Y")), kInvalidUID);
}

TEST_F(WorkspaceTest, ProcessSwatchesAreNamedAfterTheirValuesAndMadeOnce) {
    // Values are rounded to at most two decimals and trailing zeros are dropped: 33.333 becomes
    // 33.33, 12.5 stays as it is, 0.004 becomes 0 and 99.999 becomes 100.
    struct Name {
        CMYKValues cmyk;
        const char* name;
    } const names[] = {{{0, 100, 0, 0}, "C=0 M=100 Y=0 K=0"},
                       {{12.5, 0, 33.333, 100}, "C=12.5 M=0 Y=33.33 K=100"},
                       {{0.004, 99.999, 50.1, 7}, "C=0 M=100 Y=50.1 K=7"}};
    for (const Name& n : names) EXPECT_EQ(WorkspaceUtils::ProcessSwatchName(n.cmyk).GetUTF8String(), n.name);

    IDataBase* db = NewDocument();
    const UID magenta = WorkspaceUtils::CreateProcessSwatch(db, {0, 100, 0, 0});
    ASSERT_TRUE(magenta.IsValid());
    EXPECT_EQ(WorkspaceUtils::FindSwatch(db, PMString("C=0 M=100 Y=0 K=0")), magenta);
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {0, 100, 0, 0}), magenta);  // the same colour again
    // A name that is passed in takes the place of the one derived from the values.
    const UID brand = WorkspaceUtils::CreateProcessSwatch(db, {0, 80, 95, 0}, PMString("Brand Red"));
    ASSERT_TRUE(brand.IsValid());
    InterfacePtr<ISwatchInfo> info(db, brand, UseDefaultIID());
    EXPECT_EQ(info->GetType(), SwatchType::kProcess);
    EXPECT_EQ(info->GetCMYK(), (CMYKValues{0, 80, 95, 0}));
    EXPECT_EQ(SwatchNames(db),
              (std::vector<std::string>{"None", "Paper", "Black", "Registration", "C=0 M=100 Y=0 K=0", "Brand Red"}));

    // Values outside 0..100 and a name held by a swatch of other values are refused; the
    // default Black asked for by its own values is found.
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {0, 101, 0, 0}), kInvalidUID);
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {-1, 0, 0, 0}), kInvalidUID);
    // NaN compares false with every number, so a test for "below 0 or above 100" alone would not
    // catch it.
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {std::nan(""), 0, 0, 0}), kInvalidUID);
    // Black exists with K=100. Asking for K=50 under that name must neither change it nor hand
    // back a swatch with other inks.
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {0, 0, 0, 50}, PMString("Black")), kInvalidUID);
    EXPECT_EQ(WorkspaceUtils::CreateProcessSwatch(db, {0, 0, 0, 100}, PMString("Black")),
              WorkspaceUtils::FindSwatch(db, PMString("Black")));
    // Four defaults plus the two made above. The repeated magenta, the refused values and the
    // request for the existing Black added nothing.
    EXPECT_EQ(SwatchNames(db).size(), 6u);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(WorkspaceTest, MakingStylesAndSwatchesUndoesAndRedoesAsOneStepEach) {
    IDataBase* db = NewDocument();
    const UID swatch = WorkspaceUtils::CreateProcessSwatch(db, {100, 0, 0, 0});
    const UID style = WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Body"));
    // The newest step comes first: the style was made after the swatch and is listed before it.
    EXPECT_EQ(UndoManager::UndoNames(db), (std::vector<PMString>{PMString("New Paragraph Style"),
                                                                  PMString("New Color Swatch")}));
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph), std::vector<std::string>{kRootParaStyleName});
    // Undoing the creation takes the object out of the database as well as its name out of the
    // table.
    EXPECT_FALSE(db->IsValidUID(style));
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(SwatchNames(db).size(), 4u);
    // Redo runs in the order of creation, the swatch first and then the style, so both calls are
    // needed before the lookups below.
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    // Both come back under the UIDs they had before the undo, so a reference held by UID is good
    // again after a redo.
    EXPECT_EQ(WorkspaceUtils::FindSwatch(db, PMString("C=100 M=0 Y=0 K=0")), swatch);
    EXPECT_EQ(WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Body")), style);
}

TEST_F(WorkspaceTest, WorkspaceContentsAndPreferencesSurviveSaveAndReopen) {
    IDataBase* db = NewDocument("Kept");
    const UID green = WorkspaceUtils::CreateProcessSwatch(db, {100, 0, 100, 0});
    WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Body"), kInvalidUID, Attrs("Garamond", "", 11));
    const UID body = WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Body"));
    WorkspaceUtils::CreateStyle(db, StyleKind::kParagraph, PMString("Lead"), body,
                                Attrs("", "Bold", 0, green, ParagraphAlignment::kJustify));
    WorkspaceUtils::CreateStyle(db, StyleKind::kCharacter, PMString("Code"), kInvalidUID, Attrs("Courier", "", 0));
    {
        // The preferences are an add-in on the workspace, as a plug-in's document data is.
        InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QueryDocPrefs(db));
        ASSERT_TRUE(prefs);
        // Changes to a document's preferences are made inside a sequence. The two refused values
        // only return false: the sequence still ends in kSuccess, and the millimetres and 9.5 set
        // before them stand, as the values read after reopening show.
        ASSERT_EQ(InSequence([&] {
                      EXPECT_TRUE(prefs->SetMeasurementUnits(MeasurementUnits::kMillimeters));
                      EXPECT_TRUE(prefs->SetDefaultTextSize(9.5));
                      EXPECT_FALSE(prefs->SetDefaultTextSize(0));
                      EXPECT_FALSE(prefs->SetMeasurementUnits(static_cast<MeasurementUnits>(7)));
                  }),
                  kSuccess);
    }
    // Taken as plain values now, because the database pointer must not be used once the session
    // has been restarted.
    const StyleAttributes lead = WorkspaceUtils::GetEffectiveAttributes(
        db, WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Lead")));
    const std::vector<std::string> swatches = SwatchNames(db);
    IDocument* doc = DocumentManager::GetFrontDocument();
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("kept.pmd")), kSuccess);

    RestartSession();
    // Starts as a failure, so the check below passes only if OpenDocument really reports success.
    ErrorCode err = kFailure;
    IDocument* reopened = DocumentManager::OpenDocument(Path("kept.pmd"), &err);
    ASSERT_EQ(err, kSuccess);
    // The variable is pointed at the reopened document's database. Everything below reads from the
    // file and not from the earlier session.
    db = reopened->GetDocDataBase();
    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph), (std::vector<std::string>{kRootParaStyleName, "Body", "Lead"}));
    EXPECT_EQ(StyleNames(db, StyleKind::kCharacter), (std::vector<std::string>{kRootCharStyleName, "Code"}));
    EXPECT_EQ(SwatchNames(db), swatches);
    const UID reopenedLead = WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Lead"));
    // The comparison includes the fill, which is a UID, so the swatch has to come back from the
    // file under the same UID. The next check looks up its name by that UID.
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, reopenedLead), lead);
    EXPECT_EQ(WorkspaceUtils::GetSwatchName(db, lead.fillColor).GetUTF8String(), "C=100 M=0 Y=100 K=0");
    InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QueryDocPrefs(db));
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetMeasurementUnits(), MeasurementUnits::kMillimeters);
    EXPECT_EQ(prefs->GetDefaultTextSize(), 9.5);
    // Setting a preference to the value it has is no change; another value is.
    EXPECT_FALSE(db->IsModified());
    // True here means that the value is acceptable, not that anything changed. The modified flag
    // is what tells the two apart.
    EXPECT_EQ(InSequence([&] { EXPECT_TRUE(prefs->SetDefaultTextSize(9.5)); }), kSuccess);
    EXPECT_FALSE(db->IsModified());
    EXPECT_EQ(InSequence([&] { EXPECT_TRUE(prefs->SetDefaultTextSize(14)); }), kSuccess);
    EXPECT_TRUE(db->IsModified());
}

// The document's text setting: on in a new document, changed only by its command (one undo step),
// saved with the document; the command fails where there is no document workspace.
TEST_F(WorkspaceTest, TextSettingIsSetByItsCommandUndoneAndSaved) {
    IDataBase* db = NewDocument("Setting");
    // A missing interface gives false and also records a failure, so "off" cannot be mistaken for
    // "not there".
    auto isOn = [](IDataBase* in) {
        InterfacePtr<IWorkspaceTextSetting> setting(WorkspaceUtils::GetDocWorkspace(in), UseDefaultIID());
        EXPECT_TRUE(setting);
        return setting && setting->IsOn();
    };
    // Makes a new command for each call. The value goes into the command's own data and the
    // database is set as its target, both before it is processed.
    auto set = [](IDataBase* in, bool on) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetTextSettingCmdBoss));
        InterfacePtr<IBoolData> data(cmd, UseDefaultIID());
        if (!cmd || !data) return kFailure;
        data->Set(on);
        cmd->SetTargetDataBase(in);
        return CmdUtils::ProcessCommand(cmd);
    };
    EXPECT_TRUE(isOn(db));
    ASSERT_EQ(set(db, false), kSuccess);
    EXPECT_FALSE(isOn(db));
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_TRUE(isOn(db));
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    EXPECT_FALSE(isOn(db));
    // Without a target database there is no workspace to change, so processing fails instead of
    // falling back on the front document.
    EXPECT_EQ(set(nullptr, true), kFailure);

    IDocument* doc = DocumentManager::GetFrontDocument();
    // Saved while the setting is off. New documents start with it on, so reading it as off after
    // reopening can only come from the file.
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("setting.pmd")), kSuccess);
    RestartSession();
    ErrorCode err = kFailure;
    IDocument* reopened = DocumentManager::OpenDocument(Path("setting.pmd"), &err);
    ASSERT_EQ(err, kSuccess);
    EXPECT_FALSE(isOn(reopened->GetDocDataBase()));
}

TEST_F(WorkspaceTest, NewDocumentsStartFromTheSessionPreferences) {
    IPMUnknown* session = GetSessionWorkspace();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(GetSessionWorkspace(), session);  // one for the session
    EXPECT_EQ(GetClass(session), kWorkspaceBoss);
    {
        InterfacePtr<IWorkspacePrefs> appPrefs(WorkspaceUtils::QuerySessionPrefs());
        ASSERT_TRUE(appPrefs);
        EXPECT_EQ(appPrefs->GetDefaultTextSize(), 12);
        // The session's preferences are set directly, without the sequence that the document's are
        // changed in.
        appPrefs->SetDefaultTextSize(9);
        appPrefs->SetMeasurementUnits(MeasurementUnits::kInches);
    }
    // Must come after the session preferences are set, because a new document takes its starting
    // values from them when it is made.
    IDataBase* db = NewDocument();
    InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QueryDocPrefs(db));
    EXPECT_EQ(prefs->GetMeasurementUnits(), MeasurementUnits::kInches);
    EXPECT_EQ(prefs->GetDefaultTextSize(), 9);
    // The root paragraph style takes its size from the preference too: 9 here, against 12 in a
    // document made with untouched defaults.
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, WorkspaceUtils::GetRootStyle(db, StyleKind::kParagraph))
                  .pointSize,
              9);
    // The document's preferences are its own from then on.
    EXPECT_EQ(InSequence([&] { prefs->SetDefaultTextSize(20); }), kSuccess);
    // Read again to show that the 20 set on the document did not travel back to the session.
    InterfacePtr<IWorkspacePrefs> appPrefs(WorkspaceUtils::QuerySessionPrefs());
    EXPECT_EQ(appPrefs->GetDefaultTextSize(), 9);
}

TEST_F(WorkspaceTest, CommandFileMakesSwatchesAndStyles) {
    // Lines run in order on the document the first one makes, so a swatch or style has to come
    // before the line that names it. The derived swatch name contains spaces, which is why that
    // whole argument is quoted.
    const std::string out = Run(
        "new-document Script\n"
        "swatch 0 100 0 0\n"
        "swatch 0 0 100 0 Sun\n"
        "para-style Body size=10 \"color=C=0 M=100 Y=0 K=0\"\n"
        "para-style Heading based-on=Body font=Helvetica face=Bold align=center\n"
        "char-style Hot color=Sun\n"
        "styles para\n"
        "swatches\n");
    IDataBase* db = DocumentManager::GetFrontDocument()->GetDocDataBase();
    const UID heading = WorkspaceUtils::FindStyle(db, StyleKind::kParagraph, PMString("Heading"));
    const UID magenta = WorkspaceUtils::FindSwatch(db, PMString("C=0 M=100 Y=0 K=0"));
    ASSERT_TRUE(heading.IsValid() && magenta.IsValid());
    // Font, face and alignment are Heading's own. The size 10 and the magenta fill come from Body
    // through based-on.
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, heading),
              Attrs("Helvetica", "Bold", 10, magenta, ParagraphAlignment::kCenter));
    EXPECT_EQ(WorkspaceUtils::GetEffectiveAttributes(db, WorkspaceUtils::FindStyle(db, StyleKind::kCharacter,
                                                                                    PMString("Hot")))
                  .fillColor,
              WorkspaceUtils::FindSwatch(db, PMString("Sun")));
    EXPECT_NE(out.find("Heading (based on Body)"), std::string::npos) << out;
    EXPECT_NE(out.find("Sun (C=0 M=0 Y=100 K=0)"), std::string::npos) << out;

    // Each bad line stops the file.
    for (const char* bad : {"para-style Body", "char-style X align=left", "para-style X based-on=Nobody",
                            "para-style X color=Nothing", "para-style X size=big", "swatch 0 0 0",
                            "swatch 0 0 0 120", "swatch 0 0 100 10 Sun", "styles both"}) {
        // Each line runs as a file of its own on the document made above, so Body and Sun are
        // already taken. The Sun line fails because that name is held by 0 0 100 0, while the line
        // asks for 0 0 100 10.
        Run(bad, kFailure);
    }
    // Root, Body and Heading, then four default swatches and two made by the script: none of the
    // bad lines left anything behind.
    EXPECT_EQ(StyleNames(db, StyleKind::kParagraph).size(), 3u);
    EXPECT_EQ(SwatchNames(db).size(), 6u);
}

// --- The session workspace between sessions --------------------------------------------------

class SessionWorkspaceTest : public WorkspaceTest {
protected:
    // Where the session workspace is kept between sessions. The file is first written when a
    // session ends, not when a value is set.
    std::filesystem::path File() const { return fRoot / "UserData" / "Host Defaults.pmhws"; }

    // ASSERT leaves only this helper and not the test that called it, so a later check in the test
    // still runs after a failure here.
    static void SetPrefs(PMReal size, MeasurementUnits units) {
        InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QuerySessionPrefs());
        ASSERT_TRUE(prefs->SetDefaultTextSize(size));
        ASSERT_TRUE(prefs->SetMeasurementUnits(units));
    }
    static PMReal TextSize() {
        InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QuerySessionPrefs());
        return prefs->GetDefaultTextSize();
    }
    // Binary mode keeps the CR and LF bytes as they are, so contents compare byte for byte. A file
    // that cannot be opened reads as an empty string.
    static std::string Bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary that closes at the end of the statement, so all bytes are in the
    // file before a session is started to read it.
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's checksum, so that a test can make a file that is sound but for one thing.
    static std::string WithChecksum(std::string body) {
        // The checksum covers all the bytes before it and is appended high byte first: 0x12345678
        // is written as 12 34 56 78.
        const uint32 crc = testing_helpers::HostFileCrc32(reinterpret_cast<const uint8*>(body.data()), body.size());
        for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((crc >> shift) & 0xFF);
        return body;
    }
};

TEST_F(SessionWorkspaceTest, ValuesSetInOneSessionComeBackInTheNext) {
    EXPECT_FALSE(std::filesystem::exists(File()));
    SetPrefs(9, MeasurementUnits::kInches);
    {
        // The block lets go of the interface before RestartSession ends the session it belongs to.
        InterfacePtr<ITestData> data(GetSessionWorkspace(), UseDefaultIID());
        ASSERT_TRUE(data);
        ITestData::Values v;
        v.number = 42;
        v.name = PMString("kept");
        data->Set(v);
    }
    RestartSession();
    EXPECT_TRUE(std::filesystem::exists(File()));
    // The file is written under this name and then renamed into place. One left over would mean
    // that the rename never happened.
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".saving"));
    EXPECT_EQ(TextSize(), 9);

    // A session without the test plug-in keeps its data and writes it back.
    const std::vector<std::string> without = {VRQ_PLUGINS_DIR};
    // This session reads the file and, on ending, writes it again without any code that knows the
    // test data. The values checked after the next restart have therefore passed through both.
    RestartSession(&without);
    EXPECT_EQ(TextSize(), 9);
    // Data of a plug-in that is not loaded does not count as damage, so no alert is raised.
    EXPECT_TRUE(AlertLog::Entries().empty());
    RestartSession();
    InterfacePtr<ITestData> data(GetSessionWorkspace(), UseDefaultIID());
    EXPECT_EQ(data->Get().number, 42);
    EXPECT_EQ(data->Get().name.GetUTF8String(), "kept");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Quitting when the defaults cannot be written says so where it can still be seen: the alert log
// is gone with the session.
TEST_F(SessionWorkspaceTest, DefaultsThatCannotBeWrittenAtQuitAreReported) {
    SetPrefs(9, MeasurementUnits::kInches);
    std::filesystem::create_directories(File());  // nothing can be renamed over a folder
    // Capturing starts before the session stops, because the message is written while it is
    // shutting down.
    testing::internal::CaptureStderr();
    StopSession();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be written to " + File().string()), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(SessionWorkspaceTest, AFileThatCannotBeReadIsKeptAsideAndTheDefaultsAreUsed) {
    SetPrefs(9, MeasurementUnits::kInches);
    StopSession();
    const std::string good = Bytes(File());
    // 16 bytes are the 8-byte magic, the 4-byte version and the 4-byte checksum. Anything above
    // that is the workspace itself, which the cases below cut and alter.
    ASSERT_GT(good.size(), 16u);
    // The file without its stored checksum, so that a case can change the contents and then have a
    // matching checksum put on.
    const std::string body = good.substr(0, good.size() - 4);
    std::string flipped = good;
    // The stored checksum is left as it was, so this single bit has to be found by the checksum
    // comparison.
    flipped[good.size() / 2] ^= 0x01;
    std::string version2 = body;
    version2[11] = 2;  // the low byte of the big-endian version after the 8-byte magic
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // Cases built through WithChecksum carry a matching checksum, so their refusal has to come
    // from the later check named in the third column. The others are cut or altered without a new
    // checksum.
    const std::vector<Case> cases = {
        {"one bit flipped", flipped, "checksum does not match"},
        {"last byte missing", good.substr(0, good.size() - 1), "checksum does not match"},
        {"empty", "", "not a session workspace file"},
        // Magic, version and checksum take 16 bytes: one short of them is no such file; with them
        // and nothing else the workspace is missing.
        {"15 bytes", good.substr(0, 15), "not a session workspace file"},
        {"header and checksum only", WithChecksum(good.substr(0, 12)), "does not read back"},
        {"a document instead", WithChecksum("PMHDOC\r\n" + body.substr(8)), "not a session workspace file"},
        {"a later format version", WithChecksum(version2), "format version 2"},
        {"a byte after the workspace", WithChecksum(body + std::string(1, '\0')), "does not read back"},
        {"a workspace cut short", WithChecksum(body.substr(0, body.size() - 1)), "does not read back"},
    };
    // Raised before use, so the first case has n == 1 and expects the plain ".damaged". The second
    // expects ".damaged2", and so on up to ".damaged9".
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Replaces whatever the session of the pass before left at this path.
        Write(File(), c.bytes);
        RestartSession();
        EXPECT_EQ(TextSize(), 12);  // the defaults, nothing half read
        // The log starts afresh with each session, so exactly one entry belongs to this case.
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        const AlertRecord& alert = AlertLog::Entries()[0];
        EXPECT_EQ(alert.kind, CAlert::Kind::kWarning);
        EXPECT_NE(alert.text.find(c.why), std::string::npos) << alert.text;
        // Kept aside under a name of its own, never overwritten by a later refusal.
        const std::string aside = File().string() + ".damaged" + (n == 1 ? std::string() : std::to_string(n));
        EXPECT_NE(alert.text.find(aside), std::string::npos) << alert.text;
        // The refused file is kept whole, and the next check shows that it was moved and not
        // copied.
        EXPECT_EQ(Bytes(aside), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(File()));
        // Stopped here so that no session is running when the next pass writes its bytes. One that
        // ended after that would save its own workspace over them.
        StopSession();
    }
    // The session after a refusal writes its own defaults again.
    RestartSession();
    // The files kept aside from earlier refusals cause no alert of their own.
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(TextSize(), 12);
}

}  // namespace
