// The base of the platform's property pages: the objects a page shows, its
// title, and the widgets it builds into the sheet's tab. Never included by
// the system's own code.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "com/unknown.h"
#include "dshow/dshow.h"

class CPropertyPageBase : public CUnknown, public IPropertyPage {
public:
    explicit CPropertyPageBase(const char* title);
    ~CPropertyPageBase() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT Activate(void* container) override;
    HRESULT Deactivate() override;
    HRESULT IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Apply() override;

protected:
    // The first object that has the interface, with a reference; null when none.
    template <class I>
    I* Object(REFIID riid)
    {
        for (IUnknown* o : m_objects) {
            I* found = nullptr;
            if (SUCCEEDED(o->QueryInterface(riid, reinterpret_cast<void**>(&found))))
                return found;
        }
        return nullptr;
    }

    // Fills box (a vertical GtkBox); the page has objects.
    virtual void Build(GtkWidget* box) = 0;
    // Makes the changes shown the object's own.
    virtual HRESULT Commit() = 0;
    // Puts back what the page changed at once since it was built or last
    // applied (nothing, for a page that changes its object only when applied).
    virtual void Revert() {}
    // The widgets are gone.
    virtual void Forget() {}
    // Twice a second while the page is shown: follows what changed on the
    // device by itself. A result saying the device is gone closes the sheet.
    virtual HRESULT Poll() { return S_OK; }

    void SetDirty(bool dirty) { m_dirty = dirty; }
    // One line on the page (and the same on standard error for a refusal).
    void Say(const std::string& text, bool refusal);
    // The device is gone: the sheet closes as if cancelled, and this page
    // puts nothing back.
    void CloseSheet();

    GtkWidget* m_status = nullptr;  // a label at the page's foot

private:
    void ReleaseObjects();
    std::string m_title;
    std::vector<IUnknown*> m_objects;
    GtkWidget* m_box = nullptr;
    bool m_dirty = false;
    guint m_poll = 0;  // the timer of Poll while shown
};

// A label for text, aligned to the start.
GtkWidget* PageLabel(const char* text);
