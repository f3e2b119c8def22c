// Test fixture: a host session with plug-ins loaded, fresh temporary application and user-data
// folders and the fake clock at zero, in strict mode. Every boss must be gone when the session
// ends, and no strict-mode violation may be left.
#pragma once

#include "CAlert.h"
#include "ErrorUtils.h"
#include "HostSettings.h"
#include "ICommand.h"
#include "ISession.h"
#include "PlacedFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class HostFixture : public ::testing::Test {
protected:
    // The plug-in folders to load; the default is the real plug-ins and the test plug-ins, or no
    // folder when the suite names its plug-in files.
    virtual std::vector<std::string> PlugInFolders() const {
        if (!PlugInFiles().empty()) return {};
        return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR};
    }
    // Single plug-in files to load after the folders. A suite that needs only some plug-ins names
    // them here (`PlugIn("VRQ Ostrel")`), so that a start-up fault of another plug-in fails the
    // suites that need that one, not every suite. Each named plug-in must load.
    virtual std::vector<std::string> PlugInFiles() const { return {}; }

    // The file of a real plug-in, of a test plug-in, and of an outside module, by file name.
    static std::string PlugIn(const std::string& name) { return std::string(VRQ_PLUGINS_DIR) + "/" + name + ".so"; }
    static std::string TestPlugIn(const std::string& name) {
        return std::string(VRQ_TEST_PLUGINS_DIR) + "/" + name + ".so";
    }
    static std::string Module(const std::string& name) { return std::string(VRQ_MODULES_DIR) + "/" + name + ".so"; }
    // The data-merge plug-in with the memory-block service every block of it comes from.
    static std::vector<std::string> DataMergePlugIns() { return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")}; }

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
        options.plugInFiles = PlugInFiles();
        options.applicationFolder = (fRoot / "App").string();
        options.userDataFolder = (fRoot / "UserData").string();
        options.uiLanguage = Language();
        fOptions = options;
        ASSERT_EQ(HostSession::Start(options), kSuccess);
        ExpectNamedPlugInsLoaded();
    }

    // A plug-in file the suite names that did not load fails the test with the host's reason.
    void ExpectNamedPlugInsLoaded() const {
        for (const PlugInLoadProblem& problem : HostSession::GetLoadProblems()) {
            for (const std::string& file : fOptions.plugInFiles)
                if (problem.path == file) ADD_FAILURE() << "plug-in " << file << " not loaded: " << problem.reason;
        }
    }

    // Ends the session and starts a fresh one with the same plug-ins and folders, as quitting and
    // relaunching the application would; `folders` replaces the plug-in folders when given, and
    // `files` the single plug-in files.
    void RestartSession(const std::vector<std::string>* folders = nullptr,
                        const std::vector<std::string>* files = nullptr) {
        StopSession();
        SessionOptions options = fOptions;
        if (folders) options.plugInFolders = *folders;
        if (files) options.plugInFiles = *files;
        ASSERT_EQ(HostSession::Start(options), kSuccess);
    }

    void TearDown() override {
        StopSession();
        std::filesystem::remove_all(fRoot);
    }

    // Every strict-mode violation of the session (a change to document data outside a command,
    // a question nobody answered) fails the test.
    void StopSession() {
        if (!HostSession::IsRunning()) return;
        std::vector<std::string> violations;
        HostSession::Stop(&violations);
        for (const std::string& text : violations) ADD_FAILURE() << "strict mode: " << text;
        EXPECT_EQ(HostSession::GetLiveBossCount(), 0) << "objects left alive after the session ended";
    }

    // Runs `change` inside a command sequence (one undo step): a test that sets persistent data
    // directly, as a command's Do would, keeps to the rule that document data changes only
    // inside commands. Answers what ending the sequence answered.
    template <class F>
    static ErrorCode InSequence(F&& change) {
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        if (!sequence) return kFailure;
        change();
        return CmdUtils::EndCommandSequence(sequence);
    }

    // A small file to place, written into the test's folder in the format its extension names:
    // ".png", ".jpg", ".tif" (30 x 20 pixels at 72 dpi), ".eps" (30 x 20 points), ".pdf" (four
    // Letter pages). Answers its path.
    std::string Placeable(const std::string& name) const {
        const std::string ext = name.substr(name.rfind('.') + 1);
        const std::string bytes = ext == "jpg"   ? placedfiles::JPEGHeader(30, 20, 72)
                                  : ext == "tif" ? placedfiles::TIFFHeader(30, 20, 72)
                                  : ext == "eps" ? placedfiles::EPS(0, 0, 30, 20)
                                  : ext == "pdf" ? placedfiles::PDF(std::vector<placedfiles::PDFPage>(4, {612, 792}))
                                                 : placedfiles::PNG(30, 20);
        return placedfiles::Make(fRoot.string(), name, bytes);
    }

    virtual std::string Language() const { return "English"; }
    ISession* Session() const { return GetExecutionContextSession(); }
    std::string Root() const { return fRoot.string(); }

    std::filesystem::path fRoot;
    SessionOptions fOptions;
};
