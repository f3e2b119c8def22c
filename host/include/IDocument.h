// Documents and the application's document list.
//
// A document is the root object of its database. Layout, text and workspace data hang off it
// through their own interfaces on the document boss (spread list, layer list, story list, the
// document workspace). Documents are made, opened, saved and closed through DocumentManager,
// which sends the document signals to the responders plug-ins register as services.
#pragma once

#include "HostIDs.h"
#include "IDataBase.h"
#include "ISubject.h"
#include "PMString.h"

#include <string>
#include <vector>

constexpr ClassID kDocBoss{0x7F010001};
constexpr ClassID kDocumentListBoss{0x7F010002};
constexpr ClassID kDocumentSignalBoss{0x7F010003};

constexpr InterfaceID IID_IDOCUMENT{0x7F010102};
constexpr InterfaceID IID_IDOCUMENTLIST{0x7F010103};
constexpr InterfaceID IID_IRESPONDER{0x7F010104};
// The document list's subject and the protocol and change it broadcasts when the front
// document changes.
constexpr InterfaceID IID_IDOCUMENTLISTSUBJECT{281};
constexpr ProtocolID IID_IDOCUMENTLIST_PROTOCOL{3585};
constexpr ClassID kFrontDocumentChangedMessage{3594};
// The signal data a responder reads from the signal manager.
constexpr InterfaceID IID_IDOCUMENTSIGNALDATA{3614};

// Document signals, in the order the host lists them. Responders register for them as services.
constexpr ServiceID kBeforeNewDocSignalResponderService{3594};
constexpr ServiceID kDuringNewDocSignalResponderService{3595};
constexpr ServiceID kAfterNewDocSignalResponderService{3596};
constexpr ServiceID kBeforeOpenDocSignalResponderService{3597};
constexpr ServiceID kDuringOpenDocSignalResponderService{3598};
constexpr ServiceID kAfterOpenDocSignalResponderService{3599};
constexpr ServiceID kBeforeSaveDocSignalResponderService{3600};
constexpr ServiceID kAfterSaveDocSignalResponderService{3601};
constexpr ServiceID kBeforeSaveAsDocSignalResponderService{3602};
constexpr ServiceID kAfterSaveAsDocSignalResponderService{3603};
constexpr ServiceID kBeforeSaveACopyDocSignalResponderService{3604};
constexpr ServiceID kAfterSaveACopyDocSignalResponderService{3605};
constexpr ServiceID kDuringRevertDocSignalResponderService{3606};
constexpr ServiceID kBeforeRevertDocSignalResponderService{3607};
constexpr ServiceID kAfterRevertDocSignalResponderService{3608};
constexpr ServiceID kBeforeCloseDocSignalResponderService{3609};
constexpr ServiceID kAfterCloseDocSignalResponderService{3610};

class IDocument : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENT;
    // The document's name: the file's name without its extension ("Report" for Report.pmh) once
    // the document has a file (open, save as and revert name it so); "Doc1", "Doc2"... for the
    // new documents of a session that were given no name.
    virtual PMString GetName() const = 0;
    virtual void SetName(const PMString& name) = 0;
    // The file the document was read from or last saved to; empty for a new document.
    virtual std::string GetFilePath() const = 0;
    virtual IDataBase* GetDocDataBase() const = 0;
    // The document workspace object (styles, swatches, preferences, plug-in document data).
    virtual UID GetDocWorkSpace() const = 0;
    virtual void SetDocWorkSpace(UID workspace) = 0;
};

class IDocumentList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTLIST;
    virtual int32 GetDocCount() const = 0;
    // The n-th open document, oldest first (no reference added).
    virtual IDocument* GetNthDoc(int32 n) const = 0;
};

// What a responder is told: which signal, for which document and file.
class IDocumentSignalData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTSIGNALDATA;
    virtual ServiceID GetSignal() const = 0;
    virtual UIDRef GetDocument() const = 0;
    virtual std::string GetFilePath() const = 0;
};

// Implemented by responder classes, which list the signals they answer as services. A responder
// refuses a save, save as or revert by setting the global error code (after telling the user).
class IResponder : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IRESPONDER;
    // `signalMgr` is the signal boss; query it for IDocumentSignalData.
    virtual void Respond(IPMUnknown* signalMgr) = 0;
};

class DocumentManager {
public:
    // The largest document file opened or reverted: far past any document the host makes, and a
    // bound on what a damaged file can make it hold. Only regular files are read: a folder, a
    // pipe or a device is a failed open (kIOError) with a message, and a pipe is never waited on.
    static constexpr uint64 kMaxFileBytes = uint64(1) << 30;
    // A new document with one spread of one page, made front after the after-new signal.
    // Responders hear the new-document signals but cannot refuse them. An empty name gives the
    // next "DocN" of the session.
    HOST_API static IDocument* NewDocument(const PMString& name = PMString());
    // Opens a document file; null with `error` set for a missing, damaged or foreign file. No
    // half-read document is ever left open. A file that is already open (the same file by its
    // canonical path) is not read again: its document comes to front and is returned.
    // With `openWindow` false the document opens without a layout window: it stays behind the
    // front document (the responders hear it open all the same) until it is brought to front,
    // which gives it its window (SetFrontDocument). A file already open is then not brought to
    // front either.
    HOST_API static IDocument* OpenDocument(const std::string& path, ErrorCode* error = nullptr,
                                            bool openWindow = true);
    HOST_API static ErrorCode SaveDocument(IDocument* doc);
    // Save as and save a copy refuse (kFailure) the file of another open document.
    HOST_API static ErrorCode SaveAsDocument(IDocument* doc, const std::string& path);
    HOST_API static ErrorCode SaveACopy(IDocument* doc, const std::string& path);
    // Reads the document's file again in place of its contents (its UIDRef stays the same).
    HOST_API static ErrorCode RevertDocument(IDocument* doc);
    HOST_API static ErrorCode CloseDocument(IDocument* doc);

    // The front document (no reference added), or null when none is open.
    HOST_API static IDocument* GetFrontDocument();
    HOST_API static void SetFrontDocument(IDocument* doc);
    // The list of open documents; its boss carries the subject the front-change notice goes to.
    HOST_API static IDocumentList* GetDocumentList();
    HOST_API static IDocument* FindDocument(IDataBase* db);
    // The open document of the file (the same file by its canonical path, as OpenDocument
    // compares), or null when that file is not open (no reference added). Opens nothing.
    HOST_API static IDocument* FindDocumentByFile(const std::string& path);
    // Why the last operation that failed did so, in words for the user.
    HOST_API static std::string GetLastErrorText();
};

// The document at the root of `db`, or null (no reference added).
HOST_API IDocument* GetDocument(IDataBase* db);
