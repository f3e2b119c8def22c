// The model plug-in: the persistent tag data that documents keep (text attribute, frame tag data, document data block).
#include "DataTagAttrTables.h"
#include "DocDataBlockImpl.h"
#include "FrameTagDataImpl.h"
#include "FrameTagSetDataCmd.h"
#include "LayoutIDs.h"
#include "PlexoraProID.h"
#include "PlugInEntry.h"
#include "TableTagAttr.h"
#include "WorkspaceIDs.h"

VRQ_PLUGIN_ENTRY(kPlexoraProPluginID, kPlexoraProPluginName)

namespace {
template <typename T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Frame tag data, its set-data command and the document data block.
std::vector<ImplementationDef> FrameTagImplementations() {
    return {
        Impl<TGPXFrameTagData>(kTGPXFrameTagDataImpl),
        PersistentImpl<TGPXFrameTagDataPersist>(kTGPXFrameTagDataPersistImpl),
        PersistentImpl<TGPXFrameTagDataPersist>(kTGPXCatalogFrameTagDataPersistImpl),
        Impl<TGPXFrameTagSetDataCmd>(kTGPXFrameTagSetDataCmdImpl),
        PersistentImpl<TGPXDocPrefs>(kTGPXDocPrefsImpl),
    };
}

std::vector<BossClassDef> FrameTagBosses() {
    std::vector<BossClassDef> classes;
    for (ClassID cls : {kTGPXFrameTagSetDataCmdBoss, kTGPXCatalogFrameTagSetDataCmdBoss}) {
        classes.push_back({cls,
                           kInvalidClass,
                           {{ICommand::kDefaultIID, kTGPXFrameTagSetDataCmdImpl},
                            {IID_ITGPXFRAMETAGDATA, kTGPXFrameTagDataImpl}},
                           {}});
    }
    return classes;
}

std::vector<AddInDef> FrameTagAddIns() {
    return {
        // Every page item carries the tag data of both product modes side by side.
        {kPageItemBoss,
         {{IID_ITGPXFRAMETAGDATA, kTGPXFrameTagDataPersistImpl},
          {IID_ITGPXCATALOGFRAMETAGDATA, kTGPXCatalogFrameTagDataPersistImpl}}},
        {kDocWorkspaceBoss, {{IID_ITGPXDOCPREFS, kTGPXDocPrefsImpl}}},
    };
}

std::vector<StringEntry> FrameTagStrings() {
    return {
        {kTGPXFrameTagSetDataCmdNameKey, "Set Frame Tag Data"},
    };
}
}  // namespace

std::vector<ImplementationDef> ImplementationTable() {
    return Joined<ImplementationDef>(Joined<ImplementationDef>(FrameTagImplementations(), DataTagAttrImplementations()),
                                     TableTagImplementations());
}

std::vector<BossClassDef> BossTable() {
    // The table tag attribute and its command are the merge engine's, registered here too under
    // the same IDs: either plug-in serves them.
    return Joined<BossClassDef>(Joined<BossClassDef>(FrameTagBosses(), DataTagAttrBosses()), TableTagBosses());
}

std::vector<AddInDef> AddInTable() { return Joined<AddInDef>(FrameTagAddIns(), DataTagAttrAddIns()); }

std::vector<StringTableDef> StringTables() {
    return {{"English", Joined<StringEntry>(Joined<StringEntry>(FrameTagStrings(), DataTagAttrStrings()),
                                            TableTagStrings())}};
}
