// Master-page helpers of the build: before a document is built from its template pages, the pages
// leave their masters (keeping what the masters showed on them as their own items), unless their
// page rules choose a parent page themselves.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

class IDocument;

// Clears the master-item flag (the host's IMasterItemData) of every page item of every master
// spread that has it set, in one command, so that every master item can be detached onto the
// pages. kSuccess when none was set; else the command's error.
[[nodiscard]] ErrorCode ClearMasterItemFlags(IDocument* document);

// Detaches the document's pages from their masters, except in the runs that must leave the
// document as it is (merge into the current document, data preview, the two line tests, the
// pre-flight report and print preview):
// 1. clears the master-item flags (ClearMasterItemFlags);
// 2. takes the pages whose page rules apply no parent page (no action 23 or 24); none: done;
// 3. unlocks the locked layers for the time of the detach, gives those pages the master items
//    they show as their own items (LayoutUtils::DetachMasterItems) and locks the layers again,
//    also when the detach fails;
// 4. applies "[None]" to those pages and has the document's views redraw.
// kSuccess, or the first error, which ends the work (the layers locked as they were).
[[nodiscard]] ErrorCode DetachPagesFromMasters(IDocument* document);

// ---- The master-spread link table ---------------------------------------------------------------
// For each master spread of the document built last: its name, its UID and whether it, or a
// master it builds on, holds a page item with variable links or a control box. The build fills it
// at its start; ClearMasterSpreadLinkTable empties it.

struct MasterSpreadLinkEntry {
    PMString name;
    UID masterSpread;
    int16 hasLinks = 0;
};

// Empties the table, then makes one entry per master spread of the document in list order:
// has-links 1 when a page item on one of its pages carries links or is a control box, and then
// when a master it builds on (directly or down its chain) has an entry with has-links 1.
void BuildMasterSpreadLinkTable(IDocument* document);
void ClearMasterSpreadLinkTable();
// The has-links value of the entry of `masterSpread`; 0 without one.
int16 MasterSpreadHasLinks(UID masterSpread);
// The entries in table order.
const std::vector<MasterSpreadLinkEntry>& GetMasterSpreadLinkTable();

// The number of page items on the document's spreads (groups and the items inside them, not the
// masters) that the copy-fit module counts as copy-fit frames and that carry links; 0 without a
// document.
int32 CountCopyFitFramesWithLinks(IDocument* document);
