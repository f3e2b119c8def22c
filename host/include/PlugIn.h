// What a plug-in hands the host when it is loaded: its implementations (factories registered by
// implementation ID) and its resources (boss classes, add-ins, string tables).
//
// A plug-in is a shared library exporting GetPlugIn alone. The host calls it once, registers what
// the plug-in object describes, and from then on creates the plug-in's objects on demand.
#pragma once

#include "IActionManager.h"
#include "IPMUnknown.h"
#include "ScriptProvider.h"
#include "ViewResources.h"

#include <vector>

using ImplFactory = PMImplBase* (*)(BossObject* boss);

template <class T>
PMImplBase* MakeImplementation(BossObject* boss) {
    return new T(boss);
}

struct ImplementationDef {
    ImplementationID id;
    ImplFactory factory;
    // Persistent implementations are written with their boss when it lives in a database.
    bool persistent;
};

template <class T>
ImplementationDef Impl(ImplementationID id) {
    return {id, &MakeImplementation<T>, false};
}
template <class T>
ImplementationDef PersistentImpl(ImplementationID id) {
    return {id, &MakeImplementation<T>, true};
}

struct InterfaceBinding {
    InterfaceID iid;
    ImplementationID impl;
};

// A boss class: its interfaces, an optional parent whose interfaces it inherits, and the services
// it provides (a class listing a service ID is found by the host's service registry).
struct BossClassDef {
    ClassID cls;
    ClassID parent;
    std::vector<InterfaceBinding> interfaces;
    std::vector<ServiceID> services;
};

// Interfaces a plug-in adds to a class that another plug-in (or the host) owns.
struct AddInDef {
    ClassID cls;
    std::vector<InterfaceBinding> interfaces;
};

struct StringEntry {
    const char* key;
    const char* text;
};

// The strings of one user-interface language ("English", "German", ...).
struct StringTableDef {
    const char* language;
    std::vector<StringEntry> entries;
};

// One of a plug-in's icons (IconHandler.h): its ID and its size in points.
struct IconResourceDef {
    int32 id = 0;
    PMReal width = 16;
    PMReal height = 16;
};

struct PluginResources {
    std::vector<BossClassDef> classes;
    std::vector<AddInDef> addIns;
    std::vector<StringTableDef> strings;
    // Static actions and menu items (IActionManager.h).
    std::vector<ActionDef> actions = {};
    std::vector<MenuItemDef> menuItems = {};
    // Dialogs and palettes (ViewResources.h).
    std::vector<ViewResourceDef> views = {};
    // Script providers (ScriptProvider.h).
    std::vector<ScriptProviderDef> scriptProviders = {};
    // Icons that the plug-in's adornments and widgets draw through an IconHandler.
    std::vector<IconResourceDef> icons = {};
};

class IPlugIn {
public:
    virtual ~IPlugIn() = default;
    virtual PluginID GetPluginID() const = 0;
    virtual const char* GetPluginName() const = 0;
    virtual const std::vector<ImplementationDef>& GetImplementations() const = 0;
    virtual const PluginResources& GetResources() const = 0;
};

// The ordinary plug-in object: everything is given at construction. Each plug-in keeps one
// static instance and returns it from GetPlugIn.
class PlugIn : public IPlugIn {
public:
    PlugIn(PluginID id, const char* name, std::vector<ImplementationDef> impls, PluginResources res)
        : fID(id), fName(name), fImpls(std::move(impls)), fResources(std::move(res)) {}
    PluginID GetPluginID() const override { return fID; }
    const char* GetPluginName() const override { return fName; }
    const std::vector<ImplementationDef>& GetImplementations() const override { return fImpls; }
    const PluginResources& GetResources() const override { return fResources; }

private:
    PluginID fID;
    const char* fName;
    std::vector<ImplementationDef> fImpls;
    PluginResources fResources;
};

using GetPlugInFunc = IPlugIn* (*)();

// The one symbol every plug-in exports.
#define DECLARE_GETPLUGIN extern "C" __attribute__((visibility("default"))) IPlugIn* GetPlugIn()
