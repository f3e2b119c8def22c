// The document command (class 0x527) with its data (interface 0x53B): a document and two values.
//
// The document preparation command (1319, data 1339): the data-merge plug-in's build-document
// loop runs it once per document before it builds pages. The stand-in runs it as a command of that
// document (inside the caller's sequence when there is one), checking that the document is open,
// and marks every story of the document for recomposition (TextComposer::MarkDocumentForRecompose),
// so that the pages built next are composed afresh. The two values are the host's own and are
// kept, not read. Recomposition state is not stored, so the command leaves no step to undo of its
// own. A reference that names no open document fails the command with kFailure.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"
#include "UIDRef.h"

constexpr ClassID kDocumentCmdBoss{0x527};
constexpr InterfaceID IID_IDOCUMENTCMDDATA{0x53B};

class IDocumentCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTCMDDATA;
    virtual void Set(const UIDRef& document, int32 first, int32 second) = 0;
    virtual UIDRef GetDocument() const = 0;
    virtual int32 GetFirst() const = 0;
    virtual int32 GetSecond() const = 0;
};
