#include "DataTagAttrTables.h"

std::vector<ImplementationDef> DataTagAttrImplementations() { return {}; }
std::vector<BossClassDef> DataTagAttrBosses() { return {}; }
std::vector<AddInDef> DataTagAttrAddIns() { return {}; }
std::vector<StringEntry> DataTagAttrStrings() { return {}; }
