// The document's font family objects and the font attribute that names one.
//
// A font attribute holds the UID of a family object of its document. Code that only has a name
// makes the attribute with the name as a request (TextAttrUtils::CreateFontFamilyAttr); the apply
// command turns the request into the UID, finding the document's object of that name or making
// it, so the object is made inside the same command as the attribute is applied and one undo
// takes both away.
#include "TextInternal.h"

#include "FontManager.h"
#include "IFontFamily.h"
#include "IPMStream.h"
#include "ITextAttributes.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace hostimpl {

namespace {

// Persistent object behind a family UID. Its only stored state is the name, so the document's
// family objects are told apart by name alone.
class FontFamily : public CPMUnknown<IFontFamily> {
public:
    explicit FontFamily(BossObject* boss) : CPMUnknown<IFontFamily>(boss) {}
    PMString GetFamilyName() const override { return fName; }
    // An empty style is looked up as Regular, so a caller with only a family still gets a face
    // name.
    PMString GetFaceName(const PMString& style) const override {
        return PMString(FontManager::GetPostScriptName(fName, style.IsEmpty() ? PMString("Regular") : style));
    }
    // PreDirty has to run before the name changes, so that the database can keep the earlier state
    // for undo. The name is marked untranslatable because it is data that must match exactly, not
    // interface text to look up in a string table.
    void SetFamilyName(const PMString& family) override {
        PreDirty();
        fName = family;
        fName.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fName.ReadWrite(s); }

private:
    PMString fName;
};

// Holds a family name that still has to be turned into a UID; an empty name means nothing is
// pending. The class is registered twice below, once as a persistent implementation and once as
// plain data for the new font command.
class FontFamilyRequest : public CPMUnknown<IFontFamilyRequest> {
public:
    explicit FontFamilyRequest(BossObject* boss) : CPMUnknown<IFontFamilyRequest>(boss) {}
    PMString Get() const override { return fName; }
    void Set(const PMString& family) override {
        PreDirty();
        fName = family;
        fName.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fName.ReadWrite(s); }

private:
    PMString fName;
};

// Checks the class before instantiating, so a UID of some other kind of object gives null just as
// an invalid UID or null database does. The callers put the result in an InterfacePtr, which
// releases the reference.
IFontFamily* FamilyObject(IDataBase* db, UID uid) {
    if (!db || !uid.IsValid() || db->GetClass(uid) != kFontFamilyBoss) return nullptr;
    return static_cast<IFontFamily*>(db->Instantiate(uid, IID_IFONTFAMILY));
}

}  // namespace

// Walks the UIDs of the database and returns the first family object whose name equals the given
// one. There is no index, so a failed search costs a pass over the whole database. A null database
// or empty name gives kInvalidUID, which callers treat as "not found".
UID FindFontFamilyObject(IDataBase* db, const PMString& family) {
    if (!db || family.IsEmpty()) return kInvalidUID;
    for (const UID uid : db->GetAllUIDs()) {
        if (db->GetClass(uid) != kFontFamilyBoss) continue;
        InterfacePtr<IFontFamily> object(FamilyObject(db, uid));
        if (object && object->GetFamilyName() == family) return uid;
    }
    return kInvalidUID;
}

// Turns a pending request in the list into a UID. With a request for "Arial" and no such object,
// it creates one, names it, stores its UID in the attribute and empties the request; a second call
// then finds nothing to do and returns true. The list is const, but the attribute object it refers
// to is changed, and the database may gain an object. False means the family object could not be
// made.
bool ResolveFontFamilyRequests(IDataBase* db, const AttributeBossList& list) {
    InterfacePtr<IFontFamilyRequest> request(
        static_cast<IFontFamilyRequest*>(list.QueryByClassID(kTextAttrFontFamilyBoss, IID_IFONTFAMILYREQUEST)));
    InterfacePtr<ITextAttrUID> value(
        static_cast<ITextAttrUID*>(list.QueryByClassID(kTextAttrFontFamilyBoss, IID_ITEXTATTRUID)));
    if (!request || !value || request->Get().IsEmpty()) return true;
    UID uid = FindFontFamilyObject(db, request->Get());
    if (!uid.IsValid()) {
        uid = db->NewUID(kFontFamilyBoss);
        InterfacePtr<IFontFamily> made(FamilyObject(db, uid));
        if (!made) return false;
        made->SetFamilyName(request->Get());
    }
    value->Set(uid);
    // Cleared last because the name is needed for both the search and the new object. It must be
    // cleared, since the readers below look at the request before the UID.
    request->Set(PMString());
    return true;
}

