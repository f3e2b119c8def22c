// The workspaces and what they hold: style tables and styles, the swatch list and swatches, the
// host preferences, and the session's workspace-area state.
#include "WorkspaceInternal.h"

#include "../layout/LayoutInternal.h"
#include "IDocument.h"
#include "IPMStream.h"
#include "ISession.h"

#include <algorithm>

namespace hostimpl {

namespace {

int32 IndexIn(const std::vector<UID>& list, UID uid) {
    auto it = std::find(list.begin(), list.end(), uid);
    return it == list.end() ? -1 : static_cast<int32>(it - list.begin());
}

UID NthIn(const std::vector<UID>& list, int32 index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : kInvalidUID;
}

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
    StyleKind GetKind() const override { return kKind; }
    int32 GetStyleCount() const override { return static_cast<int32>(fStyles.size()); }
    UID GetNthStyle(int32 index) const override { return NthIn(fStyles, index); }
    int32 GetStyleIndex(UID style) const override { return style.IsValid() ? IndexIn(fStyles, style) : -1; }
    UID GetRootStyle() const override { return NthIn(fStyles, 0); }
    UID FindByName(const PMString& name) const override {
        for (UID uid : fStyles) {
            InterfacePtr<IStyleInfo> info(fBoss->GetDataBase(), uid, UseDefaultIID());
            if (info && info->GetName() == name) return uid;
        }
        return kInvalidUID;
    }
    void AddStyle(UID style) override {
        if (!style.IsValid() || IndexIn(fStyles, style) >= 0) return;
        PreDirty();
        fStyles.push_back(style);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { layout::XferUIDs(s, fStyles); }

private:
    std::vector<UID> fStyles;
};

class StyleInfo : public CPMUnknown<IStyleInfo> {
public:
    explicit StyleInfo(BossObject* boss) : CPMUnknown<IStyleInfo>(boss) {}
    StyleKind GetKind() const override { return fKind; }
    PMString GetName() const override { return fName; }
    UID GetBasedOn() const override { return fBasedOn; }
    const StyleAttributes& GetAttributes() const override { return fAttrs; }
    void Set(StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) override {
        if (kind == fKind && name == fName && basedOn == fBasedOn && attrs == fAttrs) return;
        PreDirty();
        fKind = kind;
        fName = DataString(name);
        fBasedOn = basedOn;
        fAttrs = attrs;
        fAttrs.fontFamily.SetTranslatable(false);
        fAttrs.fontStyle.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 kind = static_cast<int32>(fKind);
        s->XferInt32(kind);
        fKind = kind == static_cast<int32>(StyleKind::kParagraph) ? StyleKind::kParagraph : StyleKind::kCharacter;
        fName.ReadWrite(s);
        fBasedOn.ReadWrite(s);
        fAttrs.ReadWrite(s);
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
    UID FindByName(const PMString& name) const override {
        for (UID uid : fSwatches) {
            InterfacePtr<ISwatchInfo> info(fBoss->GetDataBase(), uid, UseDefaultIID());
            if (info && info->GetName() == name) return uid;
        }
        return kInvalidUID;
    }
    void AddSwatch(UID swatch) override {
        if (!swatch.IsValid() || IndexIn(fSwatches, swatch) >= 0) return;
        PreDirty();
        fSwatches.push_back(swatch);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { layout::XferUIDs(s, fSwatches); }

private:
    std::vector<UID> fSwatches;
};

class SwatchInfo : public CPMUnknown<ISwatchInfo> {
public:
    explicit SwatchInfo(BossObject* boss) : CPMUnknown<ISwatchInfo>(boss) {}
    PMString GetName() const override { return fName; }
    SwatchType GetType() const override { return fType; }
    CMYKValues GetCMYK() const override { return fCMYK; }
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
        fType = type >= 0 && type <= 3 ? static_cast<SwatchType>(type) : SwatchType::kProcess;
        s->XferReal(fCMYK.cyan);
        s->XferReal(fCMYK.magenta);
        s->XferReal(fCMYK.yellow);
        s->XferReal(fCMYK.black);
    }

private:
    PMString fName;
    SwatchType fType = SwatchType::kProcess;
    CMYKValues fCMYK;
};

// --- Preferences -----------------------------------------------------------------------------

constexpr PMReal kDefaultTextSize = 12;
constexpr PMReal kMinTextSize = 0.1;
constexpr PMReal kMaxTextSize = 1296;

class WorkspacePrefs : public CPMUnknown<IWorkspacePrefs> {
public:
    explicit WorkspacePrefs(BossObject* boss) : CPMUnknown<IWorkspacePrefs>(boss) {}
    MeasurementUnits GetMeasurementUnits() const override { return fUnits; }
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
        fUnits = units >= 0 && units <= static_cast<int32>(MeasurementUnits::kMillimeters)
                     ? static_cast<MeasurementUnits>(units)
                     : MeasurementUnits::kPoints;
        s->XferReal(fTextSize);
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
    IPMUnknown* GetSessionWorkspace() override {
        if (!fWorkspace) fWorkspace = CreateObject(kWorkspaceBoss, IID_IWORKSPACEPREFS);
        return fWorkspace;
    }
    ISelectionManager* GetSelectionManager() override {
        if (!fSelection) fSelection = CreateObject2<ISelectionManager>(kAbstractSelectionBoss);
        return fSelection;
    }

private:
    IPMUnknown* fWorkspace = nullptr;
    ISelectionManager* fSelection = nullptr;
};

}  // namespace

UID NewStyle(IDataBase* db, StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) {
    if (!db) return kInvalidUID;
    const UID uid = db->NewUID(kStyleBoss);
    InterfacePtr<IStyleInfo> info(db, uid, UseDefaultIID());
    if (!info) return kInvalidUID;
    info->Set(kind, name, basedOn, attrs);
    return uid;
}

UID NewSwatch(IDataBase* db, const PMString& name, SwatchType type, const CMYKValues& cmyk) {
    if (!db) return kInvalidUID;
    const UID uid = db->NewUID(kSwatchBoss);
    InterfacePtr<ISwatchInfo> info(db, uid, UseDefaultIID());
    if (!info) return kInvalidUID;
    info->Set(name, type, cmyk);
    return uid;
}

UID CreateDocWorkspace(IDataBase* db) {
    if (!db) return kInvalidUID;
    const UID workspace = db->NewUID(kDocWorkspaceBoss);
    const UIDRef ref(db, workspace);
    InterfacePtr<IStyleTable> charStyles(ref, IID_ICHARSTYLETABLE);
    InterfacePtr<IStyleTable> paraStyles(ref, IID_IPARASTYLETABLE);
    InterfacePtr<ISwatchList> swatches(ref, UseDefaultIID());
    InterfacePtr<IWorkspacePrefs> prefs(ref, UseDefaultIID());
    if (!charStyles || !paraStyles || !swatches || !prefs) return kInvalidUID;

    // A new document starts from the application's preferences.
    InterfacePtr<IWorkspacePrefs> appPrefs(WorkspaceUtils::QuerySessionPrefs());
    if (appPrefs) {
        prefs->SetMeasurementUnits(appPrefs->GetMeasurementUnits());
        prefs->SetDefaultTextSize(appPrefs->GetDefaultTextSize());
    }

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
    basic.pointSize = prefs->GetDefaultTextSize();
    basic.fillColor = black;
    basic.alignment = ParagraphAlignment::kLeft;
    charStyles->AddStyle(NewStyle(db, StyleKind::kCharacter, PMString(kRootCharStyleName), kInvalidUID, {}));
    paraStyles->AddStyle(NewStyle(db, StyleKind::kParagraph, PMString(kRootParaStyleName), kInvalidUID, basic));

    if (IDocument* doc = ::GetDocument(db)) doc->SetDocWorkSpace(workspace);
    return workspace;
}

void RegisterWorkspaceObjects() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<StyleTable<StyleKind::kCharacter>>(kCharStyleTableImpl), host);
    reg.RegisterImplementation(PersistentImpl<StyleTable<StyleKind::kParagraph>>(kParaStyleTableImpl), host);
    reg.RegisterImplementation(PersistentImpl<StyleInfo>(kStyleInfoImpl), host);
    reg.RegisterImplementation(PersistentImpl<SwatchList>(kSwatchListImpl), host);
    reg.RegisterImplementation(PersistentImpl<SwatchInfo>(kSwatchInfoImpl), host);
    reg.RegisterImplementation(PersistentImpl<WorkspacePrefs>(kWorkspacePrefsImpl), host);
    reg.RegisterImplementation(Impl<WorkspaceSession>(kWorkspaceSessionImpl), host);

