// Damaged layout forms in document files: each is refused whole with a message, nothing opens and
// nothing crashes; the section form of older files reads with the defaults.
#include "LayoutFixture.h"

#include "DocumentFileForms.h"

#include "IPMStream.h"
#include "IPageList.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

namespace {

using testing_helpers::DocumentFile;

// The layout's implementation IDs as they are written into files.
constexpr uint32 kHierarchy = 0x7F020201;
constexpr uint32 kItemGeometry = 0x7F020202;
constexpr uint32 kSpreadList = 0x7F020205;
constexpr uint32 kSpreadLayer = 0x7F020207;
constexpr uint32 kPageMaster = 0x7F020209;
constexpr uint32 kMasterList = 0x7F02020A;
constexpr uint32 kMasterSpread = 0x7F02020B;
constexpr uint32 kLayerList = 0x7F02020C;
constexpr uint32 kSectionList = 0x7F02020E;
constexpr uint32 kSection = 0x7F02020F;
constexpr uint32 kPageOverrides = 0x7F020218;

using Bytes = std::vector<uint8>;
using Names = std::vector<std::string>;

// Big-endian pieces of stored forms.
struct Writer {
    MemoryWriteStream s;
    // Stored numbers are big-endian. The cases that patch a single byte rely on this: the low byte
    // of a 32-bit value is its last.
    Writer() { s.SetByteOrder(IPMStream::ByteOrder::kBigEndian); }
    Writer& U32(uint32 v) {
        s.XferUInt32(v);
        return *this;
    }
    Writer& Real(double v) {
        s.XferReal(v);
        return *this;
    }
    // A list is its count followed by the UIDs, 32 bits each: UIDs 7 and 9 are written as 2, 7, 9
    // in twelve bytes. Cases with a false count write the number themselves through U32 instead.
    Writer& Uids(const std::vector<UID>& uids) {
        U32(static_cast<uint32>(uids.size()));
        for (UID u : uids) U32(u.Get());
        return *this;
    }
    // Returns a copy, so a chain on a temporary Writer may end here and its bytes outlive the
    // Writer.
    Bytes Get() const { return s.GetData(); }
};

// The stored form is the parent's UID and then the counted children. An item without children
// still writes a count of 0, and a spread has kInvalidUID as its parent.
Bytes HierarchyForm(UID parent, const std::vector<UID>& children) {
    return Writer().U32(parent.Get()).Uids(children).Get();
}

// Ten reals: left, top, right and bottom, then the six matrix values. Nothing is checked or put in
// order, so a case can write inverted or NaN bounds.
Bytes GeometryForm(const PMRect& r, const double m[6]) {
    Writer w;
    w.Real(r.Left()).Real(r.Top()).Real(r.Right()).Real(r.Bottom());
    for (int i = 0; i < 6; ++i) w.Real(m[i]);
    return w.Get();
}


// Supplies the file access for one repeated procedure: build a layout through the normal calls,
// save and close it, change stored forms in a DocumentFile made from the saved bytes, write those
// bytes out and open the result. UIDs noted before the close still address the same objects in the
// file, which is how a case picks the form to damage.
class LayoutDamage : public LayoutFixture {
protected:
    std::string Path(const std::string& name) const { return (fRoot / name).string(); }
    // Stream-buffer iterators take the bytes raw, without skipping whitespace. A file that cannot
    // be opened gives an empty vector.
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // caller opens it. Anything already at the path is replaced.
    static void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(LayoutDamage, InconsistentLayoutFormsRefuseTheWholeFile) {
    // Two spreads, a master B based on A with an item, a group of two frames (one holding an
    // image), an override on page 2 and two sections.
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString(), 1, a.GetUID());
    LayoutUtils::AddSpread(fDB);
    // The master item has to exist before page 2 can override it further down.
    const UIDRef masterItem = LayoutUtils::CreateFrame(a, PMRect(10, 10, 20, 20));
    const UIDRef f1 = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 100, 100), FrameContent::kGraphic);
    const UIDRef image = LayoutUtils::PlaceGraphic(f1, PMString(Placeable("a.png")));
    const UIDRef f2 = LayoutUtils::CreateFrame(Page(0), PMRect(200, 0, 300, 100));
    const UIDRef group = LayoutUtils::CreateGroup(List({f1, f2}));
    const UIDRef copy = LayoutUtils::OverrideMasterItems(Page(1), List({masterItem})).GetRef(0);
    // The byte offsets used below depend on these arguments: a prefix of two characters, start
    // number 1 and no marker. Changing them moves the patched bytes.
    const UIDRef s1 = LayoutUtils::AddSection(Page(0), PMString("A-"), 1, false, SectionNumbering::kLowerRoman);
    const UIDRef s2 = LayoutUtils::AddSection(Page(1), PMString("B-"), 1, true);
    ASSERT_TRUE(image.IsValid() && group.IsValid() && copy.IsValid() && s1.IsValid() && s2.IsValid());
    // Plain UIDs are noted while the document is open; after the close the UIDRefs serve only for
    // the UID they carry.
    const UID doc = fDB->GetRootUID(), spread1 = Spread(0).GetUID(), spread2 = Spread(1).GetUID();
    const UID page1 = Page(0).GetUID(), page2 = Page(1).GetUID();
    // Entry 0 is the spread layer of the pages layer, entry 1 that of Layer 1, where the group
    // lives.
    const std::vector<UID> spread1Layers = ChildrenOf(Spread(0));
    const UID layer1 = spread1Layers[1];  // Layer 1's spread layer in spread 1
    // The master's first spread layer holds its pages, so that layer's first child is the master
    // page.
    const UID masterPage = ChildrenOf(Ref(ChildrenOf(a)[0]))[0];
    const std::string layout = Describe();
    const std::string good = Path("good.doc");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, good), kSuccess);
    const Bytes original = ReadFile(good);
    // Closed before the cases run, so that a document count of 0 after a refusal proves that
    // nothing stayed open.
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = nullptr;

    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The damage functions capture the UIDs above by reference and edit a form in place through
    // the reference that Form returns.
    struct Case {
        const char* what;
        std::function<void(DocumentFile&)> damage;
        const char* words;  // in the message; "" for a file that must open
    };
    const std::vector<Case> cases = {
        {"unchanged", [](DocumentFile&) {}, ""},
        // Data a plug-in added since may be missing (its defaults are sound); a master without
        // its own data would be written back in a form that no longer opens.
        {"a page item without a plug-in's data", [&](DocumentFile& f) { f.RemoveForm(f2.GetUID(), 0x7E0201); }, ""},
        {"a master without its data", [&](DocumentFile& f) { f.RemoveForm(a.GetUID(), kMasterSpread); },
         "no data of implementation 0x7F02020B"},
        {"a line: bounds of no width",
         [&](DocumentFile& f) { f.Form(f2.GetUID(), kItemGeometry) = GeometryForm(PMRect(5, 0, 5, 100), identity); }, ""},
        {"older section form without style, marker, include-prefix",
         [&](DocumentFile& f) {
             // Nine bytes are cut: four of style, four of the marker's count (0, so no characters
             // follow) and one of the flag. This works only because s1 has no marker.
             Bytes& form = f.Form(s1.GetUID(), kSection);
             form.resize(form.size() - 4 - 4 - 1);  // style, empty marker, include-prefix
         },
         ""},
        // The object's own bytes.
        {"inverted bounds",
         [&](DocumentFile& f) { f.Form(f2.GetUID(), kItemGeometry) = GeometryForm(PMRect(5, 0, 4.999, 100), identity); },
         "damaged"},
        {"NaN in bounds",
         [&](DocumentFile& f) { f.Form(f2.GetUID(), kItemGeometry) = GeometryForm(PMRect(nan, 0, 5, 100), identity); },
         "damaged"},
        {"infinite matrix",
         [&](DocumentFile& f) {
             // Only the horizontal offset is infinite and the bounds are sound, so the matrix
             // needs a check of its own.
             const double m[6] = {1, 0, 0, 1, inf, 0};
             f.Form(f2.GetUID(), kItemGeometry) = GeometryForm(PMRect(0, 0, 5, 5), m);
         },
         "damaged"},
        {"a child count past the data",
         [&](DocumentFile& f) { f.Form(group.GetUID(), kHierarchy) = Writer().U32(layer1.Get()).U32(0x7FFFFFFF).Get(); },
         "damaged"},
        {"a child count one past the data",
         [&](DocumentFile& f) {
             // The count says 3 but two UIDs follow, the smallest overrun possible.
             f.Form(group.GetUID(), kHierarchy) =
                 Writer().U32(layer1.Get()).U32(3).U32(f1.GetUID().Get()).U32(f2.GetUID().Get()).Get();
         },
         "damaged"},
        {"a null child",
         [&](DocumentFile& f) {
             f.Form(group.GetUID(), kHierarchy) = HierarchyForm(layer1, {f1.GetUID(), kInvalidUID});
         },
         "damaged"},
        {"a child twice",
         [&](DocumentFile& f) {
             // f2 drops out as well, but the repeated UID is already visible in this one form,
             // before any other object is looked at.
             f.Form(group.GetUID(), kHierarchy) = HierarchyForm(layer1, {f1.GetUID(), f1.GetUID()});
         },
         "damaged"},
        {"its own parent", [&](DocumentFile& f) { f.Form(f2.GetUID(), kHierarchy) = HierarchyForm(f2.GetUID(), {}); },
         "is its own parent or child"},
        {"its own child",
         [&](DocumentFile& f) { f.Form(f2.GetUID(), kHierarchy) = HierarchyForm(group.GetUID(), {f2.GetUID()}); },
         "is its own parent or child"},
        {"a spread listed twice",
         [&](DocumentFile& f) {
             f.Form(doc, kSpreadList) = Writer().Uids({spread1, spread1}).Get();
         },
         "damaged"},
        {"a spread count past the data",
         [&](DocumentFile& f) { f.Form(doc, kSpreadList) = Writer().U32(3).U32(spread1.Get()).Get(); }, "damaged"},
        {"the pages layer active",
         [&](DocumentFile& f) {
             // The form is a count, the layers' UIDs and, in the last four bytes, the active
             // layer. With two layers that is 16 bytes: the pages layer at 4 to 7 is copied over
             // the active layer at 12 to 15.
             Bytes& form = f.Form(doc, kLayerList);
             const Bytes first(form.begin() + 4, form.begin() + 8);  // the pages layer's UID
             std::copy(first.begin(), first.end(), form.end() - 4);
         },
         "damaged"},
        {"a master based on itself",
         [&](DocumentFile& f) {
             // The last four bytes of a master's form are the UID of the master it is based on.
             Bytes& form = f.Form(b.GetUID(), kMasterSpread);
             const Bytes self = Writer().U32(b.GetUID().Get()).Get();
             std::copy(self.begin(), self.end(), form.end() - 4);
         },
         "damaged"},
        {"section start number 0",
         [&](DocumentFile& f) {
             // The number takes bytes 12 to 15. It was saved as 1, so its upper three bytes are
             // already 0 and clearing byte 15 makes the whole number 0.
             Bytes& form = f.Form(s1.GetUID(), kSection);
             form[4 + 4 + 2 * 2 + 3] = 0;  // start page, prefix "A-" (count and two units), low byte of the number
         },
         "damaged"},
        {"the last numbering style",
         [&](DocumentFile& f) {
             // Counted from the end, the flag is the last byte and the marker's count the four
             // before it, which puts the style's low byte sixth from the end. The value 4 must
             // still open; together with the next case it fixes the upper limit.
             Bytes& form = f.Form(s1.GetUID(), kSection);
             form[form.size() - 1 - 4 - 1] = 4;  // lower letters
         },
         ""},
        {"numbering style past the last",
         [&](DocumentFile& f) {
             Bytes& form = f.Form(s1.GetUID(), kSection);
             form[form.size() - 1 - 4 - 1] = 5;  // the style's low byte, before the empty marker and the flag
         },
         "damaged"},
        {"an override count past the data",
         [&](DocumentFile& f) {
             // Overrides are a count and then pairs of master item and copy. Here the count
             // promises two pairs and one follows.
             f.Form(page2, kPageOverrides) =
                 Writer().U32(2).U32(masterItem.GetUID().Get()).U32(copy.GetUID().Get()).Get();
         },
         "damaged"},
        // Across objects.
        {"a child that does not exist",
         [&](DocumentFile& f) {
             // The form reads well on its own; only looking the UID up in the document shows that
             // 99999 is no object.
             f.Form(group.GetUID(), kHierarchy) = HierarchyForm(layer1, {f1.GetUID(), f2.GetUID(), UID(99999)});
         },
         "does not exist"},
        {"a child naming another parent",
         [&](DocumentFile& f) {
             // f2 is now listed by both the layer and the group, while its own form still names
             // the group.
             f.Form(layer1, kHierarchy) = HierarchyForm(spread1, {group.GetUID(), f2.GetUID()});
         },
         "does not name its parent"},
        {"a parent not holding its child", [&](DocumentFile& f) { f.Form(layer1, kHierarchy) = HierarchyForm(spread1, {}); },
         "does not hold its child"},
        {"a cycle",
         [&](DocumentFile& f) {
             // The layer lets go of the group first, so that the group has f1 as its only holder.
             // Group and f1 then hold and name each other, and those links agree in both
             // directions. The message must speak of the cycle even though f2 still names the
             // group, which no longer holds it.
             f.Form(layer1, kHierarchy) = HierarchyForm(spread1, {});
             f.Form(group.GetUID(), kHierarchy) = HierarchyForm(f1.GetUID(), {f1.GetUID()});
             f.Form(f1.GetUID(), kHierarchy) = HierarchyForm(group.GetUID(), {image.GetUID(), group.GetUID()});
         },
         "cycle"},
        {"spread layers out of layer order",
         [&](DocumentFile& f) {
             // Both spread layers still name this spread as their parent; only their order is
             // wrong.
             f.Form(spread1, kHierarchy) = HierarchyForm(kInvalidUID, {spread1Layers[1], spread1Layers[0]});
         },
         "do not match the layer list"},
        {"a spread layer of another layer",
         [&](DocumentFile& f) { f.Form(layer1, kSpreadLayer) = Writer().U32(layer1.Get()).Get(); },
         "do not match the layer list"},
        {"a page in the spread list",
         [&](DocumentFile& f) {
             // The UID is valid and used once, but it belongs to a page, so the class of the
             // object has to be checked and not just its existence.
             f.Form(doc, kSpreadList) = Writer().Uids({spread1, page1}).Get();
         },
         "not a spread"},
        {"no spread", [&](DocumentFile& f) { f.Form(doc, kSpreadList) = Writer().Uids({}).Get(); }, "no spread"},
        {"no layout at all",
         [&](DocumentFile& f) {
             // The layer list still ends with its active layer, here 0. With all three lists empty
             // the message differs from that for a missing spread alone.
             f.Form(doc, kSpreadList) = Writer().Uids({}).Get();
             f.Form(doc, kMasterList) = Writer().Uids({}).Get();
             f.Form(doc, kLayerList) = Writer().Uids({}).U32(0).Get();
         },
         "damaged"},
        {"a spread in the master list",
         [&](DocumentFile& f) {
             f.Form(doc, kMasterList) = Writer().Uids({a.GetUID(), spread2}).Get();
         },
         "not a master"},
        {"a page in the layer list",
         [&](DocumentFile& f) {
             // The first layer's UID starts at byte 4, after the count; it is replaced by that of
             // a page.
             Bytes& form = f.Form(doc, kLayerList);
             const Bytes page = Writer().U32(page1.Get()).Get();
             std::copy(page.begin(), page.end(), form.begin() + 4);
         },
         "not a layer"},
        {"masters based on each other",
         [&](DocumentFile& f) {
             // B was made on A, so basing A on B closes a loop of two. Neither names itself, so it
             // shows only when the chain is followed.
             Bytes& form = f.Form(a.GetUID(), kMasterSpread);
             const Bytes other = Writer().U32(b.GetUID().Get()).Get();
             std::copy(other.begin(), other.end(), form.end() - 4);
         },
         "cycle"},
        {"a page using a spread as master",
         [&](DocumentFile& f) { f.Form(page1, kPageMaster) = Writer().U32(spread2.Get()).Get(); }, "uses no master"},
        // Older files list sections in the order they were made; lookups go by start page.
        {"sections in the order they were made",
         [&](DocumentFile& f) {
             f.Form(doc, kSectionList) = Writer().Uids({s2.GetUID(), s1.GetUID()}).Get();
         },
         ""},
        {"two sections at one page",
         [&](DocumentFile& f) {
             // A section's form begins with its start page. s2 is moved to page 1, where s1
             // already starts.
             Bytes& form = f.Form(s2.GetUID(), kSection);
             const Bytes first = Writer().U32(page1.Get()).Get();
             std::copy(first.begin(), first.end(), form.begin());
         },
         "same page"},
        {"a page in the section list", [&](DocumentFile& f) { f.Form(doc, kSectionList) = Writer().Uids({page1}).Get(); },
         "no section"},
        {"a section at a master page",
         [&](DocumentFile& f) {
             // This is a real page, but one of a master spread, and sections may start only at
             // pages of the document itself.
             Bytes& form = f.Form(s2.GetUID(), kSection);
             const Bytes master = Writer().U32(masterPage.Get()).Get();
             std::copy(master.begin(), master.end(), form.begin());
         },
         "no page of the document"},
        {"a document item overridden",
         [&](DocumentFile& f) { f.Form(page2, kPageOverrides) = Writer().U32(1).U32(f2.GetUID().Get()).U32(0).Get(); },
         "no master item"},
        {"an override on a master page",
         [&](DocumentFile& f) {
             f.Form(masterPage, kPageOverrides) = Writer().U32(1).U32(masterItem.GetUID().Get()).U32(0).Get();
         },
         "has overrides"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made from the saved bytes anew for each case, so damage never adds up.
        DocumentFile file(original);
        c.damage(file);
        const std::string path = Path("case.doc");
        const Bytes bytes = file.Bytes();
        WriteFile(path, bytes);
        ErrorCode err = kSuccess;
        IDocument* opened = DocumentManager::OpenDocument(path, &err);
        // Cases with no words must open. They close the document again, or the count of 0 expected
        // by later cases would be wrong.
        if (*c.words == '\0') {
            ASSERT_NE(opened, nullptr) << DocumentManager::GetLastErrorText();
            EXPECT_EQ(err, kSuccess);
            DocumentManager::CloseDocument(opened);
            continue;
        }
        EXPECT_EQ(opened, nullptr);
        // Should a damaged file open after all, it is closed so that one failing case does not
        // upset the count for the rest.
        if (opened) DocumentManager::CloseDocument(opened);
        EXPECT_EQ(err, kDocumentDamagedError);
        const std::string message = DocumentManager::GetLastErrorText();
        // The message has to give both the reason and the file's path.
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
        EXPECT_EQ(ReadFile(path), bytes);  // the file is left as it was
    }

    // The unchanged file and the older section form read back the layout as it was saved.
    fDoc = DocumentManager::OpenDocument(good);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    // The cases wrote to case.doc only, so good.doc still holds the first save and must describe
    // the same layout.
    EXPECT_EQ(Describe(), layout);
}