namespace {

// A list without a font attribute passes, as it names no family that could be wrong. A pending
// request is judged by the flag alone, before the UID is looked at, because an attribute made from
// an unknown name has no UID set yet. Otherwise the UID must belong to a family object in this
// database.
bool FontOfList(IDataBase* db, const AttributeBossList& list, bool requestAllowed) {
    InterfacePtr<ITextAttrUID> value(
        static_cast<ITextAttrUID*>(list.QueryByClassID(kTextAttrFontFamilyBoss, IID_ITEXTATTRUID)));
    if (!value) return true;
    InterfacePtr<IFontFamilyRequest> request(
        static_cast<IFontFamilyRequest*>(list.QueryByClassID(kTextAttrFontFamilyBoss, IID_IFONTFAMILYREQUEST)));
    if (request && !request->Get().IsEmpty()) return requestAllowed;
    InterfacePtr<IFontFamily> object(FamilyObject(db, value->Get()));
    return object != nullptr;
}

}  // namespace

// Accepts a list whose request is still to be resolved.
bool FontIsFamilyOfDocument(IDataBase* db, const AttributeBossList& list) { return FontOfList(db, list, true); }

// Stricter form: a request still pending fails, so the attribute must already hold the UID of a
// family object.
bool FontNamesFamilyOfDocument(IDataBase* db, const AttributeBossList& list) { return FontOfList(db, list, false); }

namespace {

// Finds or makes the family object the data names; the item list then holds it.
class NewFontFamilyCmd : public Command {
public:
    explicit NewFontFamilyCmd(BossObject* boss) : Command(boss) {}

protected:
    // Needs the target database and the family name set before processing. Failures go out through
    // the global error code, as there is no return value.
    void Do() override {
        InterfacePtr<IFontFamilyRequest> data(static_cast<const ICommand*>(this), UseDefaultIID());
        IDataBase* db = GetTargetDataBase();
        const PMString family = data ? data->Get() : PMString();
        if (!db || family.IsEmpty()) {
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        // Searches again even though MakeDocumentFont has already done so, so that processing the
        // command directly does not add a second object for a name that exists.
        UID uid = FindFontFamilyObject(db, family);
        if (!uid.IsValid()) {
            uid = db->NewUID(kFontFamilyBoss);
            InterfacePtr<IFontFamily> made(FamilyObject(db, uid));
            if (!made) {
                ErrorUtils::PMSetGlobalErrorCode(kFailure);
                return;
            }
            made->SetFamilyName(family);
        }
        // Filled whether the object was found or made, because MakeDocumentFont reads its result
        // from here.
        fItemList = UIDList(UIDRef(db, uid));
    }
    PMString CreateName() const override { return PMString("New Font"); }
};

}  // namespace

void RegisterFontFamilies() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<FontFamily>(kFontFamilyImpl), host);
    reg.RegisterImplementation(PersistentImpl<FontFamilyRequest>(kFontFamilyRequestImpl), host);
    reg.RegisterClass({kFontFamilyBoss, kInvalidClass, {{IID_IFONTFAMILY, kFontFamilyImpl}}, {}}, host);
    // Registered without persistence, since this copy only carries the name to the command.
    reg.RegisterImplementation(Impl<FontFamilyRequest>(kFontFamilyRequestDataImpl), host);
    reg.RegisterImplementation(Impl<NewFontFamilyCmd>(kNewFontFamilyCmdImpl), host);
    // Command and request sit on one boss, which is what lets Do query its data from itself.
    reg.RegisterClass({kNewFontFamilyCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kNewFontFamilyCmdImpl}, {IID_IFONTFAMILYREQUEST, kFontFamilyRequestDataImpl}},
                       {}},
                      host);
}

}  // namespace hostimpl

using namespace hostimpl;

// Leaves the document unchanged: a known family gives an attribute with its UID, an unknown one
// gives an attribute with a request. A null database also ends in a request, because the search
// then finds nothing.
IPMUnknown* TextAttrUtils::CreateFontFamilyAttr(IDataBase* db, const PMString& family) {
    if (family.IsEmpty()) return nullptr;
    InterfacePtr<ITextAttrUID> attr(CreateObject2<ITextAttrUID>(kTextAttrFontFamilyBoss));
    if (!attr) return nullptr;
    const UID found = FindFontFamilyObject(db, family);
    if (found.IsValid()) {
        attr->Set(found);
    } else {
        InterfacePtr<IFontFamilyRequest> request(attr, IID_IFONTFAMILYREQUEST);
        if (!request) return nullptr;
        request->Set(family);
    }
    // Hands the reference to the caller; without forget, the InterfacePtr would release it on
    // return.
    return attr.forget();
}

bool TextAttrUtils::AddFontFamily(AttributeBossList& list, IDataBase* db, const PMString& family) {
    InterfacePtr<IPMUnknown> attr(CreateFontFamilyAttr(db, family));
    return attr && list.ApplyAttribute(attr);
}

