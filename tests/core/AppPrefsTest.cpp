// The data-merge plug-in's application preferences (ITGPXAppPrefs) on the session workspace, as
// another plug-in reaches them, kept by the host from one session to the next in the session
// workspace file ("Host Defaults.pmhws" in the user data folder).
#include "AppPrefs.h"
#include "HostFixture.h"
#include "IPMStream.h"
#include "MemoryShims.h"
#include "TestHelpers.h"
#include "WorkspaceUtils.h"
#include "host/document/DocumentFileForms.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::FromHex;

namespace {

// The session workspace file taken apart (docs/formats.md): magic, version, then the workspace's
// implementations (ID, length, stored form) and the checksum. Put together again with every
// length and the checksum right, so that only the stored form a test changes can be refused.
class WorkspaceFile {
public:
    explicit WorkspaceFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 20) return;
        fHead.assign(bytes.begin(), bytes.begin() + 12);
        MemoryReadStream s(bytes.data() + 12, bytes.size() - 16);
        s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
        int32 count = 0;
        s.XferInt32(count);
        for (int32 i = 0; i < count && s.GetError() == kSuccess; ++i) {
            uint32 id = 0;
            int32 length = 0;
            s.XferUInt32(id);
            s.XferInt32(length);
            if (length < 0 || static_cast<uint64>(length) > s.Remaining()) return;
            std::vector<uint8> form(static_cast<size_t>(length));
            s.XferBytes(form.data(), form.size());
            fForms.emplace_back(id, std::move(form));
        }
        fSound = s.GetError() == kSuccess && s.Remaining() == 0;
    }
    bool IsSound() const { return fSound; }
    std::vector<uint8>* Form(ImplementationID impl) {
        for (auto& [id, form] : fForms)
            if (id == impl.Get()) return &form;
        return nullptr;
    }
    void Write(const fs::path& path) const {
        MemoryWriteStream s;
        s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
        s.XferBytes(const_cast<uint8*>(fHead.data()), fHead.size());
        int32 count = static_cast<int32>(fForms.size());
        s.XferInt32(count);
        for (const auto& [id, form] : fForms) {
            uint32 implID = id;
            int32 length = static_cast<int32>(form.size());
            s.XferUInt32(implID);
            s.XferInt32(length);
            s.XferBytes(const_cast<uint8*>(form.data()), form.size());
        }
        uint32 crc = testing_helpers::HostFileCrc32(s.GetData().data(), s.GetData().size());
        s.XferUInt32(crc);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(s.GetData().data()), static_cast<std::streamsize>(s.GetData().size()));
    }

private:
    std::vector<uint8> fHead;
    std::vector<std::pair<uint32, std::vector<uint8>>> fForms;
    bool fSound = false;
};

class AppPrefsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    fs::path WorkspaceFilePath() const { return fRoot / "UserData" / "Host Defaults.pmhws"; }

    static InterfacePtr<ITGPXAppPrefs> Prefs() {
        return InterfacePtr<ITGPXAppPrefs>(GetSessionWorkspace(), UseDefaultIID());
    }
    // The data block as bytes; "none" when the object holds no block.
    static std::string Data() {
        void* block = Prefs()->CopyDataBlock();
        if (!block) return "none";
        const std::string hex = testing_helpers::Hex(static_cast<const uint8*>(block), size_t(GetMemoryBlockSize(block)));
        FreeMemoryBlock(block);
        return "[" + hex + "]";
    }
    static void SetData(const std::vector<uint8>& bytes) {
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        ASSERT_NE(block, nullptr);
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        Prefs()->SetDataBlock(block);
        FreeMemoryBlock(block);
    }
};

}  // namespace

TEST_F(AppPrefsTest, ValuesAndDataBlockSetInOneSessionReadBackInTheNext) {
    ASSERT_TRUE(Prefs()) << "ITGPXAppPrefs is not on the session workspace";
    EXPECT_EQ(Prefs()->GetValue(), 0);
    EXPECT_EQ(Prefs()->GetUnsignedValue(), 0);
    EXPECT_EQ(Data(), "none");

    Prefs()->SetValue(-2);
    Prefs()->SetUnsignedValue(65535);
    SetData({0x00, 0x7F, 0xFF});
    RestartSession();
    EXPECT_EQ(Prefs()->GetValue(), -2);
    EXPECT_EQ(Prefs()->GetUnsignedValue(), 65535);
    EXPECT_EQ(Data(), "[00 7F FF]");

    // Its stored form: int16 -2, uint16 65535, int32 size 3, the three bytes.
    WorkspaceFile file(WorkspaceFilePath());
    ASSERT_TRUE(file.IsSound());
    ASSERT_NE(file.Form(kTGPXAppPrefsImpl), nullptr);
    EXPECT_EQ(*file.Form(kTGPXAppPrefsImpl), FromHex("FFFE FFFF 00000003 007FFF"));

    // No block given is an empty block of its own, kept as such; a block replaces it again.
    Prefs()->SetDataBlock(nullptr);
    RestartSession();
    EXPECT_EQ(Data(), "[]");
    SetData({0x42});
    RestartSession();
    EXPECT_EQ(Data(), "[42]");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A stored form whose data size does not match its bytes is refused with the whole session
// workspace file: the session starts from the defaults and says so once.
TEST_F(AppPrefsTest, DataSizeIsCheckedAgainstItsBytesAtTheExactEdges) {
    Prefs()->SetValue(7);
    SetData({0xA1, 0xA2, 0xA3});
    StopSession();
    const WorkspaceFile written(WorkspaceFilePath());
    ASSERT_TRUE(written.IsSound());

    struct Case {
        const char* name;
        const char* form;  // hex of the whole stored form
        bool accepted;
        const char* data;  // what the next session holds
    };
    const Case cases[] = {
        {"size equal to the bytes", "0007 0000 00000003 A1A2A3", true, "[A1 A2 A3]"},
        {"size one past the bytes", "0007 0000 00000004 A1A2A3", false, "none"},
        {"size one short of the bytes", "0007 0000 00000002 A1A2A3", false, "none"},
        {"no block, no bytes", "0007 0000 FFFFFFFF", true, "none"},
        {"no block, but bytes", "0007 0000 FFFFFFFF A1", false, "none"},
        {"size below -1", "0007 0000 FFFFFFFE", false, "none"},
        {"a size no file holds", "0007 0000 7FFFFFFF A1A2A3", false, "none"},
        {"empty block", "0007 0000 00000000", true, "[]"},
        {"size cut short", "0007 0000 000000", false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceFile file = written;
        *file.Form(kTGPXAppPrefsImpl) = FromHex(c.form);
        file.Write(WorkspaceFilePath());
        RestartSession();
        EXPECT_EQ(Data(), c.data);
        EXPECT_EQ(Prefs()->GetValue(), c.accepted ? 7 : 0);
        if (c.accepted) {
            EXPECT_TRUE(AlertLog::Entries().empty());
        } else {
            ASSERT_EQ(AlertLog::Entries().size(), 1u);
            EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kWarning);
            EXPECT_NE(AlertLog::Entries()[0].text.find("cannot be read"), std::string::npos)
                << AlertLog::Entries()[0].text;
        }
        StopSession();
        for (const auto& entry : fs::directory_iterator(fRoot / "UserData"))
            if (entry.path().filename().string().find(".damaged") != std::string::npos) fs::remove(entry.path());
    }
}
