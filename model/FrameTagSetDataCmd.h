// The set-data command: the one way other plug-ins change the page-item tag data of a product
// mode. Its item list names the page items; its data is the plain tag data on the command
// (IID_ITGPXFRAMETAGDATA). The command's class chooses the mode (FrameTagData.h).
//
// Each item that carries tag data of the mode receives the data's names, number and its own copy
// of the block (the label is not copied), and the frame-tag adornment of the mode is attached to
// the item that shows it when the block holds a frame link record ("AQMp"), detached otherwise.
// Items without tag data of the mode are passed over; the other mode's tag data is never touched.
//
// A command whose data was given nothing but a label changes only the items' labels: names,
// number, block and adornments stay as they are.
//
// An empty item list or a command without data fails with the global error code kFailure; a copy
// of the block that cannot be allocated fails with kOutOfMemoryError. Either way nothing changes.
// The adornment command runs after the tag data is set and its result does not count: when it
// fails, the items keep their new tag data without the adornment change.
#pragma once

#include "FrameTagData.h"
#include "ICommand.h"
#include "UIDRef.h"

class TGPXFrameTagSetDataCmd : public Command {
public:
    explicit TGPXFrameTagSetDataCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override;
    // Tells the first item's subject (protocol: the mode's tag data interface, change: the
    // command's class, changer: the command).
    void DoNotify() override;
    PMString CreateName() const override;
};

// The item that shows the frame-tag adornment of `item`: none (an invalid reference) for an item
// that is not a frame; for a text frame the frame that owns its text area; else the item itself.
UIDRef ResolveFrameTagAdornmentItem(const UIDRef& item);

// The string key naming the command in the undo history.
constexpr const char* kTGPXFrameTagSetDataCmdNameKey = "0xC3900kTGPX_M_FrameTagSetDataCmdKey";
