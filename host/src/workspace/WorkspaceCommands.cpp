// The commands that make styles and swatches, and WorkspaceUtils.
#include "WorkspaceInternal.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ITextCmdData.h"
#include "IWorkspacePrefs.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace hostimpl {

namespace {

// A size a style may set: 0 (not set) or a real text size.
bool IsStyleSize(PMReal size) { return size == 0 || (size >= kMinTextSize && size <= kMaxTextSize); }

// Carries the arguments of CreateStyleCmd. Both sit on the same boss, so the command reaches this
// object by querying itself, and Set must run before the command is processed. A command processed
// without Set sees a paragraph style with an empty name, which Do refuses.
class StyleCmdData : public CPMUnknown<IStyleCmdData> {
public:
    explicit StyleCmdData(BossObject* boss) : CPMUnknown<IStyleCmdData>(boss) {}
    void Set(StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) override {
        fKind = kind;
        fName = name;
        // The name is document data, not a string key, so it must never be looked up for
        // translation.
        fName.SetTranslatable(false);
        fBasedOn = basedOn;
        fAttrs = attrs;
    }
    StyleKind GetKind() const override { return fKind; }
    const PMString& GetName() const override { return fName; }
    UID GetBasedOn() const override { return fBasedOn; }
    const StyleAttributes& GetAttributes() const override { return fAttrs; }

private:
    StyleKind fKind = StyleKind::kParagraph;
    PMString fName;
    UID fBasedOn;
    StyleAttributes fAttrs;
};

// Makes one style and lists it in the style table of its kind. Every check on the arguments comes
// before NewStyle, so a refused request leaves neither a stray style nor a changed table. Do
// returns nothing, so failure is signalled through the global error code.
class CreateStyleCmd : public Command {
public:
    explicit CreateStyleCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<IStyleCmdData> data(this, UseDefaultIID());
        // Missing data yields a null table as well, so the one test below covers both and data can
        // be used freely after it.
        InterfacePtr<IStyleTable> table(data ? WorkspaceUtils::QueryStyleTable(db, data->GetKind()) : nullptr);
        if (!table) return Fail();
        const StyleAttributes& attrs = data->GetAttributes();
        // A caller that names no parent gets a style based on the root style of the same table.
        const UID basedOn = data->GetBasedOn().IsValid() ? data->GetBasedOn() : table->GetRootStyle();
        // Names are unique within one table only: a paragraph style and a character style may
        // share a name, because each kind has its own table.
        if (data->GetName().IsEmpty() || table->FindByName(data->GetName()).IsValid()) return Fail();
        // Looking the parent up in this table proves that it is a style of the same kind and the
        // same document. A size of 0 passes, since it means the size is not set.
        if (table->GetStyleIndex(basedOn) < 0 || !IsStyleSize(attrs.pointSize)) return Fail();
        // Alignment is a paragraph value; a fill must be a swatch of this document.
        if (data->GetKind() == StyleKind::kCharacter && attrs.alignment != ParagraphAlignment::kUnset) return Fail();
        if (attrs.fillColor.IsValid()) {
            InterfacePtr<ISwatchList> swatches(WorkspaceUtils::QuerySwatchList(db));
            if (!swatches || swatches->GetSwatchIndex(attrs.fillColor) < 0) return Fail();
        }
        // The style is created first and listed second, so an invalid UID never enters the table.
        const UID style = NewStyle(db, data->GetKind(), data->GetName(), basedOn, attrs);
        if (!style.IsValid()) return Fail();
        table->AddStyle(style);
        // RunCreateCommand takes the new style's UID from the first place in this list.
        fItemList = UIDList(db);
        fItemList.Append(style);
    }
    PMString CreateName() const override {
        InterfacePtr<IStyleCmdData> data(this, UseDefaultIID());
        return PMString(data && data->GetKind() == StyleKind::kCharacter ? "New Character Style"
                                                                          : "New Paragraph Style");
    }

private:
    static void Fail() { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

// Carries the arguments of CreateSwatchCmd in the same way as StyleCmdData does for styles. An
// empty name is allowed here and asks the command to build one from the colour.
class SwatchCmdData : public CPMUnknown<ISwatchCmdData> {
public:
    explicit SwatchCmdData(BossObject* boss) : CPMUnknown<ISwatchCmdData>(boss) {}
    void Set(const PMString& name, const CMYKValues& cmyk) override {
        fName = name;
        fName.SetTranslatable(false);
        fCMYK = cmyk;
    }
    const PMString& GetName() const override { return fName; }
    const CMYKValues& GetCMYK() const override { return fCMYK; }

private:
    PMString fName;
    CMYKValues fCMYK;
};

// Makes one process swatch and adds it to the document's swatch list, with all checks ahead of
// NewSwatch. It refuses any name already taken, even by an identical colour; reusing an existing
// swatch is left to WorkspaceUtils::CreateProcessSwatch.
class CreateSwatchCmd : public Command {
public:
    explicit CreateSwatchCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<ISwatchCmdData> data(this, UseDefaultIID());
        InterfacePtr<ISwatchList> swatches(WorkspaceUtils::QuerySwatchList(db));
        if (!data || !swatches || !data->GetCMYK().IsValid()) return Fail();
        // CreateProcessSwatch passes a finished name, so the fallback serves callers that process
        // the command directly.
        const PMString name =
            data->GetName().IsEmpty() ? WorkspaceUtils::ProcessSwatchName(data->GetCMYK()) : data->GetName();
        if (swatches->FindByName(name).IsValid()) return Fail();
        const UID swatch = NewSwatch(db, name, SwatchType::kProcess, data->GetCMYK());
        if (!swatch.IsValid()) return Fail();
        swatches->AddSwatch(swatch);
        fItemList = UIDList(db);
        fItemList.Append(swatch);
    }
    PMString CreateName() const override { return PMString("New Color Swatch"); }

private:
    static void Fail() { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

// Stores one boolean in the text setting on the target document's workspace. Unlike the create
// commands it leaves no item in its list, so it does not suit RunCreateCommand.
class SetTextSettingCmd : public Command {
public:
    explicit SetTextSettingCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        InterfacePtr<IBoolData> data(this, UseDefaultIID());
        InterfacePtr<IWorkspaceTextSetting> setting(WorkspaceUtils::GetDocWorkspace(GetTargetDataBase()),
                                                   UseDefaultIID());
        if (!data || !setting) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
        setting->Set(data->GetBool());
    }
    PMString CreateName() const override { return PMString("Set Text Setting"); }
};

// Runs a command made for `db` and answers the first item it left in its list.
UID RunCreateCommand(ICommand* cmd, IDataBase* db) {
    // The target has to be set before processing, because Do finds its tables and lists through
    // GetTargetDataBase.
    cmd->SetTargetDataBase(db);
    if (CmdUtils::ProcessCommand(cmd) != kSuccess) return kInvalidUID;
    // Reading the first item relies on the command's contract: the create commands either set the
    // error code or append exactly one UID.
    return cmd->GetItemList().At(0);
}

// Writes a value with at most two decimals and no trailing zeros: 33.333 gives "33.33", 12.5 gives
// "12.5" and 100 gives "100".
std::string FormatPercent(PMReal value) {
    const PMReal rounded = std::round(value * 100) / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", rounded == 0 ? 0.0 : rounded);  // no "-0"
    std::string text = buf;
    // The two decimals are always printed, so stripping zeros stops at the decimal point at the
    // latest: "100.00" becomes "100." and not "1". The point itself is dropped next.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// Puts each command and its data interface on one boss, which is what lets Do find its arguments
// by querying itself. The text setting command uses the shared kBoolDataImpl, which is not
// registered here.
void RegisterWorkspaceCommands() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<CreateStyleCmd>(kCreateStyleCmdImpl), host);
    reg.RegisterImplementation(Impl<StyleCmdData>(kStyleCmdDataImpl), host);
    reg.RegisterImplementation(Impl<CreateSwatchCmd>(kCreateSwatchCmdImpl), host);
    reg.RegisterImplementation(Impl<SwatchCmdData>(kSwatchCmdDataImpl), host);
    reg.RegisterClass({kCreateStyleCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kCreateStyleCmdImpl}, {IID_ISTYLECMDDATA, kStyleCmdDataImpl}},
                       {}},
                      host);
    reg.RegisterImplementation(Impl<SetTextSettingCmd>(kSetTextSettingCmdImpl), host);
    reg.RegisterClass({kSetTextSettingCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetTextSettingCmdImpl}, {IID_IBOOLDATA, kBoolDataImpl}},
                       {}},
                      host);
    reg.RegisterClass({kCreateSwatchCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kCreateSwatchCmdImpl}, {IID_ISWATCHCMDDATA, kSwatchCmdDataImpl}},
                       {}},
                      host);
}

}  // namespace hostimpl

