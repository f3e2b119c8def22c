// The workspaces and what they hold: style tables and styles, the swatch list and swatches, the
// host preferences, and the session's workspace-area state.
#include "WorkspaceInternal.h"

#include "../StoredFormChecks.h"
#include "../layout/LayoutInternal.h"
#include "IDocument.h"
#include "IPMStream.h"
#include "ISession.h"
#include "ITextPrefs.h"

#include <algorithm>
#include <set>

namespace hostimpl {

namespace {

// Linear search that gives -1 when the UID is absent. The Add methods use it to refuse duplicates,
// and the document check uses it through GetStyleIndex and GetSwatchIndex to test membership.
int32 IndexIn(const std::vector<UID>& list, UID uid) {
    auto it = std::find(list.begin(), list.end(), uid);
    return it == list.end() ? -1 : static_cast<int32>(it - list.begin());
}

// An index below zero or past the end gives kInvalidUID, so callers need no range check of their
// own.
UID NthIn(const std::vector<UID>& list, int32 index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : kInvalidUID;
}

// Returns a copy marked as not translatable, because style and swatch names are document data and
// not keys of a string table.
PMString DataString(const PMString& text) {
    PMString result = text;
    result.SetTranslatable(false);
    return result;
}

// --- Styles ----------------------------------------------------------------------------------

template <StyleKind kKind>
class StyleTable : public CPMUnknown<IStyleTable> {
public:
    explicit StyleTable(BossObject* boss) : CPMUnknown<IStyleTable>(boss) {}
    // The kind is fixed by the template argument, not stored, so the character and paragraph
    // tables share this code but are registered as two implementations.
    StyleKind GetKind() const override { return kKind; }
    int32 GetStyleCount() const override { return static_cast<int32>(fStyles.size()); }
    UID GetNthStyle(int32 index) const override { return NthIn(fStyles, index); }
    int32 GetStyleIndex(UID style) const override { return style.IsValid() ? IndexIn(fStyles, style) : -1; }
    // The root is simply the first entry, or kInvalidUID in an empty table. Whatever is added
    // first becomes the root, so the order of the list carries meaning.
    UID GetRootStyle() const override { return NthIn(fStyles, 0); }
    // Opens the styles one after the other and returns the first whose name is equal. Entries
    // without style information are passed over.
    UID FindByName(const PMString& name) const override {
        for (UID uid : fStyles) {
            InterfacePtr<IStyleInfo> info(fBoss->GetDataBase(), uid, UseDefaultIID());
            if (info && info->GetName() == name) return uid;
        }
        return kInvalidUID;
    }
    // Appends only. An invalid UID or one already listed is ignored without marking the table
    // changed.
    void AddStyle(UID style) override {
        if (!style.IsValid() || IndexIn(fStyles, style) >= 0) return;
        PreDirty();
        fStyles.push_back(style);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { XferUIDList(s, fStyles, "the style table"); }

private:
    std::vector<UID> fStyles;
};

// One style of either kind. It knows its base by UID but does not resolve inherited values and
// does not know which table lists it.
class StyleInfo : public CPMUnknown<IStyleInfo> {
public:
    explicit StyleInfo(BossObject* boss) : CPMUnknown<IStyleInfo>(boss) {}
    StyleKind GetKind() const override { return fKind; }
    PMString GetName() const override { return fName; }
    UID GetBasedOn() const override { return fBasedOn; }
    const StyleAttributes& GetAttributes() const override { return fAttrs; }
    void Set(StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) override {
        // Setting equal values returns before PreDirty, so it does not count as a change to the
        // object. Where something does differ, PreDirty must run before the first field is
        // written. The other setters here follow the same pattern.
        if (kind == fKind && name == fName && basedOn == fBasedOn && attrs == fAttrs) return;
        PreDirty();
        fKind = kind;
        fName = DataString(name);
        fBasedOn = basedOn;
        fAttrs = attrs;
        fAttrs.fontFamily.SetTranslatable(false);
        fAttrs.fontStyle.SetTranslatable(false);
    }
    // Serves both directions, so the order of the transfers is the stored form and cannot change
    // without breaking saved documents. The checks at the end run only after a read that has
    // succeeded so far.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 kind = static_cast<int32>(fKind);
        s->XferInt32(kind);
        // The number is narrowed to a valid enum value at once, while the raw one stays in the
        // local variable for the report. A stored 5 leaves the object as a character style and is
        // then reported as damage.
        fKind = kind == static_cast<int32>(StyleKind::kParagraph) ? StyleKind::kParagraph : StyleKind::kCharacter;
        fName.ReadWrite(s);
        fBasedOn.ReadWrite(s);
        fAttrs.ReadWrite(s);
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        if (kind != static_cast<int32>(StyleKind::kCharacter) && kind != static_cast<int32>(StyleKind::kParagraph)) {
            s->MarkDamaged("the style's kind " + std::to_string(kind) + " is neither character (0) nor paragraph (1)");
        } else if (fKind == StyleKind::kCharacter && fAttrs.alignment != ParagraphAlignment::kUnset) {
            s->MarkDamaged("the character style sets a paragraph alignment");
        }
    }

private:
    StyleKind fKind = StyleKind::kCharacter;
    PMString fName;
    UID fBasedOn;
    StyleAttributes fAttrs;
};

// --- Swatches --------------------------------------------------------------------------------

class SwatchList : public CPMUnknown<ISwatchList> {
public:
    explicit SwatchList(BossObject* boss) : CPMUnknown<ISwatchList>(boss) {}
    int32 GetSwatchCount() const override { return static_cast<int32>(fSwatches.size()); }
    UID GetNthSwatch(int32 index) const override { return NthIn(fSwatches, index); }
    int32 GetSwatchIndex(UID swatch) const override { return swatch.IsValid() ? IndexIn(fSwatches, swatch) : -1; }
    // The same first-match search as in the style tables, over the swatches.
    UID FindByName(const PMString& name) const override {
        for (UID uid : fSwatches) {
            InterfacePtr<ISwatchInfo> info(fBoss->GetDataBase(), uid, UseDefaultIID());
            if (info && info->GetName() == name) return uid;
        }
        return kInvalidUID;
    }
    // Keeps the list free of invalid and repeated UIDs, which CheckWorkspace would report as
    // damage in a stored document.
    void AddSwatch(UID swatch) override {
        if (!swatch.IsValid() || IndexIn(fSwatches, swatch) >= 0) return;
        PreDirty();
        fSwatches.push_back(swatch);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { XferUIDList(s, fSwatches, "the swatch list"); }

private:
    std::vector<UID> fSwatches;
};

class SwatchInfo : public CPMUnknown<ISwatchInfo> {
public:
    explicit SwatchInfo(BossObject* boss) : CPMUnknown<ISwatchInfo>(boss) {}
    PMString GetName() const override { return fName; }
    SwatchType GetType() const override { return fType; }
    CMYKValues GetCMYK() const override { return fCMYK; }
    // Stores what it is given without checking the colour range. The range is tested on reading,
    // and by the swatch verb before it creates anything.
    void Set(const PMString& name, SwatchType type, const CMYKValues& cmyk) override {
        if (name == fName && type == fType && cmyk == fCMYK) return;
        PreDirty();
        fName = DataString(name);
        fType = type;
        fCMYK = cmyk;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fName.ReadWrite(s);
        int32 type = static_cast<int32>(fType);
        s->XferInt32(type);
        // A type outside 0..3 must not reach the enum, so it is replaced by kProcess here and
        // reported below from the raw number.
        fType = type >= 0 && type <= 3 ? static_cast<SwatchType>(type) : SwatchType::kProcess;
        s->XferReal(fCMYK.cyan);
        s->XferReal(fCMYK.magenta);
        s->XferReal(fCMYK.yellow);
        s->XferReal(fCMYK.black);
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        if (type < 0 || type > 3) {
            s->MarkDamaged("the swatch's type " + std::to_string(type) + " is none of 0..3");
        } else if (!fCMYK.IsValid()) {
            s->MarkDamaged("the swatch's colour values do not all lie in 0..100");
        }
    }

private:
    PMString fName;
    SwatchType fType = SwatchType::kProcess;
    CMYKValues fCMYK;
};

// --- Preferences -----------------------------------------------------------------------------

constexpr PMReal kDefaultTextSize = 12;

// A single on/off value of the document workspace, on until it is set otherwise.
class WorkspaceTextSetting : public CPMUnknown<IWorkspaceTextSetting> {
public:
    explicit WorkspaceTextSetting(BossObject* boss) : CPMUnknown<IWorkspaceTextSetting>(boss) {}
    bool IsOn() const override { return fOn; }
    void Set(bool on) override {
        if (on == fOn) return;
        PreDirty();
        fOn = on;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { s->XferBool(fOn); }

private:
    bool fOn = true;
};

// Measurement units and default text size. The same implementation sits on the session workspace
// and on document workspaces, and CreateDocWorkspace copies the first into the second.
class WorkspacePrefs : public CPMUnknown<IWorkspacePrefs> {
public:
    explicit WorkspacePrefs(BossObject* boss) : CPMUnknown<IWorkspacePrefs>(boss) {}
    MeasurementUnits GetMeasurementUnits() const override { return fUnits; }
    // Returns false and changes nothing for a number outside the enum. Setting the current value
    // again is a success but not a change.
    bool SetMeasurementUnits(MeasurementUnits units) override {
        const auto value = static_cast<int32>(units);
        if (value < 0 || value > static_cast<int32>(MeasurementUnits::kMillimeters)) return false;
        if (units != fUnits) {
            PreDirty();
            fUnits = units;
        }
        return true;
    }
    PMReal GetDefaultTextSize() const override { return fTextSize; }
    bool SetDefaultTextSize(PMReal points) override {
        // Written as a negated "in range" test, so a value that compares false with either limit
        // is refused, including one that is not a number.
        if (!(points >= kMinTextSize && points <= kMaxTextSize)) return false;
        if (points != fTextSize) {
            PreDirty();
            fTextSize = points;
        }
        return true;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 units = static_cast<int32>(fUnits);
        s->XferInt32(units);
        const bool knownUnits = units >= 0 && units <= static_cast<int32>(MeasurementUnits::kMillimeters);
        // Unknown units fall back to points, so the getter returns a real enum value even after
        // damaged data has been read.
        fUnits = knownUnits ? static_cast<MeasurementUnits>(units) : MeasurementUnits::kPoints;
        s->XferReal(fTextSize);
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        if (!knownUnits) {
            s->MarkDamaged("the preferences' measurement units " + std::to_string(units) + " are none of 0..3");
        } else if (!(fTextSize >= kMinTextSize && fTextSize <= kMaxTextSize)) {
            // The text size a new story takes must be a real size.
            s->MarkDamaged("the preferences' default text size is not a size of 0.1 to 1296 points");
            // Besides the report, the size goes back to 12 points, so code that reads it later
            // does not meet an unusable value.
            fTextSize = kDefaultTextSize;
        }
    }

private:
    MeasurementUnits fUnits = MeasurementUnits::kPoints;
    PMReal fTextSize = kDefaultTextSize;
};

// --- The session's share ---------------------------------------------------------------------

class WorkspaceSession : public CPMUnknown<IWorkspaceSession> {
public:
    explicit WorkspaceSession(BossObject* boss) : CPMUnknown<IWorkspaceSession>(boss) {}
    ~WorkspaceSession() override {
        // The selection's concrete bosses go with the manager; plug-in implementations on all of
        // these are deleted here, while their libraries are still loaded.
        if (fSelection) fSelection->Release();
        if (fWorkspace) fWorkspace->Release();
    }
    // Created on the first call and kept. If creation fails the pointer stays null, and the next
    // call tries again. The reference belongs to this object, so callers must not release what
    // they get.
    IPMUnknown* GetSessionWorkspace() override {
        if (!fWorkspace) fWorkspace = CreateObject(kWorkspaceBoss, IID_IWORKSPACEPREFS);
        return fWorkspace;
    }
    // Follows the same rules as the session workspace: created on first use, owned here, returned
    // without an added reference.
    ISelectionManager* GetSelectionManager() override {
        if (!fSelection) fSelection = CreateObject2<ISelectionManager>(kAbstractSelectionBoss);
        return fSelection;
    }

private:
    IPMUnknown* fWorkspace = nullptr;
    ISelectionManager* fSelection = nullptr;
};

// --- The check after reading ------------------------------------------------------------------

// The document's workspace lists swatches and styles of the right classes, each once; every style
// table starts with its root, which is based on nothing, and every other style is based on a
// style of its own table without a cycle; a style's fill is one of the document's swatches.
bool CheckStyleTable(IDataBase* db, UID workspace, InterfaceID iid, StyleKind kind, const ISwatchList& swatches,
                     std::string& why) {
    const char* name = kind == StyleKind::kCharacter ? "character" : "paragraph";
    InterfacePtr<IStyleTable> table(db, workspace, iid);
    // An empty table is rejected before the loops, as both rely on entry 0 being the root.
    if (!table || table->GetStyleCount() < 1) return Damaged(why, "the %s style table has no root style", name);
    std::set<UID> seen;
    for (int32 n = 0; n < table->GetStyleCount(); ++n) {
        const UID style = table->GetNthStyle(n);
        InterfacePtr<IStyleInfo> info(db, style, UseDefaultIID());
        // The class, the presence of style information and the kind are tested together, so a
        // paragraph style listed in the character table is reported too.
        if (db->GetClass(style) != kStyleBoss || !info || info->GetKind() != kind) {
            return Damaged(why, "the %s style table names %u, which is not a %s style", name, style.Get(), name);
        }
        if (!seen.insert(style).second) return Damaged(why, "the %s style table names style %u twice", name, style.Get());
        const UID basedOn = info->GetBasedOn();
        // The root must have no base. For the others an invalid base has index -1, so a missing
        // base, a base from another table and a style based on itself are caught by the same test.
        // For example, a second entry with no base is reported as based on 0 if that is the number
        // of an invalid UID.
        if (n == 0 ? basedOn.IsValid() : table->GetStyleIndex(basedOn) < 0 || basedOn == style) {
            return Damaged(why, "%s style %u is based on %u, which is not %s", name, style.Get(), basedOn.Get(),
                           n == 0 ? "nothing (it is the root)" : "another style of its table");
        }
        const UID fill = info->GetAttributes().fillColor;
        // An invalid fill means the style does not set one, which is allowed.
        if (fill.IsValid() && swatches.GetSwatchIndex(fill) < 0) {
            return Damaged(why, "%s style %u fills with %u, which is not a swatch of the document", name, style.Get(),
                           fill.Get());
        }
    }
    // Every chain of based-on styles ends at the root within as many steps as there are styles.
    for (int32 n = 1; n < table->GetStyleCount(); ++n) {
        UID at = table->GetNthStyle(n);
        // Walks from the style towards the root. With three styles, where B is based on C and C on
        // B, the walk goes B, C, B, C and stops when steps reaches 3. A sound chain of three
        // styles reaches the root after two steps.
        for (int32 steps = 0; at != table->GetRootStyle(); ++steps) {
            if (steps >= table->GetStyleCount()) {
                return Damaged(why, "%s style %u is based on itself through other styles", name,
                               table->GetNthStyle(n).Get());
            }
            // Needs no null test: the first loop has shown that the listed styles have their
            // information and that their bases are in the table. The two loops must stay in this
            // order.
            InterfacePtr<IStyleInfo> info(db, at, UseDefaultIID());
            at = info->GetBasedOn();
        }
    }
    return true;
}

// Checks the workspace's class, then the swatch list, then the two style tables, and stops at the
// first problem, which is described in `why`. The swatches come first because the style check
// looks fills up in that list.
bool CheckWorkspace(IDataBase* db, std::string& why) {
    IDocument* doc = ::GetDocument(db);
    if (!doc) return true;  // the document file's own check reports a missing document
    const UID workspace = doc->GetDocWorkSpace();
    // The class is confirmed before the workspace's interfaces are used, since the stored UID
    // could name some other object.
    if (db->GetClass(workspace) != kDocWorkspaceBoss) {
        return Damaged(why, "the document names %u as its workspace, which is not one", workspace.Get());
    }
    InterfacePtr<ISwatchList> swatches(db, workspace, UseDefaultIID());
    std::set<UID> seen;
    for (int32 n = 0; n < swatches->GetSwatchCount(); ++n) {
        const UID swatch = swatches->GetNthSwatch(n);
        if (db->GetClass(swatch) != kSwatchBoss) {
            return Damaged(why, "the swatch list names %u, which is not a swatch", swatch.Get());
        }
        if (!seen.insert(swatch).second) return Damaged(why, "the swatch list names swatch %u twice", swatch.Get());
    }
    return CheckStyleTable(db, workspace, IID_ICHARSTYLETABLE, StyleKind::kCharacter, *swatches, why) &&
           CheckStyleTable(db, workspace, IID_IPARASTYLETABLE, StyleKind::kParagraph, *swatches, why);
}

}  // namespace

// Creates the object and fills it in, but does not put it into a style table. The caller must pass
// the UID to AddStyle, or lookups by name will not find it. Name clashes and value ranges are not
// checked here.
UID NewStyle(IDataBase* db, StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) {
    if (!db) return kInvalidUID;
    const UID uid = db->NewUID(kStyleBoss);
    InterfacePtr<IStyleInfo> info(db, uid, UseDefaultIID());
    if (!info) return kInvalidUID;
    info->Set(kind, name, basedOn, attrs);
    return uid;
}

// As with NewStyle, the swatch stays outside the list until the caller adds it with AddSwatch.
UID NewSwatch(IDataBase* db, const PMString& name, SwatchType type, const CMYKValues& cmyk) {
    if (!db) return kInvalidUID;
    const UID uid = db->NewUID(kSwatchBoss);
    InterfacePtr<ISwatchInfo> info(db, uid, UseDefaultIID());
    if (!info) return kInvalidUID;
    info->Set(name, type, cmyk);
    return uid;
}

// The steps depend on each other: the preferences give the root paragraph style its text size, and
// the black swatch gives it its fill, so both must be in place before the styles are made.
UID CreateDocWorkspace(IDataBase* db) {
    if (!db) return kInvalidUID;
    const UID workspace = db->NewUID(kDocWorkspaceBoss);
    const UIDRef ref(db, workspace);
    InterfacePtr<IStyleTable> charStyles(ref, IID_ICHARSTYLETABLE);
    InterfacePtr<IStyleTable> paraStyles(ref, IID_IPARASTYLETABLE);
    InterfacePtr<ISwatchList> swatches(ref, UseDefaultIID());
    InterfacePtr<IWorkspacePrefs> prefs(ref, UseDefaultIID());
    // These four are required. The text preferences further down are optional and are skipped when
    // either workspace lacks them.
    if (!charStyles || !paraStyles || !swatches || !prefs) return kInvalidUID;

    // A new document starts from the application's preferences.
    InterfacePtr<IWorkspacePrefs> appPrefs(WorkspaceUtils::QuerySessionPrefs());
    // Without session preferences the new workspace keeps the defaults of WorkspacePrefs, which
    // are points and 12.
    if (appPrefs) {
        prefs->SetMeasurementUnits(appPrefs->GetMeasurementUnits());
        prefs->SetDefaultTextSize(appPrefs->GetDefaultTextSize());
    }
    InterfacePtr<ITextPrefs> textPrefs(ref, UseDefaultIID());
    InterfacePtr<ITextPrefs> appTextPrefs(GetSessionWorkspace(), UseDefaultIID());
    if (textPrefs && appTextPrefs) {
        (void)textPrefs->SetSuperscript(appTextPrefs->GetSuperscript());  // valid: the session's own
        (void)textPrefs->SetSubscript(appTextPrefs->GetSubscript());
    }

    // The swatches are created one at a time and listed together below, so None is at index 0,
    // Paper at 1, Black at 2 and Registration at 3. Black is 100 percent of the black ink alone,
    // Registration 100 percent of all four.
    const UID none = NewSwatch(db, PMString(kNoneSwatchName), SwatchType::kNone, CMYKValues());
    const UID paper = NewSwatch(db, PMString(kPaperSwatchName), SwatchType::kPaper, CMYKValues());
    const UID black = NewSwatch(db, PMString(kBlackSwatchName), SwatchType::kProcess, CMYKValues{0, 0, 0, 100});
    const UID registration =
        NewSwatch(db, PMString(kRegistrationSwatchName), SwatchType::kRegistration, CMYKValues{100, 100, 100, 100});
    for (UID uid : {none, paper, black, registration}) swatches->AddSwatch(uid);

    // The root paragraph style sets every value, so that every paragraph style resolves fully;
    // the root character style sets none.
    StyleAttributes basic;
    basic.fontFamily = PMString("Times");
    basic.fontStyle = PMString("Regular");
    // Read from the new workspace rather than the session, so a session default of 10 points,
    // copied above, gives a root style of 10 points, and without session preferences it is 12.
    basic.pointSize = prefs->GetDefaultTextSize();
    basic.fillColor = black;
    basic.alignment = ParagraphAlignment::kLeft;
    // The tables are still empty at this point, so these two become their roots. Adding another
    // style first would make that one the root.
    charStyles->AddStyle(NewStyle(db, StyleKind::kCharacter, PMString(kRootCharStyleName), kInvalidUID, {}));
    paraStyles->AddStyle(NewStyle(db, StyleKind::kParagraph, PMString(kRootParaStyleName), kInvalidUID, basic));

    // A database may not have its document object yet. The workspace is then only returned, and
    // recording it is up to the caller.
    if (IDocument* doc = ::GetDocument(db)) doc->SetDocWorkSpace(workspace);
    return workspace;
}

// Registers the implementations, then the classes that refer to them, then the add-ins and the
// check that runs on documents after reading.
void RegisterWorkspaceObjects() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    // The PersistentImpl entries are the classes with a ReadWrite of their own.
    reg.RegisterImplementation(PersistentImpl<StyleTable<StyleKind::kCharacter>>(kCharStyleTableImpl), host);
    reg.RegisterImplementation(PersistentImpl<StyleTable<StyleKind::kParagraph>>(kParaStyleTableImpl), host);
    reg.RegisterImplementation(PersistentImpl<StyleInfo>(kStyleInfoImpl), host);
    reg.RegisterImplementation(PersistentImpl<SwatchList>(kSwatchListImpl), host);
    reg.RegisterImplementation(PersistentImpl<SwatchInfo>(kSwatchInfoImpl), host);
    reg.RegisterImplementation(PersistentImpl<WorkspacePrefs>(kWorkspacePrefsImpl), host);
    reg.RegisterImplementation(PersistentImpl<WorkspaceTextSetting>(kWorkspaceTextSettingImpl), host);
    // Plain Impl, because the session state holds only live pointers and has nothing to store.
    reg.RegisterImplementation(Impl<WorkspaceSession>(kWorkspaceSessionImpl), host);