    reg.RegisterClass({kDocWorkspaceBoss,
                       kInvalidClass,
                       {{IID_ICHARSTYLETABLE, kCharStyleTableImpl},
                        {IID_IPARASTYLETABLE, kParaStyleTableImpl},
                        {IID_ISWATCHLIST, kSwatchListImpl}},
                       {}},
                      host);
    reg.RegisterClass({kWorkspaceBoss, kInvalidClass, {}, {}}, host);
    reg.RegisterClass({kStyleBoss, kInvalidClass, {{IID_ISTYLEINFO, kStyleInfoImpl}}, {}}, host);
    reg.RegisterClass({kSwatchBoss, kInvalidClass, {{IID_ISWATCHINFO, kSwatchInfoImpl}}, {}}, host);

    // The preferences come onto both workspaces as add-ins, the way a plug-in's own document or
    // session data does.
    reg.RegisterAddIn({kDocWorkspaceBoss, {{IID_IWORKSPACEPREFS, kWorkspacePrefsImpl}}});
    reg.RegisterAddIn({kWorkspaceBoss, {{IID_IWORKSPACEPREFS, kWorkspacePrefsImpl}}});
    reg.RegisterAddIn({kSessionBoss, {{IID_IWORKSPACESESSION, kWorkspaceSessionImpl}}});
}

}  // namespace hostimpl

using namespace hostimpl;

void StyleAttributes::ReadWrite(IPMStream* s) {
    fontFamily.ReadWrite(s);
    fontStyle.ReadWrite(s);
    s->XferReal(pointSize);
    fillColor.ReadWrite(s);
    int32 align = static_cast<int32>(alignment);
    s->XferInt32(align);
    alignment = align >= 0 && align <= 3 ? static_cast<ParagraphAlignment>(align) : ParagraphAlignment::kUnset;
}

IPMUnknown* GetSessionWorkspace() {
    InterfacePtr<IWorkspaceSession> state(GetExecutionContextSession(), UseDefaultIID());
    return state ? state->GetSessionWorkspace() : nullptr;
}
