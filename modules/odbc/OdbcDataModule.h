// The ODBC data module: serves requests 800 to 810 of the data-merge plug-in over unixODBC.
// Statuses written to the argument record are listed in OdbcDataModule.cpp (kStatus...).
#pragma once

#include "IModuleInterface.h"
#include "OdbcModuleID.h"

class OdbcDataModule : public CPMUnknown<IModuleInterface> {
public:
    explicit OdbcDataModule(BossObject* boss);

    // Opcodes 800, 802, 804, 805, 807, 808, 809 and 810 are answered (result 0, the status in the
    // argument record); any other opcode, or a block without an argument record, is left
    // unanswered (result -1). A null block is ignored.
    void HandleRequest(void* block) override;
};
