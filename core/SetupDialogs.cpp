#include "SetupDialogs.h"

VerifyDataFileAnswer ShowVerifyDataFileDialog() { return kVerifyDataFileOK; }
