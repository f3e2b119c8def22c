// What a plug-in's text attribute tells the host about itself: a few yes-or-no answers about how
// the host treats it, and the adornments that draw it on the text it covers.
//
// A plug-in aggregates an IAttrReport on each of its attribute classes. The host asks it through
// TextAttrReport (below): the answers when it describes an attribute, and the adornment hand-over
// when it collects what to draw over a text run. Attributes without the interface report nothing.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "UIDRef.h"

#include <string>
#include <vector>

constexpr InterfaceID IID_IATTRREPORT{0x7F030120};

// Receives the adornments an attribute asks for. The host passes one to ReportAdornments.
class IAttrReportTarget {
public:
    // `attrClass` asks for `adornmentClass` to be drawn over its text; `flags` are the drawing
    // flags (0: the default drawing).
    virtual void AddTextAdornment(ClassID attrClass, ClassID adornmentClass, int32 flags) = 0;

protected:
    virtual ~IAttrReportTarget() = default;
};

class IAttrReport : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IATTRREPORT;

    // The attribute belongs to paragraphs (it goes on the paragraph strand).
    virtual bool IsParagraphAttribute() const = 0;
    // The attribute belongs to characters (it goes on the character strand).
    virtual bool IsCharacterAttribute() const = 0;
    // Text copied or duplicated carries the attribute along.
    virtual bool TravelsWithText() const = 0;
    // The attribute changes how the text composes (line breaks, metrics).
    virtual bool AffectsComposition() const = 0;
    // The attribute is listed where the host shows formatting to the user.
    virtual bool IsShownInFormatting() const = 0;
    // Hands `target` the adornments that draw the attribute over the run of `story` holding
    // `index`; an attribute that draws nothing hands nothing.
    virtual void ReportAdornments(const UIDRef& story, int32 index, IAttrReportTarget* target) const = 0;
    // Told when the attribute's run is about to be drawn; most attributes do nothing.
    virtual void WillDraw() const = 0;
    // The attribute stays with a run when the run's text is replaced.
    virtual bool SurvivesReplace() const = 0;
    // The attribute must be kept apart from the run's style (never folded into one).
    virtual bool KeepsApartFromStyle() const = 0;
};

// One adornment handed over by an attribute.
struct TextAdornmentRequest {
    ClassID attrClass;
    ClassID adornmentClass;
    int32 flags = 0;
    friend bool operator==(const TextAdornmentRequest& a, const TextAdornmentRequest& b) {
        return a.attrClass == b.attrClass && a.adornmentClass == b.adornmentClass && a.flags == b.flags;
    }
};

class TextAttrReport {
public:
    // The adornments the character run of `story` holding `index` asks for: each override with an
    // IAttrReport is asked in class order. Empty outside the text or for a run without any.
    HOST_API static std::vector<TextAdornmentRequest> CollectAdornments(const UIDRef& story, int32 index);
    // The yes-or-no answers of an attribute as 0 or 1 in slot order ("0 1 1 0 0 1 0"), for
    // scripts and tests; empty when the attribute has no IAttrReport.
    HOST_API static std::string DescribeAnswers(const IPMUnknown* attr);
};
