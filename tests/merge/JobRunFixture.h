// Test fixture for the job document and build table requests: a document in a session with the
// data-merge plug-ins and the test plug-in (whose module stands in for the requester), and the
// test program's own engine with no requester noted, no job document and no run.
#pragma once

#include "host/document/LayoutFixture.h"

#include "EngineState.h"
#include "JobDocuments.h"
#include "MergeRunState.h"
#include "RequesterBookkeeping.h"

#include <string>
#include <vector>

class JobRunFixture : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        ResetRequesterBookkeeping();
        ResetJobDocuments();
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        gEngineState.ProductMode = kProductModeMerge;
    }
    void TearDown() override {
        ResetJobDocuments();
        ResetMergeRunState();
        ResetRequesterBookkeeping();
        gEngineState.RunStatus = 0;
        LayoutFixture::TearDown();
    }
};
