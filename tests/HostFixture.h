// Test fixture: a host session with plug-ins loaded, fresh temporary application and user-data
// folders and the fake clock at zero. Every boss must be gone when the session ends.
#pragma once

#include "CAlert.h"
#include "HostSettings.h"
#include "ISession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class HostFixture : public ::testing::Test {
protected:
    // The plug-in folders to load; the default is the real plug-ins and the test plug-ins.
    virtual std::vector<std::string> PlugInFolders() const { return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}; }

    void SetUp() override {
        namespace fs = std::filesystem;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fRoot = fs::temp_directory_path() /
                (std::string("vrq-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(fRoot);
        fs::create_directories(fRoot / "App" / "Plug-Ins");
        fs::create_directories(fRoot / "UserData");
        HostSettings::Reset();
        SessionOptions options;
        options.plugInFolders = PlugInFolders();
        options.applicationFolder = (fRoot / "App").string();
        options.userDataFolder = (fRoot / "UserData").string();
        options.uiLanguage = Language();
        fOptions = options;
        ASSERT_EQ(HostSession::Start(options), kSuccess);
    }

    // Ends the session and starts a fresh one with the same plug-ins and folders, as quitting and
    // relaunching the application would; `folders` replaces the plug-in folders when given.
    void RestartSession(const std::vector<std::string>* folders = nullptr) {
        StopSession();
        SessionOptions options = fOptions;
        if (folders) options.plugInFolders = *folders;
        ASSERT_EQ(HostSession::Start(options), kSuccess);
    }

    void TearDown() override {
        StopSession();
        std::filesystem::remove_all(fRoot);
    }

    void StopSession() {
        if (!HostSession::IsRunning()) return;
        HostSession::Stop();
        EXPECT_EQ(HostSession::GetLiveBossCount(), 0) << "objects left alive after the session ended";
    }

    virtual std::string Language() const { return "English"; }
    ISession* Session() const { return GetExecutionContextSession(); }
    std::string Root() const { return fRoot.string(); }

    std::filesystem::path fRoot;
    SessionOptions fOptions;
};
