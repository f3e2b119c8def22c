// The links of a document's placed files: their status, the list, and the commands that update
// and relink them.
#pragma once

#include "HostAPI.h"
#include "IPageItemData.h"
#include "UIDRef.h"

#include <vector>

// A link is normal while the file at its path has the modification time and size the link keeps,
// modified when either differs, missing when no regular file is at the path. An embedded picture
// (IPlacedGraphicData::GetEmbeddedPicture) names no file and is always embedded.
enum class LinkStatus : int32 { kNormal = 0, kModified = 1, kMissing = 2, kEmbedded = 3 };

struct LinkEntry {
    UID item;         // the placed image or PDF page
    PlacedLink link;
    LinkStatus status = LinkStatus::kNormal;
};

class LinkUtils {
public:
    // "normal", "modified", "missing", "embedded".
    HOST_API static const char* StatusName(LinkStatus status);
    // The status of a placed item's link; kMissing for an object that is no placed item.
    HOST_API static LinkStatus GetStatus(const UIDRef& item);
    // Every placed item of the document (master items included), in UID order.
    HOST_API static std::vector<LinkEntry> ListLinks(IDataBase* db);
    // kUpdateLinkCmdBoss: reads the linked file again (the same path, page and box) and keeps its
    // time and size, so the link becomes normal. The item keeps its transform; its natural bounds
    // become the file's. One undo step. An embedded picture has no file to read: refused.
    HOST_API static ErrorCode UpdateLink(const UIDRef& item);
    // kRelinkCmdBoss: links the item to another file (of the same kind; a PDF keeps its page and
    // box) and reads it as UpdateLink does; `assetName` is the name the file stands in for. An
    // embedded picture relinked to a file is embedded no more. One undo step.
    HOST_API static ErrorCode Relink(const UIDRef& item, const PMString& path, const PMString& assetName = PMString());
    // The fonts a placed PDF or EPS file uses, by their PostScript names, in the order the file
    // names them, each once: the fonts of every page of a PDF (a subset's "ABCDEF+" tag taken
    // off), the %%DocumentFonts and %%DocumentNeededResources comments of an EPS file's header.
    // Empty for an image of another format, an embedded picture, a file that cannot be read, or an
    // object that is no placed item; `readable` (optional) tells the last case from a file that
    // names no font.
    HOST_API static std::vector<PMString> GetUsedFonts(const UIDRef& item, bool* readable = nullptr);
};
