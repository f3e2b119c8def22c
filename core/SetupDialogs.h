// The merge setup dialogs that the engine opens itself.
#pragma once

#include "PMTypes.h"

// How the verify-data-file dialog was closed.
enum VerifyDataFileAnswer : int16 {
    kVerifyDataFileOK = 0,
    kVerifyDataFileCancel = 1,
    kVerifyDataFileRebuild = 2,  // closed asking for the record index to be rebuilt
};

// Staged: the verify-data-file dialog, which shows the current data source, its record count and
// index, does not exist yet; it answers as if the user had confirmed the data file.
VerifyDataFileAnswer ShowVerifyDataFileDialog();
