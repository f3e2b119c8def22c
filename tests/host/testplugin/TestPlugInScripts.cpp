// Script providers of the test plug-in: 'XXsd' on page items reads and writes the name of the
// item's test data, and 'XXvl' on text reads and writes the number of the plug-in's own text
// attribute through the host's attribute script utility. Everything else goes to the base.
#include "TestPlugInInterfaces.h"

#include "LayoutIDs.h"
#include "PlugIn.h"
#include "ScriptUtils.h"

#include <memory>
#include <string>

namespace {

// Two script providers and the function that registers them. Each provider gets an implementation,
// a boss class that carries it, and a row naming the object kind and the one property it serves.
// The item provider does its work within AccessProperty. The text provider spreads a request over
// three calls that must come in order: PreAccessProperty builds the attribute utility,
// AccessProperty uses it, and PostAccessProperty applies a successful set and drops it.
constexpr ClassID kTestItemScriptProviderBoss{0x7E0E01};
constexpr ImplementationID kTestItemScriptProviderImpl{0x7E0E02};
constexpr ClassID kTestTextScriptProviderBoss{0x7E0E03};
constexpr ImplementationID kTestTextScriptProviderImpl{0x7E0E04};

class TestItemScriptProvider : public CScriptProvider {
public:
    explicit TestItemScriptProvider(BossObject* boss) : CScriptProvider(boss) {}

    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        if (request.property != MakeScriptID("XXsd")) return CScriptProvider::AccessProperty(target, request);
        InterfacePtr<ITestData> data(target.ref, UseDefaultIID());
        if (!data) return kScriptRequestRefused;
        if (request.kind == ScriptRequest::Kind::kGet) {
            request.value = ScriptValue::Text(data->Get().name.GetUTF8String());
            request.hasValue = true;
            return kSuccess;
        }
        // The type is checked before the data is touched, so a refused value leaves the item as it
        // was.
        if (request.value.GetType() != ScriptValue::Type::kText) {
            request.why = "XXsd takes a text";
            return kScriptRequestRefused;
        }
        // Starts from the current values, so that writing them back changes nothing but the name.
        ITestData::Values values = data->Get();
        values.name = PMString(request.value.GetText().c_str());
        // The name is a script's own text and must not be taken for a key to translate.
        values.name.SetTranslatable(false);
        data->Set(values);
        // A text "fail" is stored, then refused: the host must take the change back.
        return request.value.GetText() == "fail" ? kScriptRequestRefused : kSuccess;
    }
};

class TestTextScriptProvider : public CScriptProvider {
public:
    explicit TestTextScriptProvider(BossObject* boss) : CScriptProvider(boss) {}

    ErrorCode PreAccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        // Built anew for each request, because the utility is bound to this target and request.
        // AccessProperty uses it without a null check, so this call has to come first.
        fUtility = std::make_unique<TextAttrScriptUtility>(target, request);
        return kSuccess;
    }

    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        if (request.property != MakeScriptID("XXvl")) return CScriptProvider::AccessProperty(target, request);
        if (request.kind == ScriptRequest::Kind::kGet) {
            IPMUnknown* found = nullptr;
            const ErrorCode report = fUtility->GetAttributeReport(kTestTextAttrBoss, IID_ITESTTEXTATTR, &found);
            InterfacePtr<ITestTextAttr> attr(static_cast<ITestTextAttr*>(found));
            // Text without the attribute is no error: the get succeeds with Nothing. With the
            // number 42 stored, the answer is Number 42.
            request.value = report == kScriptAttributeNotFound || !attr ? ScriptValue::Nothing()
                                                                        : ScriptValue::Number(attr->GetNumber());
            request.hasValue = true;
            return kSuccess;
        }
        // The counterpart of the get: setting Nothing takes the attribute off, so a value read
        // from bare text can be written back.
        if (request.value.IsNothing()) return fUtility->RemoveAttribute(kTestTextAttrBoss);
        if (request.value.GetType() != ScriptValue::Type::kNumber) return kScriptRequestRefused;
        InterfacePtr<ITestTextAttr> attr(static_cast<ITestTextAttr*>(CreateObject(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
        if (!attr) return kScriptRequestRefused;
        attr->SetNumber(static_cast<int32>(request.value.GetNumber()));
        return fUtility->AddAttribute(attr.get());
    }

    // A get, or a set that has already failed, keeps its result and applies nothing. For a
    // successful set the answer becomes that of ApplyScriptCmd, so a failure there reaches the
    // caller. The utility is dropped in each case.
    ErrorCode PostAccessProperty(const ScriptObject&, ScriptRequest& request, ErrorCode result) override {
        if (result == kSuccess && request.kind == ScriptRequest::Kind::kSet) result = fUtility->ApplyScriptCmd();
        fUtility.reset();
        return result;
    }

private:
    std::unique_ptr<TextAttrScriptUtility> fUtility;
};

}  // namespace

// The class rows find the implementations by ID, so both lists must be filled. The property IDs
// here repeat those tested in AccessProperty; change them together.
void AddScriptTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestItemScriptProvider>(kTestItemScriptProviderImpl));
    impls.push_back(Impl<TestTextScriptProvider>(kTestTextScriptProviderImpl));
    res.classes.push_back({kTestItemScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTestItemScriptProviderImpl}}, {}});
    res.classes.push_back({kTestTextScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kTestTextScriptProviderImpl}}, {}});
    res.scriptProviders.push_back({kTestItemScriptProviderBoss, ScriptObjectKind::kPageItem, {MakeScriptID("XXsd")}});
    res.scriptProviders.push_back({kTestTextScriptProviderBoss, ScriptObjectKind::kText, {MakeScriptID("XXvl")}});
}
