#include "RecordNames.h"

#include "../data/DefinitionSet.h"
#include "../data/RecordDefinition.h"
#include "CurrentDefinitionState.h"
#include "GetNameRequest.h"
#include "Messages.h"
#include "PStrings.h"

namespace {

// Room of the proposal the get-name dialog edits; the names it takes are 1 to 31 characters.
constexpr int32 kProposalSize = 256;
constexpr int16 kRecordNameMinimum = 1;
constexpr int16 kRecordNameMaximum = kRecordNameSize;

bool AsksInDialog(int16 kind) { return kind != kRecordNameVariableLink; }

// Whether a record of the kind is named `proposal`: a definition of the user's set, or a record of
// the current definition. A failing lookup answers its status.
int16 IsNameTaken(int16 kind, const unsigned char* proposal, bool* taken) {
    *taken = false;
    RecordDefinition* definition = nullptr;
    const unsigned char* definitionName = kind == kRecordNameDefinition ? proposal : GetCurrentDefinitionName();
    int16 status = FindDefinitionByName(definitionName, &definition, 0);
    if (status != 0 || !definition) return status;
    switch (kind) {
        case kRecordNameDefinition:
            *taken = true;
            return 0;
        case kRecordNameVariableLink: {
            ExtractionRecord* record = nullptr;
            status = FindExtractionRecord(definition, proposal, &record, 0);
            *taken = record != nullptr;
            return status;
        }
        case kRecordNameSearchCriteria: {
            SearchCriteria* record = nullptr;
            uint8 nameGiven = 0;
            status = FindSearchCriteria(definition, proposal, &record, &nameGiven, 0);
            *taken = record != nullptr;
            return status;
        }
        default: {
            StyleRecord* record = nullptr;
            status = FindStyleRecord(definition, proposal, &record, 0);
            *taken = record != nullptr;
            return status;
        }
    }
}

}  // namespace

const char* GetRecordNameKindWord(int16 kind) {
    switch (kind) {
        case kRecordNameDefinition: return "DDF";
        case kRecordNameVariableLink: return "Variable Link";
        case kRecordNameSearchCriteria: return "Search Criteria";
        case kRecordNamePriceStyle: return "Price Style";
        default: return nullptr;
    }
}

int16 AskUserRecordName(int16 kind, unsigned char* name, uint8* cancelled, int16 status, unsigned char* fieldName,
                        unsigned char* functionText) {
    // The field and function of a variable link are the caller's own dialog's: handed back as given.
    (void)fieldName;
    (void)functionText;
    if (status != 0) return status;
    if (!name || !cancelled) return 0;
    *cancelled = 0;
    const char* word = GetRecordNameKindWord(kind);
    if (!word) return kUnknownRecordNameKind;
    unsigned char kindWord[256];
    CStrToPStr(kindWord, word);

    for (;;) {
        // `name` is changed only once a name is taken: each round proposes the name given at the start.
        unsigned char proposal[kProposalSize];
        PStrCopy(proposal, name);
        if (AsksInDialog(kind)) {
            const int16 answer = RunGetNameDialog(PMString(kRecordNameTitleKey), false, kRecordNameMinimum,
                                                  kRecordNameMaximum, proposal, kProposalSize);
            if (answer != kGetNameOK) {
                *cancelled = 1;
                return status;
            }
        }
        bool taken = false;
        if (const int16 lookup = IsNameTaken(kind, proposal, &taken); lookup != 0) return lookup;
        if (taken) {
            unsigned char question[256];
            GetMessagePStr(question, kNameExistsQuestionMessage);
            if (!ConfirmAlertPStrWithArgs(question, kindWord, proposal, nullptr, 1, 0)) {
                if (AsksInDialog(kind)) continue;
                *cancelled = 1;
                return status;
            }
        }
        PStrCopy(name, proposal);
        return status;
    }
}
