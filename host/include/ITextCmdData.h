// Data interfaces of the text commands. Each text command class carries ITextCmdData; what each
// field means for each command is listed with the command in TextUtils.h. The anchor command
// (kAnchorCmdBoss 0x20A) carries IRangeData and IUIDData instead.
#pragma once

#include "AttributeBossList.h"
#include "IPMUnknown.h"
#include "TextIDs.h"
#include "WideString.h"

#include <vector>

class ITextCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTCMDDATA;
    virtual void SetRange(int32 start, int32 length) = 0;
    virtual int32 GetStart() const = 0;
    virtual int32 GetLength() const = 0;
    virtual void SetText(const WideString& text) = 0;
    virtual const WideString& GetText() const = 0;
    // Shared, not copied: the command copies what it puts into the document.
    virtual void SetAttributes(const AttributeBossList& attributes) = 0;
    virtual const AttributeBossList& GetAttributes() const = 0;
    virtual void SetClasses(const std::vector<ClassID>& classes) = 0;
    virtual const std::vector<ClassID>& GetClasses() const = 0;
    // An object the command works with (a style, a story, a table ...).
    virtual void SetUID(UID uid) = 0;
    virtual UID GetUID() const = 0;
    // Numbers the command needs (rows, columns, counts, flags); index 0..3, 0 when unset.
    virtual void SetNumber(int32 index, int32 value) = 0;
    virtual int32 GetNumber(int32 index) const = 0;
    // What the command made (a story, a table, a frame ...), set by its Do.
    virtual void SetResultUID(UID uid) = 0;
    virtual UID GetResultUID() const = 0;
};

// A text range given as start and end (end excluded).
class IRangeData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IRANGEDATA;
    virtual void Set(int32 start, int32 end) = 0;
    virtual int32 GetStart() const = 0;
    virtual int32 GetEnd() const = 0;
};

// One yes or no, for commands that set one (false until set). Plug-in command classes list it
// with kBoolDataImpl.
class IBoolData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IBOOLDATA;
    virtual void Set(bool value) = 0;
    virtual bool GetBool() const = 0;
};

// One object by reference (plug-in command classes list it with kUIDDataImpl).
class IUIDData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IUIDDATA;
    virtual void Set(const UIDRef& ref) = 0;
    virtual const UIDRef& GetRef() const = 0;
};
