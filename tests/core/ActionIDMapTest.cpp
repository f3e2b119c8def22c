// The action-ID map and the two-state picture button as the data-merge plug-in makes them: the map
// on the action component's boss, the picture button a widget of the plug-in's class clicked as a
// person clicks it.
#include "HostFixture.h"

#include "ActionComponent.h"
#include "ActionIDMap.h"
#include "IEventHandler.h"
#include "ISubject.h"
#include "IWidgets.h"
#include "PictureWidgetEH.h"
#include "DialogHelpers.h"

#include <string>
#include <vector>

namespace {

class ActionIDMapTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    // Each call creates a new boss object, so a test starts with an empty map and shares no
    // entries with another test.
    static InterfacePtr<IVRQActionIDToPMStringData> NewMap() {
        return InterfacePtr<IVRQActionIDToPMStringData>(
            static_cast<IVRQActionIDToPMStringData*>(CreateObject(kTGPXActionComponentBoss, IID_IVRQACTIONIDTOPMSTRINGDATA)));
    }
    // Reads the IDs by position from 0 to the count, so comparing the result checks the order of
    // the entries as well as which ones are left.
    static std::vector<uint32> Ids(const IVRQActionIDToPMStringData* map) {
        std::vector<uint32> ids;
        for (int32 i = 0; i < map->GetCount(); ++i) ids.push_back(map->GetNthActionID(i).Get());
        return ids;
    }
};

// Lives on the stack of the test: AddRef and Release do nothing, so no reference count can delete
// it, and its scope alone decides how long it lives.
struct Heard : IObserver {
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    void AddRef() const override {}
    void Release() const override {}
    // Writes a notification as "protocol:change". The state's value arrives in the place of the
    // change ID, so a value of 9 under protocol 1622 is heard as "1622:9".
    void Update(ClassID change, ISubject*, ProtocolID protocol, void*) override {
        events.push_back(std::to_string(protocol.Get()) + ":" + std::to_string(change.Get()));
    }
    std::vector<std::string> events;
};

}  // namespace

TEST_F(ActionIDMapTest, AddKeepsTheFirstTextsRemoveKeepsTheOrderAndLookupLeavesMissesAlone) {
    InterfacePtr<IVRQActionIDToPMStringData> map = NewMap();
    ASSERT_TRUE(map);
    // 77 is a marker: on an empty map the call must report the empty status and leave its argument
    // as it was.
    ActionID last(77);
    EXPECT_EQ(map->GetLastActionID(last), kActionIDMapEmpty);
    EXPECT_EQ(last, ActionID(77));

    // More entries than the first capacity of 8, one ID added twice.
    for (uint32 id = 1; id <= 10; ++id) map->Add(ActionID(id), PMString("s" + std::to_string(id)), PMString("t"));
    // Adding ID 2 again must neither add an eleventh entry nor replace "s2".
    map->Add(ActionID(2), PMString("other"), PMString("other"));
    EXPECT_EQ(map->GetCount(), 10);
    PMString script("unchanged");
    PMString title("unchanged");
    ASSERT_EQ(map->Lookup(ActionID(2), script, title), 1);
    EXPECT_EQ(script.GetUTF8String(), "s2");
    // Positions count from 0, so the tenth ID added is at 9.
    EXPECT_EQ(map->IndexOf(ActionID(10)), 9);

    // Takes entries off the end, leaving 1, 2, 3; removing 2 then closes a gap in the middle,
    // which leaves 1, 3 and makes 3 the last ID.
    for (uint32 id = 4; id <= 10; ++id) map->Remove(ActionID(id));
    map->Remove(ActionID(2));
    map->Remove(ActionID(99));  // absent: nothing
    EXPECT_EQ(Ids(map.get()), (std::vector<uint32>{1, 3}));
    EXPECT_EQ(map->IndexOf(ActionID(2)), -1);
    ASSERT_EQ(map->GetLastActionID(last), kActionIDMapHasLast);
    EXPECT_EQ(last, ActionID(3));

    // Only script is reset. title still holds "t" from the earlier hit, so the two checks after
    // the miss show that neither output is written.
    script = PMString("unchanged");
    EXPECT_EQ(map->Lookup(ActionID(2), script, title), 0);
    EXPECT_EQ(script.GetUTF8String(), "unchanged");
    EXPECT_EQ(title.GetUTF8String(), "t");  // from the lookup of 2 above, untouched since
}

// Each click switches the button and hands the new state's value to its subject, a value of 0
// excepted.
TEST_F(ActionIDMapTest, ThePictureButtonSwitchesAndHandsTheNewStatesValueToItsSubject) {
    struct Case {
        int32 offValue;
        int32 onValue;
        std::vector<std::string> firstClick;   // switched on
        std::vector<std::string> secondClick;  // switched off
    };
    const Case cases[] = {
        {4, 9, {"1538:1896", "1622:9"}, {"1538:1895", "1622:4"}},
        {0, 9, {"1538:1896", "1622:9"}, {"1538:1895"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offValue);
        WidgetDef def = PictureButton(WidgetID(0x1B9E99), {0, 0, 20, 20}, 0);
        def.cls = kPicIcoPictureWidgetBoss;
        def.offValue = c.offValue;
        def.onValue = c.onValue;
        InterfacePtr<IControlView> widget(WidgetUtils::CreateWidgetTree(def, kTGPXDialogPluginID));
        ASSERT_TRUE(widget);
        Heard heard;
        InterfacePtr<ISubject> subject(widget, UseDefaultIID());
        // One observer is attached under both protocols, so a single list also records the order
        // in which the two notifications arrive.
        subject->AttachObserver(&heard, kBooleanControlProtocol, IID_IOBSERVER);
        subject->AttachObserver(&heard, kStateValueProtocol, IID_IOBSERVER);
        InterfacePtr<IBooleanControlData> state(widget, UseDefaultIID());
        std::string why;

        ASSERT_TRUE(WidgetUtils::SetFromText(widget, "press", why)) << why;
        EXPECT_TRUE(state->IsSelected());
        EXPECT_EQ(heard.events, c.firstClick);
        // Emptied so that the second comparison sees only what the second click sends.
        heard.events.clear();
        ASSERT_TRUE(WidgetUtils::SetFromText(widget, "press", why)) << why;
        EXPECT_FALSE(state->IsSelected());
        // With an off value of 0 only the switch itself is heard here, though the button did go
        // off.
        EXPECT_EQ(heard.events, c.secondClick);
        // The widget is declared before heard and so outlives it; both attachments must end before
        // heard goes out of scope.
        subject->DetachObserver(&heard, kBooleanControlProtocol, IID_IOBSERVER);
        subject->DetachObserver(&heard, kStateValueProtocol, IID_IOBSERVER);
    }
}