// References that name an object of the wrong class: a page moved into a frame, a fill or stroke
// that names no swatch.
TEST_F(LayoutDamage, ReferencesToObjectsOfTheWrongClassRefuseTheFile) {
    // The extra page gives the first case one to move into a frame while the spread keeps page 1.
    // Page(1) is therefore in the same spread here, not in a second one.
    ASSERT_TRUE(LayoutUtils::AddPage(Spread(0)).IsValid());
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 100, 100));
    ASSERT_TRUE(frame.IsValid());
    const UID spread = Spread(0).GetUID(), page1 = Page(0).GetUID(), page2 = Page(1).GetUID();
    const std::vector<UID> layers = ChildrenOf(Spread(0));
    const std::string path = Path("refs.doc");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    const Bytes original = ReadFile(path);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = nullptr;
    constexpr uint32 kGraphicStyle = 0x7F020211;  // fill swatch, fill tint, stroke swatch, ...
    // Makes a damage function that writes page 1's UID over the four bytes at the given offset.
    // The inner lambda copies what it uses, because the offset is gone once the outer call
    // returns.
    const auto swatchAt = [&](size_t at) {
        return [=](DocumentFile& f) {
            Bytes& form = f.Form(frame.GetUID(), kGraphicStyle);
            const Bytes uid = Writer().U32(page1.Get()).Get();
            std::copy(uid.begin(), uid.end(), form.begin() + static_cast<std::ptrdiff_t>(at));
        };
    };
    // The words are an owning string here because one message is put together at run time from a
    // UID; a pointer into that temporary would dangle.
    struct Case {
        const char* what;
        std::function<void(DocumentFile&)> damage;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"a page held by a frame",
         [&](DocumentFile& f) {
             // Four forms change together: the pages layer keeps only page 1, and page 2 and the
             // frame name each other. Parent and child links agree everywhere, leaving the class
             // of the held object as the only error. The stroke case further down uses offset 12,
             // past a four-byte swatch UID and an eight-byte tint.
             f.Form(layers[0], kHierarchy) = HierarchyForm(spread, {page1});
             f.Form(layers[1], kHierarchy) = HierarchyForm(spread, {frame.GetUID()});
             f.Form(frame.GetUID(), kHierarchy) = HierarchyForm(layers[1], {page2});
             f.Form(page2, kHierarchy) = HierarchyForm(frame.GetUID(), {});
         },
         "a page item holds an object that is not a page item (UID " + std::to_string(page2.Get()) + ")"},
        {"a fill that is a page", swatchAt(0), "a page item's fill or stroke names no swatch"},
        {"a stroke that is a page", swatchAt(4 + 8), "a page item's fill or stroke names no swatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentFile file(original);
        c.damage(file);
        WriteFile(Path("case.doc"), file.Bytes());
        ErrorCode err = kSuccess;
        IDocument* opened = DocumentManager::OpenDocument(Path("case.doc"), &err);
        EXPECT_EQ(opened, nullptr);
        if (opened) DocumentManager::CloseDocument(opened);
        EXPECT_EQ(err, kDocumentDamagedError);
        EXPECT_NE(DocumentManager::GetLastErrorText().find(c.words), std::string::npos)
            << DocumentManager::GetLastErrorText();
        EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
    }
}

