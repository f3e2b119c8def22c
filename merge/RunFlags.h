// Staged: the merge engine's passes do not exist yet; the flags they share with the walkers and
// the selection suites are kept here as the engine will keep them, reached through these
// functions only.
// The engine flags of a merge run: the second-pass flag (off for the first pass, on for the pass
// that processes only links taking the key of the first link on their page or spread), the count
// of such first-on links a first pass skipped, and the recompose flag (bit 0 set by the walkers
// when a text frame they changed needs recomposition).
#pragma once

#include "PMTypes.h"

uint8 GetSecondPassFlag();
void SetSecondPassFlag(uint8 on);

int32 GetFirstOnLinkCount();
void SetFirstOnLinkCount(int32 count);
// Adds one skipped first-on link.
void CountFirstOnLink();

int16 GetRecomposeFlag();
void SetRecomposeFlag(int16 flag);

// The show-sequence-numbers flag: non-zero makes proofs show the parenthesised key also for key
// "1" (a proof over more than one record, sequence tagging).
int16 GetShowSequenceNumbersFlag();
void SetShowSequenceNumbersFlag(int16 flag);

// The smart-tags flag: set once the run has passed the document through the smart-tags walker, so
// that the text merge walker need not trim each tag run's breaks itself.
int16 GetSmartTagsFlag();
void SetSmartTagsFlag(int16 flag);

// What the run set up for its walkers, which each walker copies when it is made: the merge kind
// (0 no merge set up, 1 catalog processing and palette pulls, 2 a merge-mode job, 3 a line test)
// and the update-content flag (the walk puts data into the document: 1 in merge mode and in
// catalog runs that update data; 0 makes the walkers fetch and report only).
int16 GetRunMergeKind();
void SetRunMergeKind(int16 kind);
int16 GetUpdateContentFlag();
void SetUpdateContentFlag(int16 flag);
// The key-search flag: the run looks records up by key without updating content; with the main
// preference at 19729 set, a text merge walker that finds its definition itself opens its source
// for it.
int16 GetKeySearchFlag();
void SetKeySearchFlag(int16 flag);