using namespace hostimpl;

// --- WorkspaceUtils ------------------------------------------------------------------------------

UIDRef WorkspaceUtils::GetDocWorkspace(IDataBase* db) {
    IDocument* doc = ::GetDocument(db);
    // No document and a document without a workspace give the same invalid reference, which
    // QueryDocWorkspace turns into null.
    if (!doc || !doc->GetDocWorkSpace().IsValid()) return UIDRef();
    return UIDRef(db, doc->GetDocWorkSpace());
}

IPMUnknown* WorkspaceUtils::QueryDocWorkspace(IDataBase* db, InterfaceID iid) {
    const UIDRef ref = GetDocWorkspace(db);
    return ref.IsValid() ? InstantiateInterface(ref, iid) : nullptr;
}

// Anything other than kCharacter selects the paragraph table.
InterfaceID WorkspaceUtils::StyleTableIID(StyleKind kind) {
    return kind == StyleKind::kCharacter ? IID_ICHARSTYLETABLE : IID_IPARASTYLETABLE;
}

IStyleTable* WorkspaceUtils::QueryStyleTable(IDataBase* db, StyleKind kind) {
    // The cast is unchecked. It holds because both IIDs from StyleTableIID name an IStyleTable, so
    // a new kind must keep to that.
    return static_cast<IStyleTable*>(QueryDocWorkspace(db, StyleTableIID(kind)));
}

