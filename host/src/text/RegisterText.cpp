// Registration of the host's text classes: stories and strands, the host's text attributes, text
// frames, inline items, tables and the text commands.
#include "TextInternal.h"

#include "IDocument.h"
#include "IPMStream.h"
#include "ITextAttributes.h"
#include "ITextPrefs.h"
#include "ITextStrands.h"
#include "LayoutIDs.h"
#include "TextUtils.h"
#include "WorkspaceIDs.h"

#include <string>
#include <vector>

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
        // The base class depends on I, so a bare PreDirty() would not be looked up there; this->
        // defers the lookup until the template is instantiated.
        this->PreDirty();
        fValue = value;
    }
    // One call serves both directions: the overload for V hands fValue to the stream by reference,
    // so writing sends it and reading fills it in place.
    void ReadWrite(IPMStream* s, ImplementationID) override { Transfer(s, fValue); }

private:
    // Overload resolution on V picks the stream call at compile time. A new value type needs an
    // overload here before TextAttrValue can be instantiated with it.
    static void Transfer(IPMStream* s, PMReal& v) { s->XferReal(v); }
    static void Transfer(IPMStream* s, int32& v) { s->XferInt32(v); }
    static void Transfer(IPMStream* s, bool& v) { s->XferBool(v); }
    static void Transfer(IPMStream* s, UID& v) { s->XferUID(v); }
    // The braces value-initialise the member, so a number reads 0 and a bool false before Set or a
    // read has run.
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
        // The flag is cleared on the stored copy, whatever the caller's string carried; the
        // caller's own string is untouched. Attribute text such as a style name is data and is not
        // to be looked up as interface text.
        fValue.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fValue.ReadWrite(s); }

private:
    PMString fValue;
};

// The rules a paragraph's tab stops keep (ITextAttributes.h): finite positions from 0 to the
// widest page, strictly ascending, known alignments, and not too many.
std::string TabStopsProblem(const std::vector<TabStop>& stops) {
    // The count is compared as size_t, so a huge vector cannot turn negative before it is refused.
    if (stops.size() > static_cast<size_t>(kMaxTabStops)) {
        return "the paragraph holds " + std::to_string(stops.size()) + " tab stops, more than " +
               std::to_string(kMaxTabStops);
    }
    for (size_t n = 0; n < stops.size(); ++n) {
        const TabStop& t = stops[n];
        // The range test is negated so that a NaN, which fails both comparisons, is refused too.
        // An infinite position fails the upper bound.
        if (!(t.position >= 0 && t.position <= kMaxTabPosition)) return "a tab stop lies outside 0 to 15552 points";
        if (t.alignment < kTabAlignLeft || t.alignment > kTabAlignDecimal) return "a tab stop has an unknown alignment";
        // Equal positions are refused as well: 36 then 72 passes, 36 then 36 does not. The first
        // stop has no predecessor and skips the test.
        if (n > 0 && !(t.position > stops[n - 1].position)) return "the tab stops are not in ascending order";
    }
    // An empty string means the list keeps the rules; both callers in TextAttrTabStops test it
    // with empty().
    return {};
}

