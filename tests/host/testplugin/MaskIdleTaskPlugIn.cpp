// A test plug-in, loaded from a folder of its own before the real plug-ins, that puts the
// data-merge plug-in's idle-task interface (0x1B9B04) on the session bound to an implementation
// nobody provides. The session's first add-in of an interface serves, so the session then answers
// null for the idle task: the data-merge plug-in starts as it would on a host without it.
#include "HostIDs.h"
#include "PlugIn.h"

namespace {

constexpr PluginID kTestMaskPluginID{0x7E2000};
constexpr InterfaceID IID_ITGPXIDLETASK_MASKED{0x1B9B04};
constexpr ImplementationID kUnprovidedImpl{0x7E2201};

}  // namespace

DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestMaskPluginID, "Test Mask Idle Task", {},
                         PluginResources{{}, {{kSessionBoss, {{IID_ITGPXIDLETASK_MASKED, kUnprovidedImpl}}}}, {}});
    return &plugIn;
}
