// The module server over a template table of the test's own: the class
// factory's rules, aggregation, and the object and lock counts behind
// DllCanUnloadNow.
#include <gtest/gtest.h>

#include <new>

#include "dshow/base/setup.h"

// Declared here rather than taken from a header, so the tests call the module exports directly, as
// a host would; they serve only the classes listed in g_Templates below.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT DllCanUnloadNow();

namespace {

// The two class ids differ only in their last byte, so the factory lookup must compare the whole
// CLSID for CLSID_Other to be refused.
constexpr CLSID CLSID_Thing{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID CLSID_Other{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr IID IID_IThing{0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};

// The single method returns a fixed value, so a test can call through a returned pointer and see
// that it reached a CThing.
struct IThing : IUnknown {
    virtual int Value() = 0;
};

// How the next CreateInstance behaves.
enum class Creation { Normal, NullWithoutCode, NullWithCode, ObjectWithFailure };
// Selects the branch CThing::CreateInstance takes; SetUp puts it back to Normal before every test,
// so a case loop cannot leak a setting into the next test.
Creation g_creation = Creation::Normal;
// Live CThing objects, counted up in the constructor and down in the destructor; TearDown requires
// 0, so every object a test makes must be released by its end.
int g_alive = 0;

// CUnknown supplies the reference count and the outer-unknown handling, IThing the interface; the
// constructor is private, so objects come only from CreateInstance, the function named in the
// template table.
class CThing : public CUnknown, public IThing {
public:
    // Each Creation value gives a different pair of result and *phr, so the factory's handling of
    // each can be checked; ObjectWithFailure, for example, returns a live object while reporting
    // E_ACCESSDENIED.
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        switch (g_creation) {
            // Null with *phr untouched: the factory case loop expects E_OUTOFMEMORY for this.
            case Creation::NullWithoutCode:
                return nullptr;
            // Null with a code of its own: the factory must report E_INVALIDARG, not a generic
            // out-of-memory code.
            case Creation::NullWithCode:
                *phr = E_INVALIDARG;
                return nullptr;
            // An object is still made below; the factory must report the failure and delete it,
            // which g_alive == 0 in the case loop confirms.
            case Creation::ObjectWithFailure:
                *phr = E_ACCESSDENIED;
                break;
            case Creation::Normal:
                break;
        }
        // nothrow new gives null instead of throwing when memory runs out, the same result the
        // NullWithoutCode branch produces.
        return new (std::nothrow) CThing(outer);
    }
    // The macro supplies QueryInterface, AddRef and Release, which go to the outer unknown when
    // the object is aggregated.
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // A null out pointer is refused before anything else is looked at.
        if (ppv == nullptr)
            return E_POINTER;
        // Only IThing is added here; IUnknown goes to the base, and every other id fails there.
        if (riid == IID_IThing)
            return GetInterface(static_cast<IThing*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    int Value() override { return 42; }
    // The decrement makes a delete on any of the factory's error paths visible in g_alive.
    ~CThing() override { --g_alive; }

private:
    // A null outer means the object stands alone; a non-null one makes it part of an aggregate.
    explicit CThing(LPUNKNOWN outer) : CUnknown("Thing", outer) { ++g_alive; }
};

// An outer object that aggregates a CThing and answers IThing through it.
class Outer final : public IUnknown {
public:
    // Counts each call, answers IUnknown with itself and passes every other id to the inner
    // object's non-delegating IUnknown, so the aggregate has one identity.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        ++queries;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    // refs starts at 1 and never frees anything, since Outer lives on the stack; tests read it to
    // see whether an AddRef or Release reached the outer object.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // The inner object's non-delegating IUnknown; the Outer holds the one reference the factory
    // returned.
    IUnknown* inner = nullptr;
    int refs = 1;
    int queries = 0;
};

// Records a failure but still returns, possibly null; until released, the factory counts as a live
// object for DllCanUnloadNow.
IClassFactory* Factory()
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    return factory;
}

class ComServer : public ::testing::Test {
protected:
    void SetUp() override { g_creation = Creation::Normal; }
    // After every test no CThing may remain, and all factories and server locks must be gone for
    // the module to report that it can unload.
    void TearDown() override
    {
        EXPECT_EQ(g_alive, 0);
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }
};

}  // namespace

// Outside the anonymous namespace, so the table and its count have external linkage and the module
// server code can find them.
const CFactoryTemplate g_Templates[] = {
    {"Thing", &CLSID_Thing, CThing::CreateInstance, nullptr, nullptr},
};
const int g_cTemplates = 1;

TEST_F(ComServer, ClassObjectOnlyForTheTableAndOnlyAsFactory)
{
    // Starting non-null shows that a refused request clears the out pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(CLSID_Other, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    // The class object answers only as a factory or as IUnknown, never as the class's own
    // interface.
    EXPECT_EQ(DllGetClassObject(CLSID_Thing, IID_IThing, &p), E_NOINTERFACE);
    // An unknown class asked for a non-factory interface gets E_NOINTERFACE, not
    // CLASS_E_CLASSNOTAVAILABLE, so the interface is checked before the class.
    EXPECT_EQ(DllGetClassObject(CLSID_Other, IID_IThing, &p), E_NOINTERFACE);
    EXPECT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, nullptr), E_POINTER);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              S_OK);
    unknown->Release();
}

