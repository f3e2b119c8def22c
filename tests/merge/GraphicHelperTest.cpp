// Fill and stroke attributes given to a page item in one go: the tints by a command of their own
// before the colours, weight and stroke type, each command setting only what was queued for it,
// and an answer that tells whether everything queued was applied.
#include "host/document/LayoutFixture.h"

#include "GraphicHelper.h"
#include "IPageItemData.h"
#include "LayoutCmds.h"
#include "WorkspaceUtils.h"

namespace {

// Notes the attribute mask of every graphic-attribute command that runs.
class AttributeCommands : public ICommandInterceptor {
public:
    // Interception lasts exactly as long as the object: a test declares it before the commands it
    // wants to see, and the destructor takes the pointer out again so the host is not left holding
    // a dead one.
    AttributeCommands() { CmdUtils::InstallInterceptor(this); }
    ~AttributeCommands() override { CmdUtils::RemoveInterceptor(this); }
    // Recording at kBeforeDo notes a command once, before its outcome is known, so one that then
    // fails is listed too. The class check keeps other commands that carry layout data out of the
    // list, and kNotHandled leaves the command to run as usual.
    Result InterceptCommand(ICommand* cmd, Phase phase) override {
        InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
        if (phase == kBeforeDo && data && ::GetClass(cmd) == kSetGraphicAttrCmdBoss) masks.push_back(data->Params().mask);
        return kNotHandled;
    }
    std::vector<uint32> masks;
};

class GraphicHelperTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }

    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 110, 60), FrameContent::kGraphic);
        ASSERT_TRUE(fFrame.IsValid());
        fBlack = WorkspaceUtils::FindSwatch(fDB, PMString(kBlackSwatchName));
        ASSERT_TRUE(fBlack.IsValid());
    }
    GraphicAttributes Attributes() const { return Query<IGraphicStyle>(fFrame)->GetAttributes(); }

    UIDRef fFrame;
    UID fBlack;
};

// Colours and tints are queued alternately, so the two masks show that the helper groups by kind
// and does not follow the queueing order. Comparing the whole vector also fixes the number of
// commands at two.
TEST_F(GraphicHelperTest, TintsComeFirstInACommandOfTheirOwn) {
    AttributeCommands seen;
    VLMGraphicHelper helper(fFrame);
    helper.AddFillRendering(fBlack);
    helper.AddFillTint(40);
    helper.AddStrokeRendering(fBlack);
    helper.AddStrokeTint(100);
    helper.AddStrokeWeight(5);
    helper.AddStrokeType(kDashedPathStrokerBoss);
    EXPECT_EQ(helper.ApplyAttributes(), kSuccess);
    EXPECT_EQ(seen.masks, (std::vector<uint32>{
                              GraphicAttributes::kFillTint | GraphicAttributes::kStrokeTint,
                              GraphicAttributes::kFillColor | GraphicAttributes::kStrokeColor |
                                  GraphicAttributes::kStrokeWeight | GraphicAttributes::kStrokeType,
                          }));
    // Starts from the default attributes and names only what should differ. strokeTint is not set
    // here although 100 was queued, so the comparison also relies on 100 being its default.
    GraphicAttributes want;
    want.fillSwatch = want.strokeSwatch = fBlack;
    want.fillTint = 40;
    want.strokeWeight = 5;
    want.strokeType = kDashedPathStrokerBoss;
    EXPECT_EQ(Attributes(), want);

    // Both queues were emptied: a second apply runs nothing.
    seen.masks.clear();
    EXPECT_EQ(helper.ApplyAttributes(), VLMGraphicHelper::kNothingQueued);
    EXPECT_TRUE(seen.masks.empty());
}

