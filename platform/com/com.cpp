#include "com/com.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <mutex>
#include <vector>

#include "com/registry.h"
#include "com/trust.h"

namespace {

struct LoadedModule {
    std::string path;
    void* handle;
    // The module was loaded as /proc/self/fd/N: the loader knows it by that
    // name, so N stays taken for as long as the module is loaded.
    int fd;
    LPFNGETCLASSOBJECT getClassObject;
    LPFNCANUNLOADNOW canUnloadNow;  // may be null: such a module stays
};

// Guards the modules and the initialisation count. Recursive: a module's
// factory may itself create objects by class id.
std::recursive_mutex g_lock;
std::vector<LoadedModule> g_modules;
int g_initCount = 0;

HRESULT LoadModule(const std::string& path, LPFNGETCLASSOBJECT* getClassObject)
{
    for (const LoadedModule& m : g_modules) {
        if (m.path == path) {
            *getClassObject = m.getClassObject;
            return S_OK;
        }
    }
    // The file checked is the file loaded: it is opened once, checked open,
    // and loaded through that descriptor, so a file put in its place after
    // the check is never run.
    int fd = -1;
    std::string refusal;
    HRESULT hr = OpenTrustedFile(path, &fd, &refusal);
    if (hr == E_ACCESSDENIED)
        ReportRefusedFile(path, refusal);
    if (FAILED(hr))
        return hr;
    void* handle = ::dlopen(OpenFileName(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ::close(fd);
        return CO_E_ERRORINDLL;
    }
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle, "DllGetClassObject"));
    if (get == nullptr) {
        ::dlclose(handle);
        ::close(fd);
        return CO_E_ERRORINDLL;
    }
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(handle, "DllCanUnloadNow"));
    g_modules.push_back({path, handle, fd, get, canUnload});
    *getClassObject = get;
    return S_OK;
}

}  // namespace

std::string ClassKeyPath(REFCLSID clsid)
{
    return "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(clsid);
}

HRESULT CoInitialize(void*)
{
    std::lock_guard lock(g_lock);
    return g_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    std::lock_guard lock(g_lock);
    if (g_initCount > 0 && --g_initCount == 0)
        CoFreeUnusedLibraries();
}

void* CoTaskMemAlloc(std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

void CoFreeUnusedLibraries()
{
    std::lock_guard lock(g_lock);
    for (auto it = g_modules.begin(); it != g_modules.end();) {
        if (it->canUnloadNow != nullptr && it->canUnloadNow() == S_OK) {
            ::dlclose(it->handle);
            ::close(it->fd);
            it = g_modules.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
std::vector<std::pair<CLSID, LPFNCREATEBUILTIN>>& BuiltinClasses()
{
    static std::vector<std::pair<CLSID, LPFNCREATEBUILTIN>> classes;
    return classes;
}
}  // namespace

void CoRegisterBuiltinClass(REFCLSID clsid, LPFNCREATEBUILTIN create)
{
    std::lock_guard lock(g_lock);
    BuiltinClasses().emplace_back(clsid, create);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsctx, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    std::unique_lock lock(g_lock);
    if (g_initCount == 0)
        return CO_E_NOTINITIALIZED;
    if ((clsctx & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    for (const auto& [id, create] : BuiltinClasses()) {
        if (id == clsid) {
            lock.unlock();
            return outer ? CLASS_E_NOAGGREGATION : create(riid, ppv);
        }
    }

    RegKey root;
    HRESULT hr = RegistryRead(&root);
    if (FAILED(hr))
        return hr;
    const RegKey* server = root.Find(ClassKeyPath(clsid) + "\\InprocServer32");
    if (server == nullptr || !server->defaultValue || server->defaultValue->empty())
        return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    hr = LoadModule(*server->defaultValue, &getClassObject);
    if (FAILED(hr))
        return hr;
    IClassFactory* factory = nullptr;
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (factory == nullptr)
        return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}
