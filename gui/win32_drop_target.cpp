#include "win32_drop_target.h"

#include <shellapi.h>

#include <new>

#include "win32_platform.h"

namespace win32 {

namespace {

// Names this long or longer are left out, as on every platform.
constexpr std::size_t kMaxNameBytes = 1024;

class FileDropTarget final : public IDropTarget {
public:
    explicit FileDropTarget(HWND window) : hwnd(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --references;
        if (left <= 0) delete this;
        return left > 0 ? static_cast<ULONG>(left) : 0;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL where, DWORD* effect) override {
        return DragOver(keys, where, effect);
    }
    // The whole editor shows the same cursor: a move where the source allows it.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        const DWORD allowed = *effect;
        *effect = (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY
                                                                                             : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    // A drop taken is reported as a copy, one declined as none: the editor only
    // reads the names, and a source told "moved" (Explorer) deletes its files.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL where, DWORD* effect) override {
        const bool taken = hwnd && data && deliver(*data, where);
        if (effect) *effect = taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        DragLeave();
        return S_OK;
    }

    void detach() { hwnd = nullptr; }

private:
    ~FileDropTarget() = default;

    bool deliver(IDataObject& data, POINTL where) {
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (FAILED(data.GetData(&format, &medium))) return false;
        std::vector<std::string> names;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            const auto drop = static_cast<HDROP>(medium.hGlobal);
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                const UINT length = DragQueryFileW(drop, i, nullptr, 0);
                if (length == 0 || length >= kMaxNameBytes) continue;
                std::wstring wide(length + 1, L'\0');
                if (DragQueryFileW(drop, i, wide.data(), length + 1) != length) continue;
                wide.resize(length);
                std::string name = resolveShortcut(narrow(wide));
                if (name.empty() || name.size() >= kMaxNameBytes) continue;
                names.push_back(std::move(name));
            }
        }
        ReleaseStgMedium(&medium);
        if (names.empty()) return false;
        // The editor may be closed by the widget that takes the drop; nothing
        // of this object is used after the call but its own fields.
        return dropFilesOn(hwnd, names, {where.x, where.y});
    }

    long references = 0;
    HWND hwnd;
};

}  // namespace

IDropTarget* registerDropTarget(HWND hwnd) {
    auto* target = new (std::nothrow) FileDropTarget(hwnd);
    if (!target) return nullptr;
    target->AddRef();
    if (FAILED(RegisterDragDrop(hwnd, target))) {
        target->Release();
        return nullptr;
    }
    return target;
}

void revokeDropTarget(IDropTarget* target, HWND hwnd) {
    if (!target) return;
    RevokeDragDrop(hwnd);
    static_cast<FileDropTarget*>(target)->detach();
    target->Release();
}

}  // namespace win32
