// A text frame's inset: the frame's stored inset (ITextInset on its multi-column item), the
// command that sets it, and the TextUtils calls for it. The columns' geometry follows the inset
// (LayOutColumns), so everything that reads a column's bounds, the composer first, sees the text
// area moved inward.
#include "TextInternal.h"

#include "../layout/LayoutInternal.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IPMStream.h"
#include "ITextCmdData.h"
#include "TextUtils.h"

#include <cmath>

namespace hostimpl {

bool ValidTextInset(const TextInset& inset) {
    for (PMReal side : {inset.top, inset.left, inset.bottom, inset.right}) {
        // The isfinite test has to stay: a NaN compares false with both limits, so the two
        // comparisons alone would let it through. Both ends count as valid, so 0 passes and -0.5
        // fails.
        if (!std::isfinite(side) || side < 0 || side > kMaxTextInset) return false;
    }
    return true;
}

TextInset TextInsetOf(IDataBase* db, UID multiColumn) {
    InterfacePtr<ITextInset> inset(db, multiColumn, UseDefaultIID());
    return inset ? inset->GetInset() : TextInset();
}

namespace {

// One class fills two roles: the inset stored with a multi-column item, and the value a
// SetTextInsetCmd carries to its Do.
class TextInsetImpl : public CPMUnknown<ITextInset> {
public:
    explicit TextInsetImpl(BossObject* boss) : CPMUnknown<ITextInset>(boss) {}
    TextInset GetInset() const override { return fInset; }
    void SetInset(const TextInset& inset) override {
        PreDirty();
        fInset = inset;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // The same four calls read and write, so their order is the stored form: top, left,
        // bottom, right. Reordering them would swap the sides of insets already saved.
        s->XferReal(fInset.top);
        s->XferReal(fInset.left);
        s->XferReal(fInset.bottom);
        s->XferReal(fInset.right);
        // Values are judged only on reading, and only while the stream has no error, so an earlier
        // failure is not reported a second time as a bad inset.
        if (s->IsReading() && s->GetError() == kSuccess && !ValidTextInset(fInset)) {
            s->MarkDamaged("the text frame's inset has a side that is not a number from 0 to 8640 points");
        }
    }

private:
    TextInset fInset;
};

// Item list: a text frame (spline, multi-column item or column). Data: its ITextInset.
class SetTextInsetCmd : public Command {
public:
    explicit SetTextInsetCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = fItemList.GetDataBase();
        const UID mc = db ? MultiColumnOf(db, fItemList.At(0)) : kInvalidUID;
        InterfacePtr<ITextInset> data(static_cast<const ICommand*>(this), UseDefaultIID());
        InterfacePtr<ITextInset> target(db, mc, UseDefaultIID());
        // Everything is checked before the first change, so a refused command leaves the frame's
        // inset and columns as they were. Do returns nothing, so failure goes out through the
        // global error code.
        if (!data || !target || !ValidTextInset(data->GetInset())) {
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        target->SetInset(data->GetInset());
        // This comes after SetInset because the layout takes the inset from the multi-column item.
        // LayOutColumns wants the frame, which is that item's parent.
        LayOutColumns(db, layout::ParentOf(db, mc));
    }
    PMString CreateName() const override { return PMString("Text Frame Inset"); }
};

}  // namespace

void RegisterTextInset() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<TextInsetImpl>(kTextInsetImpl), host);
    reg.RegisterImplementation(Impl<TextInsetImpl>(kTextInsetDataImpl), host);
    reg.RegisterImplementation(Impl<SetTextInsetCmd>(kSetTextInsetCmdImpl), host);
    reg.RegisterAddIn({kMultiColumnItemBoss, {{IID_ITEXTINSET, kTextInsetImpl}}});
    reg.RegisterClass({kSetTextInsetCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetTextInsetCmdImpl}, {IID_ITEXTINSET, kTextInsetDataImpl}},
                       {}},
                      host);
}

}  // namespace hostimpl

using namespace hostimpl;

ErrorCode TextUtils::SetTextInset(const UIDRef& frame, const TextInset& inset) {
    IDataBase* db = frame.GetDataBase();
    const UID mc = db ? MultiColumnOf(db, frame.GetUID()) : kInvalidUID;
    if (!mc.IsValid()) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetTextInsetCmdBoss));
    InterfacePtr<ITextInset> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(UIDList(UIDRef(db, mc)));
    // The inset must be in place before ProcessCommand, since Do reads it from the command. Its
    // range is not checked here; Do refuses a bad one.
    data->SetInset(inset);
    return CmdUtils::ProcessCommand(cmd);
}

TextInset TextUtils::GetTextInset(const UIDRef& frame) {
    IDataBase* db = frame.GetDataBase();
    // Without a database the answer is the default inset, the same as for an object that has none,
    // so callers cannot tell these cases apart.
    return db ? TextInsetOf(db, MultiColumnOf(db, frame.GetUID())) : TextInset();
}
