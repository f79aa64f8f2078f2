/*
 * Supplies WebView2 with an environment-options object implemented by hand. Options answers both
 * ICoreWebView2EnvironmentOptions and ICoreWebView2EnvironmentOptions4. It reports fixed values,
 * every setter returns E_NOTIMPL, and it hands out one SchemeRegistration for the given scheme.
 * Both classes are reference-counted COM objects that start at one reference and delete themselves
 * when the count reaches zero. Strings leave them as fresh CoTaskMemAlloc copies that the caller
 * frees.
 */
#include "framework/win32/environment_options.hpp"

#include <atomic>
#include <cstring>
#include <cwchar>

namespace lumora::fw::win32 {

namespace {

// Copies the terminating null as well: a three-character string takes four wchar_t, which is 8
// bytes on Windows. When allocation fails, *out is left null and E_OUTOFMEMORY is returned.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

// Describes one custom scheme as secure, with an authority part and no allowed origins. It is
// immutable once built.
class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration {
public:
    explicit SchemeRegistration(std::wstring scheme) : scheme_(std::move(scheme)) {}

    // Answers only its own interface and IUnknown, adding a reference for the caller on success.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_ICoreWebView2CustomSchemeRegistration) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic so that AddRef and Release from any thread keep it consistent.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // Each call returns a new copy, which the caller frees with CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_out(scheme_, name); }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    // Every setter refuses with E_NOTIMPL, so the registration keeps its fixed values.
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
    // No other origin may fetch the console's files.
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
        if (!count || !origins) return E_POINTER;
        *count = 0;
        *origins = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

private:
    std::wstring scheme_;
    std::atomic<ULONG> refs_{1};
};

// Inheriting both interfaces, QueryInterface must cast to the matching base so that the caller
// gets the right vtable.
class Options final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions4 {
public:
    // The registration is created once here, and its first reference is adopted by registration_.
    Options(const std::wstring& scheme, std::wstring target_version)
        : registration_(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(new SchemeRegistration(scheme))),
          target_version_(std::move(target_version)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown maps to the first base, so every IUnknown query yields the same pointer.
        if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // One AddRef covers whichever interface matched.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ICoreWebView2EnvironmentOptions: no extra browser arguments, the system's language,
    // no signing in with the system's account.
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copy_out(L"", value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(L"", value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        // Returns the version string the caller passed to make_environment_options.
        return copy_out(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

    // ICoreWebView2EnvironmentOptions4: the one custom scheme. The caller frees the array
    // (CoTaskMemFree) and releases each entry.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (!count || !registrations) return E_POINTER;
        // An array of a single pointer. The AddRef gives the caller its own reference to release,
        // while registration_ keeps the one held here.
        auto** array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (!array) return E_OUTOFMEMORY;
        array[0] = registration_.get();
        array[0]->AddRef();
        *count = 1;
        *registrations = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return E_NOTIMPL;
    }

private:
    ComPtr<ICoreWebView2CustomSchemeRegistration> registration_;
    std::wstring target_version_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const std::wstring& scheme,
                                                                 const std::wstring& target_version) {
    // The returned pointer holds the only initial reference; the Options object is deleted on the
    // last Release.
    return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new Options(scheme, target_version));
}

}  // namespace lumora::fw::win32