TEST_F(ComServer, FactoryPassesCreationFailuresOn)
{
    struct Case {
        Creation creation;
        HRESULT expected;
    };
    const Case cases[] = {
        {Creation::Normal, S_OK},
        {Creation::NullWithoutCode, E_OUTOFMEMORY},
        {Creation::NullWithCode, E_INVALIDARG},
        {Creation::ObjectWithFailure, E_ACCESSDENIED},  // and the object is deleted
    };
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    for (const Case& c : cases) {
        g_creation = c.creation;
        IThing* thing = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IThing, reinterpret_cast<void**>(&thing)),
                  c.expected);
        // The out pointer is set only when the call succeeds.
        EXPECT_EQ(thing != nullptr, c.expected == S_OK);
        if (thing) {
            EXPECT_EQ(thing->Value(), 42);
            // Release returning 0 means this was the only reference, so the object is destroyed
            // and g_alive returns to 0.
            EXPECT_EQ(thing->Release(), 0u);
        }
        EXPECT_EQ(g_alive, 0);
    }
    factory->Release();
}

TEST_F(ComServer, AnswerThatFailsFreesTheNewObject)
{
    IClassFactory* factory = Factory();
    void* p = nullptr;
    // The object is made but lacks the interface; the factory must release it and return null.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_alive, 0);
    factory->Release();
}

TEST_F(ComServer, QueryInterfaceKeepsOneIdentity)
{
    IClassFactory* factory = Factory();
    IThing* thing = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IThing, reinterpret_cast<void**>(&thing)), S_OK);
    factory->Release();
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    IThing* again = nullptr;
    ASSERT_EQ(a->QueryInterface(IID_IThing, reinterpret_cast<void**>(&again)), S_OK);
    // Asking the IUnknown for IThing returns the very pointer the factory gave.
    EXPECT_EQ(again, thing);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(thing->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    again->Release();
    b->Release();
    a->Release();
    // a, b and again are released, but thing still holds a reference, so one object lives until
    // the next Release.
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(thing->Release(), 0u);
}

TEST_F(ComServer, AggregatedObjectDelegatesToItsOuter)
{
    IClassFactory* factory = Factory();
    Outer outer;
    void* p = reinterpret_cast<void*>(1);
    // Given an outer, the factory accepts only IUnknown; any other request fails and leaves no
    // object behind.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IThing, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_alive, 0);

    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    factory->Release();
    // The inner IUnknown answers for the inner object; its interfaces count
    // and query on the outer.
    IThing* thing = nullptr;
    // The IThing obtained from the inner object counts on the outer: refs goes from 1 to 2.
    ASSERT_EQ(outer.inner->QueryInterface(IID_IThing, reinterpret_cast<void**>(&thing)), S_OK);
    EXPECT_EQ(outer.refs, 2);
    EXPECT_EQ(thing->Value(), 42);
    IUnknown* identity = nullptr;
    int before = outer.queries;
    // A query through IThing reaches Outer::QueryInterface, raising queries by one and returning
    // the outer object.
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(outer.queries, before + 1);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    thing->Release();
    EXPECT_EQ(outer.refs, 1);
    EXPECT_EQ(g_alive, 1);
    // The outer's own reference to the inner object is the last one, so this destroys the CThing.
    EXPECT_EQ(outer.inner->Release(), 0u);
}

TEST_F(ComServer, ModuleStaysWhileAnObjectOrALockLives)
{
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* factory = Factory();
    // The factory alone keeps the module loaded.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the factory is an object too
    IThing* thing = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IThing, reinterpret_cast<void**>(&thing)), S_OK);
    factory->LockServer(TRUE);
    factory->LockServer(TRUE);
    factory->Release();
    thing->Release();
    // Factory and object are released; the two locks alone keep the module loaded.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // two locks
    // A new factory is needed to unlock; it is released again before the check, so only the one
    // remaining lock is counted.
    factory = Factory();
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // one lock
    factory = Factory();
    factory->LockServer(FALSE);
    factory->Release();
}
