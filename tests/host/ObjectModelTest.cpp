// The object model as plug-ins see it: classes from a loaded plug-in, queries, reference counts,
// inheritance, add-ins on the session, services and the loader's reports.
#include "HostFixture.h"
#include "IPMStream.h"
#include "testplugin/TestPlugInInterfaces.h"

#include <algorithm>
#include <cstring>

namespace {

// Checks the host's object model through a session that loads the test plug-in folder. Most tests
// create a boss by class ID, hold it through InterfacePtr and query further interfaces from the
// one they have; others reach add-ins and services on the session itself. The fixture starts the
// session before each test, so a test begins with plug-ins loaded and startup services run. The
// process-wide live boss count shows whether references balance, which is why tests compare it
// with a value read at their own start.
class ObjectModelTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    // The local InterfacePtr gives up its reference on return, so the caller gets a borrowed
    // pointer. Use it only while the session still holds the add-in, not after StopSession().
    ITestService* Service() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service.get();
    }
};

TEST_F(ObjectModelTest, LoaderRegistersPlugInsAndReportsLibrariesThatAreNot) {
    const auto& loaded = HostSession::GetLoadedPlugIns();
    // The size is asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "Test PlugIn");
    EXPECT_EQ(loaded[1].name, "Test Twin");
    ASSERT_EQ(HostSession::GetLoadProblems().size(), 1u);
    EXPECT_NE(HostSession::GetLoadProblems()[0].path.find("Not A PlugIn.so"), std::string::npos);
    EXPECT_EQ(Session()->GetPlugInCount(), 2);
}

TEST_F(ObjectModelTest, CreateQueryAndReleaseBalanceReferences) {
    // Only the difference from this reading matters. The inner block makes every InterfacePtr go
    // out of scope before the count is read again.
    const int32 before = HostSession::GetLiveBossCount();
    {
        InterfacePtr<ITestCounter> counter(CreateObject2<ITestCounter>(kTestItemBoss));
        ASSERT_TRUE(counter);
        EXPECT_EQ(HostSession::GetLiveBossCount(), before + 1);
        counter->Increment();
        // Another interface of the same boss shares the boss and its reference count.
        InterfacePtr<ITestData> data(counter, UseDefaultIID());
        ASSERT_TRUE(data);
        EXPECT_TRUE(SameBoss(counter, data));
        EXPECT_EQ(GetClass(data), kTestItemBoss);
        // Asking again gives the same implementation object, not a new one.
        InterfacePtr<ITestCounter> again(data, UseDefaultIID());
        EXPECT_EQ(again.get(), counter.get());
        // The increment was made through the first pointer, so reading 1 here shows that both
        // pointers see the same state.
        EXPECT_EQ(again->Value(), 1);
        // A memory object has no database.
        EXPECT_EQ(GetDataBase(data), nullptr);
        EXPECT_EQ(GetUID(data), kInvalidUID);
        // An interface the class does not have is null.
        InterfacePtr<ITestExtra> none(counter, UseDefaultIID());
        EXPECT_FALSE(none);
    }
    EXPECT_EQ(HostSession::GetLiveBossCount(), before);
}

TEST_F(ObjectModelTest, UnknownClassOrInterfaceCreatesNothing) {
    const int32 before = HostSession::GetLiveBossCount();
    EXPECT_EQ(CreateObject(ClassID(0x7E00FF), IID_ITESTCOUNTER), nullptr);
    // The class exists here but lacks the interface, so a boss built for the attempt must be gone
    // again when the count is read.
    EXPECT_EQ(CreateObject(kTestItemBoss, IID_ITESTEXTRA), nullptr);
    EXPECT_EQ(HostSession::GetLiveBossCount(), before);
}

TEST_F(ObjectModelTest, DerivedClassInheritsItsParentsInterfaces) {
    InterfacePtr<ITestExtra> extra(CreateObject2<ITestExtra>(kTestDerivedItemBoss));
    ASSERT_TRUE(extra);
    EXPECT_STREQ(extra->Describe(), "derived");
    InterfacePtr<ITestData> data(extra, UseDefaultIID());
    EXPECT_TRUE(data);
    InterfacePtr<IPMUnknown> boss(extra, IID_IBOSSOBJECT);
    // The cast is unchecked and relies on the IID_IBOSSOBJECT query answering with the BossObject
    // itself.
    auto* bossObject = static_cast<BossObject*>(boss.get());
    EXPECT_TRUE(bossObject->IsInstanceOf(kTestItemBoss));
    EXPECT_TRUE(bossObject->IsInstanceOf(kTestDerivedItemBoss));
    EXPECT_FALSE(bossObject->IsInstanceOf(kTestTwinBoss));
}