// A pending request takes precedence over the UID, so the name can be read before the attribute is
// applied. The output may be null when only the answer matters, and it is left untouched when the
// result is false.
bool TextAttrUtils::GetFontFamilyName(const AttributeBossList& list, IDataBase* db, PMString* family) {
    InterfacePtr<ITextAttrUID> value(
        static_cast<ITextAttrUID*>(list.QueryByClassID(kTextAttrFontFamilyBoss, IID_ITEXTATTRUID)));
    if (!value) return false;
    InterfacePtr<IFontFamilyRequest> request(value, IID_IFONTFAMILYREQUEST);
    PMString name = request ? request->Get() : PMString();
    if (name.IsEmpty()) {
        InterfacePtr<IFontFamily> object(FamilyObject(db, value->Get()));
        if (!object) return false;
        name = object->GetFamilyName();
    }
    if (family) *family = name;
    return true;
}

UID TextAttrUtils::FindFontFamily(IDataBase* db, const PMString& family) { return FindFontFamilyObject(db, family); }

// The output is invalidated first, so each failure path leaves kInvalidUID there. An existing
// family is returned without running a command.
ErrorCode FontManager::MakeDocumentFont(IDataBase* db, const PMString& family, UID* fontId) {
    if (fontId) *fontId = kInvalidUID;
    if (!db || family.IsEmpty()) return kFailure;
    UID uid = FindFontFamilyObject(db, family);
    if (!uid.IsValid()) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kNewFontFamilyCmdBoss));
        InterfacePtr<IFontFamilyRequest> data(cmd, UseDefaultIID());
        if (!cmd || !data) return kFailure;
        cmd->SetTargetDataBase(db);
        data->Set(family);
        if (const ErrorCode err = CmdUtils::ProcessCommand(cmd); err != kSuccess) return err;
        uid = cmd->GetItemList().Length() > 0 ? cmd->GetItemList()[0] : kInvalidUID;
        if (!uid.IsValid()) return kFailure;
    }
    if (fontId) *fontId = uid;
    return kSuccess;
}

namespace {

// The UID is kInvalidUID when the document has no object for the family, which is separate from
// whether the font is available.
DocumentFontInfo FontInfo(IDataBase* db, const PMString& family, const PMString& style) {
    DocumentFontInfo info;
    info.fontId = FindFontFamilyObject(db, family);
    info.family = family;
    info.style = style;
    info.missing = !FontManager::IsAvailable(family, style);
    return info;
}

// Family decides first and style breaks ties: Arial Bold, Arial Regular, then Courier Bold.
bool FontBefore(const DocumentFontInfo& a, const DocumentFontInfo& b) {
    return std::make_pair(a.family.GetUTF8String(), a.style.GetUTF8String()) <
           std::make_pair(b.family.GetUTF8String(), b.style.GetUTF8String());
}

}  // namespace

// No list is rebuilt here, since both getters below compute theirs on each call.
void UsedFontList::Refresh(IDataBase*) { ForgetMissingFaces(); }

std::vector<DocumentFontInfo> UsedFontList::GetTextFonts(IDataBase* db) {
    std::vector<DocumentFontInfo> fonts;
    if (!db) return fonts;
    for (const UsedFont& used : FontManager::GetUsedFonts(db)) {
        DocumentFontInfo info = FontInfo(db, used.family, used.style);
        // The usage record's own flag replaces the one FontInfo worked out.
        info.missing = used.missing;
        fonts.push_back(info);
    }
    return fonts;
}

// Lists fonts that styles name but the text does not already use. If text uses Arial Regular and
// two styles name Arial Bold, the result is one Arial Bold entry.
std::vector<DocumentFontInfo> UsedFontList::GetStyleFonts(IDataBase* db) {
    std::vector<DocumentFontInfo> fonts;
    if (!db) return fonts;
    std::set<std::pair<std::string, std::string>> seen;
    for (const UsedFont& used : FontManager::GetUsedFonts(db))
        seen.insert({used.family.GetUTF8String(), used.style.GetUTF8String()});
    for (const StyleKind kind : {StyleKind::kParagraph, StyleKind::kCharacter}) {
        InterfacePtr<IStyleTable> table(WorkspaceUtils::QueryStyleTable(db, kind));
        for (int32 i = 0; table && i < table->GetStyleCount(); ++i) {
            const StyleAttributes attrs = WorkspaceUtils::GetEffectiveAttributes(db, table->GetNthStyle(i));
            // A character style that names no family sets no font of its own.
            if (attrs.fontFamily.IsEmpty()) continue;
            // The default is filled in before the duplicate check, so an empty style and the
            // default spelled out count as one font.
            const PMString style = attrs.fontStyle.IsEmpty() ? FontManager::GetDefaultStyle() : attrs.fontStyle;
            if (!seen.insert({attrs.fontFamily.GetUTF8String(), style.GetUTF8String()}).second) continue;
            fonts.push_back(FontInfo(db, attrs.fontFamily, style));
        }
    }
    std::sort(fonts.begin(), fonts.end(), FontBefore);
    return fonts;
}
