// What a plug-in's table attribute tells the host about itself. A plug-in aggregates an
// ITableAttrReport on each class it applies to tables as a table attribute override; the host
// asks it when it describes a table's overrides (TextUtils::DescribeStory, the `describe`
// script command). Overrides without the interface report nothing.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"

#include <string>

constexpr InterfaceID IID_ITABLEATTRREPORT{0x7F030122};

// Parts of a table an attribute concerns (bits of GetScope).
constexpr int32 kTableAttrScopeTable = 1;
constexpr int32 kTableAttrScopeCells = 2;

class ITableAttrReport : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITABLEATTRREPORT;

    // Told right before the host describes the attribute; most attributes do nothing.
    virtual void WillDescribe() const = 0;
    // The parts of the table the attribute concerns: kTableAttrScope* bits.
    virtual int32 GetScope() const = 0;
    // How the attribute is drawn over the table; 0 draws nothing.
    virtual int32 GetDrawingFlags() const = 0;
};

class TableAttrReport {
public:
    // Tells the attribute it is described, then gives its answers in slot order ("3 0"); empty
    // when the attribute has no ITableAttrReport.
    HOST_API static std::string DescribeAnswers(const IPMUnknown* attr);
};