// Set and reading both judge a list with TabStopsProblem but report differently: Set returns
// false, while ReadWrite marks the stream damaged with the text of the problem.
class TextAttrTabStops : public CPMUnknown<ITextAttrTabStops> {
public:
    explicit TextAttrTabStops(BossObject* boss) : CPMUnknown<ITextAttrTabStops>(boss) {}
    std::vector<TabStop> Get() const override { return fStops; }
    bool Set(const std::vector<TabStop>& stops) override {
        // The test comes before PreDirty, so a refused list leaves the old stops in place and the
        // object unmarked.
        if (!TabStopsProblem(stops).empty()) return false;
        PreDirty();
        fStops = stops;
        return true;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // When writing, this is the number of stops that follow; when reading, XferInt32
        // overwrites it with the stored count.
        int32 count = static_cast<int32>(fStops.size());
        s->XferInt32(count);
        if (s->IsReading()) {
            // Each stop takes 12 bytes; a count the data cannot hold is refused before any room is made.
            if (count > kMaxTabStops) {
                s->MarkDamaged("the paragraph holds " + std::to_string(count) + " tab stops, more than " +
                               std::to_string(kMaxTabStops));
                return;
            }
            // The 12 is one real of 8 bytes and one int32 of 4, as the loop below transfers them,
            // so 3 stops need 36 bytes after the count. A change to what the loop transfers must
            // change this number too.
            if (!s->ReadableCount(count, 12, "a paragraph's tab stops")) return;
            fStops.assign(static_cast<size_t>(count), TabStop());
        }
        for (TabStop& t : fStops) {
            s->XferReal(t.position);
            // XferInt32 needs an int32 it can write to, so the enum travels through a local. When
            // writing, the same value is simply stored back; when reading, the cast may yield a
            // value outside the enum's names, which TabStopsProblem then refuses.
            int32 alignment = t.alignment;
            s->XferInt32(alignment);
            t.alignment = static_cast<TabAlignment>(alignment);
        }
        // The rules are tested only after a read that succeeded, so that an earlier stream error
        // is not followed by a second complaint about half-read stops.
        if (s->IsReading() && s->GetError() == kSuccess) {
            const std::string problem = TabStopsProblem(fStops);
            if (!problem.empty()) {
                s->MarkDamaged(problem);
                // The list is emptied so that stops which break the rules do not stay in the
                // attribute after the damage is reported.
                fStops.clear();
            }
        }
    }

private:
    std::vector<TabStop> fStops;
};

// The document's (or the application's) superscript and subscript settings.
class TextPrefs : public CPMUnknown<ITextPrefs> {
public:
    explicit TextPrefs(BossObject* boss) : CPMUnknown<ITextPrefs>(boss) {}
    ScriptSetting GetSuperscript() const override { return fSuper; }
    ScriptSetting GetSubscript() const override { return fSub; }
    // Both setters share Change: false means the value is out of range, true that the setting now
    // has this value, whether or not it had to change.
    bool SetSuperscript(const ScriptSetting& setting) override { return Change(fSuper, setting); }
    bool SetSubscript(const ScriptSetting& setting) override { return Change(fSub, setting); }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // The stored order is superscript size, superscript position, subscript size, subscript
        // position. Writing and reading share this loop, so the two cannot drift apart, but a new
        // order would misread data stored earlier.
        for (ScriptSetting* setting : {&fSuper, &fSub}) {
            s->XferReal(setting->size);
            s->XferReal(setting->position);
        }
        // Validation applies to a read that succeeded; values being written were already checked
        // by Change or by an earlier read.
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        if (!Valid(fSuper) || !Valid(fSub)) {
            s->MarkDamaged("the text preferences' superscript or subscript size is not 1 to 200 % or its position not "
                           "-500 to 500 %");
            // Both settings go back to their defaults even if one of them was good, so the pair
            // does not end up half from the file.
            fSuper = fSub = ScriptSetting();
        }
    }

private:
    static bool Valid(const ScriptSetting& s) {
        return s.size >= kMinScriptSize && s.size <= kMaxScriptSize && s.position >= kMinScriptPosition &&
               s.position <= kMaxScriptPosition;
    }
    // A value equal to the current one counts as success but skips PreDirty, so setting the same
    // value again does not mark the object as changed.
    bool Change(ScriptSetting& field, const ScriptSetting& value) {
        if (!Valid(value)) return false;
        if (!(value == field)) {
            PreDirty();
            field = value;
        }
        return true;
    }
    ScriptSetting fSuper, fSub;
};

