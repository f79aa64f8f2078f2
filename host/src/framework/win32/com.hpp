#pragma once
// Small COM helpers for the WebView2 API without the Windows Runtime template library
// (which the GNU toolchain's headers do not carry): an owning interface pointer and a
// callback object implementing one WebView2 handler interface with a std::function.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace lumora::fw::win32 {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }
    // Takes a reference the caller already owns (a new object's first one).
    static ComPtr adopt(T* p) {
        ComPtr out;
        out.p_ = p;
        return out;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held and hands out the slot.
    T** put() {
        *this = ComPtr();
        return &p_;
    }
    // Another interface of the same object, or an empty pointer.
    template <class U>
    ComPtr<U> query(const IID& iid) const {
        ComPtr<U> out;
        if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
        return out;
    }

private:
    T* p_ = nullptr;
};

// One WebView2 callback: Interface has a single Invoke(Args...) besides IUnknown.
template <class Interface, class... Args>
class Callback final : public Interface {
public:
    using Function = std::function<HRESULT(Args...)>;

    static ComPtr<Interface> make(const IID& iid, Function function) {
        return ComPtr<Interface>::adopt(new Callback(iid, std::move(function)));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, iid_) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

private:
    Callback(const IID& iid, Function function) : iid_(iid), function_(std::move(function)) {}

    IID iid_;
    Function function_;
    std::atomic<ULONG> refs_{1};
};

// A string the callee allocated with CoTaskMemAlloc, freed when this goes.
class CoTaskString {
public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(p_); }
    LPWSTR* put() {
        CoTaskMemFree(p_);
        p_ = nullptr;
        return &p_;
    }
    const wchar_t* get() const { return p_ ? p_ : L""; }

private:
    LPWSTR p_ = nullptr;
};

}  // namespace lumora::fw::win32
