// IDs of the data-tag text attribute of "VRQ Plexora Pro": its two attribute classes (one per
// product mode), their implementations, the value interface, the adornment classes the
// attribute asks the host to draw, and the string keys it shows.
#pragma once

#include "PMTypes.h"

// Attribute classes. Both aggregate the same three implementations below.
constexpr ClassID kTGPXDataTagTextAttrBoss{0xC3906};  // merge mode ("Plexora")
constexpr ClassID kTGDataTagTextAttrBoss{0xACE06};    // catalog mode ("Tarrigo")

// The text adornment of each mode's tags: the attribute class plus 2. The data-merge plug-in
// implements them.
constexpr ClassID kTGPXDataTagAdornmentBoss = kTGPXDataTagTextAttrBoss + 2;  // 0xC3908
constexpr ClassID kTGDataTagAdornmentBoss = kTGDataTagTextAttrBoss + 2;      // 0xACE08

constexpr InterfaceID IID_ITGPXDATATAGTEXTATTR{0xC3901};

constexpr ImplementationID kTGPXDataTagReportImpl{0xC3902};
constexpr ImplementationID kTGPXDataTagTextAttrImpl{0xC3903};  // persistent
constexpr ImplementationID kTGPXAttrImportExportImpl{0xC390C};

// Product words: the table name of every tag a mode creates.
constexpr const char* kPlexoraProductWord = "Plexora";
constexpr const char* kTarrigoProductWord = "Tarrigo";

// Tagged-text tag names and abbreviations of the two classes.
constexpr const char* kTGPXDataTagTagNameKey = "0xC3900kTGPX_M_DataTagBossTagNameKey";
constexpr const char* kTGPXDataTagTagAbbrKey = "0xC3900kTGPX_M_DataTagBossTagNameAbbrKey";
constexpr const char* kTGDataTagTagNameKey = "0xC3900kTG_M_DataTagBossTagNameKey";
constexpr const char* kTGDataTagTagAbbrKey = "0xC3900kTG_M_DataTagBossTagNameAbbrKey";

// The names an imported value starts from; used as plain texts, never translated.
constexpr const char* kTGPXDefaultTableAttrKey = "0xC3900kTGPX_M_DefaultTableAttrKey";
constexpr const char* kTGPXDefaultKeyAttrKey = "0xC3900kTGPX_M_DefaultKeyAttrKey";
constexpr const char* kTGPXDefaultFieldAttrKey = "0xC3900kTGPX_M_DefaultFieldAttrKey";
constexpr const char* kTGPXDefaultValueAttrKey = "0xC3900kTGPX_M_DefaultValueAttrKey";

// Shown when the attribute report sits on a class that is neither attribute class.
constexpr const char* kTGDataTagReportClassError = "TGDataTagReport classID does not match Tarrigo or Plexora!";
