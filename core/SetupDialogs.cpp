#include "SetupDialogs.h"

VerifyDataFileAnswer ShowVerifyDataFileDialog() { return kVerifyDataFileOK; }

double GetBarcodeScaleFactor(int32 sizeType) {
    switch (sizeType) {
        case 1: return 2.5;
        case 2: return 3.0;
        default: return 2.0;
    }
}