UID WorkspaceUtils::GetRootStyle(IDataBase* db, StyleKind kind) {
    InterfacePtr<IStyleTable> table(QueryStyleTable(db, kind));
    return table ? table->GetRootStyle() : kInvalidUID;
}

// An invalid UID means either that no style has this name or that there is no table to search.
UID WorkspaceUtils::FindStyle(IDataBase* db, StyleKind kind, const PMString& name) {
    InterfacePtr<IStyleTable> table(QueryStyleTable(db, kind));
    return table ? table->FindByName(name) : kInvalidUID;
}

PMString WorkspaceUtils::GetStyleName(IDataBase* db, UID style) {
    InterfacePtr<IStyleInfo> info(db, style, UseDefaultIID());
    return info ? info->GetName() : PMString();
}

// Only a null database is refused here; the name, parent, size and fill are checked by
// CreateStyleCmd, and a refusal there also comes back as kInvalidUID.
UID WorkspaceUtils::CreateStyle(IDataBase* db, StyleKind kind, const PMString& name, UID basedOn,
                                const StyleAttributes& attrs) {
    if (!db) return kInvalidUID;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kCreateStyleCmdBoss));
    InterfacePtr<IStyleCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kInvalidUID;
    data->Set(kind, name, basedOn, attrs);
    return RunCreateCommand(cmd, db);
}

// Walks from the style up through its parents, handing each one's attributes to InheritFrom,
// nearest first. That order decides which value wins, so it must not be reversed. An invalid style
// gives default attributes.
StyleAttributes WorkspaceUtils::GetEffectiveAttributes(IDataBase* db, UID style) {
    StyleAttributes result;
    // A based-on chain is never longer than the table; the bound also stops a damaged cycle.
    for (int32 depth = 0; style.IsValid() && depth < 10000; ++depth) {
        InterfacePtr<IStyleInfo> info(db, style, UseDefaultIID());
        // A parent that cannot be opened ends the walk, and what was gathered so far is still
        // returned.
        if (!info) break;
        result.InheritFrom(info->GetAttributes());
        style = info->GetBasedOn();
    }
    return result;
}

ISwatchList* WorkspaceUtils::QuerySwatchList(IDataBase* db) {
    return static_cast<ISwatchList*>(QueryDocWorkspace(db, IID_ISWATCHLIST));
}

UID WorkspaceUtils::FindSwatch(IDataBase* db, const PMString& name) {
    InterfacePtr<ISwatchList> list(QuerySwatchList(db));
    return list ? list->FindByName(name) : kInvalidUID;
}

PMString WorkspaceUtils::GetSwatchName(IDataBase* db, UID swatch) {
    InterfacePtr<ISwatchInfo> info(db, swatch, UseDefaultIID());
    return info ? info->GetName() : PMString();
}

// Builds the default swatch name from the four inks, so cyan 100, magenta 12.5, yellow 0 and black
// 33.333 give "C=100 M=12.5 Y=0 K=33.33".
PMString WorkspaceUtils::ProcessSwatchName(const CMYKValues& cmyk) {
    const std::string name = "C=" + FormatPercent(cmyk.cyan) + " M=" + FormatPercent(cmyk.magenta) +
                             " Y=" + FormatPercent(cmyk.yellow) + " K=" + FormatPercent(cmyk.black);
    PMString result(name);
    result.SetTranslatable(false);
    return result;
}

// Asking again for the same name and colour returns the existing swatch instead of failing.
UID WorkspaceUtils::CreateProcessSwatch(IDataBase* db, const CMYKValues& cmyk, const PMString& name) {
    if (!db || !cmyk.IsValid()) return kInvalidUID;
    const PMString swatchName = name.IsEmpty() ? ProcessSwatchName(cmyk) : name;
    // This lookup must come before the command, which would refuse the taken name. A swatch of
    // that name with another type or other values is not replaced; the caller gets kInvalidUID.
    if (const UID existing = FindSwatch(db, swatchName); existing.IsValid()) {
        InterfacePtr<ISwatchInfo> info(db, existing, UseDefaultIID());
        const bool same = info && info->GetType() == SwatchType::kProcess && info->GetCMYK() == cmyk;
        return same ? existing : kInvalidUID;
    }
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kCreateSwatchCmdBoss));
    InterfacePtr<ISwatchCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kInvalidUID;
    data->Set(swatchName, cmyk);
    return RunCreateCommand(cmd, db);
}

IWorkspacePrefs* WorkspaceUtils::QueryDocPrefs(IDataBase* db) {
    return static_cast<IWorkspacePrefs*>(QueryDocWorkspace(db, IID_IWORKSPACEPREFS));
}

// Answers the same interface as QueryDocPrefs, but from the session workspace, and null when there
// is none. QueryInterface adds a reference, which the caller must release, usually by holding the
// result in an InterfacePtr.
IWorkspacePrefs* WorkspaceUtils::QuerySessionPrefs() {
    IPMUnknown* workspace = GetSessionWorkspace();
    return workspace ? static_cast<IWorkspacePrefs*>(workspace->QueryInterface(IID_IWORKSPACEPREFS)) : nullptr;
}
