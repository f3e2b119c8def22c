// Registration of the host's text classes: stories and strands, the host's text attributes, text
// frames, inline items, tables and the text commands.
#include "TextInternal.h"

#include "IDocument.h"
#include "IPMStream.h"
#include "ITextAttributes.h"
#include "LayoutIDs.h"

namespace hostimpl {

namespace {

// The value of a host text attribute. Attributes are memory objects, so PreDirty has nothing to
// record; it is called anyway in case one ever lives in a database.
template <class I, class V>
class TextAttrValue : public CPMUnknown<I> {
public:
    explicit TextAttrValue(BossObject* boss) : CPMUnknown<I>(boss) {}
    V Get() const override { return fValue; }
    void Set(V value) override {
        this->PreDirty();
        fValue = value;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { Transfer(s, fValue); }

private:
    static void Transfer(IPMStream* s, PMReal& v) { s->XferReal(v); }
    static void Transfer(IPMStream* s, int32& v) { s->XferInt32(v); }
    static void Transfer(IPMStream* s, bool& v) { s->XferBool(v); }
    static void Transfer(IPMStream* s, UID& v) { s->XferUID(v); }
    V fValue{};
};

// PMString is handed in by reference.
class TextAttrString : public CPMUnknown<ITextAttrString> {
public:
    explicit TextAttrString(BossObject* boss) : CPMUnknown<ITextAttrString>(boss) {}
    PMString Get() const override { return fValue; }
    void Set(const PMString& value) override {
        PreDirty();
        fValue = value;
        fValue.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fValue.ReadWrite(s); }

private:
    PMString fValue;
};

}  // namespace

void RegisterTextClasses() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<TextModel>(kTextModelImpl), host);
    reg.RegisterImplementation(PersistentImpl<StoryList>(kStoryListImpl), host);
    reg.RegisterImplementation(PersistentImpl<AttributeStrand>(kAttributeStrandImpl), host);
    reg.RegisterImplementation(PersistentImpl<AnchorStrand>(kAnchorStrandImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextFrameList>(kTextFrameListImpl), host);
    reg.RegisterImplementation(PersistentImpl<MultiColumnTextFrame>(kMultiColumnTextFrameImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextFrameColumn>(kTextFrameColumnImpl), host);
    reg.RegisterImplementation(PersistentImpl<InlineData>(kInlineDataImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextOnPath>(kTextOnPathImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrReal, PMReal>>(kTextAttrRealImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrInt32, int32>>(kTextAttrInt32Impl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrBoolean, bool>>(kTextAttrBooleanImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrString>(kTextAttrStringImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrUID, UID>>(kTextAttrUIDImpl), host);

    reg.RegisterClass({kTextStoryBoss,
                       kInvalidClass,
                       {{IID_ITEXTMODEL, kTextModelImpl}, {IID_ITEXTFRAMELIST, kTextFrameListImpl}},
                       {}},
                      host);
    reg.RegisterClass({kCharAttrStrandBoss, kInvalidClass, {{IID_IATTRIBUTESTRAND, kAttributeStrandImpl}}, {}}, host);
    reg.RegisterClass({kParaAttrStrandBoss, kInvalidClass, {{IID_IATTRIBUTESTRAND, kAttributeStrandImpl}}, {}}, host);
    reg.RegisterClass({kOwnedItemStrandBoss, kInvalidClass, {{IID_IOWNEDITEMSTRAND, kAnchorStrandImpl}}, {}}, host);
    reg.RegisterClass({kTableStrandBoss, kInvalidClass, {{IID_IOWNEDITEMSTRAND, kAnchorStrandImpl}}, {}}, host);
    // Text frames' parts and inline items are page items: hierarchy, geometry and what plug-ins
    // add to every page item come from kPageItemBoss.
    reg.RegisterClass(
        {kMultiColumnItemBoss, kPageItemBoss, {{IID_IMULTICOLUMNTEXTFRAME, kMultiColumnTextFrameImpl}}, {}}, host);
    reg.RegisterClass({kFrameItemBoss, kPageItemBoss, {{IID_ITEXTFRAMECOLUMN, kTextFrameColumnImpl}}, {}}, host);
    reg.RegisterClass({kInlineBoss, kPageItemBoss, {{IID_IINLINEDATA, kInlineDataImpl}}, {}}, host);
    reg.RegisterAddIn({kDocBoss, {{IID_ISTORYLIST, kStoryListImpl}}});
    reg.RegisterAddIn({kSplineItemBoss, {{IID_ITEXTONPATH, kTextOnPathImpl}}});

    const std::pair<ClassID, InterfaceBinding> attributes[] = {
        {kTextAttrPointSizeBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrFontFamilyBoss, {IID_ITEXTATTRSTRING, kTextAttrStringImpl}},
        {kTextAttrFontStyleBoss, {IID_ITEXTATTRSTRING, kTextAttrStringImpl}},
        {kTextAttrFillColorBoss, {IID_ITEXTATTRUID, kTextAttrUIDImpl}},
        {kTextAttrUnderlineBoss, {IID_ITEXTATTRBOOLEAN, kTextAttrBooleanImpl}},
        {kTextAttrBaselineShiftBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrPositionBoss, {IID_ITEXTATTRINT32, kTextAttrInt32Impl}},
        {kTextAttrAlignmentBoss, {IID_ITEXTATTRINT32, kTextAttrInt32Impl}},
        {kTextAttrLeftIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrLeadingBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrSpaceBeforeBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrSpaceAfterBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrFirstLineIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrRightIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrFontNameBoss, {IID_ITEXTATTRSTRING, kTextAttrStringImpl}},
        {kTextAttrColorBoss, {IID_ITEXTATTRUID, kTextAttrUIDImpl}},
    };
    for (const auto& [cls, binding] : attributes) reg.RegisterClass({cls, kInvalidClass, {binding}, {}}, host);

    RegisterTableInterfaces();
    RegisterTextInset();
    RegisterFrameTableVerbs();
    RegisterTextCommands();
    RegisterTextVerbs();
    InstallLayoutHooks();
    AddTextDataBaseCheck();
}

}  // namespace hostimpl
