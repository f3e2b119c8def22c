// The tag display of a document: the commands that switch the display settings of its data block
// (ITGPXDocPrefs) and tell the document's observers, the command interceptor of the data-merge
// plug-in, and the test that recognises the tag frames imported layouts carry.
#pragma once

#include "ICommand.h"
#include "IPMUnknown.h"
#include "PMTypes.h"
#include "TagsDisplayed.h"
#include "UIDRef.h"

class ITGPXDocPrefs;

constexpr ImplementationID kTGPXSetTagDisplayedCmdImpl{0x1B9B04};
constexpr ImplementationID kTGPXSetTagHilitedCmdImpl{0x1B9B07};
constexpr ImplementationID kTGPXSetTolveChartTagsDisplayedCmdImpl{0x1B9B24};
constexpr ImplementationID kTGPXCommandInterceptorImpl{0x1B9E10};
constexpr ClassID kTGPXCommandInterceptorBoss{0x1B9E10};
constexpr InterfaceID IID_ITGPXCOMMANDINTERCEPTOR{0x1B9E10};

// The changes the commands send (the class of the command that sent them), on the data block's
// protocol and, for the highlight and chart settings, then on the document workspace's own.
constexpr ClassID kTGPXTagDisplayedChange{0x1B9B07};
constexpr ClassID kTGPXTagHilitedChange{0x1B9B09};
constexpr ClassID kTGPXChartTagsDisplayedChange{0x1B9B21};
constexpr ProtocolID kTGPXDocPrefsProtocol{0xC3902};
constexpr ProtocolID kTGPXDocWorkspaceProtocol{0x244};

// The command class the interceptor takes over. Nothing in this host makes one.
constexpr ClassID kTGPXInterceptedCommandClass{0xAF0D};

// One document display setting: the boolean data holds the new value, the UID data the object
// that carries the document data block (the document workspace). A target without a data block
// changes nothing and the command still succeeds.
class TGPXSetTagSettingCmd : public Command {
public:
    using Command::Command;
    // The command works in the database of its UID data's object.
    IDataBase* GetTargetDataBase() const override;

protected:
    void Do() override;
    virtual void Apply(ITGPXDocPrefs* prefs, bool16 value) = 0;
    UIDRef Target() const;

    int16 fNewValue = 0;
    UIDRef fTarget;
};

// Tags shown as their descriptions (1) or their values (0).
class TGPXSetTagDisplayedCmd : public TGPXSetTagSettingCmd {
public:
    using TGPXSetTagSettingCmd::TGPXSetTagSettingCmd;

protected:
    void Apply(ITGPXDocPrefs* prefs, bool16 value) override;
    void DoNotify() override;
    PMString CreateName() const override;
};

class TGPXSetTagHilitedCmd : public TGPXSetTagSettingCmd {
public:
    using TGPXSetTagSettingCmd::TGPXSetTagSettingCmd;

protected:
    void Apply(ITGPXDocPrefs* prefs, bool16 value) override;
    void DoNotify() override;
    PMString CreateName() const override;
};

class TGPXSetTolveChartTagsDisplayedCmd : public TGPXSetTagSettingCmd {
public:
    using TGPXSetTagSettingCmd::TGPXSetTagSettingCmd;

protected:
    void Apply(ITGPXDocPrefs* prefs, bool16 value) override;
    void DoNotify() override;
    PMString CreateName() const override;
};

// The plug-in's command interceptor: installed at most once on the host's command processor.
class ITGPXCommandInterceptor : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXCOMMANDINTERCEPTOR;
    virtual void Install() = 0;  // registers it, once however often it is called
    virtual void Remove() = 0;   // deregisters it when installed; otherwise nothing
    virtual bool IsInstalled() const = 0;
};

class TGPXCommandInterceptor : public CPMUnknown<ITGPXCommandInterceptor>, public ICommandInterceptor {
public:
    explicit TGPXCommandInterceptor(BossObject* boss) : CPMUnknown<ITGPXCommandInterceptor>(boss) {}
    ~TGPXCommandInterceptor() override;
    void Install() override;
    void Remove() override;
    bool IsInstalled() const override { return fInstalled != 0; }
    // Takes over the one command class it answers for (kTGPXInterceptedCommandClass) before its
    // Do; leaves every other command alone.
    Result InterceptCommand(ICommand* cmd, Phase phase) override;

private:
    int16 fInstalled = 0;
};

// 1 when the page item is a tag frame: an unlocked text frame with a non-printing 10-point stroke
// in the swatch "C=0 M=100 Y=0 K=0" whose story holds "_VRQTAGGEDTEXT_"; else 0 (also when any
// of those cannot be read).
int16 IsTagFrame(const UIDRef& item);