TEST_F(LayoutDamage, OlderSectionFormReadsAsArabicWithPrefixAndNoMarker) {
    LayoutUtils::AddSpread(fDB);
    // Style, marker and include-prefix all differ from the defaults, so a value that survived the
    // cut would show in the checks after reopening.
    const UIDRef section = LayoutUtils::AddSection(Page(1), PMString("A-"), 3, false, SectionNumbering::kUpperRoman,
                                                   PMString("Part"), false);
    ASSERT_TRUE(section.IsValid());
    // Start number 3 in upper roman gives "III"; the prefix is absent because include-prefix is
    // false.
    EXPECT_EQ(PageNames(), (Names{"1", "III"}));
    const std::string path = Path("older.doc");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    DocumentFile file(ReadFile(path));
    Bytes& form = file.Form(section.GetUID(), kSection);
    // Cuts 17 bytes: four of style, twelve of marker (a count and four two-byte characters) and
    // one of flag.
    form.resize(form.size() - 4 - (4 + 2 * 4) - 1);  // style, marker "Part", include-prefix
    WriteFile(path, file.Bytes());
    DocumentManager::CloseDocument(fDoc);

    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr) << DocumentManager::GetLastErrorText();
    fDB = fDoc->GetDocDataBase();
    // The start number and prefix were stored before the cut and survive. The missing fields fall
    // back to arabic numbering with the prefix shown, which turns "III" into "A-3"; page 1 lies
    // before the section and stays "1".
    EXPECT_EQ(PageNames(), (Names{"1", "A-3"}));
    EXPECT_TRUE(LayoutUtils::GetSectionMarker(Page(1)).IsEmpty());
}

}  // namespace
