// The document command and its data; see DocumentCmds.h.
#include "DocumentCmds.h"

#include "HostInternal.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "TextComposer.h"

namespace {

constexpr ImplementationID kDocumentCmdImpl{0x7F010204};
constexpr ImplementationID kDocumentCmdDataImpl{0x7F010205};

class DocumentCmdData : public CPMUnknown<IDocumentCmdData> {
public:
    explicit DocumentCmdData(BossObject* boss) : CPMUnknown<IDocumentCmdData>(boss) {}
    void Set(const UIDRef& document, int32 first, int32 second) override {
        fDocument = document;
        fFirst = first;
        fSecond = second;
    }
    UIDRef GetDocument() const override { return fDocument; }
    int32 GetFirst() const override { return fFirst; }
    int32 GetSecond() const override { return fSecond; }

private:
    UIDRef fDocument;
    int32 fFirst = 0;
    int32 fSecond = 0;
};

class DocumentCmd : public Command {
public:
    explicit DocumentCmd(BossObject* boss) : Command(boss) {}

    // The command belongs to the document its data names, so that the step is that document's.
    IDataBase* GetTargetDataBase() const override {
        InterfacePtr<IDocumentCmdData> data(this, UseDefaultIID());
        IDataBase* db = data ? data->GetDocument().GetDataBase() : nullptr;
        return db && DocumentManager::FindDocument(db) ? db : Command::GetTargetDataBase();
    }

protected:
    void Do() override {
        InterfacePtr<IDocumentCmdData> data(this, UseDefaultIID());
        IDataBase* db = data ? data->GetDocument().GetDataBase() : nullptr;
        if (!db || !DocumentManager::FindDocument(db)) {
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        // Pages are about to be built from the document's spreads: every story is composed again
        // before its lines are next asked for.
        (void)TextComposer::MarkDocumentForRecompose(db);  // the count of stories is not needed
    }
    PMString CreateName() const override { return PMString("Document", PMString::kDontTranslateDuringCall); }
};

}  // namespace

namespace hostimpl {
void RegisterDocumentCommand(Registry& reg) {
    const PluginID host{};
    reg.RegisterImplementation(Impl<DocumentCmd>(kDocumentCmdImpl), host);
    reg.RegisterImplementation(Impl<DocumentCmdData>(kDocumentCmdDataImpl), host);
    reg.RegisterClass({kDocumentCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kDocumentCmdImpl}, {IID_IDOCUMENTCMDDATA, kDocumentCmdDataImpl}},
                       {}},
                      host);
}
}  // namespace hostimpl
