// The flags a merge run shares with its walkers and with the selection suites' merges. They are
// the run's and live from start-up to shut-down in one struct (ResetRunFlags clears it):
// - the second-pass flag: off during the first sweep of passes, on during the sweep that
//   processes the links a first sweep deferred (those that take the key of the first link on
//   their page or spread);
// - the deferred-item count: the first-on links the current sweep deferred, set to 0 before each
//   sweep; a sweep that deferred none ends the merge's passes;
// - the recompose flag: bit 0 set by the walkers when a text frame they changed needs
//   recomposition, cleared by the text pass once it has recomposed the document;
// - the show-sequence-numbers flag: non-zero makes proofs show the parenthesised key also for
//   key "1" (a proof over more than one record, sequence tagging);
// - the smart-tags flag: set once the run has passed the document through the smart-tags walker,
//   so that the text merge walker need not trim each tag run's breaks itself;
// - what the run set up for its walkers, which each walker copies when it is made: the merge kind
//   (0 no merge set up, 1 catalog processing and palette pulls, 2 a merge-mode job, 3 a line test),
//   the update-content flag (the walk puts data into the document: 1 in merge mode and in catalog
//   runs that update data; 0 makes the walkers fetch and report only) and the key-search flag (the
//   run looks records up by key without updating content; with the main preference at 19729 set,
//   a text merge walker that finds its definition itself opens its source for it);
// - the two missing-file question flags of a catalog run, one for linked text files and one for
//   the other assets: 1 lets a walker ask the user about a missing file, and a walker sets it to 0
//   when the user wants no more questions, which then holds for every later document of the run.
//   They are 1 after a reset and the end of every run sets them back to 1.
#pragma once

#include "PMTypes.h"

// Clears every flag (start-up, shut-down and tests).
void ResetRunFlags();

uint8 GetSecondPassFlag();
void SetSecondPassFlag(uint8 on);

// The deferred first-on links of the current sweep.
int32 GetFirstOnLinkCount();
void SetFirstOnLinkCount(int32 count);
// Adds one deferred first-on link.
void CountFirstOnLink();

uint8 GetRecomposeFlag();
void SetRecomposeFlag(uint8 flag);

int16 GetShowSequenceNumbersFlag();
void SetShowSequenceNumbersFlag(int16 flag);

int16 GetSmartTagsFlag();
void SetSmartTagsFlag(int16 flag);

int16 GetRunMergeKind();
void SetRunMergeKind(int16 kind);
int16 GetUpdateContentFlag();
void SetUpdateContentFlag(int16 flag);
int16 GetKeySearchFlag();
void SetKeySearchFlag(int16 flag);

// The missing-file question flags, which the merge passes hand to their walkers.
int16* ArticleQuestionFlag();
int16* PictureQuestionFlag();
void ResetMissingFileQuestions();
