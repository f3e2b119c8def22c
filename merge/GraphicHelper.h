// Fill and stroke attributes of a page item, given in one go: a caller makes a VLMGraphicHelper on
// the item, looks up the swatches it needs, queues the attributes in any order and applies them
// with one call. The control-box marks and the label placeholder frames use it.
//
// Tints are applied by a command of their own, before the command that sets the colours, the
// stroke weight and the stroke type; each command sets only what was queued for it. Destroying the
// helper without applying changes nothing. The helper is a stack object of its caller.
#pragma once

#include "ICommand.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDataBase;

class VLMGraphicHelper {
public:
    // ApplyAttributes' answer when nothing was queued since the last apply.
    static constexpr ErrorCode kNothingQueued = kFailure;

    explicit VLMGraphicHelper(const UIDRef& item);
    virtual ~VLMGraphicHelper();
    VLMGraphicHelper(const VLMGraphicHelper&) = delete;
    VLMGraphicHelper& operator=(const VLMGraphicHelper&) = delete;

    // The swatch called `name` in the document's swatch list; kInvalidUID (UID 0) when `db` is null
    // or no swatch has that name.
    virtual void GetSwatchUID(UID& swatch, const PMString& name, IDataBase* db);

    // Queue a fill or stroke colour (kInvalidUID is the "None" swatch and reaches the host as it is),
    // a stroke weight in points, a stroke type (a stroke-type class of the host) and the fill and
    // stroke tints in percent. Queueing one attribute twice keeps the later value. Values the host
    // refuses (a tint outside 0..100, an unknown stroke type) make ApplyAttributes fail.
    void AddFillRendering(UID swatch);
    void AddStrokeRendering(UID swatch);
    void AddStrokeWeight(PMReal weight);
    void AddStrokeType(ClassID strokeType);
    void AddFillTint(PMReal tint);
    void AddStrokeTint(PMReal tint);

    // Applies the queued tints, then the other queued attributes, each as one command over the item,
    // and empties both queues. Returns the first failing command's error code (a command that fails
    // changes nothing; the other one still runs), kNothingQueued when nothing was queued, else
    // kSuccess. kNothingQueued is the host's kFailure; the host refuses attribute values with
    // kInvalidParameterError, so a queue of values it does not take never reads as an empty one.
    [[nodiscard]] ErrorCode ApplyAttributes();

private:
    // The attribute command of one queue, made on its first attribute; null on failure.
    ICommand* PendingCommand(InterfacePtr<ICommand>& pending);
    // Adds `mask`'s attribute, with the value `set` writes, to a queue.
    template <class Set>
    void Queue(InterfacePtr<ICommand>& pending, uint32 mask, Set set);
    // Processes a queue's command over the item and empties the queue; `applied` tells whether it
    // held anything.
    ErrorCode ApplyPending(InterfacePtr<ICommand>& pending, bool& applied);

    UIDList fItems;
    // The tints, and the colours, weight and stroke type: an attribute command each, made when its
    // first attribute is queued.
    InterfacePtr<ICommand> fPendingTints;
    InterfacePtr<ICommand> fPendingAttributes;
};
