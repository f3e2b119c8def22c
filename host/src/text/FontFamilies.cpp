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

namespace hostimpl {

namespace {

class FontFamily : public CPMUnknown<IFontFamily> {
public:
    explicit FontFamily(BossObject* boss) : CPMUnknown<IFontFamily>(boss) {}
    PMString GetFamilyName() const override { return fName; }
    PMString GetFaceName(const PMString& style) const override {
        return PMString(FontManager::GetPostScriptName(fName, style.IsEmpty() ? PMString("Regular") : style));
    }
    void SetFamilyName(const PMString& family) override {
        PreDirty();
        fName = family;
        fName.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fName.ReadWrite(s); }

private:
    PMString fName;
};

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

IFontFamily* FamilyObject(IDataBase* db, UID uid) {
    if (!db || !uid.IsValid() || db->GetClass(uid) != kFontFamilyBoss) return nullptr;
    return static_cast<IFontFamily*>(db->Instantiate(uid, IID_IFONTFAMILY));
}

}  // namespace

UID FindFontFamilyObject(IDataBase* db, const PMString& family) {
    if (!db || family.IsEmpty()) return kInvalidUID;
    for (const UID uid : db->GetAllUIDs()) {
        if (db->GetClass(uid) != kFontFamilyBoss) continue;
        InterfacePtr<IFontFamily> object(FamilyObject(db, uid));
        if (object && object->GetFamilyName() == family) return uid;
    }
    return kInvalidUID;
}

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
    request->Set(PMString());
    return true;
}

namespace {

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

bool FontIsFamilyOfDocument(IDataBase* db, const AttributeBossList& list) { return FontOfList(db, list, true); }

bool FontNamesFamilyOfDocument(IDataBase* db, const AttributeBossList& list) { return FontOfList(db, list, false); }

void RegisterFontFamilies() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<FontFamily>(kFontFamilyImpl), host);
    reg.RegisterImplementation(PersistentImpl<FontFamilyRequest>(kFontFamilyRequestImpl), host);
    reg.RegisterClass({kFontFamilyBoss, kInvalidClass, {{IID_IFONTFAMILY, kFontFamilyImpl}}, {}}, host);
}

}  // namespace hostimpl

using namespace hostimpl;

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
    return attr.forget();
}

bool TextAttrUtils::AddFontFamily(AttributeBossList& list, IDataBase* db, const PMString& family) {
    InterfacePtr<IPMUnknown> attr(CreateFontFamilyAttr(db, family));
    return attr && list.ApplyAttribute(attr);
}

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
