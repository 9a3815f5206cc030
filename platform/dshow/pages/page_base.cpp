// The base of the property pages.
#include "dshow/pages/page_base.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr guint kPollMs = 500;

}  // namespace

CPropertyPageBase::CPropertyPageBase(const char* title)
    : CUnknown("Property page", nullptr), m_title(title)
{
}

CPropertyPageBase::~CPropertyPageBase()
{
    if (m_poll)
        g_source_remove(m_poll);
    ReleaseObjects();
}

HRESULT CPropertyPageBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

void CPropertyPageBase::ReleaseObjects()
{
    for (IUnknown* o : m_objects) o->Release();
    m_objects.clear();
}

HRESULT CPropertyPageBase::SetObjects(ULONG count, IUnknown** objects)
{
    if (count > 0 && objects == nullptr)
        return E_POINTER;
    ReleaseObjects();
    for (ULONG i = 0; i < count; ++i)
        if (objects[i]) {
            objects[i]->AddRef();
            m_objects.push_back(objects[i]);
        }
    return S_OK;
}

HRESULT CPropertyPageBase::GetPageInfo(PROPPAGEINFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    std::snprintf(info->title, sizeof info->title, "%s", m_title.c_str());
    return S_OK;
}

HRESULT CPropertyPageBase::Activate(void* container)
{
    if (container == nullptr)
        return E_POINTER;
    if (m_objects.empty())
        return E_UNEXPECTED;
    m_box = GTK_WIDGET(container);
    m_dirty = false;
    Build(m_box);
    m_status = PageLabel("");
    gtk_widget_set_name(m_status, "status");
    gtk_box_pack_end(GTK_BOX(m_box), m_status, FALSE, FALSE, 0);
    gtk_widget_show_all(m_box);
    m_poll = g_timeout_add(kPollMs, G_SOURCE_FUNC(+[](gpointer data) -> gboolean {
                               auto* page = static_cast<CPropertyPageBase*>(data);
                               if (DeviceGone(page->Poll()))
                                   page->CloseSheet();
                               return G_SOURCE_CONTINUE;
                           }),
                           this);
    return S_OK;
}

HRESULT CPropertyPageBase::Deactivate()
{
    if (m_box == nullptr)
        return S_OK;
    if (m_poll)
        g_source_remove(m_poll);
    m_poll = 0;
    if (m_dirty)
        Revert();
    m_dirty = false;
    Forget();
    m_box = nullptr;
    m_status = nullptr;
    return S_OK;
}

HRESULT CPropertyPageBase::Apply()
{
    if (!m_dirty)
        return S_OK;
    const HRESULT hr = Commit();
    if (SUCCEEDED(hr))
        m_dirty = false;
    return hr;
}

void CPropertyPageBase::Say(const std::string& text, bool refusal)
{
    if (m_status)
        gtk_label_set_text(GTK_LABEL(m_status), text.c_str());
    if (refusal)
        std::fprintf(stderr, "%s\n", text.c_str());
}

void CPropertyPageBase::CloseSheet()
{
    m_dirty = false;
    if (m_box == nullptr)
        return;
    GtkWidget* top = gtk_widget_get_toplevel(m_box);
    if (GTK_IS_DIALOG(top))
        gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_CANCEL);
}

GtkWidget* PageLabel(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}
