// Document tag settings: the walkers read them once when they are made; the tag menu switches
// them through the data-merge plug-in's commands, one undo step each.
#pragma once

#include "PMTypes.h"

// The command classes that set the settings (tags/TagDisplayCommands): boolean data with the new
// value, UID data with the object that carries the document data block.
constexpr ClassID kTGPXSetTagDisplayedCmdBoss{0x1B9B07};
constexpr ClassID kTGPXSetTagHilitedCmdBoss{0x1B9B09};
constexpr ClassID kTGPXSetTolveChartTagsDisplayedCmdBoss{0x1B9B21};

// The tags-displayed setting of the front document's data block; 0 when no document is open or
// it has no data block.
int16 GetTagsDisplayed();
// The chart-tags-displayed setting of the front document's data block, 0 as above.
int16 GetTolveChartTagsDisplayed();

// Sets the front document's tags-displayed (chart-tags-displayed) setting through its command on
// the document workspace: the command's error code, or 1 when no document is open or the command
// cannot be made.
[[nodiscard]] int32 SetTagsDisplayed(int16 value);
[[nodiscard]] int32 SetTolveChartTagsDisplayed(int16 value);