    reg.RegisterClass({kDocWorkspaceBoss,
                       kInvalidClass,
                       {{IID_ICHARSTYLETABLE, kCharStyleTableImpl},
                        {IID_IPARASTYLETABLE, kParaStyleTableImpl},
                        {IID_ISWATCHLIST, kSwatchListImpl},
                        // Observers of document-wide settings (plug-ins' document data) attach here.
                        {IID_ISUBJECT, kSubjectImpl}},
                       {}},
                      host);
    // Has no interfaces of its own. Its preferences arrive through the add-in below, under the
    // same interface ID that WorkspaceSession asks for when it creates the object.
    reg.RegisterClass({kWorkspaceBoss, kInvalidClass, {}, {}}, host);
    reg.RegisterClass({kStyleBoss, kInvalidClass, {{IID_ISTYLEINFO, kStyleInfoImpl}}, {}}, host);
    reg.RegisterClass({kSwatchBoss, kInvalidClass, {{IID_ISWATCHINFO, kSwatchInfoImpl}}, {}}, host);

    // The preferences come onto both workspaces as add-ins, the way a plug-in's own document or
    // session data does.
    reg.RegisterAddIn({kDocWorkspaceBoss,
                       {{IID_IWORKSPACEPREFS, kWorkspacePrefsImpl},
                        {IID_IWORKSPACETEXTSETTING, kWorkspaceTextSettingImpl}}});
    reg.RegisterAddIn({kWorkspaceBoss, {{IID_IWORKSPACEPREFS, kWorkspacePrefsImpl}}});
    // Puts the state on the session boss, where the global GetSessionWorkspace finds it.
    reg.RegisterAddIn({kSessionBoss, {{IID_IWORKSPACESESSION, kWorkspaceSessionImpl}}});
    AddDataBaseCheck(&CheckWorkspace);
}

}  // namespace hostimpl

using namespace hostimpl;

// Part of the stored form of a style, called from StyleInfo::ReadWrite between the base style and
// its final checks. The field order must stay as it is.
void StyleAttributes::ReadWrite(IPMStream* s) {
    fontFamily.ReadWrite(s);
    fontStyle.ReadWrite(s);
    s->XferReal(pointSize);
    fillColor.ReadWrite(s);
    int32 align = static_cast<int32>(alignment);
    s->XferInt32(align);
    // Numbers outside 0..3 become "not set". For -1 that is the regular stored value, while a 7 is
    // also reported below, using the raw number in `align`.
    alignment = align >= 0 && align <= 3 ? static_cast<ParagraphAlignment>(align) : ParagraphAlignment::kUnset;
    if (s->IsWriting() || s->GetError() != kSuccess) return;
    // A size is 0 (not set) or a real text size; the alignment one of the four or not set.
    if (!(pointSize == 0 || (pointSize >= kMinTextSize && pointSize <= kMaxTextSize))) {
        s->MarkDamaged("the style's text size is neither unset (0) nor a size of 0.1 to 1296 points");
        // Reset to "not set", so the style takes no size of its own from the damaged value.
        pointSize = 0;
    } else if (align < static_cast<int32>(ParagraphAlignment::kUnset) || align > 3) {
        s->MarkDamaged("the style's alignment " + std::to_string(align) + " is none of -1..3");
    }
}

// Gives null when the session does not carry the workspace state. The result stays owned by the
// session, so a caller that wants to keep an interface must query for its own reference, as
// CreateDocWorkspace does with an InterfacePtr.
IPMUnknown* GetSessionWorkspace() {
    InterfacePtr<IWorkspaceSession> state(GetExecutionContextSession(), UseDefaultIID());
    return state ? state->GetSessionWorkspace() : nullptr;
}
