// The document signals a plug-in's responders are told of; see DocumentSignals.h.
#include "DocumentSignals.h"

#include "IDocument.h"

const std::vector<ServiceID>& DocumentSignalServiceIDs() {
    static const std::vector<ServiceID> ids = [] {
        std::vector<ServiceID> list;
        for (uint32 id = kBeforeNewDocSignalResponderService.Get(); id <= kAfterCloseDocSignalResponderService.Get(); ++id)
            list.push_back(ServiceID{id});
        return list;
    }();
    return ids;
}
