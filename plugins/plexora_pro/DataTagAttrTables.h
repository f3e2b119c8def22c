// Registration of the data-tag text attribute: its implementations, the two attribute classes
// (merge and catalog mode) and the strings it shows. The plug-in's own tables add these.
#pragma once

#include "PlugIn.h"

std::vector<ImplementationDef> DataTagAttrImplementations();
std::vector<BossClassDef> DataTagAttrBosses();
std::vector<AddInDef> DataTagAttrAddIns();
std::vector<StringEntry> DataTagAttrStrings();
