// The merge setup dialogs that the engine opens itself.
#pragma once

#include "PMTypes.h"

// How the verify-data-file dialog was closed.
enum VerifyDataFileAnswer : int16 {
    kVerifyDataFileOK = 0,
    kVerifyDataFileCancel = 1,
    kVerifyDataFileRebuild = 2,  // closed asking for the record index to be rebuilt
};

// The size factor the barcode settings hand to the barcode module for a size type: 2.5 for type
// 1, 3 for type 2, 2 for any other type.
double GetBarcodeScaleFactor(int32 sizeType);

// Staged: the verify-data-file dialog, which shows the current data source, its record count and
// index, does not exist yet; it answers as if the user had confirmed the data file.
VerifyDataFileAnswer ShowVerifyDataFileDialog();
