// IDs of the ODBC data module stand-in "VRQ ODBC Data Module".
#pragma once

#include "PMTypes.h"

constexpr PluginID kOdbcModulePluginID{0x126B00};
constexpr const char* kOdbcModulePluginName = "VRQ ODBC Data Module";
// The interface the data-merge plug-in's module router gives the module code AQMj.
constexpr InterfaceID IID_IODBCDATAMODULE{0x126B00};
constexpr ImplementationID kOdbcDataModuleImpl{0x126B00};
