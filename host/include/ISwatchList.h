// Colour swatches of a document.
//
// The document workspace lists its swatches (ISwatchList), each a persistent object (kSwatchBoss,
// ISwatchInfo) with a name and CMYK percentages. Every new document starts with "None", "Paper",
// "Black" and "Registration", in that order; swatches made later follow in the order they were
// made. A process swatch is named after its values, "C=0 M=100 Y=0 K=0", unless given a name.
//
// Swatches are made by kCreateSwatchCmdBoss (WorkspaceUtils::CreateProcessSwatch builds and runs
// it), so making one is undoable.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "WorkspaceIDs.h"

enum class SwatchType : int32 {
    kNone = 0,          // no colour: an item filled with None shows what lies behind it
    kPaper = 1,         // the colour of the paper
    kProcess = 2,       // a CMYK process colour
    kRegistration = 3,  // prints on every separation
};

// Percentages 0..100 of each process ink.
struct CMYKValues {
    PMReal cyan = 0, magenta = 0, yellow = 0, black = 0;
    // Every value lies in 0..100 (and is a number).
    bool IsValid() const {
        for (PMReal v : {cyan, magenta, yellow, black}) {
            if (!(v >= 0 && v <= 100)) return false;
        }
        return true;
    }
    friend bool operator==(const CMYKValues& a, const CMYKValues& b) {
        return a.cyan == b.cyan && a.magenta == b.magenta && a.yellow == b.yellow && a.black == b.black;
    }
    friend bool operator!=(const CMYKValues& a, const CMYKValues& b) { return !(a == b); }
};

// The default swatches' names.
constexpr const char* kNoneSwatchName = "None";
constexpr const char* kPaperSwatchName = "Paper";
constexpr const char* kBlackSwatchName = "Black";
constexpr const char* kRegistrationSwatchName = "Registration";

class ISwatchList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISWATCHLIST;
    virtual int32 GetSwatchCount() const = 0;
    // kInvalidUID outside 0..count-1.
    virtual UID GetNthSwatch(int32 index) const = 0;
    // -1 when the swatch is not in the list.
    virtual int32 GetSwatchIndex(UID swatch) const = 0;
    // The swatch with exactly this name, or kInvalidUID.
    virtual UID FindByName(const PMString& name) const = 0;

    // Appends a swatch that lives in the same database. Used by the commands that make swatches.
    virtual void AddSwatch(UID swatch) = 0;
};

// A swatch object (kSwatchBoss).
class ISwatchInfo : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISWATCHINFO;
    virtual PMString GetName() const = 0;
    virtual SwatchType GetType() const = 0;
    // All zero for None and Paper; 100 each for Registration.
    virtual CMYKValues GetCMYK() const = 0;

    // Used by the commands that make swatches.
    virtual void Set(const PMString& name, SwatchType type, const CMYKValues& cmyk) = 0;
};

// The data of kCreateSwatchCmdBoss: a process swatch. Set the command's target database; after
// it ran, its item list holds the new swatch. The command fails for a value outside 0..100 or a
// name the list already has. An empty name means the name made from the values.
class ISwatchCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISWATCHCMDDATA;
    virtual void Set(const PMString& name, const CMYKValues& cmyk) = 0;
    virtual const PMString& GetName() const = 0;
    virtual const CMYKValues& GetCMYK() const = 0;
};
