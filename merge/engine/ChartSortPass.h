// The chart pre-pass of a catalog merge: when the run's report is the chart report, the chart and
// the pages it covers are chosen once per document (from the document's name, confirmed in the
// chart dialogs outside a batch), and the document's chart-tagged frames are sorted into the chart
// order lists (tags/FrameCallbacks.h, TGPXTolveSortFrameCallback) before the merge's passes.
//
// The chart selection: the chosen chart name and page list (length-prefixed, up to 255 characters
// each; both empty until a run chooses) stand for the rest of the run; the working copies are
// what the document's name gives and the dialogs edit. ClearTolveChartSelection empties the chosen
// values and the chart frame list; the catalog runner calls it when a run is cancelled before it
// starts and after each merged document, so that each document gets its own choice and sort.
#pragma once

#include "PMTypes.h"

class IDocument;

// The chart name and page list a document's name (length-prefixed) gives: the name is read up to
// the first '-' or '.'; before a "p" or "P" it is the chart name (spaces left out); after the "p",
// characters up to a "g" or "G" are ignored; after the "g", '_' separates pages (written ','),
// spaces are left out and a '0' that would start the list or a page is dropped. Both outputs are
// 256-byte length-prefixed buffers, emptied first; what would pass 255 characters is left out.
void ParseChartDocumentName(const unsigned char* documentName, unsigned char* chartName, unsigned char* pageList);

// 1 when a chart selection stands: one chosen before in the run, or in a batch the values parsed
// from `documentName` (not kept), or outside a batch the values the chart dialog (285) confirmed
// and, when the page list differs from the document's page names joined by ',', the page list
// the page-list dialog (286) gave; these become the chosen values. 0 when the user cancelled a
// dialog, which has then set `*abortFlag`.
int16 ChooseTolveChartPages(IDocument* document, const unsigned char* documentName, int16 batch, int16* abortFlag);

// Runs the sort walker over `document` when `reports` is set, the report kind is 3, one of the
// auxiliary module flags is set, a chart selection stands (ChooseTolveChartPages) and the chart
// frame list is empty. In a batch it walks document pages (and master pages with the preference to
// include them); otherwise master pages only when the document's view shows one, else document
// pages. A failing walk leaves its status in the running status.
void RunTolveSortPass(IDocument* document, const unsigned char* documentName, int16 reports, int16 batch,
                      int16* abortFlag);

// Empties the chosen chart name and page list and the chart frame list.
void ClearTolveChartSelection();
// The chosen chart name and page list (256-byte length-prefixed buffers).
void GetChosenTolveChart(unsigned char* chartName, unsigned char* pageList);