TEST_F(ObjectModelTest, ImplementationRegisteredByTwoPlugInsServesBoth) {
    InterfacePtr<ITestCounter> twin(CreateObject2<ITestCounter>(kTestTwinBoss));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->Increment(), 1);
}

TEST_F(ObjectModelTest, SessionAddInsAreReachedByIDAndMissingOnesAreNull) {
    ASSERT_NE(Session(), nullptr);
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    ASSERT_TRUE(service);
    InterfacePtr<IPMUnknown> missing(Session(), InterfaceID(0x1B9B08));
    EXPECT_FALSE(missing);
}

TEST_F(ObjectModelTest, StartupAndShutdownServicesRunOnceEach) {
    // Exactly one entry means that startup ran once and that shutdown has not run yet.
    EXPECT_EQ(Service()->Log(), std::vector<std::string>{"startup"});
    EXPECT_EQ(HostSession::GetStartedPlugIns(), std::vector<PluginID>{kTestPluginID});
    EXPECT_EQ(IdleTaskManager::InstalledCount(), 2);
    // This has to follow the Service() check, since no session is left to query afterwards.
    StopSession();
    EXPECT_EQ(IdleTaskManager::InstalledCount(), 0);
    EXPECT_EQ(GetExecutionContextSession(), nullptr);
}

TEST_F(ObjectModelTest, ModuleRequestReachesTheModuleOnTheSession) {
    InterfacePtr<IModuleInterface> module(Session(), IID_ITESTMODULE);
    ASSERT_TRUE(module);
    // The block is used both ways: the int32 at offset 0 carries the preset in and the result out,
    // and the opcode sits at offset 4.
    alignas(8) unsigned char block[24] = {};
    const int32 preset = -1018, opcode = 21;
    std::memcpy(block, &preset, 4);
    std::memcpy(block + 4, &opcode, 4);
    module->HandleRequest(block);
    int32 result = 0;
    std::memcpy(&result, block, 4);
    EXPECT_EQ(result, 42);
}

TEST_F(ObjectModelTest, PersistentInterfaceRoundTripsThroughTheStream) {
    ITestData::Values values;
    // The values make mistakes visible: 0x01020304 read in the wrong byte order becomes
    // 0x04030201, the negative numbers test sign extension, and the name mixes two-byte and
    // four-byte UTF-8 characters.
    values.small = -2;
    values.number = 0x01020304;
    values.big = -1234567890123LL;
    values.flag = true;
    values.name = PMString("Grüße \xF0\x9F\x98\x80");
    values.bounds = PMRect(1, 2, 30.5, 40.25);
    values.matrix.Scale(2, 3);
    values.matrix.Translate(10, -5);

    for (auto order : {IPMStream::ByteOrder::kBigEndian, IPMStream::ByteOrder::kLittleEndian}) {
        InterfacePtr<ITestData> source(CreateObject2<ITestData>(kTestItemBoss));
        source->Set(values);
        MemoryWriteStream out;
        out.SetByteOrder(order);
        ASSERT_EQ(ReadWriteBoss(source, &out), kSuccess);

        InterfacePtr<ITestData> target(CreateObject2<ITestData>(kTestItemBoss));
        MemoryReadStream in(out.GetData());
        // The reader must be given the order the writer used, or the multi-byte values come back
        // swapped.
        in.SetByteOrder(order);
        EXPECT_EQ(ReadWriteBoss(target, &in), kSuccess);
        const ITestData::Values& got = target->Get();
        EXPECT_EQ(got.small, values.small);
        EXPECT_EQ(got.number, values.number);
        EXPECT_EQ(got.big, values.big);
        EXPECT_EQ(got.flag, values.flag);
        EXPECT_EQ(got.name, values.name);
        EXPECT_EQ(got.bounds, values.bounds);
        EXPECT_EQ(got.matrix, values.matrix);
    }
}

}  // namespace