// The answer is the first failing command's error, kNothingQueued only when nothing was queued,
// and success when every queued attribute was applied (tints alone included).
TEST_F(GraphicHelperTest, ApplyAnswersTheFirstFailure) {
    struct Case {
        const char* what;
        std::function<void(VLMGraphicHelper&)> queue;
        bool succeeds;
        // The complete attributes expected afterwards, so a value that changed without being
        // queued fails the case too.
        GraphicAttributes after;
    };
    GraphicAttributes tinted;
    tinted.fillTint = 30;
    tinted.strokeTint = 70;
    GraphicAttributes filled;
    filled.fillSwatch = fBlack;
    // The two commands succeed or fail independently. In the third case the tint 100.5 is refused,
    // yet the colour command still runs and the frame ends up filled, while the answer stays a
    // failure. In the fourth the tints 30 and 70 are already applied when the stroke type fails,
    // and they are not taken back.
    const std::vector<Case> cases = {
        {"tints alone", [](VLMGraphicHelper& h) { h.AddFillTint(30), h.AddStrokeTint(70); }, true, tinted},
        {"a colour alone", [&](VLMGraphicHelper& h) { h.AddFillRendering(fBlack); }, true, filled},
        {"a tint past 100 before a good colour",
         [&](VLMGraphicHelper& h) { h.AddFillTint(100.5), h.AddFillRendering(fBlack); }, false, filled},
        {"a good tint before a stroke type the host does not know",
         [](VLMGraphicHelper& h) { h.AddFillTint(30), h.AddStrokeTint(70), h.AddStrokeType(ClassID(0x5A30)); }, false,
         tinted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one frame, so it goes back to the defaults first; otherwise the tints 30
        // and 70 of the first case would still be there when the second expects only a fill
        // colour.
        ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(fFrame), GraphicAttributes()), kSuccess);
        VLMGraphicHelper helper(fFrame);
        c.queue(helper);
        const ErrorCode result = helper.ApplyAttributes();
        if (c.succeeds) {
            EXPECT_EQ(result, kSuccess);
        } else {
            EXPECT_NE(result, kSuccess);
            EXPECT_NE(result, VLMGraphicHelper::kNothingQueued) << "a failure, not an empty queue";
        }
        EXPECT_EQ(Attributes(), c.after);
        // A failure is reported through the return value alone: no global error may stay behind,
        // even after the failing cases.
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    }
    VLMGraphicHelper idle(fFrame);
    EXPECT_EQ(idle.ApplyAttributes(), VLMGraphicHelper::kNothingQueued);
}

TEST_F(GraphicHelperTest, SwatchesByNameAndTheNoneSwatch) {
    VLMGraphicHelper helper(fFrame);
    // 77 is a marker no lookup here should return. It is set again before the null database call
    // because the failed lookup has already left kInvalidUID, which would hide a call that writes
    // nothing.
    UID swatch(77);
    helper.GetSwatchUID(swatch, PMString("Black"), fDB);
    EXPECT_EQ(swatch, fBlack);
    helper.GetSwatchUID(swatch, PMString("No Such Colour"), fDB);
    EXPECT_EQ(swatch, kInvalidUID);
    swatch = UID(77);
    helper.GetSwatchUID(swatch, PMString("Black"), nullptr);
    EXPECT_EQ(swatch, kInvalidUID);

    // UID 0 reaches the host as it is: the frame loses its fill.
    ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(fFrame), [&] {
                  GraphicAttributes a;
                  a.fillSwatch = fBlack;
                  return a;
              }(), GraphicAttributes::kFillColor),
              kSuccess);
    helper.AddFillRendering(kInvalidUID);
    // kSuccess rather than kNothingQueued shows that an invalid UID is queued like any other value
    // and not skipped.
    EXPECT_EQ(helper.ApplyAttributes(), kSuccess);
    EXPECT_EQ(Attributes().fillSwatch, kInvalidUID);
}

TEST_F(GraphicHelperTest, DroppedHelperChangesNothing) {
    AttributeCommands seen;
    const std::string before = Describe();
    {
        // The inner block ends the helper's life before the checks, so its destructor is covered
        // as well: queued attributes reach the frame only through ApplyAttributes.
        VLMGraphicHelper helper(fFrame);
        helper.AddFillRendering(fBlack);
        helper.AddFillTint(50);
        helper.AddStrokeWeight(3);
    }
    EXPECT_TRUE(seen.masks.empty());
    EXPECT_EQ(Describe(), before);
}

}  // namespace