// Stateless helper: it finds where the original is anchored and anchors the copy at the next
// character of the same story.
class AnchoredObjectUtils : public CPMUnknown<IAnchoredObjectUtils> {
public:
    explicit AnchoredObjectUtils(BossObject* boss) : CPMUnknown<IAnchoredObjectUtils>(boss) {}
    ErrorCode AnchorCopyAfterOriginal(const UIDRef& original, const UIDRef& copy) const override {
        // GetAnchorStory fills this with the original's character position; -1 is a placeholder
        // until then.
        int32 index = -1;
        const UIDRef story = TextUtils::GetAnchorStory(original, &index);
        // An original without a valid anchor story cannot give a position. The copy must be in the
        // story's database because an anchor records a bare UID, which means something only within
        // one database.
        if (!story.IsValid() || copy.GetDataBase() != story.GetDataBase()) return kFailure;
        // With the original anchored at character 10, the copy is anchored at 11, directly after
        // it.
        return TextUtils::AnchorItem(story, index + 1, copy).IsValid() ? kSuccess : kFailure;
    }
};

}  // namespace

// Implementations are registered first, then the classes and add-ins that name them by ID, then
// the groups that have registration functions of their own.
void RegisterTextClasses() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    // PersistentImpl is used for the classes here that carry stored state through ReadWrite;
    // AnchoredObjectUtils, which stores nothing, uses plain Impl below.
    reg.RegisterImplementation(PersistentImpl<TextModel>(kTextModelImpl), host);
    reg.RegisterImplementation(PersistentImpl<StoryList>(kStoryListImpl), host);
    reg.RegisterImplementation(PersistentImpl<AttributeStrand>(kAttributeStrandImpl), host);
    reg.RegisterImplementation(PersistentImpl<AnchorStrand>(kAnchorStrandImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextRunStrand>(kTextRunStrandImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextFrameList>(kTextFrameListImpl), host);
    reg.RegisterImplementation(PersistentImpl<MultiColumnTextFrame>(kMultiColumnTextFrameImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextFrameColumn>(kTextFrameColumnImpl), host);
    reg.RegisterImplementation(PersistentImpl<InlineData>(kInlineDataImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextOnPath>(kTextOnPathImpl), host);
    // One template yields four implementations, for real, int32, boolean and UID values. The
    // interface and value type of each pair must agree, as Get and Set override the interface's
    // methods with that type.
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrReal, PMReal>>(kTextAttrRealImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrInt32, int32>>(kTextAttrInt32Impl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrBoolean, bool>>(kTextAttrBooleanImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrString>(kTextAttrStringImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrValue<ITextAttrUID, UID>>(kTextAttrUIDImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextAttrTabStops>(kTextAttrTabStopsImpl), host);
    reg.RegisterImplementation(PersistentImpl<TextPrefs>(kTextPrefsImpl), host);
    reg.RegisterImplementation(Impl<AnchoredObjectUtils>(kAnchoredObjectUtilsImpl), host);

    reg.RegisterClass({kTextStoryBoss,
                       kInvalidClass,
                       {{IID_ITEXTMODEL, kTextModelImpl}, {IID_ITEXTFRAMELIST, kTextFrameListImpl}},
                       {}},
                      host);
    reg.RegisterClass({kCharAttrStrandBoss, kInvalidClass, {{IID_IATTRIBUTESTRAND, kAttributeStrandImpl}}, {}}, host);
    // The paragraph strand is also the story's run strand (kRunStrandBoss).
    reg.RegisterClass({kParaAttrStrandBoss,
                       kInvalidClass,
                       {{IID_IATTRIBUTESTRAND, kAttributeStrandImpl}, {IID_ITEXTRUNSTRAND, kTextRunStrandImpl}},
                       {}},
                      host);
    // The owned item strand and the table strand share one implementation and one interface. Their
    // class IDs alone tell them apart, which is why code asks the story for its anchors by class.
    reg.RegisterClass({kOwnedItemStrandBoss, kInvalidClass, {{IID_IOWNEDITEMSTRAND, kAnchorStrandImpl}}, {}}, host);
    reg.RegisterClass({kTableStrandBoss, kInvalidClass, {{IID_IOWNEDITEMSTRAND, kAnchorStrandImpl}}, {}}, host);
    // Text frames' parts and inline items are page items: hierarchy, geometry and what plug-ins
    // add to every page item come from kPageItemBoss.
    reg.RegisterClass(
        {kMultiColumnItemBoss, kPageItemBoss, {{IID_IMULTICOLUMNTEXTFRAME, kMultiColumnTextFrameImpl}}, {}}, host);
    reg.RegisterClass({kFrameItemBoss, kPageItemBoss, {{IID_ITEXTFRAMECOLUMN, kTextFrameColumnImpl}}, {}}, host);
    reg.RegisterClass({kInlineBoss, kPageItemBoss, {{IID_IINLINEDATA, kInlineDataImpl}}, {}}, host);
    // The add-ins from here on attach an interface to a class that exists in its own right,
    // instead of declaring a new class.
    reg.RegisterAddIn({kDocBoss, {{IID_ISTORYLIST, kStoryListImpl}}});
    reg.RegisterAddIn({kSplineItemBoss, {{IID_ITEXTONPATH, kTextOnPathImpl}}});
    // The document workspace and the application workspace bind the same implementation, so both
    // keep the same ranges and stored form, each with its own values.
    reg.RegisterAddIn({kDocWorkspaceBoss, {{IID_ITEXTPREFS, kTextPrefsImpl}}});
    reg.RegisterAddIn({kWorkspaceBoss, {{IID_ITEXTPREFS, kTextPrefsImpl}}});
    reg.RegisterAddIn({kSessionBoss, {{IID_IANCHOREDOBJECTUTILS, kAnchoredObjectUtilsImpl}}});

    // Each row pairs an attribute class with the value interface it answers to. Code that reads an
    // attribute must ask for that interface: point size answers to the real one and alignment to
    // the int32 one. A further attribute with an existing value type needs just a new row.
    const std::pair<ClassID, InterfaceBinding> attributes[] = {
        {kTextAttrPointSizeBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrFontStyleBoss, {IID_ITEXTATTRSTRING, kTextAttrStringImpl}},
        {kTextAttrFillColorBoss, {IID_ITEXTATTRUID, kTextAttrUIDImpl}},
        {kTextAttrUnderlineBoss, {IID_ITEXTATTRBOOLEAN, kTextAttrBooleanImpl}},
        {kTextAttrBaselineShiftBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrPositionBoss, {IID_ITEXTATTRINT32, kTextAttrInt32Impl}},
        {kTextAttrAlignmentBoss, {IID_ITEXTATTRINT32, kTextAttrInt32Impl}},
        {kTextAttrLeftIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrPairKerningBoss, {IID_ITEXTATTRBOOLEAN, kTextAttrBooleanImpl}},
        {kTextAttrKerningBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrTrackingBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrTabStopsBoss, {IID_ITEXTATTRTABSTOPS, kTextAttrTabStopsImpl}},
        {kTextAttrLeadingBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrSpaceBeforeBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrSpaceAfterBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrFirstLineIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
        {kTextAttrRightIndentBoss, {IID_ITEXTATTRREAL, kTextAttrRealImpl}},
    };
    // These classes have no parent and a single binding. The font family attribute needs two
    // interfaces, so it is registered separately below.
    for (const auto& [cls, binding] : attributes) reg.RegisterClass({cls, kInvalidClass, {binding}, {}}, host);
    // The font: a family object's UID, or the family it asks for until it is applied.
    reg.RegisterClass({kTextAttrFontFamilyBoss,
                       kInvalidClass,
                       {{IID_ITEXTATTRUID, kTextAttrUIDImpl}, {IID_IFONTFAMILYREQUEST, kFontFamilyRequestImpl}},
                       {}},
                      host);
    RegisterFontFamilies();

    // This registers the table boss with its model, commands, attribute modifier and row heights,
    // and the row height command.
    RegisterTableInterfaces();
    RegisterTextInset();
    RegisterImportSettings();
    RegisterFrameTableVerbs();
    RegisterTextCommands();
    RegisterTextVerbs();
    InstallLayoutHooks();
    AddTextDataBaseCheck();
}

}  // namespace hostimpl
