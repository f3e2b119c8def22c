// Test fixture: the test plug-in's example dialog, open and modeless, and its controller, as the
// dialog's own code sees them; closed again when the test ends.
#pragma once

#include "HostFixture.h"
#include "IDialog.h"
#include "ISession.h"
#include "host/testplugin/TestPlugInDialogs.h"
#include "host/testplugin/TestPlugInInterfaces.h"

class ExampleDialogFixture : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        fDialog.reset(DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
        ASSERT_TRUE(fDialog) << DialogManager::LastProblem();
        fDialog->Open();
        fController = InterfacePtr<IDialogController>(fDialog, UseDefaultIID());
        ASSERT_TRUE(fController);
    }
    void TearDown() override {
        if (fDialog) fDialog->Close(true);
        fController.reset();
        fDialog.reset();
        HostFixture::TearDown();
    }

    InterfacePtr<IDialog> fDialog;
    InterfacePtr<IDialogController> fController;
};
