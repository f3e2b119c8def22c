// Requests to the index plug-in ("VRQ KV Tag Display", module code "AQMq"). The data-merge plug-in
// offers the index plug-in's commands in its own menus and enables them from the index plug-in's
// state flags. Each request goes with its extended argument record alone (no status record) and
// is preset to -1018, so an absent plug-in answers -1018: the menu commands then report it and the
// menu states disable the index commands.
#pragma once

#include "PMTypes.h"

constexpr int32 kKorvidQueryStateOp = 1371;
constexpr int32 kKorvidPageProofOp = 1372;
constexpr int32 kKorvidBuildIndexOp = 1373;
constexpr int32 kKorvidTogglePanelOp = 1374;
constexpr int32 kKorvidShowPrefsDialogOp = 1375;
constexpr int32 kKorvidOpenMainDialogOp = 1376;

// The five state flags the index plug-in fills, each the address of a byte or null (left out):
// a document is open (the one the index commands need), the second flag, whether its tagging
// panel is shown, the fourth flag and the fifth.
struct KorvidStateFlags {
    uint8* documentOpen = nullptr;
    uint8* second = nullptr;
    uint8* panelShown = nullptr;
    uint8* fourth = nullptr;
    uint8* fifth = nullptr;
};

// Asks the index plug-in for its state flags (the flags stay as the caller set them when it does
// not answer). -1018: the plug-in is absent; else its answer (0).
[[nodiscard]] int16 KorvidQueryState(const KorvidStateFlags& flags);

// The index plug-in's commands: each runs in the index plug-in. -1018 when it is absent.
[[nodiscard]] int16 KorvidPageProof();
[[nodiscard]] int16 KorvidBuildIndex();
[[nodiscard]] int16 KorvidTogglePanel();
[[nodiscard]] int16 KorvidShowPrefsDialog();
[[nodiscard]] int16 KorvidOpenMainDialog();
